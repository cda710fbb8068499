// "Skip with BB list" in a whole job: block 0 of each part tells the target
// that part's own bad blocks; the rest of the image is skipped past them.
#include <gtest/gtest.h>

#include <set>

#include "BoardJob.h"

namespace {

using e2e::BoardJob;
using e2e::kPageBytes;

TEST_F(BoardJob, BlockZeroOfEachPartCarriesThatPartsBadBlockCountAndList) {
    geometry(320, 8, 8);
    bad = {{{}, {7, 300}, {1, 2, 5}, {4, 256, 319}}};
    host.setValue("Bad block handling type", 0x65);
    start(patternImage(8));
    EXPECT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());

    // Worked out by hand from each socket's bad blocks: the count (low 8 bits)
    // for byte 41 of page 0, and page 1's 16-bit big-endian list.
    struct Block0 {
        u8 count;
        std::vector<u8> list;
    };
    const Block0 want[4] = {
        {0, {}},
        {2, {0x00, 0x07, 0x01, 0x2C}},
        {3, {0x00, 0x01, 0x00, 0x02, 0x00, 0x05}},
        {3, {0x00, 0x04, 0x01, 0x00, 0x01, 0x3F}},
    };
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket " + std::to_string(s));
        std::vector<u8> page0 = imagePage(0, 0);
        ASSERT_EQ(page0[41], 41);  // the image's own byte there
        page0[41] = want[s].count;
        std::vector<u8> page1(kPageBytes, 0xFF);
        std::copy(want[s].list.begin(), want[s].list.end(), page1.begin());
        EXPECT_TRUE(content(s, 0, 0) == page0);
        EXPECT_TRUE(content(s, 0, 1) == page1);
        for (u32 p = 2; p < nPages; ++p) EXPECT_TRUE(content(s, 0, p) == imagePage(0, p)) << p;
        // The other blocks by plain skipping; nothing on bad blocks or past the image.
        std::set<u32> used = {0};
        for (u32 l = 1; l < imageBlocks(); ++l) {
            used.insert(skipped(s, l));
            for (u32 p = 0; p < nPages; ++p)
                EXPECT_TRUE(content(s, skipped(s, l), p) == imagePage(l, p)) << "block " << l << " page " << p;
        }
        for (u32 q = 0; q < nBlocks; ++q)
            if (!used.count(q)) {
                EXPECT_TRUE(bad[s].count(q) ? untouched(s, q) : erased(s, q)) << "block " << q;
            }

        // Read brings block 0 back as it lies on the part; the rest is the image.
        const std::vector<u8> back = read(s);
        EXPECT_TRUE(imagePage(back, 0, 0) == page0);
        EXPECT_TRUE(imagePage(back, 0, 1) == page1);
        for (u32 l = 0; l < imageBlocks(); ++l)
            for (u32 p = l ? 0 : 2; p < nPages; ++p)
                EXPECT_TRUE(imagePage(back, l, p) == imagePage(l, p)) << "read block " << l << " page " << p;
    }
    finish();
}

}  // namespace
