// "ZNQ NAND Training" (0x94) in a whole job on this part's pages: the
// unlocked area block for block with its bad blocks replaced from the
// reserved area, the header, bit-mask and bad-block table pages on the two
// highest good blocks with their spare code worked bit by bit, every other
// block erased; then read back.
#include <gtest/gtest.h>

#include <map>

#include "BoardJob.h"
#include "MtkLayout.h"

namespace {

using e2e::BoardJob;
using e2e::kMain;
using namespace testkit::mtkrows;
using Bytes = std::vector<u8>;

class ZnqBoardJob : public BoardJob {};

TEST_F(ZnqBoardJob, EveryPageOfEveryPartAndTheReadBack) {
    geometry(64, 8, 16);
    bad = {{{5, 46}, {7, 63}, {}, {1, 2, 50, 62}}};
    host.setValue("Bad block handling type", 0x94);
    znqSettings(host, 16, 8);
    host.setValue("Check BB Marker In DataFile", 0);
    start(patternImage(64));
    EXPECT_TRUE(host.verdicts().empty()) << lastError();
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty()) << lastError();

    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        const ZnqTables t = znqTables(64, 16, 8, bad[s]);
        std::map<u32, u32> holds;  // physical -> logical
        for (u32 l = 0; l < 46; ++l) holds[t.replacement.count(l) ? t.replacement.at(l) : l] = l;
        holds[t.top] = 63;
        holds[t.second] = 62;
        for (u32 q = 0; q < nBlocks; ++q) {
            const auto h = holds.find(q);
            if (h == holds.end()) {
                EXPECT_TRUE(bad[s].count(q) ? untouched(s, q) : erased(s, q)) << "block " << q;
                continue;
            }
            for (u32 p = 0; p < nPages; ++p) {
                Bytes want = imagePage(h->second, p);
                if (h->second >= 62 && (p == 0 || p == 3 || p == 4)) {
                    if (p == 0) want[12] = u8(t.next), want[13] = u8(t.next >> 8);
                    if (p == 3) std::copy(t.mask.begin(), t.mask.end(), want.begin());
                    if (p == 4) std::copy(t.table.begin(), t.table.end(), want.begin());
                    znqRefSpare(want, kMain);
                }
                ASSERT_TRUE(content(s, q, p) == want) << "block " << q << " page " << p;
            }
        }
        const Bytes back = read(s);
        for (const auto& [q, l] : holds)
            for (u32 p = 0; p < nPages; ++p)
                ASSERT_TRUE(imagePage(back, l, p) == content(s, q, p)) << "read block " << l << " page " << p;
    }
    finish();
}

}  // namespace
