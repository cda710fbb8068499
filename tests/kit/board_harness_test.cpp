// The harness on the board: the real scan finds the parts' factory bad
// blocks on every geometry, the walks write and read the parts, and a second
// power-up over the programmed parts finds the same layout.
#include <algorithm>

#include "BoardHarness.h"
#include "BrokenSchemes.h"
#include "LayoutChecker.h"

using namespace testkit;

namespace {

struct GeoCase {
    const char* name;
    UL main, spare, pages, blocks, width;
};
const GeoCase kGeos[] = {
    {"2048+64 x8", 2048, 64, 4, 64, 8},   {"2048+128 x8", 2048, 128, 4, 64, 8}, {"512+16 x8", 512, 16, 8, 64, 8},
    {"2048+64 x16", 1024, 32, 4, 64, 16}, {"4096+224 x8", 4096, 224, 4, 48, 8},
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

// The walk on the board sees what the bus would: a page programmed twice
// without an erase, and a factory bad block that receives data, whether or
// not the page is image data.
TEST_F(BoardHarnessTest, TheWalkFindsPagesProgrammedTwiceAndDataOnFactoryBadBlocks) {
    const struct {
        const char* name;
        UL id;
        const char* fault;
    } cases[] = {
        {"writes a page twice", broken::WritesPageTwice,
         "socket index 3: physical block 7 page 0 programmed again without erase (logical 6, then logical 7)"},
        {"writes a table page on a bad block", broken::WritesTableOnBadBlock,
         "socket index 1: factory bad block 5 receives a generated page of logical 5 (page 0)"},
        {"writes image data on a bad block", broken::WritesBadBlock,
         "socket index 1: factory bad block 5 receives image data of logical 5 (page 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Host h;
        BoardHarness hh(h, geometryOf(kGeos[0]));
        hh.windowBlocks = 8;
        hh.bad = {{{}, {5}, {}, {}}};
        ASSERT_TRUE(hh.start(c.id));
        ASSERT_TRUE(hh.powerUp().has_value());
        Layout L;
        const auto faults = hh.walkAndCheck(SchemeRow(c.id), L);
        EXPECT_NE(std::find(faults.begin(), faults.end(), c.fault), faults.end())
            << (faults.empty() ? "no fault" : faults.front());
    }
}

// A second walk over parts the first one programmed, with no erase between.
TEST_F(BoardHarnessTest, AWalkOverProgrammedPagesIsAFault) {
    sim::Host h;
    BoardHarness hh(h, geometryOf(kGeos[0]));
    hh.windowBlocks = 8;
    ASSERT_TRUE(hh.start(1));
    ASSERT_TRUE(hh.powerUp().has_value());
    Layout L;
    for (const auto& f : hh.walkAndCheck(SchemeRow(1), L)) ADD_FAILURE() << f;
    const auto again = hh.walkAndCheck(SchemeRow(1), L);
    const std::string want =
        "socket index 0: physical block 0 page 0 programmed again without erase (it was programmed before the walk)";
    EXPECT_NE(std::find(again.begin(), again.end(), want), again.end()) << (again.empty() ? "no fault" : again.front());
}
