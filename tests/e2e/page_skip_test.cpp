// Page-skipping schemes in a whole job: the pages a scheme leaves out stay
// erased on every part wherever their block lands; the rest hold the image.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "BoardJob.h"

namespace {

using e2e::BoardJob;
using e2e::kMain;
using e2e::kPageBytes;

using PageSet = std::set<std::pair<u32, u32>>;  // (logical block, page)

struct SkipCase {
    const char* name;
    u32 scheme;
    PageSet left;  // pages the scheme leaves blank
};

class PageSkipJob : public BoardJob, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(PageSkipJob, SkippedPagesStayErasedOnEveryPartAndTheOthersHoldTheImage) {
    geometry(32, 8, 4);
    bad = {{{1}, {}, {2, 4}, {3}}};
    host.setValue("Bad block handling type", GetParam().scheme);
    // Pages whose main bytes are all 0xFF but whose spare area holds data (clear
    // of the mark byte) are data pages: one inside block 2, and pages 1 and 3 of
    // the last block, 3 being its last data page. The last block's pages 4 to 7
    // are all 0xFF, spare bytes included.
    std::vector<u8> img = patternImage(5);
    auto at = [&](u32 b, u32 p) { return img.data() + (size_t(b) * nPages + p) * kPageBytes; };
    auto freeMain = [&](u32 b, u32 p) {
        std::fill(at(b, p), at(b, p) + kMain, u8(0xFF));
        std::fill(at(b, p) + kMain + 100, at(b, p) + kPageBytes, u8(0x5A));
    };
    freeMain(2, 5);
    freeMain(4, 1);
    freeMain(4, 3);
    for (u32 p = 4; p < nPages; ++p) std::fill(at(4, p), at(4, p) + kPageBytes, u8(0xFF));
    start(img);
    EXPECT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());

    const PageSet& left = GetParam().left;
    const std::vector<u8> blank(kPageBytes, 0xFF);
    for (u32 s = 0; s < 4; ++s) {
        std::set<u32> used;
        for (u32 l = 0; l < imageBlocks(); ++l) {
            const u32 q = skipped(s, l);
            used.insert(q);
            for (u32 p = 0; p < nPages; ++p) {
                SCOPED_TRACE("socket " + std::to_string(s) + " block " + std::to_string(l) + " page " +
                             std::to_string(p));
                if (left.count({l, p})) {
                    EXPECT_EQ(board->part(s).page(q * nPages + p), nullptr);
                    EXPECT_EQ(board->part(s).programCount(q * nPages + p), 0u);
                } else {
                    EXPECT_TRUE(content(s, q, p) == imagePage(l, p));
                }
            }
        }
        for (u32 q = 0; q < nBlocks; ++q)
            if (!used.count(q)) {
                EXPECT_TRUE(bad[s].count(q) ? untouched(s, q) : erased(s, q)) << "socket " << s << " block " << q;
            }
        // Read takes every page: the left-out ones come back erased.
        const std::vector<u8> back = read(s);
        for (u32 l = 0; l < imageBlocks(); ++l)
            for (u32 p = 0; p < nPages; ++p)
                EXPECT_TRUE(imagePage(back, l, p) == (left.count({l, p}) ? blank : imagePage(l, p)))
                    << "read, socket " << s << " block " << l << " page " << p;
    }
    finish();
}

INSTANTIATE_TEST_SUITE_P(Schemes, PageSkipJob,
                         ::testing::Values(
                             // The free pages after the last data page of the last block.
                             SkipCase{"SkipEndFreePages", 0x155, {{4, 4}, {4, 5}, {4, 6}, {4, 7}}},
                             // Pages 2 to 5 of image block 0 (pages 126 and 127 do not exist here).
                             SkipCase{"SkipBadBlocksForMlc", 0x62, {{0, 2}, {0, 3}, {0, 4}, {0, 5}}}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
