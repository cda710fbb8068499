// Whole jobs on this part's pages of the skip schemes with their own tables:
// "Falcrest NAND" (reserve replacements and the table copies on the top good
// blocks) and "Skip With Block0 BBT" (block 0's table pages and the image from
// block 5), every block of every part against the pages worked from the
// formats, then read back.
#include <gtest/gtest.h>

#include <set>

#include "BoardJob.h"
#include "SkipTableRows.h"

namespace {

using e2e::BoardJob;

std::set<UL> asUl(const std::set<u32>& s) { return {s.begin(), s.end()}; }

class SkipTableJob : public BoardJob {
protected:
    void expectRestErased(u32 s, const std::set<u32>& used) {
        for (u32 q = 0; q < nBlocks; ++q) {
            if (!used.count(q)) {
                EXPECT_TRUE(bad[s].count(q) ? untouched(s, q) : erased(s, q)) << "block " << q;
            }
        }
    }
};

// "Falcrest NAND" with an image as large as the part: the image blocks on
// their own blocks or their reserve blocks, the five table copies on the top
// good blocks, every other block erased.
TEST_F(SkipTableJob, FalcrestRemapAndTableCopies) {
    geometry(64, 8, 6);
    bad = {{{}, {3, 40}, {1, 2, 55, 63}, {5, 53, 60}}};
    host.setValue("Bad block handling type", 0xAE);
    start(patternImage(64));
    eraseProgramVerify();
    const testkit::FalcrestGeo g{64, 6, e2e::kMain, e2e::kSpare, 1};
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_FALSE(failed(s));
        std::set<u32> used;
        const auto back = read(s);
        for (u32 l = 0; l < 58; ++l) {
            const u32 q = u32(testkit::falcrestPhys(g, 64, asUl(bad[s]), l));
            ASSERT_LT(q, 64u);
            used.insert(q);
            for (u32 p = 0; p < nPages; ++p) {
                const auto want = l < 53 ? imagePage(l, p) : testkit::falcrestTablePage(g, asUl(bad[s]), l - 53, p);
                EXPECT_TRUE(content(s, q, p) == want) << l << "/" << p;
                EXPECT_TRUE(imagePage(back, l, p) == want) << "read " << l << "/" << p;
            }
        }
        expectRestErased(s, used);
    }
    finish();
}

TEST_F(SkipTableJob, Block0TableAndTheImageFromBlockFive) {
    geometry(64, 8, 6);
    alg_params.img_blocks = 16;
    bad = {{{}, {3, 40}, {1, 2, 4, 6}, {5, 7, 8, 9, 63}}};
    host.setValue("Bad block handling type", 0x133);
    start(patternImage(16));
    eraseProgramVerify();
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_FALSE(failed(s));
        const auto table = content(s, 0, 0);
        EXPECT_EQ(testkit::block0BbtData(table, e2e::kMain),
                  testkit::block0BbtData(testkit::block0BbtPage(imagePage(0, 0), asUl(bad[s]), 64, e2e::kMain, 0),
                                         e2e::kMain));
        EXPECT_TRUE(testkit::block0BbtBadSectors(table, e2e::kMain).empty());
        for (u32 p = 1; p < nPages; ++p) EXPECT_TRUE(content(s, 0, p) == imagePage(0, p)) << "page " << p;
        std::set<u32> used = {0};
        for (u32 l = 1; l < 16; ++l) {
            const u32 q = u32(testkit::block0BbtPhys(asUl(bad[s]), l));
            used.insert(q);
            for (u32 p = 0; p < nPages; ++p) EXPECT_TRUE(content(s, q, p) == imagePage(l, p)) << l << "/" << p;
        }
        expectRestErased(s, used);
        const auto back = read(s);
        EXPECT_TRUE(imagePage(back, 0, 0) == table);
        for (u32 l = 0; l < 16; ++l)
            for (u32 p = l == 0 ? 1 : 0; p < nPages; ++p)
                EXPECT_TRUE(imagePage(back, l, p) == imagePage(l, p)) << l << "/" << p;
    }
    finish();
}

}  // namespace
