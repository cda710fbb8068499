// The page-skipping skip schemes: which pages get no data on any socket, on
// the program walk of the scheme harness. (A board-level check of the erased
// pages waits for the device algorithm's program road.)
#include <cstring>
#include <set>
#include <string>

#include "BBMgr_Skip_EndFreePages.h"
#include "LayoutChecker.h"

using namespace testkit;

namespace {

Geometry pages(UL perBlock) {
    Geometry g;
    g.devBlocks = 16;
    g.imgBlocks = 8;
    g.pagesPerBlk = perBlock;
    g.mainWords = 64;
    g.spareWords = 16;
    g.maxBadBlks = 4;
    return g;
}

std::set<UL> range(UL first, UL last) {
    std::set<UL> s;
    for (UL p = first; p <= last; ++p) s.insert(p);
    return s;
}

// Pages of one written block that got no data.
std::set<UL> blankPages(const Layout::BlockWrite& w) {
    std::set<UL> s;
    for (UL p = 0; p < w.pages.size(); ++p)
        if (w.pages[p].kind == PageSource::None) s.insert(p);
    return s;
}

const Layout::BlockWrite& written(const Layout& L, int s, UL logical) {
    return L.phys[s].at(L.translation.at(logical)[s]).at(0);
}

struct FixedCase {
    UL id;
    UL pagesPerBlk;
    std::set<UL> blank;  // pages of logical block 0
};

const FixedCase kFixedCases[] = {
    {0x62, 64, range(2, 5)}, {0x62, 128, {2, 3, 4, 5, 126, 127}},       {0x8a, 64, range(4, 9)},
    {0xb0, 64, range(4, 9)}, {0xba, 128, {4, 5, 6, 7, 8, 9, 126, 127}}, {0x8a, 4, {}},
};

}  // namespace

using PageSkip = SchemeFixture;

TEST_F(PageSkip, FixedPagesOfLogicalBlock0StayBlankOnEverySocket) {
    for (const auto& c : kFixedCases) {
        SCOPED_TRACE("id " + std::to_string(c.id) + ", " + std::to_string(c.pagesPerBlk) + " pages");
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = harness(pages(c.pagesPerBlk));
        ASSERT_TRUE(hh.build(c.id));
        hh.bad[2] = {1};  // logical block 1 moves on one socket only
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        for (const auto& f : checkLayout(hh, L, *findRow(c.id))) ADD_FAILURE() << f;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            EXPECT_EQ(blankPages(written(L, s, 0)), c.blank) << "socket " << s;
            EXPECT_TRUE(blankPages(written(L, s, 1)).empty()) << "socket " << s;
        }
        EXPECT_EQ(L.translation.at(1)[2], 2u);
        // The read walk still reads every page back into the image.
        const auto read = hh.read();
        ASSERT_EQ(read.size(), 8u * c.pagesPerBlk);
        for (const auto& r : read) EXPECT_EQ(r.dest.kind, PageSource::Image) << r.block << "/" << r.page;
    }
}

TEST_F(PageSkip, Mlc3LeavesErasedPagesOutOfTheProgramStepOnly) {
    SchemeHarness::setActive(0xF);
    SchemeHarness& hh = harness(pages(4));
    const UL pageBytes = hh.geo.pageBytes();
    // Logical block 2: page 1 all 0xFF, page 2 all 0xFF but one spare byte,
    // page 3 0xFF in the main area only.
    hh.editImage = [&](UL block, std::vector<u8>& bytes) {
        if (block != 2) return;
        std::memset(&bytes[1 * pageBytes], 0xFF, 3 * pageBytes);
        bytes[2 * pageBytes + 64 + 7] = 0x00;
        bytes[3 * pageBytes + 64] = 0x12;
    };
    ASSERT_TRUE(hh.build(0x8b));
    hh.bad[0] = {2};
    ASSERT_EQ(hh.powerUp(), 0);

    struct StepCase {
        u32 step;
        std::set<UL> blank;
    };
    for (const StepCase& c : {StepCase{3, {1}}, StepCase{4, {}}, StepCase{0, {}}}) {
        SCOPED_TRACE("step " + std::to_string(c.step));
        host.setStep(c.step);
        ose::DebugChannel::instance().clear();
        const Layout L = hh.program();
        for (const auto& f : checkLayout(hh, L, *findRow(0x8b))) ADD_FAILURE() << f;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            EXPECT_EQ(blankPages(written(L, s, 2)), c.blank) << "socket " << s;
            EXPECT_TRUE(blankPages(written(L, s, 3)).empty());
        }
        EXPECT_EQ(debugText() == "Page Skip on Blk = 2, Page = 1\n", c.step == 3) << debugText();
    }
}

namespace {

struct EndCase {
    const char* name;
    std::set<UL> data;       // pages of the last block that hold data; the others are all 0xFF
    std::set<UL> spareOnly;  // pages whose main area is all 0xFF but whose spare area holds data
    UL lastPage;             // m_lastprogpage
};

const EndCase kEndCases[] = {
    {"pages 0 to 9 hold data", range(0, 9), {}, 9},
    {"a free page among the data", {0, 1, 2, 4, 5}, {}, 5},
    {"only page 0 holds data", {0}, {}, 0},
    {"only page 63 holds data", {63}, {}, BBMgr_SkipEndFreePages::kNone},
    {"every page free", {}, {}, BBMgr_SkipEndFreePages::kNone},
    // A page is free only when its spare bytes are erased too.
    {"a page with data in its spare area only", range(0, 9), {20}, 20},
    {"the last page with data in its spare area only", {0}, {63}, BBMgr_SkipEndFreePages::kNone},
};

}  // namespace

TEST_F(PageSkip, EndFreePagesOfTheLastSelectedBlock) {
    for (const auto& c : kEndCases) {
        SCOPED_TRACE(c.name);
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = harness(pages(64));
        const Geometry g = hh.geo;
        const UL pageBytes = g.pageBytes(), mainBytes = g.mainWords;
        findRow(0x155)->setup(host, g);  // the job selects the image's blocks: the last is block 7
        hh.editImage = [&](UL block, std::vector<u8>& bytes) {
            if (block != g.imgBlocks - 1) return;
            for (UL p = 0; p < g.pagesPerBlk; ++p) {
                if (c.data.count(p)) continue;
                std::memset(&bytes[p * pageBytes], 0xFF, c.spareOnly.count(p) ? mainBytes : pageBytes);
            }
        };
        ASSERT_TRUE(hh.build(0x155));
        hh.bad[1] = {3};
        ASSERT_EQ(hh.powerUp(), 0);
        ose::DebugChannel::instance().clear();
        const Layout L = hh.program();
        for (const auto& f : checkLayout(hh, L, *findRow(0x155))) ADD_FAILURE() << f;

        auto* scheme = dynamic_cast<BBMgr_SkipEndFreePages*>(hh.scheme());
        ASSERT_NE(scheme, nullptr);
        EXPECT_EQ(scheme->m_lastprogblk, 7u);
        EXPECT_EQ(scheme->m_lastprogpage, c.lastPage);
        char trace[80];
        std::snprintf(trace, sizeof trace, "m_lastprogblk = 7, m_lastprogpage = %X\n", unsigned(c.lastPage));
        EXPECT_EQ(debugText(), trace);

        const std::set<UL> blank = c.lastPage == BBMgr_SkipEndFreePages::kNone ? std::set<UL>{}
                                                                               : range(c.lastPage + 1, 63);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            EXPECT_EQ(blankPages(written(L, s, 7)), blank) << "socket " << s;
            for (UL b = 0; b < 7; ++b) EXPECT_TRUE(blankPages(written(L, s, b)).empty()) << b;
        }

        // Found once: a later walk keeps the values; Initialize forgets them.
        hh.program();
        EXPECT_EQ(scheme->m_lastprogpage, c.lastPage);
        scheme->Initialize();
        EXPECT_EQ(scheme->m_lastprogblk, BBMgr_SkipEndFreePages::kNone);
        EXPECT_EQ(scheme->m_lastprogpage, BBMgr_SkipEndFreePages::kNone);
    }
}

// The search of the last block gives up on a block that is followed by a
// selected block, so a walk of many blocks ends (and asks once per page).
TEST_F(PageSkip, EndFreePagesWithoutALastBlockInTheWalk) {
    SchemeHarness& hh = harness(pages(4));
    ASSERT_TRUE(hh.build(0x155));  // every block selected: the last one is beyond the walk
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    EXPECT_EQ(L.walked, 8u);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        for (UL b = 0; b < 8; ++b) EXPECT_TRUE(blankPages(written(L, s, b)).empty());
    EXPECT_EQ(dynamic_cast<BBMgr_SkipEndFreePages*>(hh.scheme())->m_lastprogblk, BBMgr_SkipEndFreePages::kNone);
}
