// Whole jobs on this part of the block-0 list and table schemes and the
// top-block header patch: every block of every part against the pages worked
// from the formats, then read back.
#include <gtest/gtest.h>

#include <set>

#include "BoardJob.h"
#include "ListPageRows.h"

namespace {

using e2e::BoardJob;
using e2e::kPageBytes;

std::set<UL> asUl(const std::set<u32>& s) { return {s.begin(), s.end()}; }

class ListPagesJob : public BoardJob {
protected:
    // Blocks other than `used` are erased (good) or untouched (bad).
    void expectRestErased(u32 s, const std::set<u32>& used) {
        for (u32 q = 0; q < nBlocks; ++q) {
            if (!used.count(q)) {
                EXPECT_TRUE(bad[s].count(q) ? untouched(s, q) : erased(s, q)) << "block " << q;
            }
        }
    }
};

// Mode5 puts its list page on every page of block 0 in place of the image's
// last block; Mode4 in an extra block after the image's, when the host hands
// it one (here an image one block longer than the scheme's).
TEST_F(ListPagesJob, ModeListPagesOnEveryPageOfBlockZero) {
    for (UL id : {0x48u, 0x35u}) {
        SCOPED_TRACE(id);
        module.reset();
        geometry(64, 8, 6);
        alg_params.img_blocks = 8;
        bad = {{{}, {3, 40}, {1, 2, 5}, {7, 8, 9, 10, 11, 63}}};
        host.setValue("Bad block handling type", id);
        const u32 list = id == 0x48 ? 7 : 8;
        start(patternImage(list + 1));
        eraseProgramVerify();
        for (u32 s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            EXPECT_FALSE(failed(s));
            const auto want = testkit::modeListPage(id == 0x48 ? 5 : 4, asUl(bad[s]), kPageBytes);
            for (u32 p = 0; p < nPages; ++p) EXPECT_TRUE(content(s, 0, p) == want) << "page " << p;
            std::set<u32> used = {0};
            for (u32 l = 0; l < list; ++l) {
                const u32 q = skipped(s, l + 1);
                used.insert(q);
                for (u32 p = 0; p < nPages; ++p) EXPECT_TRUE(content(s, q, p) == imagePage(l, p)) << l << "/" << p;
            }
            expectRestErased(s, used);
            // Reads cover the image's 8 blocks: Mode5's last is the list block.
            const auto back = read(s);
            for (u32 l = 0; l < 8; ++l)
                for (u32 p = 0; p < nPages; ++p)
                    EXPECT_TRUE(imagePage(back, l, p) == (l == list ? want : imagePage(l, p))) << l << "/" << p;
        }
        finish();
    }
}

TEST_F(ListPagesJob, CedrixListPageAtPageFifteenOfBlockZero) {
    geometry(64, 16, 6);
    bad = {{{}, {7, 40}, {2, 3}, {9, 10, 11, 12, 13, 14}}};
    host.setValue("Bad block handling type", 0x27);
    start(patternImage(8));
    eraseProgramVerify();
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_FALSE(failed(s));
        const auto want = testkit::cedrixListPage(asUl(bad[s]), e2e::kMain, kPageBytes);
        std::set<u32> used;
        for (u32 l = 0; l < 8; ++l) {
            const u32 q = skipped(s, l);
            used.insert(q);
            for (u32 p = 0; p < nPages; ++p)
                EXPECT_TRUE(content(s, q, p) == (l == 0 && p == 15 ? want : imagePage(l, p))) << l << "/" << p;
        }
        expectRestErased(s, used);
        const auto back = read(s);
        EXPECT_TRUE(imagePage(back, 0, 15) == want);
        EXPECT_TRUE(imagePage(back, 0, 14) == imagePage(0, 14));
    }
    finish();
}

TEST_F(ListPagesJob, HktHeaderPagesOnTheFourHighestGoodBlocks) {
    geometry(64, 8, 6);
    bad = {{{}, {63}, {5, 61, 62}, {1, 2, 60, 63}}};
    host.setValue("Bad block handling type", 0x54);
    const u32 images = 12;
    alg_params.img_blocks = images;  // the last four image blocks go to the top
    start(patternImage(images));
    eraseProgramVerify();
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_FALSE(failed(s));
        const std::set<UL> b = asUl(bad[s]);
        std::set<u32> used;
        for (u32 l = 0; l < images; ++l) {
            const bool top = l >= images - 4;
            const u32 q = top ? u32(testkit::topGood(b, nBlocks, images - l)) : skipped(s, l);
            used.insert(q);
            for (u32 p = 0; p < nPages; ++p) {
                const auto want = top && p == 0 ? testkit::hktHeaderPage(b, imagePage(l, 0)) : imagePage(l, p);
                EXPECT_TRUE(content(s, q, p) == want) << l << "/" << p << " on " << q;
            }
        }
        expectRestErased(s, used);
        // Reads stop below the four top blocks.
        const auto back = read(s);
        for (u32 l = 0; l < images - 4; ++l) EXPECT_TRUE(imagePage(back, l, 3) == imagePage(l, 3)) << l;
    }
    finish();
}

TEST_F(ListPagesJob, SkipBbtTableOfEveryLogicalBlockInBlockZero) {
    geometry(64, 8, 6);
    bad = {{{}, {3}, {1, 2, 40}, {10, 11, 12, 13, 14, 15}}};
    host.setValue("Bad block handling type", 0xF7);
    start(patternImage(8));
    eraseProgramVerify();
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_FALSE(failed(s));
        for (u32 p = 0; p < nPages; ++p)
            EXPECT_TRUE(content(s, 0, p) == testkit::skipBbtPage(asUl(bad[s]), 58, p, e2e::kMain, kPageBytes)) << p;
        std::set<u32> used = {0};
        for (u32 l = 1; l < 8; ++l) {
            const u32 q = skipped(s, l);
            used.insert(q);
            for (u32 p = 0; p < nPages; ++p) EXPECT_TRUE(content(s, q, p) == imagePage(l, p)) << l << "/" << p;
        }
        expectRestErased(s, used);
    }
    finish();
}

}  // namespace
