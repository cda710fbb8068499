// "Mixed style Multiple Partition" (0x9C) through the scheme harness: the
// Attribute/Style/maxBB decoding, NO PADDING, the four styles with the
// backward skip, the table pages (sector layout, signature, Reed-Solomon
// check bytes against libfec), the program-time swap of block 0 and the
// table block, the bad-block limits and the table read-back.
#include <algorithm>

#include "../partition_table/TableTestKit.h"
#include "../reserved_area/Registered.h"
#include "MixedPairRows.h"
#include "skip_table/BBMgr_MixedStyleMPF.h"

using namespace testkit;
using mpftest::kNone;

namespace {

constexpr UL kId = 0x9C;

struct P {
    UL start, end, length;
    std::optional<UL> attribute, style, maxBB;
};

// An Attribute of style x that leaves maxBB to the style's default.
constexpr UL st(UL x) { return 0xFFFF0000u | x; }

void setParts(sim::Host& host, const std::vector<P>& parts) {
    for (UL n = 1; n <= parts.size(); ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        const P& q = parts[n - 1];
        host.setValue(p + " Start", q.start);
        host.setValue(p + " End", q.end);
        host.setValue(p + " Length", q.length);
        if (q.attribute) host.setValue(p + " Attribute", *q.attribute);
        if (q.style) host.setValue(p + " Style", *q.style);
        if (q.maxBB) host.setValue(p + " maxBB", *q.maxBB);
    }
}

Geometry part(UL imgBlocks) {
    Geometry g = partGeometry(8);
    g.imgBlocks = imgBlocks;
    return g;
}

// The bytes socket s got for page `page` of `logical` on physical `phys`
// (image pages from their image offset); empty when none.
tabletest::Bytes landed(const SchemeHarness& hh, const Layout& L, int s, UL phys, UL logical, UL page) {
    auto at = L.phys[size_t(s)].find(phys);
    if (at == L.phys[size_t(s)].end()) return {};
    for (const auto& w : at->second) {
        if (w.logical != logical || w.pages.size() <= page) continue;
        const PageSource& src = w.pages[page];
        if (src.kind == PageSource::Generated) return src.bytes;
        if (src.kind != PageSource::Image) return {};
        const u64 pb = hh.geo.pageBytes();
        return hh.imagePage(UL(src.imageOffset / pb / hh.geo.pagesPerBlk),
                            UL(src.imageOffset / pb % hh.geo.pagesPerBlk));
    }
    return {};
}

class MixedStyle : public SchemeFixture {
protected:
    SchemeHarness& built(const Geometry& g, const std::vector<P>& parts) { return built(g, parts, BadSets()); }
    SchemeHarness& built(const Geometry& g, const std::vector<P>& parts, const BadSets& bad) {
        setParts(host, parts);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(kId)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        return hh;
    }
    BBMgr_MixedStyleMPF& scheme() { return *static_cast<BBMgr_MixedStyleMPF*>(h->scheme()); }
};

}  // namespace

TEST(MixedStyleRegistry, RegistryEntry) {
    EXPECT_EQ(registered(kId), "Mixed style Multiple Partition | ..\\BBMgr_MixedStyleMPF");
}

// The settings' decoding: Attribute bits 0-6 style, bit 7 NO PADDING, bits
// 16-31 maxBB; a Style or maxBB setting counts only as -1.
TEST_F(MixedStyle, AttributeStyleAndMaxBBDecoding) {
    struct Case {
        const char* what;
        P p;
        UL style, maxBB;
        bool noPadding;
    } cases[] = {
        {"attribute 0x00030082", {0, 99, 90, 0x00030082u, {}, {}}, 2, 3, true},
        {"no settings beyond the bounds", {0, 99, 90, {}, {}, {}}, 1, 10, false},
        {"style 2 without attribute", {0, 99, 90, {}, 2u, {}}, 1, 10, false},
        {"style 3 with attribute 2", {0, 99, 90, 2u, 3u, {}}, 2, 0, false},
        {"style -1", {0, 99, 90, st(2), kNone, {}}, kNone, 10, false},
        {"attribute low byte FF", {0, 99, 90, 0x000500FFu, {}, {}}, 1, 5, false},
        {"style 0 maxBB End - Start", {10, 99, 90, 0xFFFF0000u, {}, {}}, 0, 89, false},
        {"style 3 maxBB End - Start - 1", {10, 99, 90, 0xFFFF0003u, {}, {}}, 3, 88, false},
        {"style 3 with End = Start", {10, 10, 1, st(3), {}, {}}, 3, 0, false},
        {"maxBB -1", {0, 99, 90, 0x00030082u, {}, kNone}, 2, kNone, true},
        {"maxBB other values count not", {0, 99, 90, 0x00030082u, {}, 7u}, 2, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.clearSettings();
        built(Geometry{.devBlocks = 128, .imgBlocks = 128}, {c.p});
        EXPECT_EQ(scheme().m_parts.m_PartStyle[0], c.style);
        EXPECT_EQ(scheme().m_PartMaxBB[0], c.maxBB);
        EXPECT_EQ(scheme().NoPadding(0), c.noPadding);
    }
}

// NO PADDING: the spare blocks of partition 1 are not in the image, so
// partition 2's data starts at image block 90 and lands on its own Start.
TEST_F(MixedStyle, NoPaddingMovesLaterPartitionsIntoTheImage) {
    built(Geometry{.devBlocks = 256, .imgBlocks = 200, .maxBadBlks = 6},
          {{0, 99, 90, 0x80u | 1u, {}, {}}, {100, 199, 50, st(1), {}, {}}});
    EXPECT_EQ(scheme().m_parts.m_PartLogStart[1], 90u);
    EXPECT_EQ(scheme().FindPartition(89), 0u);
    EXPECT_EQ(scheme().FindPartition(90), 1u);  // below partition 2's Start, still its data
    EXPECT_EQ(scheme().FindPartition(139), 1u);
    EXPECT_EQ(scheme().FindPartition(140), BBMgr_MixedStyleMPF::kNoPart);
    ASSERT_TRUE(h->powerUp().has_value());
    const auto t = h->translate(90);
    ASSERT_TRUE(t);
    EXPECT_EQ((*t)[0], 100u);
    // Blocks of no partition are deselected, those of partition 2 are not.
    EXPECT_FALSE(host.selected(1, 140));
    EXPECT_TRUE(host.selected(1, 90));
    EXPECT_NE(std::find(host.eventLog().begin(), host.eventLog().end(),
                        "Partition#0: start = 0x0, end = 0x63, length = 0x5A, (datafile start = #0) NO PADDING style "
                        "= 0x1, maxBB = #0 [IN BLOCK]\n"),
              host.eventLog().end());
}

// The four styles on one part: in place, forward skip, backward skip from End, in place with tables.
TEST_F(MixedStyle, TranslationByStyle) {
    BadSets bad;
    bad[1] = {2, 12, 31};
    built(Geometry{.devBlocks = 64, .imgBlocks = 48},
          {{0, 7, 8, st(0), {}, {}}, {8, 19, 8, st(1), {}, {}}, {20, 31, 4, st(2), {}, {}}, {32, 39, 8, st(3), {}, {}}},
          bad);
    ASSERT_TRUE(h->powerUp().has_value());
    struct Case {
        UL block, socket0, socket1;
    } cases[] = {{2, 2, 2}, {11, 11, 11}, {12, 12, 13}, {15, 15, 16}, {31, 31, 30}, {28, 28, 27}, {34, 34, 34}};
    for (const Case& c : cases) {
        const auto t = h->translate(c.block);
        ASSERT_TRUE(t) << c.block;
        EXPECT_EQ((*t)[0], c.socket0) << c.block;
        EXPECT_EQ((*t)[1], c.socket1) << c.block;
    }
    // Image blocks 20-27 are not data of the style-2 partition.
    EXPECT_FALSE(h->translate(27));
    EXPECT_EQ(host.errors().back().code, 40u);
    EXPECT_EQ(scheme().BBMDisturbBlankCheck(), 1);
    EXPECT_EQ(scheme().BB_QueryStyle(), BBMARK_TABLE);
}

// A backward skip that runs below block 0 on an active socket raises 40.
TEST_F(MixedStyle, BackwardSkipBelowBlockZeroRaises) {
    BadSets bad;
    bad[0] = {1};
    built(Geometry{.devBlocks = 64, .imgBlocks = 48}, {{0, 3, 4, st(2), {}, kNone}}, bad);
    ASSERT_TRUE(h->powerUp().has_value());
    EXPECT_FALSE(h->translate(0));
    EXPECT_EQ(host.errors().back().code, 40u);
    EXPECT_EQ(host.errors().back().file, "..\\BBMgr_MixedStyleMPF");
    const auto t = h->translate(1);
    ASSERT_TRUE(t);
    EXPECT_EQ((*t)[0], 0u);
}

// Style 2 at the part's end: blocks 4092-4095 carry table pages, 4095 signed
// "Bbt0"; a bad block 4095 moves logical 4095 to 4094. Page 0 of each
// against the page worked out independently (check bytes by long division),
// and every sector's check bytes against libfec.
TEST_F(MixedStyle, TablePagesAtThePartsEnd) {
    BadSets bad;
    bad[0] = {5, 2048, 4095};
    bad[2] = {3000};
    SchemeHarness& hh = built(part(4096), {{4092, 4095, 4, st(2), {}, kNone}}, bad);
    ASSERT_TRUE(hh.powerUp().has_value());
    const auto t = hh.translate(4095);
    ASSERT_TRUE(t);
    EXPECT_EQ((*t)[0], 4094u);
    EXPECT_EQ((*t)[1], 4095u);
    const Layout L = hh.program();
    EXPECT_TRUE(L.errors.empty());
    EXPECT_EQ(L.selected, (std::vector<UL>{4092, 4093, 4094, 4095}));
    const BadSets listed = hh.listedBad();
    for (int s : {0, 1, 2}) {
        for (UL b = 4092; b < 4096; ++b) {
            SCOPED_TRACE("socket " + std::to_string(s) + " block " + std::to_string(b));
            const UL phys = (*hh.translate(b))[s];
            const tabletest::Bytes got = landed(*h, L, s, phys, b, 0);
            ASSERT_EQ(got.size(), hh.geo.pageBytes());
            EXPECT_EQ(tabletest::firstDiff(got, mixedTablePage(hh.imagePage(b, 0), listed[s], b, 4096)), "");
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&got[514]), 4), b == 4095 ? "Bbt0" : "1tbB");
            EXPECT_EQ(got[1040], 0x01);
            for (int j = 0; j < 8; ++j)
                EXPECT_EQ(tabletest::Bytes(got.begin() + 528 * j + 518, got.begin() + 528 * j + 528),
                          tabletest::rs10Check(&got[528 * j]))
                    << "sector " << j;
            EXPECT_EQ(landed(*h, L, s, phys, b, 1), hh.imagePage(b, 1));
        }
    }
    // Bad block 5: sector 0 data byte 1 = F3; 2048: sector 1 data byte 0 = FC; 3000 in sector 1.
    const tabletest::Bytes p0 = landed(*h, L, 0, 4094, 4095, 0);
    EXPECT_EQ(p0[1], 0xF3);
    EXPECT_EQ(p0[528], 0xFC);
    EXPECT_EQ(p0[528 + (4095 - 2048) / 4], 0x3F);
    const tabletest::Bytes p2 = landed(*h, L, 2, 4095, 4095, 0);
    EXPECT_EQ(p2[528 + (3000 - 2048) / 4], 0xFC);
}

// The independent encoder of the row checks agrees with libfec and with the
// code's worked vectors.
TEST(MixedStyleCode, ReferenceEncoderAgreesWithLibfec) {
    tabletest::Bytes d(512, 0);
    EXPECT_EQ(rs10Ref(d.data()), tabletest::Bytes(10, 0));
    d[511] = 1;
    EXPECT_EQ(rs10Ref(d.data()), (tabletest::Bytes{0x44, 0x2F, 0xA9, 0x03, 0xE8, 0x97, 0x0E, 0x35, 0x83, 0x7F}));
    d.assign(512, 0xFF);
    EXPECT_EQ(rs10Ref(d.data()), (tabletest::Bytes{0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14}));
    d.assign(512, 0);
    d[0] = 1;
    EXPECT_EQ(rs10Ref(d.data()), (tabletest::Bytes{0x5C, 0x5C, 0xD9, 0x72, 0xC7, 0x93, 0x07, 0xA1, 0xBD, 0x73}));
    for (unsigned seed = 1; seed < 20; ++seed) {
        for (std::size_t i = 0; i < 512; ++i) d[i] = u8((i * 2654435761u + seed * 40503u) >> 13);
        EXPECT_EQ(rs10Ref(d.data()), tabletest::rs10Check(d.data())) << seed;
    }
}

// Style 3 (and 0): a socket's bad block gets no data; the others are programmed.
TEST_F(MixedStyle, InPlaceStylesWithholdBadBlocks) {
    BadSets bad;
    bad[1] = {3};
    bad[2] = {9};
    SchemeHarness& hh = built(Geometry{.devBlocks = 64, .imgBlocks = 16},
                              {{0, 7, 8, st(3), {}, {}}, {8, 15, 8, st(0), {}, {}}}, bad);
    ASSERT_TRUE(hh.powerUp().has_value());
    const Layout L = hh.program();
    EXPECT_TRUE(landed(*h, L, 1, 3, 3, 0).empty());
    EXPECT_FALSE(landed(*h, L, 0, 3, 3, 0).empty());
    EXPECT_TRUE(landed(*h, L, 2, 9, 9, 1).empty());
    EXPECT_EQ(landed(*h, L, 1, 9, 9, 1), hh.imagePage(9, 1));
}

// While programming (step 3) and in a separate verify (10), block 0 and the
// highest table block trade places: the table block comes first in the
// walk, each lands where it belongs; the other block's page is fetched from
// the host into the scheme's own page, and a short answer raises 552.
TEST_F(MixedStyle, BlockZeroAndTheTableBlockSwapWhileProgramming) {
    SchemeHarness& hh = built(Geometry{.devBlocks = 64, .imgBlocks = 16},
                              {{0, 7, 8, st(1), {}, {}}, {8, 15, 4, st(2), {}, {}}});
    BadSets bad;
    bad[0] = {15};
    hh.bad = bad;
    host.setImage(hh.editedImage());
    ASSERT_TRUE(hh.powerUp().has_value());
    EXPECT_EQ(scheme().m_BBMapBlock, 15);
    for (u32 step : {0u, 3u, 10u}) {
        SCOPED_TRACE(step);
        host.setStep(step);
        const bool swapped = step != 0;
        const auto t0 = hh.translate(0), t15 = hh.translate(15);
        ASSERT_TRUE(t0 && t15);
        EXPECT_EQ((*t0)[0], swapped ? 14u : 0u);
        EXPECT_EQ((*t15)[0], swapped ? 0u : 14u);
        const Layout L = hh.program();
        EXPECT_TRUE(L.errors.empty());
        // Image block 15's pages reach physical 14 on socket 0, image block 0's physical 0.
        const UL first = L.selected.front();
        EXPECT_EQ(first, 0u);
        const tabletest::Bytes top = landed(*h, L, 0, 14, swapped ? 0 : 15, 1);
        EXPECT_EQ(top, hh.imagePage(15, 1));
        EXPECT_EQ(landed(*h, L, 0, 0, swapped ? 15 : 0, 1), hh.imagePage(0, 1));
        EXPECT_EQ(tabletest::firstDiff(landed(*h, L, 0, 14, swapped ? 0 : 15, 0),
                                       mixedTablePage(hh.imagePage(15, 0), hh.listedBad()[0], 14, 64)),
                  "");
    }
    host.setStep(3);
    tabletest::Bytes img = hh.editedImage();
    img.resize(img.size() - 1);
    host.setImage(img);
    const Layout L = hh.program();
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 552u);
    EXPECT_EQ(host.errors().back().message, "ImageBufGet Failed");
}

// More bad blocks in a partition than its maxBB: the message (socket as its
// mask bit) and a bad-block-scan failure; with no socket left the power-up ends with 1.
TEST_F(MixedStyle, BadBlockLimitsPerPartition) {
    BadSets bad;
    bad[0] = {1, 2, 11, 12, 21, 22, 31, 32};
    SchemeHarness& hh = built(Geometry{.devBlocks = 64, .imgBlocks = 48, .maxBadBlks = 8},
                              {{0, 9, 4, 0x00010001u, {}, {}},
                               {10, 19, 4, 0x00010001u, {}, {}},
                               {20, 29, 4, 0x00010001u, {}, {}},
                               {30, 39, 4, 0x00010001u, {}, {}}},
                              bad);
    SchemeHarness::setActive(0x1);
    const auto r = hh.powerUp();
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, 1);
    const auto& log = host.eventLog();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("too many") != std::string::npos; }),
              1);
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "There are too many bad blocks(2) in partition#0 on DUT0, only #1 BB allowed\n"),
              log.end());
    tabletest::expectVerdict(host, 0, AlgorithmTypes::BB_SCAN, 0, 1);
    SchemeHarness::setActive(0xF);
}

// The blank-check answer belongs to the scheme object: a later object answers for its own settings.
TEST_F(MixedStyle, BlankCheckAnswerIsKeptPerObject) {
    built(Geometry{.devBlocks = 64, .imgBlocks = 16}, {{0, 7, 8, st(3), {}, {}}});
    EXPECT_EQ(scheme().BBMDisturbBlankCheck(), 1);
    setParts(host, {{0, 7, 8, st(1), {}, {}}});
    EXPECT_EQ(scheme().BBMDisturbBlankCheck(), 1);  // kept by the object
    h.reset();
    built(Geometry{.devBlocks = 64, .imgBlocks = 16}, {{0, 7, 8, st(1), {}, {}}});
    EXPECT_EQ(scheme().BBMDisturbBlankCheck(), 0);
}

// Parts programmed earlier: the table-style scan reads page 0 of the first
// table partition's blocks, checks sector 0's signature and every sector's
// code, and takes the bad blocks from the tables (above 2048 too). An erased
// part carries no table: the scheme declines and detection 2 scans the marks.
TEST_F(MixedStyle, TablesReadBackFromReprogrammedParts) {
    BadSets bad;
    bad[0] = {6, 2050, 4000};
    bad[1] = {2047};
    bad[3] = {3};
    SchemeHarness& hh = built(part(8), {{0, 3, 4, st(3), {}, {}}, {4, 15, 4, st(1), {}, {}}}, bad);
    hh.keepParts = true;
    ASSERT_TRUE(hh.powerUp().has_value());
    hh.program();
    const BadSets first = hh.listedBad();
    EXPECT_EQ(scheme().BB_TableGetNumPages(), 4);
    // The factory marks gone: only the tables can tell.
    hh.bad = BadSets();
    hh.detection = 1;
    ASSERT_TRUE(hh.powerUp().has_value());
    EXPECT_EQ(hh.listedBad(), first);
    EXPECT_EQ(hh.tableQueries.size(), 4u);
    EXPECT_EQ(hh.tableQueries[2], (std::array<int, 3>{2, 2, 0}));
    EXPECT_EQ(hh.failedEver(), 0);
    // A corrupted check byte in sector 1 drops that sector (2050 and 4000), keeps sector 0.
    auto page = hh.partPage(0, 0, 0);
    page[528 + 520] ^= 0x01;
    for (UL b = 0; b < 4; ++b) hh.putPage(0, b, 0, page);
    hh.bad = BadSets();
    hh.detection = 1;
    ASSERT_TRUE(hh.powerUp().has_value());
    EXPECT_EQ(hh.listedBad()[0], (std::set<UL>{6}));
    // A part without tables among them: no answer from the tables.
    hh.erasePart(2);
    hh.detection = 2;
    hh.bad = bad;
    ASSERT_TRUE(hh.powerUp().has_value());
    EXPECT_EQ(hh.listedBad(), first);
    EXPECT_EQ(scheme().BB_GetBadBlockInfo(hh.info.data()), 0);
}

// A Length beyond the partition's blocks names no table block past the part.
TEST_F(MixedStyle, TableQueriesStayInsideThePart) {
    built(part(4096), {{4094, 4095, 4, st(3), {}, {}}});
    EXPECT_EQ(scheme().BB_TableGetNumPages(), 4);
    int block = 0, page = 0;
    EXPECT_EQ(scheme().BB_TableQueryPage(1, block, page), 1);
    EXPECT_EQ(block, 4095);
    EXPECT_EQ(page, 0);
    EXPECT_EQ(scheme().BB_TableQueryPage(2, block, page), 0);
}

// A style-2 partition marked NO PADDING holds only its data in the image, at
// its own image start: image blocks 0-89 fill device blocks 10-99 from 99
// down, and partition 2's data follows at image block 90.
TEST_F(MixedStyle, NoPaddingBackwardPartitionKeepsItsDataAtItsImageStart) {
    BadSets bad;
    bad[1] = {99};
    SchemeHarness& hh = built(Geometry{.devBlocks = 256, .imgBlocks = 140, .maxBadBlks = 6},
                              {{0, 99, 90, 0xFFFF0082u, {}, {}}, {100, 199, 50, st(1), {}, {}}}, bad);
    EXPECT_EQ(scheme().FindPartition(0), 0u);
    EXPECT_EQ(scheme().FindPartition(89), 0u);
    EXPECT_EQ(scheme().FindPartition(90), 1u);
    ASSERT_TRUE(hh.powerUp().has_value());
    struct Case {
        UL block, socket0, socket1;
    } cases[] = {{89, 99, 98}, {0, 10, 9}, {90, 100, 100}};
    for (const Case& c : cases) {
        const auto t = hh.translate(c.block);
        ASSERT_TRUE(t) << c.block;
        EXPECT_EQ((*t)[0], c.socket0) << c.block;
        EXPECT_EQ((*t)[1], c.socket1) << c.block;
    }
    const Layout L = hh.program();
    EXPECT_TRUE(L.errors.empty());
    EXPECT_EQ(landed(hh, L, 0, 99, 89, 0), mixedTablePage(hh.imagePage(89, 0), std::set<UL>(), 99, 256));
}
