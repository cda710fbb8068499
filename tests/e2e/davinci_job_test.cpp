// "MPF - Davinci" (0x11c) on this part: partitions 0 and 1 in place (a bad
// block keeps its number and its socket gets nothing for it), partition 2
// skipping; the parts checked page by page, then read back.
#include <gtest/gtest.h>

#include "PartitionJob.h"

namespace {

using e2e::Partition;

class DaVinciJob : public e2e::PartitionJob {};

TEST_F(DaVinciJob, InPlaceBootPartitionsAndASkippingOneProgramVerifyAndRead) {
    geometry(48, 8, 8);
    const std::vector<Partition> parts = {{0, 9, 7}, {10, 21, 8}, {24, 39, 10}};
    // Socket index 0: one in partition 0's image area; 1: in partition 1's and 2's;
    // 2: partition 2's start; 3: none.
    bad = {{{3}, {12, 26}, {24, 25}, {}}};
    settings(0x11c, parts);
    std::vector<u8> img = patternImage(34);
    const size_t block1 = size_t(1) * blockBytes();
    img[block1 + 1] = 0xED, img[block1 + 2] = 0xAC, img[block1 + 3] = 0xA1;
    start(img);
    EXPECT_TRUE(host.logContains("BBMgr_MPF_DaVinci was built on "));
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty()) << "a socket failed";
    for (u32 s = 0; s < 4; ++s) {
        // In place for partitions 0 and 1 (bad ones left out), skipping for partition 2.
        std::map<u32, u32> at;
        for (u32 l = 0; l < 7; ++l)
            if (!bad[s].count(l)) at[l] = l;
        for (u32 l = 10; l < 18; ++l)
            if (!bad[s].count(l)) at[l] = l;
        for (const auto& [l, q] : placeOver(bad[s], {parts[2]})) at[l] = q;
        expectPartsAndRead(s, at, [&](u32 l, u32 p) { return imagePage(l, p); });
    }
    EXPECT_EQ(placeOver(bad[2], {parts[2]}).at(24), 26u);
    finish();
}

}  // namespace
