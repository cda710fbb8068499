// A three-partition job with the QMP pattern: each partition's image starts at
// the partition's first good block on every socket, whatever the other
// partitions' bad blocks are.
#include <gtest/gtest.h>

#include <map>

#include "PartitionJob.h"

namespace {

using e2e::Partition;

class QmpJob : public e2e::PartitionJob {
protected:
    void settings(const std::vector<Partition>& parts) { PartitionJob::settings(0x1a, parts); }
};

TEST_F(QmpJob, EachPartitionsImageLiesOnItsFirstGoodBlocksOnEverySocket) {
    geometry(48, 8, 8);
    // Reserves 3, 4 and 6 blocks; gaps 7-9, 18-23 and 34-47 are not programmed.
    const std::vector<Partition> parts = {{0, 9, 7}, {10, 21, 8}, {24, 39, 10}};
    // Socket index 0: the last block of partition 1 and the first of partition 2.
    // Socket index 1: one inside partition 1, the end of partition 2, the start of 3.
    // Socket index 2: partition 1's whole reserve, one in 2's reserve, one inside 3.
    // Socket index 3: five in partition 2, one more than its reserve.
    bad = {{{9, 10}, {3, 21, 24}, {6, 7, 8, 18, 30}, {12, 13, 14, 15, 16}}};
    settings(parts);
    start(patternImage(34));

    // The socket beyond its reserve fails at power-up, named with the partition
    // counted from 0 and the operator's socket number.
    EXPECT_TRUE(host.logContains("Not enough blocks in partition 1 on SKT 1 \n"));
    ASSERT_EQ(host.verdicts().size(), 1u);
    EXPECT_EQ(host.verdicts()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(host.verdicts()[0].mask, 0x8u);
    EXPECT_EQ(host.verdicts()[0].address, 0u);

    eraseProgramVerify();
    EXPECT_EQ(host.verdicts().size(), 1u) << "verify or program failed a socket";

    // Hand-worked placements at the boundaries, then every block of every part.
    EXPECT_EQ(placement(0, parts).at(10), 11u);  // partition 2 moves past bad block 10
    EXPECT_EQ(placement(0, parts).at(6), 6u);    // bad 9 is partition 1's reserve
    EXPECT_EQ(placement(1, parts).at(6), 7u);
    EXPECT_EQ(placement(1, parts).at(24), 25u);
    EXPECT_EQ(placement(1, parts).at(33), 34u);
    EXPECT_EQ(placement(2, parts).at(6), 9u);  // the reserve used up exactly
    EXPECT_EQ(placement(2, parts).at(29), 29u);
    EXPECT_EQ(placement(2, parts).at(30), 31u);
    for (u32 s = 0; s < 3; ++s) {
        const std::map<u32, u32> at = placement(s, parts);
        expectPartsAndRead(s, at, [&](u32 l, u32 p) { return imagePage(l, p); });
    }
    // The failed socket was left alone.
    for (u32 q = 0; q < nBlocks; ++q) EXPECT_TRUE(untouched(3, q)) << q;
    finish();
}

}  // namespace
