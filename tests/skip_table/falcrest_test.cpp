// "Falcrest NAND" through the harness: the reserve replacements, the five
// table copies on the highest good blocks with their markers, the BBT and BBM
// pages of both bus widths against pages worked from the format (the ECC
// worked bit by bit from the line and column parities), the mark descriptor
// and the sockets the layout cannot take.
#include <algorithm>
#include <string>

#include "../block0/BlockZero.h"
#include "LayoutChecker.h"
#include "SkipTableRows.h"
#include "skip_table/BBMgr_Falcrest_NAND.h"

using namespace testkit;

namespace {

constexpr UL kId = 0xAE;

Geometry geo(UL dev, UL img, UL maxBad, UL mainWords = 2048, UL spareWords = 64, UC width = 8, UL pages = 4) {
    return tableGeometry(dev, img, maxBad, pages, mainWords, spareWords, width);
}
// This part's pages: 4096 blocks, 80 bad blocks allowed, the image as large as the part.
Geometry part(UL pages = 4) { return geo(4096, 4096, 80, 4096, 224, 8, pages); }

std::vector<u8> pageOf(SchemeHarness& hh, UL block, UL page, int s) {
    blk0::Window w(hh.geo, block);
    return blk0::pageFor(*hh.scheme(), hh.geo, w, block, page, s);
}
std::string tail4(const std::vector<u8>& p) { return std::string(p.end() - 4, p.end()); }

}  // namespace

using Falcrest = SchemeFixture;

// No bad blocks, D = 4096, M = 80, an image of 4096 blocks: T = 4016, the
// copies 4011 to 4015 on 4095 down to 4091 with their markers, every BBM entry
// 0xFFFF and every BBT bit 1; a bad 4095 moves them to 4094 .. 4090.
TEST_F(Falcrest, TableCopiesOnTheTopGoodBlocks) {
    for (bool topBad : {false, true}) {
        SCOPED_TRACE(topBad);
        SchemeHarness& hh = harness(part());
        ASSERT_TRUE(hh.build(kId));
        if (topBad) hh.bad[1] = {4095};
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 4016u);
        const char* markers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
        const FalcrestGeo g = falcrestGeo(hh.geo);
        for (UL k = 0; k < 5; ++k) {
            EXPECT_EQ(hh.translate(4011 + k)->at(1), 4095 - k - (topBad ? 1 : 0));
            EXPECT_EQ(hh.translate(4011 + k)->at(0), 4095 - k);
            const auto p0 = pageOf(hh, 4011 + k, 0, 1);
            EXPECT_EQ(tail4(p0), markers[k]);
            EXPECT_EQ(p0[4096 + 1], 0x00);
            std::set<UL> bad(hh.bad[1].begin(), hh.bad[1].end());
            for (UL p = 0; p < 4; ++p)
                EXPECT_EQ(pageOf(hh, 4011 + k, p, 1), falcrestTablePage(g, bad, k, p)) << k << "/" << p;
        }
        // Without bad blocks: all ones and 0xFFFF in the main areas.
        const auto bbt = pageOf(hh, 4011, 0, 0), bbm = pageOf(hh, 4015, 1, 0);
        EXPECT_TRUE(std::all_of(bbt.begin(), bbt.begin() + 4096, [](u8 b) { return b == 0xFF; }));
        EXPECT_TRUE(std::all_of(bbm.begin(), bbm.begin() + 4096, [](u8 b) { return b == 0xFF; }));
        EXPECT_EQ(tail4(bbm), "\xFF\xFF\xFF\xFF");  // the marker is on page 0 only
    }
}

// Bad 100 and 200 with R = 4011 good: 100 goes to 4011 (entry 0), 200 to 4012
// (entry 1); with 4012 bad too it is skipped and 200 gets 4013 (entry 2).
TEST_F(Falcrest, ReplacementsFromTheReserve) {
    for (bool reserveBad : {false, true}) {
        SCOPED_TRACE(reserveBad);
        SchemeHarness& hh = harness(part());
        ASSERT_TRUE(hh.build(kId));
        hh.bad[2] = {100, 200};
        if (reserveBad) hh.bad[2].insert(4012);
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.translate(100)->at(2), 4011u);
        EXPECT_EQ(hh.translate(200)->at(2), reserveBad ? 4013u : 4012u);
        EXPECT_EQ(hh.translate(100)->at(0), 100u);
        EXPECT_EQ(hh.scheme()->m_BadBlkList_p[2][1].replacement, reserveBad ? 4013u : 4012u);
        const auto bbm = pageOf(hh, 4014, 0, 2);  // entry b at byte 2 b, low byte first
        EXPECT_EQ(bbm[200], 0x00);
        EXPECT_EQ(bbm[201], 0x00);
        EXPECT_EQ(bbm[400], reserveBad ? 2 : 1);
        EXPECT_EQ(bbm[401], 0x00);
        EXPECT_EQ(bbm[402], 0xFF);
        // The BBT clears every listed block, 4012 included.
        const auto bbt = pageOf(hh, 4013, 0, 2);
        EXPECT_EQ(bbt[4012 / 4], reserveBad ? 0xFC : 0xFF);
        EXPECT_EQ(bbt[25], 0xFC);  // block 100: bits 0 and 1 of byte 25
    }
}

// On an 8-bit part a bad block 6 clears bits 4 and 5 of BBT byte 1 (0xCF); a
// BBM page beyond the copy's three pages is all 0xFF, without marker or ECC.
TEST_F(Falcrest, TwoBitTableAndPagesBeyondTheCopy) {
    SchemeHarness& hh = harness(part());
    ASSERT_TRUE(hh.build(kId));
    hh.bad[0] = {6};
    ASSERT_EQ(hh.powerUp(), 0);
    const auto bbt = pageOf(hh, 4012, 0, 0);
    EXPECT_EQ(bbt[1], 0xCF);
    EXPECT_EQ(bbt[0], 0xFF);
    const auto beyond = pageOf(hh, 4015, 3, 0);
    EXPECT_TRUE(std::all_of(beyond.begin(), beyond.end(), [](u8 b) { return b == 0xFF; }));
    const auto bbtBeyond = pageOf(hh, 4011, 1, 0);  // the BBT has one page
    EXPECT_TRUE(std::all_of(bbtBeyond.begin(), bbtBeyond.end(), [](u8 b) { return b == 0xFF; }));
}

// The code of the worked vectors through the scheme's member.
TEST_F(Falcrest, HammingVectors) {
    SchemeHarness& hh = harness(part());
    ASSERT_TRUE(hh.build(kId));
    auto& m = static_cast<BBMgr_Falcrest_NAND&>(*hh.scheme());
    struct Case {
        std::vector<std::pair<UL, u8>> set;
        u8 fill;
        std::vector<u8> want;
    };
    const Case cases[] = {{{}, 0x00, {0, 0, 0}},
                          {{}, 0xFF, {0, 0, 0}},
                          {{{0, 1}}, 0x00, {0xFF, 0x00, 0x0F}},
                          {{{2, 1}}, 0x00, {0xEF, 0x10, 0x0F}},
                          {{{32, 1}}, 0x00, {0xFF, 0x00, 0x1E}}};
    for (const Case& c : cases) {
        std::vector<u8> d(512, c.fill), e(3);
        for (auto [at, v] : c.set) d[at] = v;
        m.ECC_Hamming_3BYTE(d.data(), e.data(), 1);
        EXPECT_EQ(e, c.want);
    }
}

// A 16-bit part with four 512-byte chunks a page: the word-order table and
// map, and the chunk codes paired in the spare words.
TEST_F(Falcrest, SixteenBitLayouts) {
    SchemeHarness& hh = harness(geo(256, 256, 8, 1024, 32, 16));
    ASSERT_TRUE(hh.build(kId));
    hh.bad[3] = {3, 17, 200, 251};
    ASSERT_EQ(hh.powerUp(), 0);
    const FalcrestGeo g = falcrestGeo(hh.geo);
    const std::set<UL> bad = {3, 17, 200, 251};
    const UL T = 248;
    for (UL k = 0; k < 5; ++k)
        for (UL p = 0; p < 4; ++p)
            EXPECT_EQ(pageOf(hh, T - 5 + k, p, 3), falcrestTablePage(g, bad, k, p)) << k << "/" << p;
    EXPECT_EQ(hh.translate(3)->at(3), 243u);  // R = 256 - 8 - 5
    EXPECT_EQ(hh.translate(17)->at(3), 244u);
    EXPECT_EQ(hh.translate(200)->at(3), 245u);
    // The top copies skip the bad 251: 255, 254, 253, 252, 250.
    EXPECT_EQ(hh.translate(T - 1)->at(3), 250u);
    const auto bbm = pageOf(hh, T - 2, 0, 3);
    EXPECT_EQ(bbm[6], 0x00);  // entry 3 as one bus word, high byte first
    EXPECT_EQ(bbm[7], 0x00);
    EXPECT_EQ(bbm[34], 0x00);
    EXPECT_EQ(bbm[35], 0x01);
}

// "Special BB Mark Valid" 1 with offset 2 on an 8-bit part of 2048-byte pages:
// entries 0 and 2 are 3, entry 63 is 15, the rest 0. Offsets at or beyond the
// end entry are refused.
TEST_F(Falcrest, MarkDescriptor) {
    SchemeHarness& hh = harness(geo(64, 64, 6));
    host.setValue("Special BB Mark Valid", 1);
    host.setValue("Bad Block Marker Offset", 2);
    ASSERT_TRUE(hh.build(kId));
    EXPECT_EQ(hh.scheme()->HasSpecialBBmark(), 1);
    const US* d = hh.scheme()->GetSpecialBBmark();
    ASSERT_NE(d, nullptr);
    for (UL i = 0; i < 64; ++i) EXPECT_EQ(d[i], i == 0 || i == 2 ? 3 : i == 63 ? 15 : 0) << i;
    for (UL offset : {63u, 64u, 200u}) {
        SchemeHarness& h2 = harness(geo(64, 64, 6));
        host.setValue("Bad Block Marker Offset", offset);
        EXPECT_FALSE(h2.build(kId)) << offset;
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
    }
}

// No host memory for the descriptor: 553 rather than a scheme that answers a
// descriptor it does not have; an image beyond the part is refused too.
TEST_F(Falcrest, DescriptorAllocationAndImageSize) {
    SchemeHarness& hh = harness(geo(64, 64, 6));
    host.failAllocAt(1);
    EXPECT_FALSE(hh.build(kId));
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 553u);
    host.failAllocAt(0);
    SchemeHarness& h2 = harness(geo(64, 65, 6));
    EXPECT_FALSE(h2.build(kId));
    EXPECT_EQ(host.errors().back().message, "Image blks exceed device blks");
}

// With an image shorter than the part, the blocks from T on keep their own
// number: a socket on which one of them is bad, or is a replacement in use,
// leaves the job with a line naming it; the others keep their layout.
TEST_F(Falcrest, BlocksFromTKeepTheirNumberAndAreGuarded) {
    SchemeHarness& hh = harness(geo(64, 60, 6));  // T = 54, R = 53, tables 49 .. 53
    ASSERT_TRUE(hh.build(kId));
    hh.bad[0] = {55};
    hh.bad[1] = {10};      // 10 -> 53, off the blocks from T
    hh.bad[2] = {20, 21};  // 20 -> 53, 21 -> 54: logical 54 keeps 54
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x5);
    EXPECT_TRUE(host.logContains("Block 55 lands on the bad block 55 on DUT4"));
    // The table guard sees logical 54 land on the replacement logical 21 takes.
    EXPECT_TRUE(host.logContains("Block 54 lands on the block 54 that block 21 takes on DUT2"));
    EXPECT_EQ(hh.translate(56)->at(1), 56u);
    EXPECT_EQ(hh.translate(10)->at(1), 53u);
    Layout L = hh.program();
    for (const auto& f : checkLayout(hh, L, *findRow(kId))) ADD_FAILURE() << f;
}
