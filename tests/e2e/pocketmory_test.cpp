// "Samsung PocketMory Filesystem" in a whole job on this part (4096 + 224
// bytes, 64 pages a block: no status page): every page of every part compared
// with the placement worked out here from the part's bad blocks, the context
// page field by field with its spare codes by the reference BCH check, blank
// image pages left erased, then read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "BoardJob.h"
#include "PocketMoryLayout.h"

namespace {

using e2e::BoardJob;
using e2e::kMain;
using e2e::kPageBytes;

TEST_F(BoardJob, PocketMoryRegionsAndContextPageOnEveryPart) {
    const u32 D = 32;
    geometry(D, 64, 8);
    // One bank of 32 blocks, two planes: candidates 19, 21, 23, 25; reserve 27-29.
    const testkit::PocketMoryLayout l = testkit::pocketMoryRowLayout(0x00010000);
    bad = {{{}, {4, 14}, {8, 31}, {19, 16}}};
    setPocketMory(host, l);
    host.setValue("Bad block handling type", 0x6F);
    host.setValue("BB: max allowed", 8);
    std::vector<u8> img = patternImage(D);
    std::fill_n(img.begin() + std::ptrdiff_t((2 * nPages + 5) * kPageBytes), kMain, 0xFF);  // block 2 page 5 blank
    // The reserve is blank in the image: its pages are withheld in program and
    // verify alike, so the replacements written there verify.
    std::fill_n(img.begin() + std::ptrdiff_t(27 * blockBytes()), 3 * blockBytes(), 0xFF);
    start(img);
    EXPECT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());

    const std::set<u32> selected = {0, 1, 2, 3, 4, 7, 8, 9, 10, 13, 14, 15, 16, 19, 30, 31};
    const std::map<u32, u32> moved[4] = {{},
                                         {{4, 5}, {14, 27}},
                                         {{7, 9}, {8, 10}, {9, 11}, {10, 12}, {31, 27}},
                                         {{19, 20}, {16, 27}}};
    const u32 position[4] = {3, 3, 3, 0};
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        std::map<u32, u32> holds;  // physical -> logical
        for (u32 lb : selected) holds[moved[s].count(lb) ? moved[s].at(lb) : lb] = lb;
        // The context page: the VFLCxt, zeros, the spare area.
        std::vector<u8> cxt = testkit::pocketMoryContext(l, bad[s], 0, D);
        cxt[140] = u8(position[s]);
        cxt.resize(kMain, 0);
        const std::vector<u8> got = content(s, moved[s].count(19) ? moved[s].at(19) : 19, 0);
        ASSERT_EQ(got.size(), kPageBytes);
        EXPECT_TRUE(std::equal(cxt.begin(), cxt.end(), got.begin()));
        for (const auto& f :
             testkit::pocketMorySpareFaults(got.data(), kMain, got.data() + kMain, kPageBytes - kMain, 1))
            ADD_FAILURE() << f;
        for (u32 q = 0; q < D; ++q) {
            const auto h = holds.find(q);
            if (h == holds.end()) {
                EXPECT_TRUE(bad[s].count(q) ? untouched(s, q) : erased(s, q)) << "block " << q;
                continue;
            }
            for (u32 p = 0; p < nPages; ++p) {
                if (h->second == 19 && p == 0) continue;
                const std::vector<u8> want = imagePage(h->second, p);
                const bool blank = std::all_of(want.begin(), want.end(), [](u8 v) { return v == 0xFF; });
                if (blank) {
                    EXPECT_FALSE(board->part(s).page(q * nPages + p)) << "blank page " << q << "/" << p;
                }
                ASSERT_TRUE(content(s, q, p) == want) << "block " << q << " page " << p;
            }
        }
        // Read brings every selected block back at its logical place, the context page as written.
        const std::vector<u8> back = read(s);
        for (u32 lb : selected)
            for (u32 p = 0; p < nPages; ++p)
                ASSERT_TRUE(imagePage(back, lb, p) == (lb == 19 && p == 0 ? got : imagePage(lb, p)))
                    << "read block " << lb << " page " << p;
    }
    finish();
}

}  // namespace
