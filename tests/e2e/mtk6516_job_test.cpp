// "MTK Android Nand Writer 6516" (0xEE) in a whole job on this part's pages:
// the skipped image, the re-mark block on the last block of every part with
// its marker pages and big-endian bad-block list, every other block erased;
// then read back.
#include <gtest/gtest.h>

#include <map>

#include "BoardJob.h"

namespace {

using e2e::BoardJob;
using e2e::kMain;
using e2e::kPageBytes;
using Bytes = std::vector<u8>;

class Mtk6516BoardJob : public BoardJob {};

TEST_F(Mtk6516BoardJob, EveryPageOfEveryPartAndTheReadBack) {
    geometry(64, 4, 6);
    bad = {{{2}, {13, 40}, {}, {5, 12, 0x30}}};
    host.setValue("Bad block handling type", 0xEE);
    host.setValue("BB: max allowed", 6);
    host.setValue("Check BB Marker In DataFile", 0);
    start(patternImage(59));  // 58 skipped blocks and the re-mark block
    EXPECT_TRUE(host.verdicts().empty()) << lastError();
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty()) << lastError();

    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        std::map<u32, u32> holds;
        for (u32 l = 0; l < 58; ++l) holds[skipped(s, l)] = l;
        for (u32 q = 0; q < 63; ++q) {
            const auto h = holds.find(q);
            if (h == holds.end()) {
                EXPECT_TRUE(bad[s].count(q) ? untouched(s, q) : erased(s, q)) << "block " << q;
                continue;
            }
            for (u32 p = 0; p < nPages; ++p) ASSERT_TRUE(content(s, q, p) == imagePage(h->second, p)) << q;
        }
        // The re-mark block: marker pages 0, 1 and 2 (P - 2), the list on 3.
        Bytes mark(kPageBytes, 0xFF);
        const char* text = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
        for (int i = 0; i <= 40; ++i) mark[size_t(i)] = u8(text[i]);
        mark[kMain + 48] = 0;
        for (u32 p = 0; p < 3; ++p) EXPECT_TRUE(content(s, 63, p) == mark) << "page " << p;
        Bytes list(kPageBytes, 0);
        u32 at = 0;
        for (u32 b : bad[s]) list[at + 2] = u8(b >> 8), list[at + 3] = u8(b), at += 4;
        EXPECT_TRUE(content(s, 63, 3) == list);

        const Bytes back = read(s);
        for (u32 l = 0; l < 58; ++l)
            for (u32 p = 0; p < nPages; ++p)
                ASSERT_TRUE(imagePage(back, l, p) == content(s, skipped(s, l), p)) << "read block " << l;
        for (u32 p = 0; p < nPages; ++p) ASSERT_TRUE(imagePage(back, 58, p) == content(s, 63, p)) << "read page " << p;
    }
    finish();
}

}  // namespace
