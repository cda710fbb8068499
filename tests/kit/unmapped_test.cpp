// A selected block a scheme leaves without a physical block on a socket is
// written nowhere on that socket: the socket sits it out in erase, blank
// check, program and verify, and a page handed to it ends the operation with 40.
#include "BoardHarness.h"
#include "BrokenSchemes.h"
#include "LayoutChecker.h"

using namespace testkit;

namespace {
Geometry smallPart() {
    Geometry g = partGeometry(4);
    g.devBlocks = 16;
    g.imgBlocks = 8;
    g.pagesPerBlk = 4;
    return g;
}
}  // namespace

// The job of a test scheme on a small part of this part's pages, run through the device algorithm.
class UnmappedBlocks : public HostFixture {
protected:
    void job(UL id) {
        h.setValue("Check BB Marker In DataFile", 0);
        hh.windowBlocks = 8;
        ASSERT_TRUE(hh.start(id));
        ASSERT_TRUE(hh.powerUp().has_value());
        hh.runJob(faults);
    }
    sim::Host h;
    BoardHarness hh{h, smallPart()};
    std::vector<std::string> faults;
};

TEST_F(UnmappedBlocks, WithheldPagesLeaveTheSocketOutOfThatBlock) {
    job(broken::UnmappedWithheld);
    for (const auto& f : faults) ADD_FAILURE() << f;
    EXPECT_TRUE(h.errors().empty());
    EXPECT_TRUE(h.verdicts().empty());
    hh.commit = false;
    const Layout L = hh.program();
    for (const auto& f : checkLayout(hh, L, SchemeRow(broken::UnmappedWithheld))) ADD_FAILURE() << f;
    for (const auto& f : hh.checkParts(L)) ADD_FAILURE() << f;
    // Socket index 1 holds logical blocks 0, 1, 3 ... in blocks 0, 1, 3 ...; block 2 stays erased.
    for (UL p = 0; p < 4; ++p) {
        EXPECT_EQ(hh.board().part(1).page(2 * 4 + p), nullptr) << p;
        EXPECT_NE(hh.board().part(0).page(2 * 4 + p), nullptr) << p;
    }
    const auto v = hh.board().protocolViolations();
    EXPECT_TRUE(v.empty()) << v.front();
}

TEST_F(UnmappedBlocks, APageHandedToASocketWithoutABlockRaises40) {
    job(broken::UnmappedHanded);
    ASSERT_FALSE(h.errors().empty());
    EXPECT_EQ(h.errors().back().code, 40u);
    // Nothing reached a row outside the part, and the checker names the handed page.
    const auto v = hh.board().protocolViolations();
    EXPECT_TRUE(v.empty()) << v.front();
    hh.commit = false;
    const auto found = checkLayout(hh, hh.program(), SchemeRow(broken::UnmappedHanded));
    bool named = false;
    for (const auto& f : found)
        named |= f == "socket index 1: block 2 page 0 handed for a block with no physical block";
    EXPECT_TRUE(named);
}
