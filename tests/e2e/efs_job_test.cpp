// Whole jobs of the EFS schemes on four sockets with different bad blocks:
// program, verify and read pass, and every part holds, page by page, the code
// partition on its first good blocks from block 0 and the FS from its fixed
// device block on, the gap unwritten, bad blocks untouched, the rest erased.
#include <gtest/gtest.h>

#include "PartitionJob.h"

namespace {

constexpr u32 kCode = 20, kImgFs = 30, kDevFs = 36, kImage = 48;

class EfsJob : public e2e::PartitionJob, public ::testing::WithParamInterface<u32> {};

TEST_P(EfsJob, FourSocketsPageByPage) {
    const u32 id = GetParam();
    geometry(64, 4, 12);
    host.setValue("Bad block handling type", id);
    host.setValue("EFS: Boot/Code Partition Size", kCode);
    host.setValue("EFS: Image Start block", kImgFs);
    host.setValue("EFS: Device Start block", kDevFs);
    // Skips in the code partition, at its end, at the FS start (the MSM6100
    // scheme fails a socket whose FS start block is bad: one block later
    // there), and ten blocks of padding used.
    const u32 fsBad = id == 0x9 ? kDevFs + 1 : kDevFs;
    bad = {{{}, {5, 6, 40}, {19, 20, fsBad}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
    start(patternImage(kImage));
    ASSERT_TRUE(host.verdicts().empty()) << "power-up failed a socket";
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty()) << "program or verify failed a socket";
    for (u32 s = 0; s < 4; ++s) {
        std::map<u32, u32> at;
        u32 q = 0;
        for (u32 l = 0; l < kCode; ++l, ++q) {
            while (bad[s].count(q)) ++q;
            at[l] = q;
        }
        q = kDevFs;
        for (u32 l = kImgFs; l < kImage; ++l, ++q) {
            while (bad[s].count(q)) ++q;
            at[l] = q;
        }
        ASSERT_LT(at[kCode - 1], kDevFs);
        expectPartsAndRead(s, at, [&](u32 l, u32 p) { return imagePage(l, p); });
    }
    finish();
}

INSTANTIATE_TEST_SUITE_P(Schemes, EfsJob, ::testing::Values(0x9u, 0x38u, 0x2bu),
                         [](const ::testing::TestParamInfo<u32>& i) {
                             return i.param == 0x9 ? "Msm6100" : i.param == 0x38 ? "Msm6280" : "Skip";
                         });

}  // namespace
