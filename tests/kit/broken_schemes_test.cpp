// The kit finds what it is there to find: each deliberately broken scheme is
// caught by the layout checker with a fault naming socket, block and page.
#include <string>

#include "BrokenSchemes.h"
#include "LayoutChecker.h"

using namespace testkit;

namespace {

struct BrokenCase {
    const char* name;
    UL id;
    BadSets bad;
    const char* fault;  // the checker's text for it
};

const BrokenCase kBroken[] = {
    {"drops a block", broken::DropsBlock, {}, "socket index 0: selected block 3 page 0 never written (physical 3)"},
    {"duplicates a block",
     broken::DuplicatesBlock,
     {},
     "socket index 2: physical 4 holds logical 4 and 5 (block 5 page 0 lands on it again)"},
    {"writes a bad block",
     broken::WritesBadBlock,
     {{{}, {5}, {}, {}}},
     "socket index 1: image data of logical 5 on bad block 5 (page 0)"},
    {"hands a page the wrong data",
     broken::WrongPageData,
     {},
     "socket index 3: block 1 page 1 (physical 1) holds the image bytes of block 1 page 2"},
    {"leaves a selected block unwritten",
     broken::LeavesBlockUnwritten,
     {},
     "socket index 0: selected block 47 page 0 never written: the walk ends at block 47"},
    {"writes a table page on a bad block",
     broken::WritesTableOnBadBlock,
     {{{}, {5}, {}, {}}},
     "socket index 1: a generated page of logical 5 on bad block 5 (page 0)"},
    {"writes after a socket failed",
     broken::WritesAfterFailure,
     {},
     "socket index 2: block 2 page 1 handed to the socket after its verdict"},
};

bool has(const std::vector<std::string>& faults, const std::string& text) {
    for (const auto& f : faults)
        if (f.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

using BrokenSchemes = SchemeFixture;

TEST_F(BrokenSchemes, TheLayoutCheckerCatchesEachRow) {
    for (const auto& c : kBroken) {
        SCOPED_TRACE(c.name);
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = harness();
        hh.windowBlocks = 8;
        ASSERT_TRUE(hh.build(c.id));
        hh.bad = c.bad;
        ASSERT_TRUE(hh.powerUp().has_value());
        const Layout L = hh.program();
        const auto faults = checkLayout(hh, L, SchemeRow(c.id));
        EXPECT_TRUE(has(faults, c.fault)) << (faults.empty() ? "no fault" : faults.front());
    }
}

TEST_F(BrokenSchemes, TheSchemeTheyBreakPasses) {
    SchemeHarness::setActive(0xF);
    SchemeHarness& hh = harness();
    hh.windowBlocks = 8;
    ASSERT_TRUE(hh.build(1));
    hh.bad[1] = {5};
    ASSERT_TRUE(hh.powerUp().has_value());
    const Layout L = hh.program();
    const auto faults = checkLayout(hh, L, SchemeRow(1));
    EXPECT_TRUE(faults.empty()) << faults.front();
}
