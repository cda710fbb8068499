// "BBM ICERA" (0x98) and "BBM ICERA 4bit ECC" (0xF0) through the scheme
// harness: settings and their refusals, the layout and its translation, the
// header and bitmap pages against the formats, the area limits, a bad header
// block withheld, and the bitmaps read back by the device algorithm's scans.
#include <string>
#include <vector>

#include "../partition/MpfTestKit.h"
#include "IceraRows.h"
#include "skip_table/IceraFamily.h"

using namespace testkit;

namespace {

using Sets = BadSets;
Sets sets(std::set<UL> a = {}, std::set<UL> b = {}, std::set<UL> c = {}, std::set<UL> d = {}) { return {a, b, c, d}; }

// This part with an image of 16 blocks, two pages a block.
Geometry part16(UL maxBad = 80) {
    Geometry g = mpftest::part4096(maxBad);
    g.imgBlocks = 16;
    return g;
}

std::string idName(const ::testing::TestParamInfo<UL>& i) { return i.param == kIcera ? "Icera" : "Icera4bitEcc"; }

class Icera : public SchemeFixture, public ::testing::WithParamInterface<UL> {
protected:
    SchemeHarness& built(const Geometry& g, const Sets& bad = sets()) {
        SchemeHarness& hh = harness(g);
        hh.bad = bad;
        EXPECT_TRUE(hh.build(GetParam())) << (host.errors().empty() ? "" : host.errors().back().message);
        return hh;
    }
    BadBlockMgr& sch() { return *h->scheme(); }
    // The layout members of either class.
    struct Members {
        UL bootSpare;
        std::array<UL, 5> start, data;
        std::array<int, 5> bbmax;
        std::array<bool, 5> used;
    };
    template <class T>
    static Members membersOf(T& x) {
        Members m{x.m_BootSpareBlocks, {}, {}, {}, {}};
        for (int i = 0; i < 5; ++i)
            m.start[size_t(i)] = x.m_FSPartStart[i], m.data[size_t(i)] = x.m_FSPartDataBlks[i],
            m.bbmax[size_t(i)] = x.m_FSPartBBMax[i], m.used[size_t(i)] = x.PartitionUsed(i);
        return m;
    }
    Members mem() {
        if (auto* a = dynamic_cast<BBMgr_ICERA*>(h->scheme())) return membersOf(*a);
        return membersOf(*dynamic_cast<BBMgr_ICERA_4bitECC*>(h->scheme()));
    }
    bool bch() const { return GetParam() == kIcera4bitEcc; }
    // Page `page` of logical block b as socket s got it, in natural byte order.
    static std::vector<u8> handed(const SchemeHarness& hh, const Layout& L, int s, UL b, UL page) {
        const auto t = L.translation.find(b);
        if (t == L.translation.end()) return {};
        const auto it = L.phys[size_t(s)].find(t->second[size_t(s)]);
        if (it == L.phys[size_t(s)].end()) return {};
        for (const auto& w : it->second)
            if (w.logical == b && w.pages.size() > page) {
                std::vector<u8> p = w.pages[page].bytes;
                if (hh.geo.dataWidth == 16)
                    for (std::size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
                return p;
            }
        return {};
    }
    static u32 le32(const std::vector<u8>& p, std::size_t at) {
        return u32(p[at]) | u32(p[at + 1]) << 8 | u32(p[at + 2]) << 16 | u32(p[at + 3]) << 24;
    }
};

}  // namespace

TEST_P(Icera, RegistryRowAndDestructorTraces) {
    mpftest::expectRegistryRow(GetParam(), bch() ? "BBM ICERA 4bit ECC" : "BBM ICERA",
                               bch() ? "..\\BBMgr_ICERA_4bitECC" : "..\\BBMgr_ICERA");
    SchemeHarness& hh = built(Geometry{});
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(sch().GetBadBlockMarkOffset(), 0u);
    EXPECT_EQ(sch().BB_QueryStyle(), BBMARK_TABLE);
    EXPECT_EQ(sch().BB_TableGetNumPages(), 4);
    mpftest::expectDestroyed(hh, bch() ? "BBMgr_ICERA_4bitECC: dtor\n" : "BBMgr_ICERA: dtor\n", "BadBlockMgr: dtor");
}

// The defaults on this part: header blocks 0-3, boot copies 4-7, spare
// blocks 8-15 not programmed, one partition from 16 with 80 spare blocks.
TEST_P(Icera, DefaultLayoutOnThisPart) {
    SchemeHarness& hh = built(mpftest::part4096(80));
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(sch().NumBlocksProgGet(), 4016u);
    EXPECT_EQ(sch().NumBlocksReadGet(), 4016u);
    EXPECT_EQ(mem().bootSpare, 8u);
    EXPECT_EQ(mem().start[0], 16u);
    EXPECT_EQ(mem().data[0], 4000u);
    EXPECT_EQ(mem().bbmax[0], 80);
    for (int i = 1; i < 5; ++i) EXPECT_FALSE(mem().used[size_t(i)]) << i;
    for (UL b = 0; b < 4016; ++b) EXPECT_EQ(host.selected(1, b), b < 8 || b >= 16) << b;
    EXPECT_EQ(sch().BBMDisturbBlankCheck(), 0);
}

// Translation: header blocks in place, the boot area skipping from H, each
// partition from its start, a block of no partition from F.
TEST_P(Icera, TranslationByArea) {
    host.setValue("ICERA: Filesystem 2nd Partition Start Block", 1000);
    host.setValue("ICERA: Filesystem 1st Partition Blocks", 900);
    host.setValue("ICERA: Filesystem 3rd Partition Start Block", 500);  // not above the 2nd: not taken
    SchemeHarness& hh = built(mpftest::part4096(80), sets({5, 20, 1001}, {}, {9}));
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(mem().data[0], 900u);
    EXPECT_EQ(mem().bbmax[0], 84);
    EXPECT_EQ(mem().start[1], 1000u);
    EXPECT_EQ(mem().data[1], 3016u);
    EXPECT_EQ(mem().bbmax[1], 80);
    EXPECT_EQ(mem().start[2], 4016u);
    for (UL b = 916; b < 1000; ++b) EXPECT_FALSE(host.selected(1, b)) << b;
    EXPECT_TRUE(host.selected(1, 915) && host.selected(1, 1000));
    struct Case {
        UL logical, phys0, phys2;
    } cases[] = {{2, 2, 2},        {3, 3, 3},          {4, 4, 4},          {5, 6, 5},
                 {7, 8, 7},        {16, 16, 16},       {20, 21, 20},       {915, 916, 915},
                 {999, 1000, 999}, {1000, 1000, 1000}, {1001, 1002, 1001}, {4015, 4016, 4015}};
    for (const Case& c : cases) {
        const auto t = hh.translate(c.logical);
        ASSERT_TRUE(t) << c.logical;
        EXPECT_EQ((*t)[0], c.phys0) << c.logical;
        EXPECT_EQ((*t)[2], c.phys2) << c.logical;
    }
}

TEST_P(Icera, SettingsAndGeometryRefused) {
    auto geo = [](UL dev, UL img, UL maxBad, UL mainWords, UL spareWords) {
        Geometry g;
        g.devBlocks = dev, g.imgBlocks = img, g.maxBadBlks = maxBad, g.mainWords = mainWords, g.spareWords = spareWords;
        g.pagesPerBlk = 2;
        return g;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, UL>> settings;
        Geometry g;
        UL code;  // 0: accepted
        const char* message;
    } cases[] = {
        {"three bad blocks allowed in four copies",
         {{"ICERA: Max BB in Header Area", 3}},
         part16(),
         553,
         "Too many BB allowed in header area!"},
        {"two bad blocks allowed in four copies", {{"ICERA: Max BB in Header Area", 2}}, part16(), 0, ""},
        {"one header copy", {{"ICERA: Header Copies", 1}}, part16(), 553, "Too many BB allowed in header area!"},
        {"first partition over the second's start",
         {{"ICERA: Filesystem 2nd Partition Start Block", 1000}, {"ICERA: Filesystem 1st Partition Blocks", 1000}},
         mpftest::part4096(80),
         553,
         "FS partition settings overlapped!"},
        {"first partition up to the second's start",
         {{"ICERA: Filesystem 2nd Partition Start Block", 1000}, {"ICERA: Filesystem 1st Partition Blocks", 984}},
         mpftest::part4096(80),
         0,
         ""},
        {"file system inside the boot copies",
         {{"ICERA: Filesystem Start Block", 7}},
         part16(),
         553,
         "Filesystem start block error"},
        {"two-block boot copies",
         {{"ICERA: Boot Code Blocks", 2}, {"ICERA: Filesystem Start Block", 11}},
         part16(),
         553,
         "Filesystem start block error"},
        {"image beyond the device", {}, geo(64, 65, 6, 2048, 64), 553, "Image blks exceed device blks"},
        {"every block allowed bad", {}, geo(64, 64, 64, 2048, 64), 553, "UBA start block is in RBA area."},
        {"more blocks than the bitmap holds",
         {},
         geo(4097, 64, 40, 512, 16),
         553,
         "Too many device blocks for the bad block bitmap page!"},
        {"as many blocks as the bitmap holds", {}, geo(4096, 64, 40, 512, 16), 0, ""},
        {"check fields beyond the page", {}, geo(64, 48, 6, 2048, 32), 553, "Page too small for the ICERA page ECC!"},
        {"a page smaller than a chunk", {}, geo(64, 48, 6, 256, 8), 553, "Page too small for the ICERA page ECC!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [name, v] : c.settings) host.setValue(name, v);
        const size_t before = host.errors().size();
        SchemeHarness& hh = harness(c.g);
        const bool ok = hh.build(GetParam());
        EXPECT_EQ(ok, c.code == 0);
        if (c.code) {
            ASSERT_GT(host.errors().size(), before);
            EXPECT_EQ(host.errors().back().code, c.code);
            EXPECT_EQ(host.errors().back().message, c.message);
            EXPECT_EQ(host.errors().back().file, bch() ? "..\\BBMgr_ICERA_4bitECC" : "..\\BBMgr_ICERA");
        }
        h.reset();
        host.clearSettings();
    }
}

// A host without memory for a page buffer or for the information array.
TEST_P(Icera, AllocationsChecked) {
    struct Case {
        u64 failing;
        UL code;
        const char* message;
    } cases[] = {{1, 553, "Malloc is not successful."},
                 {12, 553, "Malloc is not successful."},
                 {13, 32, "assert failed: m_BadBlockInfo_p"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        host.failAllocAt(c.failing);
        SchemeHarness& hh = harness(Geometry{});
        EXPECT_FALSE(hh.build(GetParam()));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, c.code);
        EXPECT_EQ(host.errors().back().message, c.message);
        h.reset();
        EXPECT_EQ(host.liveAllocations(), 0u);
        host.failAllocAt(0);
    }
    SchemeHarness& hh = harness(Geometry{});
    EXPECT_TRUE(hh.build(GetParam()));
}

// The area limits after the scan, on socket index 0 (DUT4): the first limit
// exceeded fails the socket with its line.
TEST_P(Icera, AreaLimits) {
    struct Case {
        const char* name;
        std::set<UL> bad;
        bool partitions;   // the row's two partitions, else the defaults on this part
        const char* line;  // nullptr: the socket passes
    } cases[] = {
        {"a bad header block",
         {2},
         false,
         "There are too many bad blocks(1) within header copy area on DUT4, only #0 BB allowed\n"},
        {"nine bad blocks among the boot copies",
         {4, 5, 6, 7, 8, 9, 10, 11, 15},
         false,
         "There are too many bad blocks(9) within boot code copy area on DUT4, only #8 BB allowed\n"},
        {"eight bad blocks among the boot copies", {4, 5, 6, 7, 8, 9, 10, 15}, false, nullptr},
        {"five bad blocks in partition 0 and its spare blocks",
         {16, 17, 18, 19, 31},
         true,
         "There are too many bad blocks(5) within FS partition(0) on DUT4, only #4 BB allowed\n"},
        {"four there and one past them", {16, 17, 18, 31, 32}, true, nullptr},
        {"six bad blocks in partition 1", {32, 33, 40, 47, 50, 53}, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.partitions) {
            host.setValue("ICERA: Filesystem 1st Partition Blocks", 12);
            host.setValue("ICERA: Filesystem 2nd Partition Start Block", 32);
        }
        host.clearEventLog();
        host.clearVerdicts();
        SchemeHarness& hh = built(c.partitions ? Geometry{} : part16(), sets(c.bad));
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), c.line ? 1 : 0);
        if (c.line) {
            EXPECT_TRUE(host.logContains(c.line));
            const auto v = host.socketVerdict(0);
            ASSERT_TRUE(v);
            EXPECT_EQ(v->op, AlgorithmTypes::READ);
            EXPECT_EQ(v->address, 0u);
        }
        h.reset();
        host.clearSettings();
    }
    // Every socket failed: the answer is 1.
    SchemeHarness& hh = built(part16(), sets({1}, {1}, {1}, {1}));
    EXPECT_EQ(hh.powerUp(), 1);
}

// With bad header blocks allowed, a bad one takes no data on its socket: no
// page of it is handed there, and the blank check leaves that socket out.
TEST_P(Icera, BadHeaderBlockWithheldOnItsSocket) {
    host.setValue("ICERA: Max BB in Header Area", 1);
    SchemeHarness& hh = built(part16(), sets({}, {2}));
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0);
    EXPECT_EQ(sch().BBMDisturbBlankCheck(), 1);
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors.front();
    if (L.phys[1].count(2)) {
        for (const auto& w : L.phys[1].at(2))
            for (const auto& page : w.pages) EXPECT_EQ(page.kind, PageSource::None);
    }
    for (int s : {0, 2, 3}) {
        EXPECT_EQ(handed(hh, L, s, 2, 0).size(), hh.geo.pageBytes()) << s;
        EXPECT_EQ(handed(hh, L, s, 2, 1).size(), hh.geo.pageBytes()) << s;
    }
    EXPECT_EQ(handed(hh, L, 1, 3, 1)[0], 0x04);  // its bitmap lists block 2
    for (const auto& f : checkLayout(hh, L, *findRow(GetParam()))) ADD_FAILURE() << f;
}

// Block 5 bad: the boot copies on 4, 6, 7 and 8, the header page pointing at
// them; the 4-bit scheme's fifth pointer at logical block 7.
TEST_P(Icera, HeaderPagePointsAtTheBootCopies) {
    SchemeHarness& hh = built(part16(), sets({}, {5}));
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors.front();
    for (UL l = 4; l < 8; ++l) EXPECT_EQ(L.translation.at(l)[1], l == 4 ? 4 : l + 1) << l;
    for (UL b = 0; b < 4; ++b) {
        for (int s : {0, 1}) {
            const std::vector<u8> p = handed(hh, L, s, b, 0);
            ASSERT_EQ(p.size(), hh.geo.pageBytes());
            const std::vector<UL> want = s == 1 ? std::vector<UL>{4, 6, 7, 8} : std::vector<UL>{4, 5, 6, 7};
            for (UL k = 0; k < 4; ++k) EXPECT_EQ(le32(p, 24 + 4 * k), want[k]) << s << " " << k;
            EXPECT_EQ(le32(p, 16), 4096u);
            EXPECT_EQ(le32(p, 20), b);
            const std::vector<u8> image = hh.imagePage(b, 0);
            const u32 at56 = bch() ? (s == 1 ? 8u : 7u) : le32(image, 56);
            EXPECT_EQ(le32(p, 56), at56);
            EXPECT_EQ(le32(p, 0), icera_ref::checksum(&p[4], 56));
            EXPECT_EQ(le32(p, 0) >> 16, 0xFFFFu);
            const std::vector<u8> worked = icera_ref::headerPage(image, b, 4096, {s == 1 ? 5u : 9999u}, {}, bch());
            EXPECT_EQ(icera_ref::pageFault(GetParam(), p, worked, 4096), "");
        }
    }
}

// Bad blocks 5 and 4095: bitmap bytes 0 and 511 are 0x20 and 0x80, every
// other main byte 0.
TEST_P(Icera, BitmapPage) {
    SchemeHarness& hh = built(part16(), sets({}, {}, {5, 4095}));
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    const std::vector<u8> p = handed(hh, L, 2, 1, 1);
    ASSERT_EQ(p.size(), 4320u);
    std::vector<u8> main(4096, 0);
    main[0] = 0x20, main[511] = 0x80;
    EXPECT_EQ(std::vector<u8>(p.begin(), p.begin() + 4096), main);
    EXPECT_EQ(icera_ref::pageFault(GetParam(), p, icera_ref::bitmapPage({5, 4095}, 4096, 4320), 4096), "");
    EXPECT_EQ(std::vector<u8>(p.begin() + 4224, p.end()), std::vector<u8>(96, 0xFF));
}

// The row's layout, header and bitmap pages on 2048 + 64-byte pages (four
// chunks), a 16-bit part of the same page and this part's pages (eight
// chunks), with bad blocks in every area.
TEST_P(Icera, LayoutAndPagesOnEachGeometry) {
    Geometry x16 = mpftest::small(1024, 32, 16), wide = mpftest::small(4096, 224, 8, 2);
    x16.imgBlocks = wide.imgBlocks = 48;
    x16.maxBadBlks = wide.maxBadBlks = 6;
    const SchemeRow& row = *findRow(GetParam());
    for (const Geometry& g : {Geometry{}, x16, wide}) {
        SCOPED_TRACE(g.pageBytes());
        SCOPED_TRACE(int(g.dataWidth));
        host.clearVerdicts();
        row.setup(host, g);
        SchemeHarness& hh = built(g, sets({5}, {}, {9, 17, 40}, {4, 30, 47}));
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), 0);
        const Layout L = hh.program();
        ASSERT_TRUE(L.errors.empty()) << L.errors.front();
        for (const auto& f : checkLayout(hh, L, row)) ADD_FAILURE() << f;
        SchemeHarness::setReadSocket(2);
        for (const auto& f : checkRead(hh, L, hh.read(), 2, &row)) ADD_FAILURE() << f;
        h.reset();
    }
}

// No header copies: no bitmap is read, so none is handed over as the scan's result.
TEST_P(Icera, NoHeaderCopiesNoTable) {
    host.setValue("ICERA: Header Copies", 0);
    host.setValue("ICERA: Filesystem Start Block", 4);
    SchemeHarness& hh = built(Geometry{}, sets({7}));
    EXPECT_EQ(sch().BB_TableGetNumPages(), 0);
    std::vector<UC> info(64, 0xEE);
    EXPECT_EQ(sch().BB_InitialHandleBBMark(), 1);
    EXPECT_EQ(sch().BB_GetBadBlockInfo(info.data()), 0);
    hh.detection = 2;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.listedBad(), sets({7}));  // the factory marks
    EXPECT_EQ((*hh.translate(0))[0], 0u);
    EXPECT_EQ((*hh.translate(7))[0], 8u);
}

INSTANTIATE_TEST_SUITE_P(Schemes, Icera, ::testing::Values(kIcera, kIcera4bitEcc), idName);
