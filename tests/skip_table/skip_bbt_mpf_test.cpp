// The partition skip schemes with "Bbt0"/"1tbB" tables in the two highest
// good blocks: "Skip BBT MPF BCH18 STM" (0x13F), "Skip BBT MPF RW48ECC HCC"
// (0x143) and "Generic MPF256 BCH18 BBT" (0x14F).
#include <string>
#include <vector>

#include "../partition/MpfTestKit.h"
#include "BbtSkipRef.h"
#include "skip_table/BBMgr_Skip_BBT_MPF_BCH18_STM.h"
#include "skip_table/BBMgr_Skip_BBT_MPF_RW48ECC_HCC.h"
#include "skip_table/BBMgr_Skip_KZ_BBT_MPF_V3.h"

using namespace testkit;
using mpftest::Part;

namespace {

constexpr UL kStm = 0x13F, kHcc = 0x143, kV3 = 0x14F;
constexpr UL kNone = 0xFFFFFFFFu;

using bbtref::Handed;
using bbtref::Sets;

// The part of this system with two pages a block.
Geometry part() {
    Geometry g = mpftest::part4096(40);
    g.imgBlocks = g.devBlocks;
    return g;
}
// 64 blocks of 64 pages of 2048 + 64 bytes (or 2048 + 64 words on a 16-bit part).
Geometry kz(UC width = 8) {
    Geometry g = mpftest::small(2048, 64, width, 64);
    g.maxBadBlks = 6;
    return g;
}

class SkipBbtMpfTest : public SchemeFixture {
protected:
    SchemeHarness& built(UL id, const Geometry& g, const std::vector<Part>& parts, const BadSets& bad = BadSets()) {
        const UL count = id == kV3 ? 256 : 16;
        mpftest::setParts(host, parts, count, std::vector<UL>(parts.size(), 1));
        if (id == kHcc) host.setValue("Spare area size in data file", 12);
        host.setWorkSpaceSize(u32(8 * g.pagesPerBlk * g.pageBytes() + g.pageBytes()));  // the block images
        SchemeHarness& hh = harness(g);
        hh.bad = bad;
        EXPECT_TRUE(hh.build(id)) << (host.errors().empty() ? "" : host.errors().back().message);
        return hh;
    }
    SkipBbtMpf& scheme() { return *static_cast<SkipBbtMpf*>(h->scheme()); }
};

}  // namespace

TEST_F(SkipBbtMpfTest, RegistryRowsAndDestructors) {
    const struct {
        UL id;
        const char* name;
        const char* file;
        const char* dtor;
    } rows[] = {{kStm, "Skip BBT MPF BCH18 STM", "..\\BBMgr_Skip_BBT_MPF_BCH18_STM",
                 "BBMgr_Skip_BBT_MPF_BCH18_STM: dtor\n"},
                {kHcc, "Skip BBT MPF RW48ECC HCC", "..\\BBMgr_Skip_BBT_MPF_RW48ECC_HCC",
                 "BBMgr_Skip_BBT_MPF_RW48ECC_HCC: dtor\n"},
                {kV3, "Generic MPF256 BCH18 BBT", "..\\BBMgr_Skip_KZ_BBT_MPF_V3", "BBMgr_Skip_KZ_BBT_MPF_V3: dtor\n"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        mpftest::expectRegistryRow(r.id, r.name, r.file);
        SchemeHarness& hh = built(r.id, kz(), {{0, 31, 24}, {32, 59, 20}}, Sets({3}, {40}));
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(scheme().GetBadBlockMarkOffset(), r.id == kV3 ? 48u : 0u);
        // The maps, the information array and the host selection go back to the host.
        mpftest::expectDestroyed(hh, r.dtor, "BBMgr_Skip: dtor\n");
    }
}

// Logical blocks 4095 and 4094 land on the two highest good blocks.
TEST_F(SkipBbtMpfTest, TableBlocksAndTheLastFourRule) {
    for (UL id : {kStm, kHcc}) {
        SCOPED_TRACE(id);
        SchemeHarness& hh = built(id, part(), {{0, 99, 90}});
        struct Case {
            std::set<UL> bad;
            UL main, mirror;
            bool fails;
        } cases[] = {{{}, 4095, 4094, false},
                     {{4095}, 4094, 4093, false},
                     {{4094}, 4095, 4093, false},
                     {{4093, 4094, 4095}, 4092, 4091, true}};
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.bad));
            host.clearEventLog();
            hh.bad = Sets({}, c.bad);
            ASSERT_EQ(hh.powerUp(), 0);
            EXPECT_EQ((*hh.translate(4095))[1], c.main);
            EXPECT_EQ((*hh.translate(4094))[1], c.mirror);
            EXPECT_EQ(hh.failedMask(), c.fails ? 0x2 : 0);
            EXPECT_EQ(host.logContains(
                          id == kStm ? "Reject NAND as more than 2 blocks are bad among blocks 4092-4095, for BBT!"
                                     : "Reject NAND as more than 2 blocks are bad, for BBT!"),
                      c.fails);
        }
    }
}

TEST_F(SkipBbtMpfTest, TheBootPartitionNeedsSixGoodBlocksInARow) {
    SchemeHarness& hh = built(kStm, part(), {{0, 20, 10}, {21, 99, 60}});
    hh.bad = Sets({3, 10}, {3, 9, 15}, {}, {14, 15});
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x2);
    EXPECT_TRUE(host.logContains("Bootloader partition don't have six contiguous good blocks!"));
    // The other schemes have no such rule.
    SchemeHarness& hcc = built(kHcc, part(), {{0, 20, 10}, {21, 99, 60}});
    hcc.bad = Sets({}, {3, 9, 15});
    ASSERT_EQ(hcc.powerUp(), 0);
    EXPECT_EQ(hcc.failedMask(), 0);
}

// Page 0 and the signature in the last page, both coded; the other pages 0xFF.
TEST_F(SkipBbtMpfTest, StmTableBlocksOnThisPart) {
    SchemeHarness& hh = built(kStm, part(), {{0, 99, 90}}, Sets({}, {5, 2049}));
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors.front();
    const std::vector<u8> ff(1024, 0xFF);
    for (UL t : {4095u, 4094u}) {
        SCOPED_TRACE(t);
        const PageSource* p0 = Handed(L, 0, t, 0);
        ASSERT_TRUE(p0 && p0->kind == PageSource::Generated);
        std::vector<u8> want = bbtref::Sectors(ff, bbtref::ErasedEcc(), ff, bbtref::ErasedEcc());
        want.resize(4320, 0xFF);
        EXPECT_EQ(p0->bytes, want);
        const PageSource* p1 = Handed(L, 1, t, 0);
        EXPECT_EQ(std::vector<u8>(p1->bytes.begin(), p1->bytes.begin() + 1024), [] {
            std::vector<u8> m = bbtref::BitMap({5, 2049}, 1024);
            return m;
        }());
        EXPECT_TRUE(bbtref::IsBch18Codeword(&p1->bytes[0], &p1->bytes[1024]));
        const PageSource* sig = Handed(L, 1, t, 1);
        std::string head = std::string(t == 4095 ? "Bbt0" : "1tbB") + std::string("\x01\0\0\0", 4) +
                           std::string(8, '\x10') + "    STM NAND Tools (0.6.0)";
        head.resize(84, '\0');
        EXPECT_EQ(std::string(sig->bytes.begin(), sig->bytes.begin() + 84), head);
        EXPECT_EQ(sig->bytes[84], 0xFF);
        EXPECT_TRUE(bbtref::IsBch18Codeword(&sig->bytes[0], &sig->bytes[1024]));
        EXPECT_TRUE(bbtref::IsBch18Codeword(&sig->bytes[1056], &sig->bytes[2080]));
        EXPECT_EQ(std::vector<u8>(sig->bytes.begin() + 2112, sig->bytes.end()), std::vector<u8>(4320 - 2112, 0xFF));
    }
    // Outside the image ranges nothing is selected but the table blocks.
    EXPECT_FALSE(host.selected(1, 95));
    EXPECT_FALSE(host.selected(1, 4093));
    EXPECT_TRUE(host.selected(1, 4094) && host.selected(1, 4095));
}

// The work space must hold the eight block images (and the tag page).
TEST_F(SkipBbtMpfTest, WorkSpaceForTheBlockImages) {
    const Geometry g = part();
    const u32 block = 2 * 4320;
    for (UL id : {kStm, kHcc}) {
        SCOPED_TRACE(id);
        const u32 need = 8 * block + (id == kHcc ? 4320 : 0);
        host.setWorkSpaceSize(need - 1);
        mpftest::setParts(host, {{0, 99, 90}}, 16, {1});
        host.setValue("Spare area size in data file", 12);
        SchemeHarness& hh = harness(g);
        EXPECT_FALSE(hh.build(id));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 545u);
        EXPECT_EQ(host.errors().back().message, "Work Space not large enough, check Database !!!");
        host.setWorkSpaceSize(need);
        SchemeHarness& ok = harness(g);
        EXPECT_TRUE(ok.build(id));
    }
}

class SkipBbtMpfReadback : public SkipBbtMpfTest {
protected:
    SchemeHarness& programmed(UL id, const Geometry& g) {
        SchemeHarness& hh = built(id, g, {{0, 31, 24}, {32, 59, 20}}, original);
        hh.keepParts = true;
        EXPECT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        EXPECT_TRUE(L.errors.empty());
        hh.bad = {};
        return hh;
    }
    BadSets original = Sets({7, 40}, {}, {33, 63}, {62});
};

// The signature is read from the block's last page, where it is written.
TEST_F(SkipBbtMpfReadback, StmReadsItsTablesBackFromTheLastPage) {
    Geometry g = kz();
    g.pagesPerBlk = 4;
    SchemeHarness& hh = programmed(kStm, g);
    hh.detection = 1;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.listedBad(), original);
    EXPECT_EQ(hh.failedMask(), 0);
    ASSERT_GE(hh.tableQueries.size(), 2u);
    EXPECT_EQ(hh.tableQueries[0], (std::array<int, 3>{0, 63, 3}));
    EXPECT_EQ(hh.tableQueries[1], (std::array<int, 3>{1, 63, 0}));
    // A mirror-signed copy in block 63 is taken as well; a fresh part among
    // programmed ones fails with address 0x4242.
    const std::vector<u8> m0 = hh.partPage(0, 62, 0), m3 = hh.partPage(0, 62, 3);
    hh.erasePart(0);
    hh.putPage(0, 63, 0, m0);
    hh.putPage(0, 63, 3, m3);
    hh.erasePart(1);
    hh.bad = Sets({}, {20});
    hh.detection = 2;
    host.clearVerdicts();
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.listedBad()[0], original[0]);
    EXPECT_EQ(hh.failedMask(), 0x2);
    const auto v = host.socketVerdict(1);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->op, AlgorithmTypes::READ);
    EXPECT_EQ(v->address, 0x4242u);
    EXPECT_TRUE(host.logContains("Fresh and Reprogram devices are mixed"));
}

// The spare-area signature is looked for at main bytes + "Spare area size in data file".
TEST_F(SkipBbtMpfReadback, HccFindsItsSignatureOnlyAtTheSetOffset) {
    Geometry g = kz();
    g.pagesPerBlk = 4;
    for (UL spare : {12u, 13u}) {
        SCOPED_TRACE(spare);
        SchemeHarness& hh = programmed(kHcc, g);
        host.setValue("Spare area size in data file", spare);
        hh.destroy();
        ASSERT_TRUE(hh.build(kHcc));
        hh.detection = 1;
        const bool found = hh.powerUp().has_value();
        EXPECT_EQ(found, spare == 12);
        if (found) {
            EXPECT_EQ(hh.listedBad(), original);
        }
    }
    // A read-back index of 4 ends the table read.
    int block = 0, page = 0;
    EXPECT_EQ(scheme().BB_TableQueryPage(4, block, page), 0);
    EXPECT_EQ(scheme().BB_TableAnalyzeResult(4, nullptr), 0);
    EXPECT_EQ(scheme().BB_TableQueryPage(3, block, page), 1);
    EXPECT_EQ(block, 60);
    EXPECT_EQ(page, 0);
}

// Partition 100-199 with 90 image blocks and bad blocks 150 and 195.
TEST_F(SkipBbtMpfTest, HccMapsThePartitionsSpareBlocksAfterItsImage) {
    SchemeHarness& hh = built(kHcc, part(), {{0, 99, 90}, {100, 199, 90}}, Sets({150, 195}));
    ASSERT_EQ(hh.powerUp(), 0);
    for (UL l = 100; l < 150; ++l) EXPECT_EQ((*hh.translate(l))[0], l);
    for (UL l = 150; l < 190; ++l) EXPECT_EQ((*hh.translate(l))[0], l + 1);
    for (UL l = 190; l < 199; ++l) EXPECT_EQ((*hh.translate(l))[0], l == 194 ? kNone : l + 1) << l;
    EXPECT_EQ((*hh.translate(199))[0], kNone);
    // The tail up to the last four blocks in place, the last four off the tables.
    EXPECT_EQ((*hh.translate(200))[0], 200u);
    EXPECT_EQ((*hh.translate(4091))[0], 4091u);
    EXPECT_EQ((*hh.translate(4092))[0], 4092u);
    EXPECT_EQ((*hh.translate(4093))[0], 4093u);
    // Every block is selected.
    for (UL b : {95u, 195u, 300u, 4093u}) EXPECT_TRUE(host.selected(1, b)) << b;
}

TEST_F(SkipBbtMpfTest, HccTagsPageZeroOfEveryBlockWithoutTouchingTheImage) {
    Geometry g = kz();
    g.pagesPerBlk = 4;
    SchemeHarness& hh = built(kHcc, g, {{0, 31, 24}, {32, 59, 20}}, Sets({}, {10}));
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors.front();
    const u8 tag[8] = {0x85, 0x19, 0x03, 0x20, 0x08, 0x00, 0x00, 0x00};
    // An image block: page 0 the image's with the tag in spare bytes 12-19.
    const PageSource* p0 = Handed(L, 0, 5, 0);
    ASSERT_TRUE(p0 && p0->kind == PageSource::Generated);
    std::vector<u8> want = hh.imagePage(5, 0);
    std::copy(tag, tag + 8, want.begin() + 2048 + 12);
    EXPECT_EQ(p0->bytes, want);
    EXPECT_EQ(Handed(L, 0, 5, 1)->kind, PageSource::Image);
    // The host's image is left as it was (the walk checks its windows).
    EXPECT_TRUE(host.windowErrors().empty());
    // A spare block of partition 1: a page 0 of 0xFF with the tag, nothing else.
    const PageSource* s0 = Handed(L, 0, 28, 0);
    ASSERT_TRUE(s0 && s0->kind == PageSource::Generated);
    std::vector<u8> tagPage(2112, 0xFF);
    std::copy(tag, tag + 8, tagPage.begin() + 2048 + 12);
    EXPECT_EQ(s0->bytes, tagPage);
    for (UL p = 1; p < 4; ++p) EXPECT_EQ(Handed(L, 0, 28, p)->kind, PageSource::None);
    // Table page 0: the map, the signature and version in spare bytes 12-16, no code.
    const PageSource* t0 = Handed(L, 1, 63, 0);
    ASSERT_TRUE(t0);
    std::vector<u8> table(2112, 0xFF);
    table[2] = 0xCF;  // block 10
    std::copy_n("Bbt0\x01", 5, table.begin() + 2048 + 12);
    EXPECT_EQ(t0->bytes, table);
    EXPECT_EQ(std::string(Handed(L, 1, 62, 0)->bytes.begin() + 2060, Handed(L, 1, 62, 0)->bytes.begin() + 2064),
              "1tbB");
    // The host selection is kept once, over a second Initialize.
    const size_t live = host.liveAllocations();
    ASSERT_TRUE(host.callVoid([&] { hh.scheme()->Initialize(); }));
    EXPECT_EQ(host.liveAllocations(), live);
}

// ---- "Generic MPF256 BCH18 BBT" ----

TEST_F(SkipBbtMpfTest, V3RefusesOtherGeometries) {
    Geometry shortBlocks = kz();
    shortBlocks.pagesPerBlk = 32;
    for (const Geometry& g : {part(), shortBlocks}) {
        mpftest::setParts(host, {{0, 31, 24}}, 256, {1});
        SchemeHarness& hh = harness(g);
        EXPECT_FALSE(hh.build(kV3));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, "Not supported NAND GEOMETRY ");
    }
    host.setWorkSpaceSize(16 * 2112 - 1);
    SchemeHarness& hh = harness(kz());
    EXPECT_FALSE(hh.build(kV3));
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 545u);
    const std::string m = host.errors().back().message;
    EXPECT_EQ(m.rfind("Generic MPF256 BCH18 BBT was built on ", 0), 0u) << m;
    EXPECT_NE(m.find("dbg:1Work Space not large enough, check Database !!!"), std::string::npos) << m;
}

// The header page in page 63 and the table in page 0, both coded; the
// image's own data elsewhere, and its own header where it has one.
TEST_F(SkipBbtMpfTest, V3TableBlocks) {
    for (UC width : {UC(8), UC(16)}) {
        SCOPED_TRACE(int(width));
        SchemeHarness& hh = built(kV3, kz(width), {{0, 31, 24}, {32, 59, 20}}, Sets({}, {10}));
        hh.editImage = [](UL block, std::vector<u8>& bytes) {
            const auto page63 = bytes.begin() + std::ptrdiff_t(63 * (bytes.size() / 64));
            if (block == 62) std::copy_n("1tbB", 4, page63);
            if (block == 63) *page63 = 0xFF;
        };
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        ASSERT_TRUE(L.errors.empty()) << L.errors.front();
        const size_t pageBytes = hh.geo.pageBytes();
        const PageSource* p0 = Handed(L, 1, 63, 0);
        ASSERT_TRUE(p0 && p0->kind == PageSource::Generated);
        std::vector<u8> map(1024, 0xFF);
        map[2] = 0xCF;
        EXPECT_EQ(std::vector<u8>(p0->bytes.begin(), p0->bytes.begin() + 1024), map);
        EXPECT_TRUE(bbtref::IsBch18Codeword(&p0->bytes[0], &p0->bytes[1024]));
        EXPECT_EQ(std::vector<u8>(p0->bytes.begin() + 2080, p0->bytes.begin() + 2112), bbtref::ErasedEcc());
        EXPECT_EQ(Handed(L, 1, 62, 0)->bytes, p0->bytes);
        const PageSource* h63 = Handed(L, 1, 63, 63);
        ASSERT_TRUE(h63 && h63->kind == PageSource::Generated);
        std::string head = std::string("Bbt0\x01\0\0\0", 8) + std::string(8, '\x10') + "    STM NAND Tools (0.6.2)";
        head.resize(84, '\0');
        EXPECT_EQ(std::string(h63->bytes.begin(), h63->bytes.begin() + 84), head);
        EXPECT_TRUE(bbtref::IsBch18Codeword(&h63->bytes[0], &h63->bytes[1024]));
        EXPECT_EQ(std::vector<u8>(h63->bytes.begin() + 2112, h63->bytes.end()),
                  std::vector<u8>(pageBytes - 2112, 0xFF));
        // The image's page 63 of block 62 begins "1tbB": it is programmed as it is.
        EXPECT_EQ(Handed(L, 1, 62, 63)->kind, PageSource::Image);
        for (UL p : {1u, 31u, 62u}) EXPECT_EQ(Handed(L, 1, 63, p)->kind, PageSource::Image) << p;
        EXPECT_TRUE(host.logContains("PageDataGet->Adding  1-Signature table "));
        EXPECT_TRUE(host.logContains("PageDataGet-Pre-exiting 2-Signature table "));
        UL phys[MAX_SOCKET_NUM] = {};
        EXPECT_EQ(scheme().GetPreProgBlock(0, phys), 63);
        EXPECT_EQ(phys[1], 63u);
    }
}

// The main copy is looked for in the last four blocks, header page first.
TEST_F(SkipBbtMpfReadback, V3FindsItsMainCopyInTheHighestGoodBlock) {
    SchemeHarness& hh = programmed(kV3, kz());
    hh.detection = 1;
    ASSERT_EQ(hh.powerUp(), 0);
    const std::vector<std::array<int, 3>> asked{{0, 63, 63}, {1, 63, 0}, {2, 62, 63}, {3, 62, 0},
                                                {4, 61, 63}, {5, 61, 0}, {6, 60, 63}, {7, 60, 0}};
    EXPECT_EQ(hh.tableQueries, asked);
    // Socket index 2's block 63 is bad: its main copy lies in 62.
    EXPECT_EQ(hh.failedMask(), 0);
    EXPECT_EQ(hh.listedBad(), original);
    EXPECT_TRUE(host.logContains("BB-Header & Signature was found in device: 4  block: 63  index: 1, using it..."));
    EXPECT_TRUE(host.logContains("BB-Header & Signature was found in device: 2  block: 62  index: 3, using it..."));
}

TEST_F(SkipBbtMpfTest, V3PartitionOverflowFailsWithAddress0x55AA) {
    SchemeHarness& hh = built(kV3, kz(), {{0, 9, 8}, {10, 59, 40}}, Sets({}, {1, 2, 3}));
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x2);
    EXPECT_TRUE(host.logContains("Not enough blocks in partition 0 on DUT3 \n"));
    EXPECT_EQ(host.socketVerdict(1)->address, 0x55AAu);
    // The same for the STM scheme fails with address 0.
    SchemeHarness& stm = built(kStm, kz(), {{0, 9, 8}, {10, 59, 40}}, Sets({}, {1, 2, 3}));
    host.clearVerdicts();
    ASSERT_EQ(stm.powerUp(), 0);
    EXPECT_EQ(host.socketVerdict(1)->address, 0u);
}
