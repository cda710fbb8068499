// "Multi-Partition w NFC an BBT" (0xa0) through the scheme harness: its
// registry row and descriptor, the setting checks, the selection, the all-ones
// maps, the table page on page 0 of the last used partition's blocks against
// the worked values and an independent builder (libfec), and the refusal of
// parts whose table would not fit.
#include <string>
#include <vector>

#include "../partition/MpfTestKit.h"
#include "LinBbtRows.h"
#include "soc_boot/BBMgr_NFC_GMPF_LinBBT.h"

using namespace testkit;
using linbbt::kId;
using mpftest::Part;
using mpftest::setParts;

namespace {

constexpr UL kNone = 0xFFFFFFFFu;
using Bytes = std::vector<u8>;

// `blocks` blocks of two pages of 2048 + 64 bytes (1024 + 32 words on x16).
Geometry geo(UL blocks = 2048, UC width = 8) {
    Geometry g;
    g.devBlocks = g.imgBlocks = blocks;
    g.pagesPerBlk = 2;
    g.maxBadBlks = 40;
    g.mainWords = width == 8 ? 2048 : 1024;
    g.spareWords = width == 8 ? 64 : 32;
    g.dataWidth = width;
    return g;
}

class LinBbt : public SchemeFixture {
protected:
    void SetUp() override { SchemeHarness::setActive(0xF); }
    SchemeHarness& built(const std::vector<Part>& parts, const Geometry& g = geo()) {
        setParts(host, parts);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(kId)) << lastError();
        return hh;
    }
    std::string lastError() const { return host.errors().empty() ? "" : host.errors().back().message; }
    BBMgr_NFC_GMPF_LinBBT& scheme() const { return *static_cast<BBMgr_NFC_GMPF_LinBBT*>(h->scheme()); }
    // The generated pages of a program walk, by socket and logical block.
    static std::vector<std::pair<UL, UL>> generated(const Layout& L, int s) {
        std::vector<std::pair<UL, UL>> out;
        for (const auto& [phys, writes] : L.phys[size_t(s)])
            for (const auto& w : writes)
                for (UL p = 0; p < w.pages.size(); ++p)
                    if (w.pages[p].kind == PageSource::Generated) out.push_back({w.logical, p});
        return out;
    }
};

Bytes hex(std::initializer_list<int> v) { return Bytes(v.begin(), v.end()); }

}  // namespace

TEST_F(LinBbt, RegisteredWithItsNameAndFile) {
    mpftest::expectRegistryRow(kId, "Multi-Partition w NFC an BBT", "..\\BBMgr_NFC_GMPF_LinBBT");
}

// The factory-mark descriptor: spare bytes 0 and 53 on x8, words 0 and 5 on x16.
TEST_F(LinBbt, MarkDescriptorByBusWidth) {
    for (UC width : {UC(8), UC(16)}) {
        SCOPED_TRACE(int(width));
        built({{0, 99, 90}}, geo(256, width));
        ASSERT_EQ(scheme().HasSpecialBBmark(), 1);
        const US* d = scheme().GetSpecialBBmark();
        ASSERT_NE(d, nullptr);
        const size_t second = width == 8 ? 53 : 5;
        for (size_t i = 0; i <= second + 1; ++i) {
            const US want = i == 0 || i == second ? (width == 8 ? 3 : 1) : i == second + 1 ? 15 : 0;
            EXPECT_EQ(d[i], want) << "entry " << i;
        }
        EXPECT_EQ(scheme().FillBadBlocksWithZeros(), 1);
    }
}

// The libfec reference agrees with the worked values of the table page.
TEST_F(LinBbt, ReferenceMatchesTheWorkedValues) {
    Bytes page = linbbt::refTablePage(geo(), {});
    EXPECT_EQ(Bytes(page.begin() + 512, page.begin() + 528),
              hex({0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
    page = linbbt::refTablePage(geo(), {1, 2, 3});
    EXPECT_EQ(page[0], 0x03);
    EXPECT_EQ(Bytes(page.begin() + 519, page.begin() + 528),
              hex({0x28, 0xA8, 0x36, 0x05, 0x0B, 0x37, 0x4F, 0x36, 0x2F}));
}

// The table pages as programmed: page 0 of every block from the last used
// partition's Start, the socket's own table, byte for byte.
TEST_F(LinBbt, TablePagesOnPageZeroOfTheLastPartition) {
    struct Case {
        const char* what;
        UC width;
        std::set<UL> bad;
        std::vector<std::pair<size_t, u8>> bytes;  // table bytes besides the reference
        Bytes ecc;                                 // the worked code, if any
    } cases[] = {
        {"x8, no bad block",
         8,
         {},
         {{0, 0xFF}, {511, 0xFF}, {512, 0x42}, {518, 0xFF}},
         hex({0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB})},
        {"x8, bad 1 2 3",
         8,
         {1, 2, 3},
         {{0, 0x03}, {1, 0xFF}},
         hex({0x28, 0xA8, 0x36, 0x05, 0x0B, 0x37, 0x4F, 0x36, 0x2F})},
        {"x8, bad 5", 8, {5}, {{0, 0xFF}, {1, 0xF3}}, {}},
        {"x8, bad 1200 2047", 8, {1200, 2047}, {{300, 0xFC}, {511, 0x3F}}, {}},
        {"x16, no bad block",
         16,
         {},
         {{512, 0x62}, {513, 0x42}, {514, 0x30}, {515, 0x74}, {516, 0xFF}, {517, 0x01}, {518, 0xFF}},
         {}},
        {"x16, bad 6 700", 16, {6, 700}, {{1, 0xCF}, {175, 0xFC}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Geometry g = geo(2048, c.width);
        SchemeHarness& hh = built({{0, 999, 900}, {1000, 1499, 400}, {1500, 2047, 500}}, g);
        hh.bad[2] = c.bad;
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        EXPECT_TRUE(L.errors.empty()) << L.errors.front();
        const Bytes want = linbbt::refTablePage(g, c.bad), clean = linbbt::refTablePage(g, {});
        for (auto [i, v] : c.bytes) EXPECT_EQ(want[i], v) << "byte " << i;
        if (!c.ecc.empty()) {
            EXPECT_EQ(Bytes(want.begin() + 519, want.begin() + 528), c.ecc);
        }
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            const auto gen = generated(L, s);
            ASSERT_EQ(gen.size(), 500u) << "socket index " << s;  // blocks 1500 .. 1999
            for (auto [logical, page] : gen) {
                EXPECT_GE(logical, 1500u);
                EXPECT_EQ(page, 0u);
            }
            const auto* p0 = mpftest::page0(L, s, 1700);
            ASSERT_NE(p0, nullptr);
            EXPECT_EQ(p0->bytes, s == 2 ? want : clean) << "socket index " << s;
            // Page 1 of a table block and page 0 below the partition are the image's.
            EXPECT_EQ(p0->bytes.size(), g.pageBytes());
        }
        // The bad blocks are stepped over in the first partition: block 1200 is in the second.
        if (c.bad.count(1200)) {
            EXPECT_EQ((*hh.translate(1200))[2], 1201u);
        }
    }
}

// With only partition 1 used no page is a table page; with partitions 1 and 2
// every block from partition 2's Start carries one.
TEST_F(LinBbt, TableStartByUsedPartitions) {
    SchemeHarness& one = built({{0, 99, 90}}, geo(256));
    EXPECT_EQ(scheme().m_BbtStartBlk, 256u);
    ASSERT_EQ(one.powerUp(), 0);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) EXPECT_TRUE(generated(one.program(), s).empty());

    SchemeHarness& two = built({{0, 99, 90}, {100, 199, 80}}, geo(256));
    EXPECT_EQ(scheme().m_BbtStartBlk, 100u);
    two.bad[0] = {3};
    ASSERT_EQ(two.powerUp(), 0);
    const Layout L = two.program();
    const auto gen = generated(L, 0);
    EXPECT_EQ(gen.size(), 80u);
    EXPECT_EQ(mpftest::page0(L, 0, 150)->bytes, linbbt::refTablePage(geo(256), {3}));
    EXPECT_EQ(mpftest::page0(L, 0, 50)->kind, PageSource::Image);
}

// The maps: used partitions skipped per socket, everything else without a block (40).
TEST_F(LinBbt, UnmappedBlocksRaise40) {
    SchemeHarness& hh = built({{0, 99, 90}, {120, 199, 70}}, geo(256));
    hh.bad[1] = {10, 11};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ((*hh.translate(10))[1], 12u);
    EXPECT_EQ((*hh.translate(10))[0], 10u);
    for (UL block : {UL(100), UL(119), UL(200), UL(255), UL(256)}) {
        SCOPED_TRACE(block);
        const size_t before = host.errors().size();
        EXPECT_FALSE(hh.translate(block));
        ASSERT_GT(host.errors().size(), before);
        EXPECT_EQ(host.errors().back().code, 40u);
    }
    // Blocks and pages beyond the scheme's are refused with 40 as well.
    BadBlockMgr::DATA_MODE_E mode;
    UC* buf[MAX_SOCKET_NUM] = {};
    ImagePageInfo impi{};
    for (const auto& bp : {std::pair<UL, UL>{256, 0}, {5, 2}}) {
        const UL block = bp.first, page = bp.second;  // (clang captures no structured bindings)
        const size_t before = host.errors().size();
        EXPECT_FALSE(host.callVoid([&] { scheme().PageDataGet(block, page, mode, buf, impi); }));
        ASSERT_GT(host.errors().size(), before);
        EXPECT_EQ(host.errors().back().code, 40u);
    }
}

// A partition with more bad blocks than its reserve fails the socket.
TEST_F(LinBbt, TooManyBadBlocksFailTheSocket) {
    SchemeHarness& hh = built({{0, 99, 97}, {100, 199, 80}}, geo(256));
    hh.bad[1] = {5, 6, 7, 8};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_TRUE(host.logContains("Not enough blocks in partition 0 on DUT3 "));
    const auto v = host.socketVerdict(1);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->op, AlgorithmTypes::DEV_OP_E(6));
    EXPECT_EQ(v->address, 0u);
    EXPECT_EQ(v->value, 1u);
    EXPECT_FALSE(host.socketVerdict(0));
}

// The selection: exactly Start .. Start + Length - 1 of each used partition, committed.
TEST_F(LinBbt, SelectionEndsWithACommit) {
    setParts(host, {{0, 99, 90}, {100, 199, 80}});
    SchemeHarness& hh = harness(geo(256));
    const u32 commits = host.commits();
    ASSERT_TRUE(hh.build(kId));
    EXPECT_GT(host.commits(), commits);
    EXPECT_FALSE(host.uncommittedSets());
    for (UL b = 0; b < 256; ++b) EXPECT_EQ(host.selected(1, b), b < 90 || (b >= 100 && b < 180)) << b;
}

// The setting checks: End when read, Start and Length at the selection; parts
// whose table does not fit are refused.
TEST_F(LinBbt, RefusedSettingsAndParts) {
    struct Case {
        const char* what;
        std::vector<Part> parts;
        Geometry g;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {"End at the device's last block", {{0, 255, 200}}, geo(256), nullptr},
        {"End at the device size", {{0, 256, 200}}, geo(256), "Partition End Address exceeds device size."},
        {"End all ones is not checked", {{0, kNone, 10}}, geo(256), nullptr},
        {"Start beyond the device",
         {{0, 99, 90}, {257, 200, 0}},
         geo(256),
         "Partition Start Address is invalid value."},
        {"Start at the device size, no blocks", {{0, 99, 90}, {256, 255, 0}}, geo(256), nullptr},
        {"Length beyond the device", {{0, 99, 90}, {200, 255, 57}}, geo(256), "Partition Length is invalid value."},
        {"Length that wraps", {{0, 99, 90}, {200, 255, 0xFFFFFFF0u}}, geo(256), "Partition Length is invalid value."},
        {"2048 blocks", {{0, 99, 90}}, geo(2048), nullptr},
        {"2049 blocks",
         {{0, 99, 90}},
         geo(2049),
         "The bad block table holds at most 2048 blocks in one 528-byte sector."},
        {"2049 blocks x16",
         {{0, 99, 90}},
         geo(2049, 16),
         "The bad block table holds at most 2048 blocks in one 528-byte sector."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setParts(host, c.parts);
        SchemeHarness& hh = harness(c.g);
        const size_t before = host.errors().size();
        EXPECT_EQ(hh.build(kId), c.message == nullptr) << lastError();
        if (c.message) {
            ASSERT_GT(host.errors().size(), before);
            EXPECT_EQ(host.errors().back().code, 553u);
            EXPECT_EQ(host.errors().back().message, c.message);
        }
    }
}

// A table page read back lands at its own image position, like any other page.
TEST_F(LinBbt, ReadPlacesTablePagesAtTheirImagePosition) {
    SchemeHarness& hh = built({{0, 99, 90}, {100, 199, 80}}, geo(256));
    ASSERT_EQ(hh.powerUp(), 0);
    const u64 pageBytes = geo(256).pageBytes();
    bool seen = false;
    for (const ReadPage& r : hh.read()) {
        if (r.block != 150 || r.page != 0) continue;
        seen = true;
        ASSERT_EQ(r.dest.kind, PageSource::Image);
        EXPECT_EQ(r.dest.imageOffset, (150u * 2) * pageBytes);
    }
    EXPECT_TRUE(seen);
}
