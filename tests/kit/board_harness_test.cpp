// The harness on the board: the real scan finds the parts' factory bad
// blocks on every geometry, the walks write and read the parts, and a second
// power-up over the programmed parts finds the same layout.
#include "BoardHarness.h"
#include "LayoutChecker.h"

using namespace testkit;

namespace {

struct GeoCase {
    const char* name;
    UL main, spare, pages, blocks, width;
};
const GeoCase kGeos[] = {
    {"2048+64 x8", 2048, 64, 4, 64, 8},
    {"2048+128 x8", 2048, 128, 4, 64, 8},
    {"512+16 x8", 512, 16, 8, 64, 8},
    {"2048+64 x16", 1024, 32, 4, 64, 16},
    {"4096+224 x8", 4096, 224, 4, 48, 8},
};

Geometry geometryOf(const GeoCase& c) {
    Geometry g;
    g.mainWords = c.main;
    g.spareWords = c.spare;
    g.pagesPerBlk = c.pages;
    g.devBlocks = c.blocks;
    g.imgBlocks = c.blocks - 8;
    g.dataWidth = UC(c.width);
    return g;
}

}  // namespace

using BoardHarnessTest = HostFixture;

TEST_F(BoardHarnessTest, ScanWalksAndSecondPowerUpOnEveryGeometry) {
    for (const auto& c : kGeos) {
        SCOPED_TRACE(c.name);
        sim::Host h;
        BoardHarness hh(h, geometryOf(c));
        hh.windowBlocks = 5;
        hh.bad = {{{1}, {3, 4, 5}, {}, {c.blocks - 1}}};
        ASSERT_TRUE(hh.start(1)) << (h.errors().empty() ? "" : h.errors().back().message);
        ASSERT_TRUE(hh.powerUp().has_value()) << h.errors().back().message;
        EXPECT_EQ(hh.listedBad(), hh.bad);
        Layout L;
        for (const auto& f : hh.walkAndCheck(SchemeRow(1), L)) ADD_FAILURE() << f;
        // Powered up again over what was written: the same bad blocks, the same layout.
        ASSERT_TRUE(hh.powerUp().has_value());
        EXPECT_EQ(hh.listedBad(), hh.bad);
        hh.commit = false;
        EXPECT_EQ(hh.program().translation, L.translation);
        EXPECT_TRUE(h.memoryErrors().empty());
    }
}
