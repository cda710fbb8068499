// Whole jobs of the "Generic MPF NFC BBT ECC" schemes (Xilinx 0x121, MPC8313
// 0x123) on this part with "BBT Enabled" 1: no table page, every partition
// skipping its own bad blocks; the parts checked page by page, then read back.
#include <gtest/gtest.h>

#include <map>

#include "PartitionJob.h"

namespace {

using e2e::Partition;

class GmpfEccBbtJob : public e2e::PartitionJob {
protected:
    void run(u32 scheme) {
        geometry(48, 8, 8);
        const std::vector<Partition> parts = {{0, 9, 7}, {10, 21, 8}, {24, 39, 10}};
        // Socket index 0: partition 1's last block and partition 2's first.
        // Socket index 1: inside partition 2, its end, partition 3's start.
        // Socket index 2: partition 1's whole reserve and one inside partition 3.
        // Socket index 3: five in partition 2, one more than its reserve.
        bad = {{{9, 10}, {13, 21, 24}, {6, 7, 8, 30}, {12, 13, 14, 15, 16}}};
        settings(scheme, parts);
        host.setValue("BBT Enabled", 1);
        start(patternImage(34));

        EXPECT_TRUE(host.logContains("    Bbt-P?:1 dbg:1"));
        EXPECT_TRUE(host.logContains("Not enough blocks in partition 1 on DUT1 \n"));
        ASSERT_EQ(host.verdicts().size(), 1u);
        EXPECT_EQ(host.verdicts()[0].mask, 0x8u);
        EXPECT_EQ(host.verdicts()[0].op, AlgorithmTypes::READ);

        eraseProgramVerify();
        EXPECT_EQ(host.verdicts().size(), 1u) << "verify or program failed a socket";
        EXPECT_FALSE(host.logContains("PageDataGet Blk:"));  // the table blocks are not in this job

        EXPECT_EQ(placement(0, parts).at(10), 11u);
        EXPECT_EQ(placement(1, parts).at(24), 25u);
        EXPECT_EQ(placement(2, parts).at(6), 9u);
        for (u32 s = 0; s < 3; ++s)
            expectPartsAndRead(s, placement(s, parts), [&](u32 l, u32 p) { return imagePage(l, p); });
        for (u32 q = 0; q < nBlocks; ++q) EXPECT_TRUE(untouched(3, q)) << q;
        finish();
    }
};

TEST_F(GmpfEccBbtJob, XilinxProgramsVerifiesAndReadsEachPartitionOnItsGoodBlocks) { run(0x121); }

TEST_F(GmpfEccBbtJob, Mpc8313ProgramsVerifiesAndReadsEachPartitionOnItsGoodBlocks) { run(0x123); }

// "BBT Enabled" 0 asks for a table page this part's pages cannot hold.
TEST_F(GmpfEccBbtJob, ATableOnThisPartIsRefused) {
    geometry(48, 8, 8);
    settings(0x121, {{0, 9, 7}, {10, 47, 8}});
    host.setValue("BBT Enabled", 0);
    image = patternImage(34);
    for (int s = 0; s < 4; ++s) cfg.badBlocks[size_t(s)].clear();
    useBoard(std::make_unique<sim::Board>(cfg));
    host.setImage(image);
    board->attachHost(host);
    module = std::make_unique<testkit::ModuleDriver>();
    alg = module->handshake(&host);
    ASSERT_NE(alg, nullptr);
    EXPECT_FALSE(host.callVoid([&] { alg->Initialize(); }));
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(
        host.errors().back().message,
        "BBT Enabled 0 needs 2048 + 64-byte pages and at most 8224 blocks: the table page does not fit this part.");
}

}  // namespace
