// "Skip DBBT MPF BCH4 iMX6" (0x152) and "Mixed DBBT MPF BCH4 iMX6" (0x15a)
// through the scheme harness: the BCH-4 packed page against an independent
// packer and decoder, the marker offset from the image's FCB and its refusal,
// the DBBT and table pages and the boot partitions in place; the read-back
// and the table page's limit are rows of imx_dbbt_schemes_test.cpp.
#include <algorithm>
#include <string>
#include <vector>

#include "../partition/MpfTestKit.h"
#include "BchCodes.h"
#include "ImxBch4Rows.h"
#include "ImxBootFixture.h"
#include "soc_boot/BBMgr_Mixed_DBBT_MPF_BCH4_iMX6.h"
#include "soc_boot/BBMgr_Skip_DBBT_MPF_BCH4_iMX6.h"

using namespace testkit;
using imxbch4::kMixed;
using imxbch4::kSkip;
using mpftest::Part;

namespace {

constexpr UL kNone = 0xFFFFFFFFu;

Geometry geo(UC width = 8, UL blocks = 64, UL maxBad = 6) {
    Geometry g = imxbch4::row(kSkip).geo;
    g.devBlocks = g.imgBlocks = blocks;
    g.maxBadBlks = maxBad;
    if (width == 16) g.mainWords = 1024, g.spareWords = 32, g.dataWidth = 16;
    return g;
}

// This part's page: 4096 + 224 bytes.
Geometry partGeo() {
    Geometry g = geo();
    g.mainWords = 4096, g.spareWords = 224;
    return g;
}

const std::vector<Part> kParts = {{0, 7, 8}, {8, 23, 16}, {24, 63, 32}};

std::vector<u8> bytesOf(const u8* p, std::size_t n) { return std::vector<u8>(p, p + n); }

class ImxBch4 : public imxtest::ImxBootFixture<ImxBch4BootArea> {
protected:
    // The row's settings, the image with its FCB (marker offsets x at 136 and
    // x2 at 156).
    ImxBch4()
        : ImxBootFixture(kSkip, imxbch4::rowSettings, [this](const Geometry& g, UL block, std::vector<u8>& bytes) {
              if (block != 0) return;
              const UL x = marker != kNone ? marker : UL(imxbch4::markerFor(g.mainWords * (g.dataWidth / 8))),
                       x2 = marker2 != kNone ? marker2 : x;
              std::vector<u8> page(bytes.begin(), bytes.begin() + std::ptrdiff_t(g.pageBytes()));
              imxbch4::putFcb(page, 0x5A, x, x2);
              std::copy(page.begin(), page.end(), bytes.begin());
          }) {}
    // `parts` and scheme `id` built.
    SchemeHarness& built(UL id = kSkip, const Geometry& g = geo(), const std::vector<Part>& parts = kParts,
                         bool expectBuilt = true) {
        return build(g, parts, expectBuilt, id);
    }
    // The event-log lines of the scheme (not the host's scheme line, not an
    // earlier scheme's destructor).
    std::vector<std::string> schemeLines() const {
        std::vector<std::string> out;
        for (const auto& l : host.eventLog())
            if (l.rfind("Bad blocking scheme = ", 0) != 0 && l != "IMX6 dtor 0") out.push_back(l);
        return out;
    }
    std::vector<std::string> rowFaults(const Layout& L, UL id = kSkip) const {
        std::vector<std::string> faults;
        imxbch4::row(id).tables(*h, L, faults);
        return faults;
    }
    UL marker = kNone, marker2 = kNone;  // the offsets at 136 and 156 (default:
                                         // the one on raw byte M at both)
};

}  // namespace

TEST_F(ImxBch4, RegisteredWithTheirNamesAndFiles) {
    mpftest::expectRegistryRow(kSkip, "Skip DBBT MPF BCH4 iMX6", "..\\BBMgr_Skip_DBBT_MPF_BCH4_iMX6");
    mpftest::expectRegistryRow(kMixed, "Mixed DBBT MPF BCH4 iMX6", "..\\BBMgr_Mixed_DBBT_MPF_BCH4_iMX6");
}

// The chunk vectors of the code, through the face the schemes code with and the
// reference divider.
TEST_F(ImxBch4, ChunkCodeGivesTheWorkedValues) {
    struct Case {
        std::vector<u8> data;
        std::vector<u8> ecc;
    };
    std::vector<u8> bit0(512, 0), bit4095(512, 0);
    bit0[0] = 0x01, bit4095[511] = 0x80;
    const std::vector<Case> cases = {
        {std::vector<u8>(512, 0xFF), {0xEB, 0x37, 0xCC, 0x63, 0x96, 0xCA, 0x01}},
        {std::vector<u8>(522, 0xFF), {0x1F, 0xAD, 0x9C, 0xEA, 0xEE, 0xD8, 0x06}},
        {bit0, {0x3C, 0x58, 0x54, 0xA4, 0xBA, 0x5F, 0x02}},
        {bit4095, {0xA2, 0xC4, 0x20, 0x5C, 0x1D, 0x56, 0x0D}},
        {std::vector<u8>(522, 0), std::vector<u8>(7, 0)},
    };
    for (const Case& c : cases) {
        u8 ecc[8];
        ASSERT_TRUE(ImxBch4Page::CalcBCH4ECC7(int(8 * c.data.size()), c.data.data(), ecc));
        EXPECT_EQ(bytesOf(ecc, 7), c.ecc);
        EXPECT_EQ(ecc[7], 0);
        EXPECT_EQ(ecc[6] & 0xF0, 0);
        EXPECT_EQ(imxbch4::refBch4(c.data.data(), c.data.size()), c.ecc);
    }
}

// A 4096 + 224 page packed by the scheme's coder with x = 4040.
TEST_F(ImxBch4, PackedPageOfThisPart) {
    marker = 4040;
    const Geometry g = partGeo();
    built(kSkip, g, {{0, 7, 8}, {8, 63, 40}});
    const std::size_t M = 4096, P = 4320, x = 4040;
    std::vector<u8> page(P);
    for (std::size_t i = 0; i < P; ++i) page[i] = u8(i * 37 + (i >> 7) * 11 + 5);
    std::vector<u8> raw = page;
    scheme().m_bch4.Gen_Ecc_Page(raw.data(), UL(P));
    EXPECT_EQ(imxbch4::markerFor(M), x);
    EXPECT_EQ(imxbch4::markerFor(2048), 2018u);
    EXPECT_EQ(raw, imxbch4::refPack(page, M, P, x));
    // The stream: chunk starts, the end, raw byte M.
    const std::vector<std::size_t> starts = {0,        8 * 528 + 4,  8 * 1047, 8 * 1565 + 4,
                                             8 * 2084, 8 * 2602 + 4, 8 * 3121, 8 * 3639 + 4};
    for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(imxbch4::chunkStart(k), starts[k]) << k;
    EXPECT_EQ(imxbch4::chunkStart(7) + imxbch4::chunkBits(7), 8u * 4158);
    EXPECT_EQ(raw[4096], 0xFF);
    EXPECT_TRUE(std::all_of(raw.begin() + 4158, raw.end(), [](u8 c) { return c == 0xFF; }));
    // Chunk 1 begins at bit 4 of raw byte 528 with data byte 512.
    EXPECT_EQ(raw[528] >> 4, page[10 + 512] & 0x0F);
    EXPECT_EQ(raw[529] & 0x0F, page[10 + 512] >> 4);
    EXPECT_EQ(raw[1047], page[10 + 1024]);
    // Metadata byte 0: the swap byte, whatever the input's was.
    EXPECT_EQ(raw[0], u8((page[10 + x + 1] << 4) | (page[10 + x] >> 4)));
    // Every chunk as it lies on the part is a codeword, and the data come back.
    EXPECT_TRUE(imxbch4::chunksAreCodewords(raw, M));
    const std::vector<u8> back = imxbch4::unpack(raw, M, x);
    EXPECT_TRUE(std::equal(back.begin() + 10, back.end(), page.begin() + 10));
    EXPECT_TRUE(std::equal(back.begin() + 1, back.begin() + 10, page.begin() + 1));
    // The codec's own inverse agrees.
    std::vector<u8> codec(10 + M);
    ASSERT_TRUE(ImxBch4Page::unpackPage(raw.data(), M, P, x, codec.data()));
    EXPECT_EQ(codec, back);
}

TEST_F(ImxBch4, PackerWorkBuffersMissingRaise553) {
    built();
    std::vector<u8> raw(geo().pageBytes(), 0);
    const std::size_t before = host.liveAllocations();
    for (u64 k : {1u, 2u}) {
        host.failAllocAt(k);
        EXPECT_FALSE(host.callVoid([&] { scheme().m_bch4.Gen_Ecc_Page(raw.data(), UL(raw.size())); }));
        host.failAllocAt(0);
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, "malloc rawBuffer failed.\n");
        EXPECT_EQ(host.liveAllocations(), before);
    }
}

// The marker offset from the image: the one whose nibbles land on raw byte M
// (2018 on 2048 main bytes); every other one, inside the last chunk or not,
// is refused.
TEST_F(ImxBch4, MarkerOffsetOtherThanTheOneOnTheFirstSpareByteIsRefused) {
    struct Case {
        UL x;
        bool ok;
    };
    for (const Case& c : std::vector<Case>{{2018, true},
                                           {1536, false},
                                           {1999, false},
                                           {2017, false},
                                           {2019, false},
                                           {2046, false},
                                           {1535, false},
                                           {2047, false},
                                           {0, false},
                                           {0xFFFF, false}}) {
        SCOPED_TRACE(c.x);
        marker = marker2 = c.x;
        built(kSkip, geo(), kParts, c.ok);
        if (c.ok) {
            EXPECT_EQ(scheme().m_BBMarkerByteOffset, c.x);
            continue;
        }
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 552u);
        EXPECT_NE(host.errors().back().message.find("offset " + std::to_string(c.x) + " "), std::string::npos)
            << host.errors().back().message;
    }
}

// Each class reads its own bytes of the FCB page: the Mixed class 136..137,
// the Skip class 156..157.
TEST_F(ImxBch4, EachClassReadsItsOwnMarkerBytes) {
    for (bool mixedRight : {true, false}) {
        SCOPED_TRACE(mixedRight);
        marker = mixedRight ? 2018 : 2000, marker2 = mixedRight ? 2000 : 2018;
        const UL good = mixedRight ? kMixed : kSkip, other = mixedRight ? kSkip : kMixed;
        built(good);
        EXPECT_EQ(scheme().m_BBMarkerByteOffset, 2018u);
        built(other, geo(), kParts, false);
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 552u);
        EXPECT_NE(host.errors().back().message.find("offset 2000 (FCB bytes " +
                                                    std::to_string(imxbch4::markerAt(other))),
                  std::string::npos)
            << host.errors().back().message;
    }
}

TEST_F(ImxBch4, PagesTheLayoutCannotHoldAreRefused) {
    Geometry small = geo();
    small.mainWords = 1536, small.spareWords = 48;  // three chunks
    Geometry big = geo();
    big.mainWords = 8192, big.spareWords = 448;
    for (const Geometry& g : {small, big}) {
        SCOPED_TRACE(g.mainWords);
        marker = marker2 = g.mainWords - 8;
        built(kSkip, g, kParts, false);
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
    }
}

TEST_F(ImxBch4, InitializeAndTheFixedAnswers) {
    host.setValue("iMX DBBT Create?", 0);  // not read: always on
    built();
    ImxBch4BootArea& s = scheme();
    EXPECT_EQ(s.m_DbbtCreate, 1u);
    EXPECT_EQ(s.BB_QueryStyle(), 2);
    EXPECT_EQ(s.BBMDisturbBlankCheck(), 1);
    EXPECT_EQ(s.GetNumBlocksPreProg(), 0u);
    EXPECT_EQ(s.NumBlocksProgGet(), 64u);
    EXPECT_EQ(s.NumBlocksReadGet(), 64u);
    EXPECT_EQ(s.HasSpecialBBmark(), 0);
    EXPECT_EQ(s.GetSpecialBBmark(), nullptr);
    for (const auto& l : schemeLines()) ADD_FAILURE() << l;
}

// DBBT and table pages per socket, x8 and x16, both classes.
TEST_F(ImxBch4, DbbtAndTablePagesFollowEachSocketsBadBlocks) {
    for (UL id : {kSkip, kMixed})
        for (UC width : {8, 16}) {
            SCOPED_TRACE(std::to_string(id) + " x" + std::to_string(int(width)));
            SchemeHarness& hh = built(id, geo(width));
            hh.bad = {{{}, {9, 30}, {5, 12, 13, 40}, {63}}};
            ASSERT_EQ(hh.powerUp(), 0);
            const Layout L = hh.program();
            EXPECT_TRUE(L.errors.empty()) << L.errors.front();
            EXPECT_EQ(hh.failedMask(), 0);
            EXPECT_EQ(rowFaults(L, id), std::vector<std::string>{});
            // Socket index 1, fields worked by hand from the data bytes.
            const Layout::BlockWrite* w = wrote(L, 1, 4);
            ASSERT_NE(w, nullptr);
            const std::vector<u8>& dbbt = w->pages[0].bytes;  // never swapped
            EXPECT_EQ(bytesOf(dbbt.data(), 30),
                      (std::vector<u8>{0,   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 'D',
                                       'B', 'B',  'T',  0,    0,    0,    1,    0,    0,    0,    0, 1, 0, 0, 0}));
            std::vector<u8> table = w->pages[4].bytes;
            if (width == 16) imxbch4::swapPairs(table);
            EXPECT_EQ(bytesOf(table.data(), 26),
                      (std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                                       0,    2,    0,    0,    0,    9,    0,    0,    0,    30,   0, 0, 0}));
            // A socket without bad blocks: 0 table pages, an erased unpacked table
            // page.
            const Layout::BlockWrite* none = wrote(L, 0, 6);
            ASSERT_NE(none, nullptr);
            EXPECT_EQ(bytesOf(none->pages[0].bytes.data() + 26, 4), std::vector<u8>(4, 0));
            EXPECT_EQ(none->pages[4].bytes, std::vector<u8>(hh.geo.pageBytes(), 0xFF));
            // Block 5 is bad on socket index 2: nothing for it there; the others have
            // their pages.
            EXPECT_TRUE(!wrote(L, 2, 5) || !wrote(L, 2, 5)->written());
            // Blocks at or above W on every socket, a bad one in the in-place
            // partition 1 withheld.
            EXPECT_TRUE(!wrote(L, 1, 9) || !wrote(L, 1, 9)->written());
            for (int s : {0, 2, 3}) EXPECT_TRUE(wrote(L, s, 9) && wrote(L, s, 9)->written()) << s;
        }
}

// Equal marker bytes: both classes give the same pages, the reference
// builder's.
TEST_F(ImxBch4, BothClassesOnOneFcbPage) {
    auto pages = [&](UL id) {
        SchemeHarness& hh = built(id);
        hh.bad = {{{30}, {}, {}, {}}};
        EXPECT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        const Layout::BlockWrite* w = wrote(L, 0, 4);
        EXPECT_NE(w, nullptr);
        return w ? std::make_pair(w->pages[0].bytes, w->pages[4].bytes)
                 : std::make_pair(std::vector<u8>{}, std::vector<u8>{});
    };
    const auto skip = pages(kSkip), mixed = pages(kMixed);
    EXPECT_EQ(skip, mixed);
    EXPECT_EQ(skip.first, imxbch4::refDbbtPage(1, 2048, 2112, 2018));
    // The table page of one bad block, packed.
    EXPECT_EQ(skip.second, imxbch4::refTablePage({30}, 2048, 2112, 2048, 2018, false));
}

// With the marker offset in the zero area, the DBBT page starts 00 FF .. FF;
// a table page whose entries end before x has 0xFF there and starts with ten
// 0xFF.
TEST_F(ImxBch4, MetadataByteZeroFollowsTheMarker) {
    SchemeHarness& hh = built();
    hh.bad = {{{12, 40}, {}, {}, {}}};
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    const Layout::BlockWrite* w = wrote(L, 0, 5);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(bytesOf(w->pages[0].bytes.data(), 10),
              (std::vector<u8>{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(bytesOf(w->pages[4].bytes.data(), 10), std::vector<u8>(10, 0xFF));
}

TEST_F(ImxBch4, LastPartitionIncludedLimitsTheTable) {
    host.setValue("iMX DBBT last partition included in DBBT", 2);
    SchemeHarness& hh = built();
    hh.bad = {{{3, 20, 23, 24, 50}, {}, {}, {}}};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(scheme().m_DbbtLimitBlock, 23u);
    const Layout L = hh.program();
    const Layout::BlockWrite* w = wrote(L, 0, 4);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->pages[4].bytes, imxbch4::refTablePage({3, 20, 23}, 2048, 2112, 2048, 2018, false));
    EXPECT_EQ(bytesOf(w->pages[0].bytes.data() + 26, 4), (std::vector<u8>{1, 0, 0, 0}));
}

TEST_F(ImxBch4, RefusedPartitionSettings) {
    struct Case {
        std::vector<Part> parts;
        const char* message;
        const char* line;
    };
    const std::vector<Case> cases = {
        {{{0, 7, 8}, {8, 64, 8}}, "Partition End Address exceeds device size.", nullptr},
        {{{0, 7, 8}, {20, 10, 1}},
         "Partition Start\taddress\texceeds\tend\taddress.",
         "Partition Table Error:\tPartition "
         "Start\taddress\texceeds\tend\taddress\t1\t64 20 10"},
        {{{0, 7, 8}, {8, 10, 5}},
         "Partition length exceeds partition size.",
         "Partition\tTable Error: Partition length exceeds partition\tsize 1\t "
         "64\t8 10"},
        {{{0, 7, 8}, {7, 10, 2}}, "Partition\toverlap.", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        host.clearEventLog();
        built(kSkip, geo(), c.parts, false);
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
        if (c.line) EXPECT_TRUE(host.logContains(c.line));
        else
            for (const auto& l : schemeLines()) ADD_FAILURE() << l;
    }
}

TEST_F(ImxBch4, DestructorReturnsEveryBuffer) {
    SchemeHarness& hh = built();
    hh.bad = {{{30}, {}, {}, {}}};
    ASSERT_EQ(hh.powerUp(), 0);
    hh.program();
    hh.destroy();
    EXPECT_TRUE(host.logContains("IMX6 dtor 0"));
    EXPECT_EQ(host.liveAllocations(), 0u);
}
