// "NFC MPF" (0x81) on this part: each partition on its good blocks as
// "Generic Multiple Partition" places it, every bad block's first
// two pages filled with zeros by the device algorithm.
#include <gtest/gtest.h>

#include "PartitionJob.h"

namespace {

using e2e::Partition;

class NfcMpfJob : public e2e::PartitionJob {};

TEST_F(NfcMpfJob, ProgramsEachPartitionOnItsGoodBlocksAndZeroFillsTheBadOnes) {
    geometry(48, 8, 8);
    const std::vector<Partition> parts = {{0, 9, 7}, {10, 21, 8}, {24, 39, 10}};
    bad = {{{9, 10}, {13, 21, 24}, {6, 7, 8, 30}, {}}};
    settings(0x81, parts);
    start(patternImage(34));
    EXPECT_TRUE(host.logContains("Generic Multiple Partition was built on "));
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty()) << "a socket failed";
    const std::vector<u8> zeros(e2e::kPageBytes, 0x00);
    for (u32 s = 0; s < 4; ++s) {
        const auto at = placement(s, parts);
        std::map<u32, u32> holds;
        for (const auto& [l, q] : at) holds[q] = l;
        for (u32 q = 0; q < nBlocks; ++q) {
            SCOPED_TRACE("socket index " + std::to_string(s) + " block " + std::to_string(q));
            for (u32 p = 0; p < nPages; ++p) {
                if (bad[s].count(q)) {
                    // The device algorithm fills the first two pages of a bad block.
                    if (p < 2) ASSERT_TRUE(content(s, q, p) == zeros) << p;
                    else ASSERT_EQ(board->part(s).programCount(q * nPages + p), 0u) << p;
                } else if (auto it = holds.find(q); it != holds.end()) {
                    ASSERT_TRUE(content(s, q, p) == imagePage(it->second, p)) << p;
                }
            }
        }
        const std::vector<u8> back = read(s);
        for (const auto& [l, q] : at)
            for (u32 p = 0; p < nPages; ++p) ASSERT_TRUE(imagePage(back, l, p) == imagePage(l, p)) << l;
    }
    finish();
}

}  // namespace
