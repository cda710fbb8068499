// The Movro block-map schemes through the harness: "ADI With Movro System"
// (0xA3) and "MTK_MTD_MP" (0xD6) on D = I = 4096 with M = 80 (the worked
// cases: map blocks, entries, replacements, checksums), the boot map, the
// 16-bit page, the refusals and the sockets that fail.
#include <gtest/gtest.h>

#include "MovroRows.h"
#include "../reserved_area/Registered.h"
#include "SchemeHarness.h"
#include "flash_software/BBMgr_Movro_ADI.h"
#include "flash_software/BBMgr_ZX_MOVRO.h"

using namespace testkit;

namespace {

using Bytes = std::vector<u8>;
// These marks stand in an entry where a block number could be. Block numbers here stay below 4096,
// so an entry of 100, which means "stands in for block 100", cannot be taken for a mark.
constexpr u32 kFree = 0x00FFFFFF, kBad = 0x00FFFFF9, kMap = 0x00FFFFFC;

// Sizes are counted in words, so a 16-bit part gets half of each and the page stays 2048 + 64 =
// 2112 bytes in both widths. The tests can therefore use one set of byte offsets.
Geometry full(UC width = 8) {
    Geometry g;
    g.devBlocks = g.imgBlocks = 4096;
    g.pagesPerBlk = 2;
    g.maxBadBlks = 80;
    g.dataWidth = width;
    g.mainWords = width == 8 ? 2048 : 1024;
    g.spareWords = width == 8 ? 64 : 32;
    return g;
}

// The bytes are widened before the shift; a u8 would become an int, and a top byte of 0x80 or more
// would be shifted into its sign bit. The caller keeps at + 3 inside the page.
u32 le32(const Bytes& b, std::size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}

class Movro : public SchemeFixture {
protected:
    // The reserve is deselected before the scheme is built: for 4096 blocks and M = 80 that is
    // 4016-4095. The bad blocks go in after the build but before powerUp(). A failed build is
    // recorded with EXPECT, because ASSERT cannot be used in a function that returns a value.
    SchemeHarness& built(UL id, const BadSets& bad, const Geometry& g = full()) {
        for (UL b = g.imgBlocks - g.maxBadBlks; b < g.devBlocks; ++b) host.select(1, b, false);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(id)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        return hh;
    }
    // Page p of logical block b as handed to socket s.
    static const PageSource* page(const Layout& L, int s, UL b, UL p) {
        // The search goes through the socket's own translation and then by logical number, so a
        // map block that moved from 4014 to 4016 is still asked for as 4014.
        for (const auto& w : L.phys[size_t(s)].at(L.translation.at(b)[size_t(s)]))
            if (w.logical == b && w.pages.size() > p) return &w.pages[p];
        return nullptr;
    }
    // Entries start at byte 12 and, on the 4096-block part, entry k speaks of block 4014 + k:
    // entry 36 is block 4050 and entry 81, at byte 336, is the last block, 4095.
    static u32 entry(const Bytes& sector, UL k) { return le32(sector, 12 + 4 * k); }
};

}  // namespace

TEST_F(Movro, RegistryRows) {
    EXPECT_EQ(registered(kAdiMovro), "ADI With Movro System | ..\\BBMgr_Movro_ADI");
    EXPECT_EQ(registered(kZxMovro), "MTK_MTD_MP | ..\\BBMgr_ZX_MOVRO");
    EXPECT_EQ(registered(0xD5), "MTK_MTD_MP | ..\\BBMgr_MTK_MTD_MP");
}

// V = 2, M = 80, D = I = 4096: map blocks 4014 and 4015, one map page each
// (sequence 0 and 1, checksums 0xAFB3C690 and 0xAFB3C691), 0xFF after it.
TEST_F(Movro, AdiWorkedLayout) {
    // Versions 2 and 0 must give the same blocks and bytes, so one set of expected values serves
    // both passes.
    for (UL version : {2u, 0u}) {
        SCOPED_TRACE(version);
        adiMovroSettings(host, version, 6);
        SchemeHarness& hh = built(kAdiMovro, {});
        auto& sc = *static_cast<BBMgr_ADI_Movro*>(hh.scheme());
        EXPECT_EQ(sc.NumBlocksProgGet(), 4016u);
        EXPECT_EQ(sc.m_RbaStart, 4014u);
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        for (UL c = 0; c < 2; ++c) {
            EXPECT_EQ(L.translation.at(4014 + c)[0], 4014 + c);
            const Bytes& p0 = page(L, 0, 4014 + c, 0)->bytes;
            EXPECT_EQ(Bytes(&p0[0], &p0[4]), (Bytes{0x0E, 0xC7, 0xB3, 0x5D}));
            EXPECT_EQ(le32(p0, 4), c);
            EXPECT_EQ(le32(p0, 508), 0xAFB3C690u + c);
            EXPECT_EQ(entry(p0, 0), kMap);
            EXPECT_EQ(entry(p0, 1), kMap);
            EXPECT_EQ(entry(p0, 2), kFree);
            // Entries 0-81 cover the M + 2 = 82 blocks from 4014 to 4095. Entry 82 is the first
            // past them and stays erased, which differs from free.
            EXPECT_EQ(entry(p0, 82), 0xFFFFFFFFu);
            EXPECT_EQ(Bytes(&p0[2048], &p0[2048 + 8]), Bytes(8, 0xFF));
            const Bytes code = adiCode(p0.data(), 8);
            EXPECT_EQ(Bytes(&p0[2048 + 8], &p0[2048 + 11]), code);
            EXPECT_EQ(Bytes(&p0[2048 + 11], &p0[2048 + 14]), (Bytes{0xFF, 0xFF, 0xFF}));
            EXPECT_EQ(p0[2048 + 14], 0);
            EXPECT_EQ(p0[2048 + 15], 0xFF);
            EXPECT_EQ(page(L, 0, 4014 + c, 1)->bytes, Bytes(hh.geo.pageBytes(), 0xFF));
        }
    }
}

// The replacement cases on socket index 2.
TEST_F(Movro, AdiReplacements) {
    struct Case {
        const char* name;
        std::set<UL> bad;
        std::vector<std::pair<UL, u32>> entries;  // entry, value
        std::vector<std::pair<UL, UL>> lands;     // logical, physical
    };
    // Replacements are taken from the top of the reserve downwards: block 100 goes to 4095, or to
    // 4094 when 4095 is bad too. The map goes the other way and takes the first two good blocks
    // from 4014 up. A bad map block meets both rules: with 4014 bad the map sits on 4015 and 4016,
    // and entry 81 still lists 4014.
    const Case cases[] = {
        {"data block 100", {100}, {{81, 100}, {80, kFree}}, {{100, 4095}}},
        {"100 and 4095", {100, 4095}, {{81, kBad}, {80, 100}}, {{100, 4094}}},
        {"map block 4014", {4014}, {{0, kBad}, {1, kMap}, {2, kMap}, {81, 4014}}, {{4014, 4015}, {4015, 4016}}},
        {"map blocks 4014 and 4015",
         {4014, 4015},
         {{0, kBad}, {1, kBad}, {2, kMap}, {3, kMap}},
         {{4014, 4016}, {4015, 4017}}},
        {"a bad reserve block never free", {4050}, {{36, kBad}}, {}},
    };
    adiMovroSettings(host, 2, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BadSets bad;
        bad[2] = c.bad;
        SchemeHarness& hh = built(kAdiMovro, bad);
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), 0);
        const Layout L = hh.program();
        const Bytes& p0 = page(L, 2, 4014, 0)->bytes;
        for (auto [k, v] : c.entries) EXPECT_EQ(entry(p0, k), v) << "entry " << k;
        for (auto [l, phys] : c.lands) EXPECT_EQ(L.translation.at(l)[2], phys) << l;
        std::vector<std::string> faults;
        findRow(kAdiMovro)->tables(hh, L, faults);
        for (const auto& f : faults) ADD_FAILURE() << f;
    }
}

// B = 6: bad block 3 gives the boot map 0 1 2 4 5 6 7 8 and blocks 6, 7 stay
// out of the job; two bad blocks among 1-7 pass, three fail the socket.
TEST_F(Movro, AdiBootArea) {
    adiMovroSettings(host, 2, 6);
    BadSets bad;
    // Six boot blocks in an area of eight leave two to spare. Sockets 0 and 1 lose one and two
    // blocks and stay in; socket 3 loses three and drops out, which is bit 3 of the mask, 0x8. DUT
    // numbers run against the index, so it is logged as DUT1.
    bad[0] = {3};
    bad[1] = {2, 5};
    bad[3] = {1, 2, 5};
    SchemeHarness& hh = built(kAdiMovro, bad);
    EXPECT_FALSE(host.selected(1, 6));
    EXPECT_FALSE(host.selected(1, 7));
    EXPECT_TRUE(host.selected(1, 5));
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x8);
    EXPECT_TRUE(host.logContains(
        "There are too many bad blocks in boot partition on the device need:2 blocks of padding on DUT1 \n"));
    const auto& sc = *static_cast<BBMgr_ADI_Movro*>(hh.scheme());
    EXPECT_EQ(std::vector<UL>(sc.m_BootMap_p[0].get(), sc.m_BootMap_p[0].get() + 8),
              (std::vector<UL>{0, 1, 2, 4, 5, 6, 7, 8}));
    EXPECT_EQ((*hh.translate(3))[0], 4u);
}

// A map-area bad block costs two reserve blocks: when the replacements would
// reach the map blocks the socket fails with a line.
TEST_F(Movro, AdiReserveExhausted) {
    adiMovroSettings(host, 2, 6);
    Geometry g;
    g.imgBlocks = g.devBlocks;  // 64 blocks, M = 6: reserve 56-63
    BadSets bad;
    // Socket 1 has its map on 58 and 59 and needs six replacements, 63 down to 58, which runs into
    // the map. Socket 2 has its map on 57 and 58 and needs five, 63 down to 59, which just fits.
    bad[1] = {20, 21, 22, 23, 56, 57};
    bad[2] = {20, 21, 22, 23, 56};
    SchemeHarness& hh = built(kAdiMovro, bad, g);
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x2);
    EXPECT_TRUE(host.logContains("Not enough reserved blocks: replacements reach the map blocks on DUT3 \n"));
}

// A 16-bit part with job option 8 at 0: the map page's byte pairs exchanged,
// the code by the 16-bit address table.
TEST_F(Movro, AdiSixteenBitPage) {
    adiMovroSettings(host, 2, 6);
    SchemeHarness& hh = built(kAdiMovro, {}, full(16));
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    // This is a copy because the byte pairs are swapped back in place. The code is then worked out
    // over the restored order, not over the bytes as handed to the socket.
    Bytes p = page(L, 1, 4014, 0)->bytes;
    for (std::size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
    EXPECT_EQ(Bytes(&p[0], &p[4]), (Bytes{0x0E, 0xC7, 0xB3, 0x5D}));
    EXPECT_EQ(Bytes(&p[2048 + 8], &p[2048 + 11]), adiCode(p.data(), 16));
}

TEST_F(Movro, AdiRefusals) {
    struct Case {
        const char* name;
        UL boot;
        bool versionSet;
        Geometry g;
        const char* message;
    };
    // Both images are one block off a limit: 4097 is one more than the part has, 81 one less than
    // the M + 2 = 82 blocks of map and reserve.
    Geometry big = full(), small = full();
    big.imgBlocks = 4097;
    small.imgBlocks = 81;
    const Case cases[] = {
        {"boot code above 8", 9, true, full(), "BootCode SizeBlock exceeds the 8 blocks of the boot area."},
        {"missing version", 6, false, full(), "Missing parameter: Movro Version"},
        {"image above the device", 6, true, big, "Image blks exceed device blks"},
        {"image below the reserve", 6, true, small, "Image blks fewer than the reserved block area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are written anew so that the version removed for one case is back for the next,
        // and a case departs from a good job in one point.
        host.clearSettings();
        adiMovroSettings(host, 2, c.boot);
        if (!c.versionSet) host.removeSetting("Movro Version");
        SchemeHarness& hh = harness(c.g);
        EXPECT_FALSE(hh.build(kAdiMovro));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
    }
}

// D = I = 4096, M = 80: the worked cases on socket index 1.
TEST_F(Movro, ZxWorkedCases) {
    struct Case {
        const char* name;
        std::set<UL> bad;
        UL map2, map1;  // sequence 1 and sequence 0 blocks
        std::vector<std::pair<UL, u32>> entries;
        std::vector<std::pair<UL, UL>> lands;
    };
    const Case cases[] = {
        {"no bad blocks",
         {},
         4014,
         4015,
         {{0, kMap}, {1, kMap}, {2, kFree}, {81, kFree}, {82, 0xFFFFFFFF}, {119, 0xFFFFFFFF}},
         {}},
        {"4014 bad", {4014}, 4015, 4016, {{0, kBad}, {1, kMap}, {2, kMap}}, {}},
        {"100 and 200", {100, 200}, 4014, 4015, {{81, 100}, {80, 200}}, {{100, 4095}, {200, 4094}}},
        {"100 and 4095", {100, 4095}, 4014, 4015, {{81, kBad}, {80, 100}}, {{100, 4094}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BadSets bad;
        bad[1] = c.bad;
        SchemeHarness& hh = built(kZxMovro, bad);
        EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 4016u);
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        // The order is the reverse of the ADI scheme: here logical 4014 carries sequence 1 and
        // 4015 carries sequence 0.
        EXPECT_EQ(L.translation.at(4014)[1], c.map2);
        EXPECT_EQ(L.translation.at(4015)[1], c.map1);
        const Bytes& one = page(L, 1, 4014, 0)->bytes;
        const Bytes& zero = page(L, 1, 4015, 0)->bytes;
        EXPECT_EQ(le32(one, 4), 1u);
        EXPECT_EQ(le32(zero, 4), 0u);
        EXPECT_EQ(le32(one, 508), le32(zero, 508) + 1);
        // The two copies may differ in the low byte of the sequence, 1 against 0, and in the four
        // checksum bytes. The loop holds the rest of the page equal.
        for (std::size_t i = 0; i < one.size(); ++i) {
            if (i != 4 && (i < 508 || i > 511)) {
                ASSERT_EQ(one[i], zero[i]) << i;
            }
        }
        for (auto [k, v] : c.entries) EXPECT_EQ(entry(one, k), v) << "entry " << k;
        for (auto [l, phys] : c.lands) EXPECT_EQ(L.translation.at(l)[1], phys) << l;
        EXPECT_EQ(page(L, 1, 4014, 1)->kind, PageSource::Image);  // later pages carry the image
        std::vector<std::string> faults;
        findRow(kZxMovro)->tables(hh, L, faults);
        for (const auto& f : faults) ADD_FAILURE() << f;
    }
}

// M above 118 (the sector's 120 entries hold M + 2), and images that would
// put data on the reserve or have no room for the map blocks.
TEST_F(Movro, ZxRefusals) {
    struct Case {
        const char* name;
        Geometry g;
        const char* message;
        bool line;
    };
    // M = 119 needs 121 entries, one more than the sector has. An image of 4050 blocks runs past
    // 4016, where the reserve starts, and one of 60 is smaller than the reserve itself.
    Geometry m119 = full(), m121 = full(), reach = full(), tiny = full();
    m119.maxBadBlks = 119;
    m121.maxBadBlks = 121;
    reach.imgBlocks = 4050;
    tiny.imgBlocks = 60;
    const Case cases[] = {
        {"M 119", m119, "Too many bad block allowed", true},
        {"M 121", m121, "Too many bad block allowed", true},
        {"image into the reserve", reach, "Image blks reach the reserved blocks", false},
        {"image below the reserve", tiny, "Image blks fewer than the reserved block area", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearEventLog();
        SchemeHarness& hh = harness(c.g);
        EXPECT_FALSE(hh.build(kZxMovro));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
        if (c.line) {
            EXPECT_TRUE(
                host.logContains("ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #" +
                                 std::to_string(c.g.maxBadBlks) + "\n"));
        }
    }
    // 118 is taken; a smaller image than the part takes every block.
    Geometry ok = full(), shorter = full();
    // 118 + 2 = 120 entries fill the sector exactly. A 3000-block image ends before the map
    // blocks, so nothing is taken off its count.
    ok.maxBadBlks = 118;
    shorter.imgBlocks = 3000;
    EXPECT_TRUE(harness(ok).build(kZxMovro));
    EXPECT_TRUE(harness(shorter).build(kZxMovro));
    EXPECT_EQ(h->scheme()->NumBlocksProgGet(), 3000u);
}
