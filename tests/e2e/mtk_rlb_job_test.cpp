// "MTK RLB/TF4/JM8 Style" (0xb2) in a whole job on this part's pages (4096 +
// 224 bytes) with an FMD 4 and an FMD 5 image: every page of every part
// against the placement worked from the layout's rules (tests/support/
// RlbRows), then read back. The pages are the image's.
#include <gtest/gtest.h>

#include <map>

#include "BoardJob.h"
#include "RlbRows.h"

namespace {

using e2e::BoardJob;
using namespace testkit::rlb;
using Bytes = std::vector<u8>;

class RlbBoardJob : public BoardJob, public ::testing::WithParamInterface<bool> {};

TEST_P(RlbBoardJob, EveryPageOfEveryPartAndTheReadBack) {
    const bool fmd5 = GetParam();
    geometry(1024, 4, 16);
    testkit::Geometry g;
    g.devBlocks = 1024, g.imgBlocks = 16, g.pagesPerBlk = 4, g.maxBadBlks = 16;
    g.mainWords = e2e::kMain, g.spareWords = e2e::kSpare;
    Job j = fmd5 ? fmd5Job(1024) : fmd4Job();
    if (!fmd5) j.mapTableOffset = e2e::kPageBytes;  // block 0 page 1: page 0 is the pattern page
    bad = {{{2}, {5, 200}, {}, {7, 128, 202}}};
    setJob(host, j);
    host.setValue("Bad block handling type", kScheme);
    host.setValue("BB: max allowed", 16);
    Bytes img = patternImage(16);
    for (u32 b = 0; b < 16; ++b) {
        Bytes block(img.begin() + std::ptrdiff_t(b * blockBytes()), img.begin() + std::ptrdiff_t((b + 1) * blockBytes()));
        putTables(g, j, b, block);
        std::copy(block.begin(), block.end(), img.begin() + std::ptrdiff_t(b * blockBytes()));
    }
    start(img);
    EXPECT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty()) << lastError();

    // Left out: block 0 (the tables), the partition gaps 7 and 9, block 15
    // past the FMD 4 pattern blocks, the FMD 5 lead block 10.
    const std::set<u32> programmed = fmd5 ? std::set<u32>{1, 2, 3, 4, 5, 6, 8, 11, 12, 13, 14, 15}
                                          : std::set<u32>{1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14};
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        const Placement p = place(j, std::set<UL>(bad[s].begin(), bad[s].end()), 1024, 16);
        ASSERT_FALSE(p.fails);
        std::map<u32, u32> holds;
        for (u32 l : programmed) holds[p.map.at(l)] = l;
        for (u32 q = 0; q < nBlocks; ++q) {
            const auto h = holds.find(q);
            if (h == holds.end()) {
                EXPECT_TRUE(bad[s].count(q) ? untouched(s, q) : erased(s, q)) << "block " << q;
                continue;
            }
            for (u32 pg = 0; pg < nPages; ++pg)
                ASSERT_TRUE(content(s, q, pg) == imagePage(h->second, pg))
                    << "block " << q << " (image block " << h->second << ") page " << pg;
        }
        const Bytes back = read(s);
        for (u32 l : programmed)
            for (u32 pg = 0; pg < nPages; ++pg)
                ASSERT_TRUE(imagePage(back, l, pg) == content(s, p.map.at(l), pg)) << "read block " << l << " page " << pg;
    }
    // Worked by hand: FMD 5, socket index 1's bad data block 200 is replaced by
    // the region's entry 2 (202, group 0); FMD 4, socket index 3's bad block
    // 128 moves region 0's pattern block to 129 and its data blocks after it.
    if (fmd5) {
        EXPECT_TRUE(content(1, 202, 0) == imagePage(12, 0));
        EXPECT_TRUE(content(1, 207, 0) == imagePage(11, 0));  // the map block: the last group-0 entry
    } else {
        EXPECT_TRUE(content(3, 129, 0) == imagePage(13, 0));
        EXPECT_TRUE(content(3, 130, 0) == imagePage(10, 0));
        EXPECT_TRUE(content(3, 385, 0) == imagePage(12, 0));  // value 300: region 1
    }
    finish();
}

INSTANTIATE_TEST_SUITE_P(Generations, RlbBoardJob, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Fmd5" : "Fmd4"; });

}  // namespace
