// "Three Region With BBT and ECC" through the scheme harness on 1024 blocks of
// 2048 + 128-byte pages: the worked code vector, the remap page of the worked
// cases (entries, chains, BOOT words, count), the regions' data, the table
// blocks skipped upward, the socket failures and the refusals.
#include <algorithm>

#include "FixedGeoRows.h"
#include "RefBch.h"
#include "TableTestKit.h"
#include "skip_table/BBMgr_Three_Region_With_BBT_ECC.h"

using namespace testkit;
using namespace tabletest;

namespace {

Geometry geo(UL imgBlocks = 1004) {
    Geometry g = findRow(kThreeRegion)->geo;
    g.imgBlocks = imgBlocks;
    return g;
}

class ThreeRegion : public SchemeFixture {
protected:
    SchemeHarness& built(const BadSets& bad, const Geometry& g = geo()) {
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(kThreeRegion)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        return hh;
    }
    BBMgr_ThreeRegionWithBBTECC& scheme() { return *static_cast<BBMgr_ThreeRegionWithBBTECC*>(h->scheme()); }
    Bytes page(int s) { return Bytes(scheme().m_TablePage_p[s], scheme().m_TablePage_p[s] + 2176); }
};

Bytes le32(UL v) { return {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)}; }

}  // namespace

TEST_F(ThreeRegion, RegistryRow) {
    mpftest::expectRegistryRow(kThreeRegion, "Three Region With BBT and ECC", "..\\BBMgr_Three_Region_With_BBT_ECC");
}

// The worked vector: 1024 bytes of 0xFF, judged by the reference decoder too.
TEST_F(ThreeRegion, WorkedCodeVector) {
    const Bytes ff(1024, 0xFF), zero(1024, 0);
    const Bytes want{0xFB, 0xF8, 0x5F, 0xEB, 0x91, 0x84, 0xEB, 0x5B, 0x43, 0x0C, 0x3D, 0x11, 0xAC, 0x95,
                     0x86, 0x80, 0x36, 0x84, 0x95, 0xC7, 0xBF, 0x1B, 0x42, 0x9A, 0x57, 0x61, 0xC2, 0x7E};
    const refbch::Field gf(14, 0x7303);
    EXPECT_TRUE(refbch::isCodeword(gf, refbch::msbFirstWord(ff.data(), 1024, want.data(), 224), 16));
    Bytes got(28, 0);
    BBMgr_ThreeRegionWithBBTECC::ECC_Calculate(ff.data(), got.data());
    EXPECT_EQ(got, want);
    BBMgr_ThreeRegionWithBBTECC::ECC_Calculate(zero.data(), got.data());
    EXPECT_EQ(got, Bytes(28, 0));
}

// The remap page of the worked cases on socket index 1 (the others have no
// bad blocks), and where the program block's data lands.
TEST_F(ThreeRegion, WorkedPages) {
    struct Case {
        const char* name;
        std::set<UL> bad;
        std::vector<std::pair<std::size_t, Bytes>> fields;
        UL count;
        std::vector<std::pair<UL, UL>> lands;  // logical, physical
    };
    const Case cases[] = {
        {"no bad blocks", {}, {{20, Bytes(168, 0)}, {188, Bytes(128, 0)}}, 0, {{40, 40}, {1002, 1002}, {1003, 1003}}},
        {"program block 40", {40}, {{28, {0x00, 0x00, 0x50, 0xA4, 0x00, 0x00, 0xFE, 0xAB}}}, 1, {{40, 1023}}},
        {"two program blocks",
         {40, 50},
         {{36, Bytes(le32(0xA4000000u + 50 * 0x20000u))}, {40, le32(0xA4000000u + 1022 * 0x20000u)}},
         2,
         {{40, 1023}, {50, 1022}}},
        {"1023 and 40",
         {40, 1023},
         {{28, le32(0xA4000000u + 40 * 0x20000u)},
          {36, le32(0xA4000000u + 1023 * 0x20000u)},
          {40, le32(0xA4000000u + 1022 * 0x20000u)}},
         2,
         {{40, 1022}}},
        {"BOOT block 5", {5}, {{208, {0xAD, 0xDB, 0xBA, 0x00}}, {204, Bytes(4, 0)}}, 0, {{5, 5}}},
        {"table block 1002", {1002}, {}, 0, {{1002, 1003}, {1003, 1004}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BadSets bad;
        bad[1] = c.bad;
        SchemeHarness& hh = built(bad);
        ASSERT_EQ(hh.powerUp(), 0);
        const Bytes p = page(1);
        EXPECT_EQ(Bytes(&p[0], &p[4]), (Bytes{0x96, 0x96, 0x00, 0x00}));
        EXPECT_EQ(Bytes(&p[16], &p[20]), le32(c.count));
        for (const auto& [at, bytes] : c.fields)
            EXPECT_EQ(Bytes(&p[at], &p[at + bytes.size()]), bytes) << "offset " << at;
        EXPECT_EQ(threeRegionPageFault(p, threeRegionPage(c.bad, 943)), "");
        const Layout L = hh.program();
        for (auto [l, phys] : c.lands) EXPECT_EQ(L.translation.at(l)[1], phys) << l;
        for (const auto& f : checkLayout(hh, L, *findRow(kThreeRegion))) ADD_FAILURE() << f;
        if (c.bad.count(5)) {
            EXPECT_FALSE(landed(L, 1, 5, 5, 0));  // not written where bad
            EXPECT_TRUE(landed(L, 0, 5, 5, 0));   // written where good
        }
    }
}

// Regions by the program-region size and images of 1002 and 1003 blocks.
TEST_F(ThreeRegion, RegionsAndTableBlocks) {
    {
        host.setValue("The Number Of Block in Program Region", 0);
        SchemeHarness& hh = built({});
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        for (UL b : {32u, 500u, 1001u}) EXPECT_FALSE(landed(L, 0, b, b, 0)) << b;
        EXPECT_TRUE(landed(L, 0, 31, 31, 0));
        EXPECT_TRUE(landed(L, 0, 1002, 1002, 1));
        EXPECT_FALSE(landed(L, 0, 1002, 1002, 2));
        host.removeSetting("The Number Of Block in Program Region");
    }
    for (UL img : {1002u, 1003u}) {
        SCOPED_TRACE(img);
        SchemeHarness& hh = built({}, geo(img));
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        EXPECT_EQ(L.translation.count(1002), img > 1002 ? 1u : 0u);
        EXPECT_EQ(L.translation.count(1003), 0u);
        EXPECT_TRUE(landed(L, 0, 974, 974, 0));
        EXPECT_FALSE(landed(L, 0, 975, 975, 0));
    }
}

// Too many bad blocks, eight in a row in BOOT: the socket fails with its
// line and gets no map; seven in a row pass.
TEST_F(ThreeRegion, SocketFailures) {
    std::set<UL> many, run8, run7;
    for (UL b = 0; b < 21; ++b) many.insert(100 + b);
    for (UL b = 8; b <= 15; ++b) run8.insert(b);
    for (UL b = 8; b <= 14; ++b) run7.insert(b);
    struct Case {
        const char* name;
        std::set<UL> bad;
        const char* line;
    };
    const Case cases[] = {
        {"21 bad blocks", many, "Too many bad blocks on Skt3, need:22 blocks"},
        {"blocks 8-15", run8, "BOOT region haven't got 1 or more normal block in each 8 blocks on Skt3"},
        {"blocks 8-14", run7, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry g = geo();
        g.maxBadBlks = 20;
        BadSets bad;
        bad[1] = c.bad;
        host.clearEventLog();
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = built(bad, g);
        ASSERT_EQ(hh.powerUp(), 0);
        if (!c.line) {
            EXPECT_EQ(hh.failedMask(), 0);
            continue;
        }
        EXPECT_EQ(hh.failedMask(), 0x2);
        EXPECT_TRUE(host.logContains(c.line));
        expectVerdict(host, 1, AlgorithmTypes::READ, 0, 1);
        EXPECT_EQ((*hh.translate(40))[1], 0xFFFFFFFFu);
    }
    BadSets all;
    for (auto& s : all) s = run8;
    SchemeHarness::setActive(0xF);
    EXPECT_EQ(built(all).powerUp(), 1);
}

TEST_F(ThreeRegion, Refusals) {
    struct Case {
        const char* name;
        Geometry g;
        UL progBlocks;  // 0: not set
        const char* message;
    };
    Geometry part = partGeometry(), loose = geo(), big = geo();
    part.imgBlocks = 16;
    loose.maxBadBlks = 21;
    big.devBlocks = 2048;
    const Case cases[] = {
        {"this part", part, 0, "Current only support 2048+128 8bit."},
        {"21 allowed", loose, 0, "Current only support 2048+128 8bit."},
        {"2048 blocks", big, 0, "Current only support 2048+128 8bit."},
        {"program region 971", geo(), 971,
         "The Number Of Block in Program Region is above 970: the program region would reach the table blocks."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.removeSetting("The Number Of Block in Program Region");
        if (c.progBlocks) host.setValue("The Number Of Block in Program Region", c.progBlocks);
        SchemeHarness& hh = harness(c.g);
        EXPECT_FALSE(hh.build(kThreeRegion));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
    }
    // 970 reaches block 1001 and is taken.
    host.setValue("The Number Of Block in Program Region", 970);
    EXPECT_TRUE(harness(geo()).build(kThreeRegion));
}

// A failed allocation is reported at the next power-up; the destructor returns everything.
TEST_F(ThreeRegion, AllocationsAndDestructor) {
    {
        SchemeHarness& hh = harness(geo());
        host.failAllocAt(1);
        EXPECT_TRUE(hh.build(kThreeRegion));
        host.failAllocAt(0);
        EXPECT_FALSE(hh.powerUp().has_value());
        EXPECT_EQ(host.errors().back().message, "Malloc is not successful.");
    }
    built({});
    ASSERT_EQ(h->powerUp(), 0);
    EXPECT_EQ(scheme().BBMDisturbBlankCheck(), 1);
    mpftest::expectDestroyedWithTraces(*h, {"BBMgr_ThreeRegionWithBBTECC: dtor\n"});
}
