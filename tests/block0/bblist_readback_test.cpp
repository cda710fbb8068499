// "Skip with BB list" (count byte and list page in block 0) and "BBM_ReadBack"
// (read ranges, moves and bad-block handling).
#include <string>

#include "BBMgr_ReadBack.h"
#include "BlockZero.h"
#include "LayoutChecker.h"

using namespace testkit;

namespace {
Geometry bblGeometry() {
    Geometry g;
    g.devBlocks = 1024;
    g.imgBlocks = 16;
    g.maxBadBlks = 320;
    return g;
}
}  // namespace

using BBList = SchemeFixture;

TEST_F(BBList, CountByteAndListPagePerSocket) {
    SchemeHarness& hh = harness(bblGeometry());
    ASSERT_TRUE(hh.build(0x65));
    hh.bad[0] = {7, 300};
    for (UL b = 1; b <= 300; ++b) hh.bad[2].insert(b);
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    for (const auto& f : checkLayout(hh, L, *findRow(0x65))) ADD_FAILURE() << f;
    const auto img0 = hh.imagePage(0, 0);
    const u8 count[4] = {2, 0, 44, 0};  // 300 listed: the low 8 bits
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const auto& pages = L.phys[s].at(0).at(0).pages;
        ASSERT_EQ(pages[0].kind, PageSource::Generated);
        std::vector<u8> want0 = img0;
        want0[41] = count[s];
        EXPECT_EQ(pages[0].bytes, want0);
        ASSERT_EQ(pages[1].kind, PageSource::Generated);
        const auto& list = pages[1].bytes;
        std::vector<u8> want1(hh.geo.pageBytes(), 0xFF);
        if (s == 0) std::copy_n(std::vector<u8>{0x00, 0x07, 0x01, 0x2C}.begin(), 4, want1.begin());
        if (s == 2)
            for (UL b = 1; b <= 300; ++b) want1[2 * (b - 1)] = u8(b >> 8), want1[2 * (b - 1) + 1] = u8(b);
        EXPECT_EQ(list, want1);
        EXPECT_EQ(pages[2].kind, PageSource::Image);
    }
    EXPECT_EQ(L.translation.at(7)[0], 8u);
    EXPECT_EQ(L.translation.at(3)[2], 303u);

    // A second pass keeps the page-0 copy of the first, whatever the window holds now.
    blk0::Window other(hh.geo, 0, [](u64) { return u8(0x11); });
    const auto again = blk0::pageFor(*hh.scheme(), hh.geo, other, 0, 0, 0);
    std::vector<u8> want0 = img0;
    want0[41] = 2;
    EXPECT_EQ(again, want0);

    // A read stores pages 0 and 1 at their own place in the window.
    for (const auto& r : hh.read())
        if (r.block == 0 && r.page < 2) {
            EXPECT_EQ(r.dest.kind, PageSource::Image);
            EXPECT_EQ(r.dest.imageOffset, u64(r.page) * hh.geo.pageBytes());
        }
}

TEST_F(BBList, RefusesWhatCannotFitAndPagesOutsideTheImage) {
    Geometry g = bblGeometry();
    g.mainWords = 512;  // fewer words than twice 320
    SchemeHarness& hh = harness(g);
    EXPECT_FALSE(hh.build(0x65));
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "Too many Bad Block Number locations needed!!");

    SchemeHarness& ok = harness(bblGeometry());
    ASSERT_TRUE(ok.build(0x65));
    ASSERT_EQ(ok.powerUp(), 0);
    blk0::Window w(ok.geo, 0);
    EXPECT_FALSE(host.callVoid([&] { blk0::pageFor(*ok.scheme(), ok.geo, w, 16, 0, 0); }));  // past the image
    EXPECT_FALSE(host.callVoid([&] { blk0::pageFor(*ok.scheme(), ok.geo, w, 1, 0, 0); }));   // outside the window
    EXPECT_EQ(host.errors().back().code, 40u);
}

namespace {
struct RbCase {
    const char* name;
    std::vector<std::pair<const char*, u32>> settings;
    UL walked;
    UL firstRead, lastRead;      // image blocks that get a destination
    std::map<UL, UL> translate;  // logical -> chip block on socket 0
};
}  // namespace

using ReadBack = SchemeFixture;

// Default geometry: 64 device blocks, 48 image blocks.
TEST_F(ReadBack, RangesAndMoves) {
    const RbCase cases[] = {
        {"defaults", {}, 48, 0, 47, {{0, 0}, {47, 47}}},
        {"10 to 29 in place",
         {{"BBM RB: Read Chip Blocks From", 10}, {"BBM RB: Total Read Blocks", 20}},
         48,
         10,
         29,
         {{10, 10}}},
        {"10 to 29 moved to 0",
         {{"BBM RB: Read Chip Blocks From", 10}, {"BBM RB: Total Read Blocks", 20}, {"BBM RB: Move Read Blocks", 1}},
         20,
         0,
         19,
         {{0, 10}, {19, 29}}},
        {"start at the limit falls back to 0", {{"BBM RB: Read Chip Blocks From", 48}}, 48, 0, 47, {{5, 5}}},
        {"moving start at the device end falls back to 0",
         {{"BBM RB: Read Chip Blocks From", 64}, {"BBM RB: Move Read Blocks", 1}},
         48,
         0,
         47,
         {{5, 5}}},
        {"total 0 in place: to the end",
         {{"BBM RB: Read Chip Blocks From", 8}, {"BBM RB: Total Read Blocks", 0}},
         48,
         8,
         47,
         {}},
        {"moving total above the image: the device rest, cut to the image",
         {{"BBM RB: Read Chip Blocks From", 20}, {"BBM RB: Total Read Blocks", 50}, {"BBM RB: Move Read Blocks", 1}},
         44,
         0,
         43,
         {{43, 63}}},
        // Without a total the count is the image's 48 blocks; from 30 they
        // would run to chip block 77: cut to the part's end.
        {"moving without a total ends at the part's end",
         {{"BBM RB: Read Chip Blocks From", 30}, {"BBM RB: Move Read Blocks", 1}},
         34,
         0,
         33,
         {{33, 63}}},
        {"in place without a total ends at the image's end", {{"BBM RB: Read Chip Blocks From", 30}}, 48, 30, 47, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearSettings();
        for (const auto& [n, v] : c.settings) host.setValue(n, v);
        SchemeHarness& hh = harness();
        ASSERT_TRUE(hh.build(0x8C));
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), c.walked);
        EXPECT_EQ(hh.scheme()->NumBlocksReadGet(), c.walked);
        std::vector<std::string> errors;
        for (const auto& r : hh.read(&errors)) {
            const bool in = r.block >= c.firstRead && r.block <= c.lastRead;
            ASSERT_EQ(r.dest.kind, in ? PageSource::Image : PageSource::None) << r.block;
        }
        EXPECT_TRUE(errors.empty());
        for (const auto& [l, p] : c.translate) EXPECT_EQ((*hh.translate(l))[0], p) << l;
        for (UL l = 0; l < c.walked; ++l) EXPECT_LT((*hh.translate(l))[3], 64u);
    }
    // The event log tells the range.
    host.clearSettings();
    host.setValue("BBM RB: Read Chip Blocks From", 10);
    host.setValue("BBM RB: Total Read Blocks", 20);
    host.setValue("BBM RB: Move Read Blocks", 1);
    SchemeHarness& hh = harness();
    ASSERT_TRUE(hh.build(0x8C));
    EXPECT_TRUE(host.logContains(
        "Only blocks #10th ~ #29th of the chip will be read and other location of the image file is meaningless\n"));
    EXPECT_TRUE(
        host.logContains("#10th ~ #29th blocks of the chip will located from 0th ~ #19th blocks of the image file.\n"));
}

TEST_F(ReadBack, BadBlocksOfTheChipAreNotReadUnlessAsked) {
    struct Case {
        const char* name;
        bool move, readBad;
        UL logical;       // the logical block of chip block 12
        UL otherLogical;  // a logical block whose number is 12 but whose chip block is good
    } cases[] = {
        {"in place", false, false, 12, 12},
        {"in place, reading bad blocks", false, true, 12, 12},
        {"moved from 10", true, false, 2, 12},
        {"moved from 10, reading bad blocks", true, true, 2, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearSettings();
        if (c.move) {
            host.setValue("BBM RB: Move Read Blocks", 1);
            host.setValue("BBM RB: Read Chip Blocks From", 10);
        }
        if (c.readBad) host.setValue("BBM RB: Read Bad Blocks", 1);
        SchemeHarness& hh = harness();
        ASSERT_TRUE(hh.build(0x8C));
        hh.bad[1] = {0, 12};  // socket index 1; block 0 bad fails nothing
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), 0);
        const UL chip = 12;
        const auto t = *hh.translate(c.logical);
        EXPECT_EQ(t[1], c.readBad ? chip : 0u);
        EXPECT_EQ(t[0], chip);
        // A read of socket index 1 leaves its bad block out (unless asked);
        // a read of socket index 0, where the block is good, reads it (it
        // once left it out too, and the read lacked the block).
        for (int readSocket : {1, 0}) {
            SCOPED_TRACE("read socket index " + std::to_string(readSocket));
            SchemeHarness::setReadSocket(readSocket);
            std::map<UL, PageSource::Kind> dest;
            for (const auto& r : hh.read()) dest[r.block] = r.dest.kind;
            EXPECT_EQ(dest.at(c.logical), c.readBad || readSocket == 0 ? PageSource::Image : PageSource::None);
            if (c.otherLogical != c.logical) {
                EXPECT_EQ(dest.at(c.otherLogical), PageSource::Image);
            }
        }
        // Program and verify skip the same pages, on the socket where the
        // block is bad only: the good socket gets the image's page.
        const Layout L = hh.program();
        SchemeRow row = *findRow(0x8C);
        row.dataOnBadBlocks = c.readBad;  // read like good ones, by request
        for (const auto& f : checkLayout(hh, L, row)) ADD_FAILURE() << f;
        EXPECT_EQ(L.phys[0].at(chip).at(0).pages[0].kind, PageSource::Image);
        int seen = 0;
        for (const auto& w : L.phys[1].at(t[1])) {
            if (w.logical != c.logical) continue;
            ++seen;
            for (const auto& pg : w.pages) EXPECT_EQ(pg.kind, c.readBad ? PageSource::Image : PageSource::None);
        }
        EXPECT_EQ(seen, 1);
    }
}

TEST_F(ReadBack, MarkDescriptorAndItsErrors) {
    host.setValue("BBM RB: BB Mark Style", 5);
    host.setValue("BBM RB: BB Mark Location", 2);
    SchemeHarness& hh = harness();
    ASSERT_TRUE(hh.build(0x8C));
    EXPECT_EQ(hh.scheme()->HasSpecialBBmark(), 1);
    const US* d = hh.scheme()->GetSpecialBBmark();
    ASSERT_NE(d, nullptr);
    std::vector<US> want(65, 15);
    want[0] = want[1] = 0;
    want[2] = 5;
    EXPECT_EQ(std::vector<US>(d, d + 65), want);
    EXPECT_TRUE(host.logContains("BB mark located at #2th of spare area, style is 0x5\n"));
    hh.destroy();
    EXPECT_EQ(host.liveAllocations(), 0u);

    struct Case {
        std::optional<u32> location;
        bool failAlloc;
        const char* message;
    } cases[] = {
        {std::nullopt, false, "'BBM RB: BB Mark Location' missed"},
        {64, false, "'BBM RB: BB Mark Location' has bad value"},
        {3, true, nullptr},
    };
    for (const auto& c : cases) {
        host.removeSetting("BBM RB: BB Mark Location");
        if (c.location) host.setValue("BBM RB: BB Mark Location", *c.location);
        SchemeHarness& bad = harness();
        if (c.failAlloc) host.failAllocAt(1);
        EXPECT_FALSE(bad.build(0x8C));
        EXPECT_EQ(host.errors().back().code, 553u);
        if (c.message) {
            EXPECT_EQ(host.errors().back().message, c.message);
        }
    }
    host.setValue("BBM RB: BB Mark Style", 0);
    SchemeHarness& none = harness();
    ASSERT_TRUE(none.build(0x8C));
    EXPECT_EQ(none.scheme()->HasSpecialBBmark(), 0);
    EXPECT_EQ(none.scheme()->GetSpecialBBmark(), nullptr);
}
