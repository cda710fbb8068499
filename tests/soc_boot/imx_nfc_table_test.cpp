// The i.MX NFC table schemes "Generic MPF NFC_IMX_ECC & BBT" (0xad) and
// "Generic MPF IMX27 BBT" (0x10e) through the scheme harness: settings, the
// table blocks' placement, the table pages in the NFC sector format byte for
// byte against an independent builder, the read-back of written parts, the
// module's debug level.
#include <algorithm>
#include <string>
#include <vector>

#include "../partition/MpfTestKit.h"
#include "ImxNfcRows.h"
#include "soc_boot/BBMgr_GMPF_NFC_IMX27_BBT.h"
#include "soc_boot/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

using namespace testkit;
using imxnfc::kImx27;
using imxnfc::kImxEcc;
using mpftest::Part;
using mpftest::setParts;

namespace {

constexpr UL kNone = 0xFFFFFFFFu;

Geometry geo(UL blocks = 256, UL mainWords = 2048, UL spareWords = 64, UC width = 8) {
    Geometry g;
    g.devBlocks = g.imgBlocks = blocks;
    g.pagesPerBlk = 2;
    g.maxBadBlks = 20;
    g.mainWords = mainWords;
    g.spareWords = spareWords;
    g.dataWidth = width;
    return g;
}

class ImxNfcTable : public SchemeFixture {
protected:
    void SetUp() override {
        BBMgr_GMPF_NFC_IMX_ECC_BBT::ResetModuleState();
        BBMgr_GMPF_NFC_IMX27_BBT::ResetModuleState();
        SchemeHarness::setActive(0xF);
    }
    SchemeHarness& built(UL id, const std::vector<Part>& parts, const Geometry& g = geo()) {
        SchemeHarness::setActive(0xF);
        setParts(host, parts);
        SchemeHarness& hh = harness(g);
        if (id == kImxEcc)
            hh.editImage = [d = g.devBlocks](UL block, std::vector<u8>& bytes) {
                if (block == d - 1) imxnfc::putImageTableHead(bytes);
            };
        EXPECT_TRUE(hh.build(id)) << lastError();
        return hh;
    }
    std::string lastError() const { return host.errors().empty() ? "" : host.errors().back().message; }
    UL at(UL block, int s) { return (*h->translate(block))[size_t(s)]; }
    static const PageSource* page0(const Layout& L, int s, UL logical) { return mpftest::page0(L, s, logical); }
    std::vector<u8> imageTablePage(UL logical) const {
        std::vector<u8> p = h->imagePage(logical, 0);
        imxnfc::putImageTableHead(p);
        return p;
    }
};

// The top four blocks are the table partition, every block selected.
const std::vector<Part> kEccParts = {{0, 99, 90}, {100, 199, 50}, {252, 255, 4}};
const std::vector<Part> k27Parts = {{0, 99, 90}, {100, 199, 50}, {200, 251, 40}};

}  // namespace

TEST_F(ImxNfcTable, RegisteredWithTheirNamesAndFiles) {
    mpftest::expectRegistryRow(kImxEcc, "Generic MPF NFC_IMX_ECC & BBT", "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT");
    mpftest::expectRegistryRow(kImx27, "Generic MPF IMX27 BBT", "..\\BBMgr_GMPF_NFC_IMX27_BBT");
}

// The reference codes agree with the worked values of the NFC Hamming code.
TEST_F(ImxNfcTable, ReferenceCodesMatchTheWorkedValues) {
    auto filled = [](size_t n, u8 v, std::vector<std::pair<size_t, u8>> at = {}) {
        std::vector<u8> b(n, v);
        for (auto [i, x] : at) b[i] = x;
        return b;
    };
    std::vector<u8> ramp(512);
    for (size_t i = 0; i < 512; ++i) ramp[i] = u8(i);
    const std::pair<std::vector<u8>, std::vector<u8>> data[] = {
        {filled(512, 0xFF), {0xFF, 0xFF, 0xFF}},
        {filled(512, 0x00), {0xFF, 0xFF, 0xFF}},
        {ramp, {0xFF, 0xFF, 0xFF}},
        {filled(512, 0xFF, {{0, 0xFE}}), {0xAA, 0xAA, 0xAA}},
        {filled(512, 0xFF, {{511, 0x7F}}), {0x55, 0x55, 0x55}},
    };
    for (const auto& [in, want] : data) EXPECT_EQ(imxnfc::refDataCode(in.data()), want);
    EXPECT_EQ(imxnfc::refSpareCode(filled(3, 0xFF).data()), (std::vector<u8>{0xFF, 0x03}));
    EXPECT_EQ(imxnfc::refSpareCode(filled(3, 0x00).data()), (std::vector<u8>{0xFF, 0x03}));
    const u8 abc[3] = {'a', 'b', 'c'};
    EXPECT_EQ(imxnfc::refSpareCode(abc), (std::vector<u8>{0xC3, 0x00}));
}

TEST_F(ImxNfcTable, TablePagesMatchTheIndependentBuilder) {
    struct Case {
        UL id;
        Geometry g;
    } cases[] = {{kImxEcc, geo()},
                 {kImxEcc, geo(256, 1024, 32, 16)},
                 {kImx27, geo()},
                 {kImx27, geo(256, 1024, 32, 16)},
                 {kImxEcc, geo(256, 4096, 224)},
                 {kImx27, geo(256, 4096, 224)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.g.mainWords));
        SchemeHarness& hh = built(c.id, c.id == kImxEcc ? kEccParts : k27Parts, c.g);
        hh.bad[0] = {1, 3, 5, 60};  // byte 0 = 0x33, byte 1 = 0xF3, byte 15 = 0xFC
        hh.bad[2] = {101, 130};
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        ASSERT_TRUE(L.errors.empty()) << L.errors.front();
        for (int s = 0; s < 4; ++s) {
            for (const bool mirror : {false, true}) {
                if (mirror && c.id == kImxEcc) continue;
                const UL logical = mirror ? 254 : 255;
                const PageSource* got = page0(L, s, logical);
                ASSERT_NE(got, nullptr);
                ASSERT_EQ(got->kind, PageSource::Generated);
                std::vector<u8> base(c.g.pageBytes(), 0xFF);
                if (c.id == kImxEcc) base = imageTablePage(logical);
                const std::vector<u8> want = imxnfc::refTablePage(c.g, hh.bad[size_t(s)], mirror, base);
                ASSERT_EQ(got->bytes.size(), want.size());
                for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got->bytes[i], want[i]) << "byte " << i;
            }
        }
    }
}

TEST_F(ImxNfcTable, SettingsAndGeometriesRefusedAtInitialize) {
    struct Case {
        const char* what;
        UL id;
        std::vector<Part> parts;
        Geometry g;
        const char* message;  // nullptr: accepted
        std::function<void(sim::Host&)> more = {};
    } cases[] = {
        {"mark offset beyond the descriptor",
         kImxEcc,
         {{0, 9, 5}, {252, 255, 4}},
         geo(),
         "Bad Block Marker Offset 63 lies outside the mark descriptor (64 entries).",
         [](sim::Host& h) {
             h.setValue("Special BB Mark Valid", 1);
             h.setValue("Bad Block Marker Offset", 63);
         }},
        {"IMX27 last partition ending at D - 5", kImx27, {{0, 251, 10}}, geo(), nullptr},
        {"IMX27 last partition ending at D - 4", kImx27, {{0, 252, 10}}, geo(), "There are no enough blocks for BBTs."},
        {"IMX27 no partition used", kImx27, {}, geo(), nullptr},
        // A Length past End puts image blocks outside their partition.
        {"Length above Size", kImxEcc, {{0, 9, 20}, {250, 255, 6}}, geo(), "Partition length exceeds partition size."},
        {"Length above Size", kImx27, {{0, 99, 2000}}, geo(), "Partition length exceeds partition size."},
        // No check applies without an End: the selection would run 4e9 blocks.
        {"Length of all ones, End unset",
         kImx27,
         {{0, kNone, kNone}},
         geo(),
         "Image area of partition 0 reaches beyond the device."},
        {"Length past the device, End unset",
         kImxEcc,
         {{10, kNone, 300}},
         geo(),
         "Image area of partition 0 reaches beyond the device."},
        // The table (logical D - 1) is read back from the top blocks.
        {"table partition ending below D - 1",
         kImxEcc,
         {{0, 99, 90}, {200, 251, 4}},
         geo(),
         "The table partition (partition 1) ends at block 251; it must end at the last block, 255."},
        {"End at the device's block count",
         kImxEcc,
         {{0, 256, 5}},
         geo(),
         "Partition End Address exceeds device size."},
        {"overlap", kImx27, {{0, 20, 5}, {20, 30, 5}}, geo(), "Partition overlap."},
        {"4 x S blocks", kImxEcc, {{0, 9, 5}, {2044, 2047, 4}}, geo(2048, 2048, 64), nullptr},
        {"more than 4 x S blocks",
         kImx27,
         {{0, 9, 5}},
         geo(2049, 2048, 64),
         "The bad-block table page holds 2048 blocks; the device has 2049."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row on a freshly loaded module (no partition count from the row before).
        BBMgr_GMPF_NFC_IMX_ECC_BBT::ResetModuleState();
        BBMgr_GMPF_NFC_IMX27_BBT::ResetModuleState();
        setParts(host, c.parts);
        host.removeSetting("Special BB Mark Valid");
        if (c.more) c.more(host);
        SchemeHarness& hh = harness(c.g);
        const size_t before = host.errors().size();
        EXPECT_EQ(hh.build(c.id), c.message == nullptr);
        if (c.message) {
            ASSERT_GT(host.errors().size(), before);
            EXPECT_EQ(host.errors().back().code, 553u);
            EXPECT_EQ(host.errors().back().message, c.message);
        }
    }
}

// IMX27: the two tables on the two highest good blocks of the top four.
TEST_F(ImxNfcTable, Imx27TablePairOnTheTopGoodBlocks) {
    struct Case {
        std::set<UL> bad;
        UL main, mirror;  // kNone: the socket fails
        int shown;        // 4 - good blocks found
    } cases[] = {{{}, 4095, 4094, 0},
                 {{4095, 4093}, 4094, 4092, 0},
                 {{4095, 4094, 4093}, kNone, kNone, 3},
                 {{4092, 4093, 4094, 4095}, kNone, kNone, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad.size());
        host.clearEventLog();
        SchemeHarness& hh = built(kImx27, {{0, 999, 900}}, geo(4096, 4096, 224));
        hh.bad[1] = c.bad;
        ASSERT_EQ(hh.powerUp(), 0);
        if (c.main != kNone) {
            EXPECT_EQ(at(4095, 1), c.main);
            EXPECT_EQ(at(4094, 1), c.mirror);
            EXPECT_TRUE(host.logContains("SKT:3 BBT[0] mapped 4095 --> " + std::to_string(c.main) +
                                         ", BBT[1] mapped 4094 --> " + std::to_string(c.mirror) + "\n"));
            EXPECT_EQ(hh.failedMask(), 0u);
        } else {
            EXPECT_TRUE(host.logContains("Too many bad (" + std::to_string(c.shown) +
                                         ") blocks in BBTs reserved blocks on DUT3"));
            ASSERT_FALSE(host.verdicts().empty());
            EXPECT_EQ(host.verdicts().back().mask, 1u << 1);
            EXPECT_EQ(host.verdicts().back().address, u64(c.shown));
            EXPECT_EQ(host.verdicts().back().value, 0x5555u);
        }
        EXPECT_TRUE(host.selected(1, 4095));
        EXPECT_TRUE(host.selected(1, 4094));
        EXPECT_FALSE(host.selected(1, 4093));
        UL phys[4];
        EXPECT_EQ(hh.scheme()->GetNumBlocksPreProg(), 2u);
        EXPECT_EQ(hh.scheme()->GetPreProgBlock(1, phys), 4094);
        EXPECT_EQ(phys[1], c.mirror == kNone ? 4094u : c.mirror);
    }
}

// IMX_ECC_BBT: the table on the table partition's highest good block, its
// selected (first Length) blocks on its other good blocks from Start up.
TEST_F(ImxNfcTable, ImxEccTablePartitionPlacedForward) {
    Geometry g = geo();
    g.maxBadBlks = 40;
    SchemeHarness& hh = built(kImxEcc, {{0, 99, 90}, {200, 255, 20}}, g);
    hh.bad[0] = {201, 255};
    hh.bad[2] = {
        200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218,
        219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236};  // 37: one too many
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(at(255, 0), 254u);
    EXPECT_TRUE(host.logContains("Mapped socket: 4  BB/PP-table blocks to: 254 "));
    EXPECT_EQ(at(200, 0), 200u);
    EXPECT_EQ(at(201, 0), 202u);
    EXPECT_EQ(at(219, 0), 220u);
    for (UL b = 200; b < 256; ++b) EXPECT_EQ(host.selected(1, b), b < 220) << b;
    EXPECT_EQ(hh.scheme()->GetNumBlocksPreProg(), 1u);
    UL phys[4];
    EXPECT_EQ(hh.scheme()->GetPreProgBlock(0, phys), 255);
    EXPECT_EQ(phys[0], 254u);
    EXPECT_TRUE(host.logContains("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 255 "));
    // Socket index 2: 19 good blocks below the table's 255 for 20 selected ones.
    EXPECT_EQ(hh.failedMask(), 1u << 2);
    EXPECT_TRUE(host.logContains("Too many bad (37) blocks in partition 1 on DUT2"));
}

TEST_F(ImxNfcTable, ImxEccRefusesAnImageWithoutItsTablePage) {
    SchemeHarness& hh = built(kImxEcc, kEccParts);
    hh.editImage = [](UL block, std::vector<u8>& bytes) {
        if (block == 255) {
            imxnfc::putImageTableHead(bytes);
            bytes[5] = 0x00;  // "Bbt0", 1, then not 0xFF
        }
    };
    ASSERT_EQ(hh.powerUp(), 0);
    hh.program();
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 552u);
    EXPECT_EQ(host.errors().back().message, "Bbt0 Signature not found in image.bin");
    EXPECT_TRUE(host.logContains("BB-TABLE not found in image.bin - 0"));
}

// IMX27: the tables' other pages get no data; the block below them is image data.
TEST_F(ImxNfcTable, Imx27TableBlocksCarryOnlyTheirTablePage) {
    SchemeHarness& hh = built(kImx27, {{0, 99, 90}, {200, 251, 52}});
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    for (int s = 0; s < 4; ++s)
        for (UL b : {254u, 255u}) {
            const auto& w = L.phys[size_t(s)].at(b);
            ASSERT_EQ(w.size(), 1u);
            EXPECT_EQ(w[0].pages[0].kind, PageSource::Generated);
            EXPECT_EQ(w[0].pages[1].kind, PageSource::None);
        }
    BadBlockMgr::DATA_MODE_E mode{};
    UC* buf[4] = {};
    std::vector<u8> block(2 * geo().pageBytes(), 0x5A);
    ImagePageInfo w;
    w.beg_data_p = block.data();
    w.end_data_p = block.data() + block.size() - 1;
    w.beg_sector = 253;
    w.beg_data_offset = 253 * block.size();
    w.num_sectors = 1;
    EXPECT_TRUE(host.callVoid([&] { hh.scheme()->PageDataGet(253, 0, mode, buf, w); }));
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(buf[0], block.data());
}

// ---- read-back ----

class ImxNfcReadBack : public ImxNfcTable {
protected:
    // A first job on fresh parts, the tables kept on the parts.
    SchemeHarness& programmed(UL id, const Geometry& g = geo()) {
        SchemeHarness& hh = built(id, id == kImxEcc ? kEccParts : k27Parts, g);
        hh.keepParts = true;
        hh.bad = original;
        EXPECT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        EXPECT_TRUE(L.errors.empty()) << (L.errors.empty() ? "" : L.errors.front());
        return hh;
    }
    ImxNfcTableFrame& scheme() { return *static_cast<ImxNfcTableFrame*>(h->scheme()); }
    BadSets original{{{5, 100, 130}, {}, {7, 150}, {60}}};
};

TEST_F(ImxNfcReadBack, ReprogrammedPartsGiveTheirBadBlocksBack) {
    struct Case {
        UL id;
        Geometry g;
        size_t pagesRead;
        int index;
    } cases[] = {{kImxEcc, geo(), 4, 3},
                 {kImxEcc, geo(256, 1024, 32, 16), 4, 3},
                 {kImx27, geo(), 3, 2},  // the mirrors in 254 are read first: the scan stops there
                 {kImx27, geo(256, 1024, 32, 16), 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " x" + std::to_string(int(c.g.dataWidth)));
        SchemeHarness& hh = programmed(c.id, c.g);
        hh.bad = {};  // the tables decide, not the factory marks
        hh.detection = 2;
        host.clearEventLog();
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.listedBad(), original);
        EXPECT_EQ(hh.failedMask(), 0);
        EXPECT_EQ(hh.tableQueries.size(), c.pagesRead);
        EXPECT_EQ(scheme().m_readback.m_TableFoundIndex, c.index);
        // IMX27 forgets the sockets' tables once the scan is over.
        EXPECT_EQ(scheme().m_readback.FoundMask(), c.id == kImxEcc ? 0xF : 0);
        EXPECT_TRUE(host.logContains("GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#0 " +
                                     std::string(c.g.dataWidth == 8 ? "800" : "400")));
    }
}

// IMX27: a part that carries only the mirror is recognised; IMX_ECC_BBT takes no mirror.
TEST_F(ImxNfcReadBack, AMirrorAloneIsATableOnlyForImx27) {
    for (UL id : {kImx27, kImxEcc}) {
        SCOPED_TRACE(id);
        SchemeHarness& hh = built(id, id == kImxEcc ? kEccParts : k27Parts);
        const std::vector<u8> erased(geo().pageBytes(), 0xFF);
        for (int s = 0; s < 4; ++s)
            hh.putPage(s, 254, 0, imxnfc::refTablePage(geo(), original[size_t(s)], true, erased));
        hh.bad = {};
        hh.detection = 2;
        ASSERT_EQ(hh.powerUp(), 0);
        if (id == kImx27) {
            EXPECT_EQ(hh.listedBad(), original);
            EXPECT_EQ(hh.tableQueries.size(), 3u);
        } else {
            EXPECT_EQ(hh.listedBad(), BadSets{});  // no table: the factory marks (none)
        }
    }
}

// A fresh part beside re-programmed ones fails, also when it replaces a
// re-programmed part in the same job.
TEST_F(ImxNfcReadBack, AFreshPartBesideReprogrammedOnesFails) {
    for (UL id : {kImxEcc, kImx27}) {
        SCOPED_TRACE(id);
        SchemeHarness::setActive(0xF);
        host.clearEventLog();
        SchemeHarness& hh = programmed(id);
        hh.detection = 2;
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), 0);
        hh.erasePart(2);
        hh.bad[2] = {9};
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), 0x4);
        ASSERT_TRUE(host.socketVerdict(2));
        EXPECT_EQ(host.socketVerdict(2)->address, 0x4242u);
        // IMX27 reads on for the fresh socket: the main tables in 255 are read too (index 3).
        EXPECT_TRUE(host.logContains("Fresh and Reprogram devices are mixed 3"));
    }
}

// A table listing its own block: debug 0 nothing, 1 deselects block D - 1 for
// erase and program, 2 selects it; never taken for bad.
TEST_F(ImxNfcReadBack, TheTablesOwnBlockByDebugLevel) {
    for (UL level : {0u, 1u, 2u}) {
        SCOPED_TRACE(level);
        BBMgr_GMPF_NFC_IMX_ECC_BBT::ResetModuleState();
        host.clearEventLog();
        host.setValue("Debug Messages in Eventlog", level);
        SchemeHarness& hh = built(kImxEcc, kEccParts);
        host.select(0, 255, level == 1);
        host.select(1, 255, level == 1);
        std::vector<u8> base(geo().pageBytes(), 0xFF);
        for (int s = 0; s < 4; ++s)
            hh.putPage(s, 255, 0,
                       imxnfc::refTablePage(geo(), s == 1 ? std::set<UL>{100, 255} : std::set<UL>{}, false, base));
        hh.detection = 2;
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.listedBad(), (BadSets{{{}, {100}, {}, {}}}));
        const char* dis = "BBmark found: s:3 b:255 i:3, Disabling Erase & Program for BBTABLE block.";
        const char* en = "BBmark found: s:3 b:255 i:3, Enabling Erase & Program for BBTABLE block.";
        EXPECT_EQ(host.logContains(dis), level == 1);
        EXPECT_EQ(host.logContains(en), level == 2);
        EXPECT_EQ(host.selected(0, 255), level == 2);
        EXPECT_EQ(host.selected(1, 255), level == 2);
        EXPECT_FALSE(host.uncommittedSets());
    }
}

// The debug level is the module's: it starts at 0, keeps its value when the
// setting is missing, and is shared by the scheme's instances.
TEST_F(ImxNfcTable, DebugLevelIsModuleState) {
    SchemeHarness& hh = built(kImxEcc, kEccParts);
    hh.bad[0] = {5};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_FALSE(host.logContains("Skt P StartB EndB Size BB"));  // level 0: no printout
    host.setValue("Debug Messages in Eventlog", 1);
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_TRUE(host.logContains("SKT:4, Blocks mapped 5 --> 6"));
    host.removeSetting("Debug Messages in Eventlog");
    host.clearEventLog();
    SchemeHarness& again = built(kImxEcc, kEccParts);
    again.bad[0] = {5};
    ASSERT_EQ(again.powerUp(), 0);
    EXPECT_TRUE(host.logContains("Skt P StartB EndB Size BB"));  // still 1
    // IMX27 prints the partition table only.
    host.setValue("Debug Messages in Eventlog", 1);
    host.clearEventLog();
    SchemeHarness& imx27 = built(kImx27, k27Parts);
    imx27.bad[0] = {5};
    ASSERT_EQ(imx27.powerUp(), 0);
    EXPECT_TRUE(host.logContains("Skt P StartB EndB Size BB"));
    EXPECT_FALSE(host.logContains("Blocks mapped"));
}

// The used-partition count is the module's too: an Initialize that finds no
// partition used keeps an earlier one's count, which names partitions its
// settings leave unused, and is refused; a freshly loaded module takes the
// same settings.
TEST_F(ImxNfcTable, PartitionCountIsModuleState) {
    for (UL id : {kImxEcc, kImx27}) {
        SCOPED_TRACE(id);
        BBMgr_GMPF_NFC_IMX_ECC_BBT::ResetModuleState();
        BBMgr_GMPF_NFC_IMX27_BBT::ResetModuleState();
        built(id, {});
        built(id, id == kImxEcc ? kEccParts : k27Parts);
        setParts(host, {});
        const size_t before = host.errors().size();
        EXPECT_FALSE(harness(geo()).build(id));
        ASSERT_GT(host.errors().size(), before);
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message,
                  "No partition is used; the scheme's partition count (3) is that of an earlier job.");
        // The other scheme's count is its own.
        built(id == kImxEcc ? kImx27 : kImxEcc, {});
        (id == kImxEcc ? BBMgr_GMPF_NFC_IMX_ECC_BBT::ResetModuleState : BBMgr_GMPF_NFC_IMX27_BBT::ResetModuleState)();
        built(id, {});
    }
}

TEST_F(ImxNfcTable, ReleaseEveryBuffer) {
    for (UL id : {kImxEcc, kImx27}) {
        SchemeHarness& hh = built(id, id == kImxEcc ? kEccParts : k27Parts);
        ASSERT_EQ(hh.powerUp(), 0);
        mpftest::expectDestroyed(hh, "BBMgr_Qualcomm: dtor\n", "BBMgr_Skip: dtor\n");
    }
}
