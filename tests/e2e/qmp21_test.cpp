// The QMP v2.1 family in a whole job on four sockets: each partition's data,
// one image block behind its start, lies on the partition's first good blocks
// on every socket that passes, page by page, read back from each; a socket
// over a partition's reserve is failed at power-up and left untouched. Under
// "Helmvoy K210 0.4" a bad block of the fixed first partition is missing on
// its socket only.
#include <gtest/gtest.h>

#include <map>

#include "PartitionJob.h"

namespace {

using e2e::Partition;

struct V21Job {
    u32 id;
    u32 offsetSetting;  // image blocks of "QMP Data Offset"
};
void PrintTo(const V21Job& r, std::ostream* os) { *os << "scheme 0x" << std::hex << r.id << std::dec; }

const V21Job kJobs[] = {{0x73, 1}, {0x10a, 1}, {0x125, 1}, {0x13c, 1}, {0x12a, 1}, {0x132, 2}};

class V21BoardJob : public e2e::PartitionJob, public ::testing::WithParamInterface<V21Job> {};

TEST_P(V21BoardJob, EachPartitionBehindTheOffsetOnItsFirstGoodBlocks) {
    const V21Job& r = GetParam();
    geometry(48, 8, 8);
    // Reserves 3, 4 and 6 blocks less the block of offset; socket index 3 has
    // five bad blocks in partition 1 and fails at power-up.
    const std::vector<Partition> parts = {{0, 9, 7}, {10, 21, 8}, {24, 39, 10}};
    bad = {{{9, 10}, {3, 21, 24}, {6, 8, 18, 30}, {12, 13, 14, 15, 16}}};
    settingsV21(r.id, 4, r.offsetSetting, parts);
    for (u32 p = 0; p < 4; ++p) host.setValue("QMP Partition " + std::to_string(p) + " Attribute", 3);
    host.setValue("BBL Partition 1 Start", 0);
    host.setValue("BBL Partition 1 End", 9);
    host.setValue("BBL Partition 1 Maximum Num of BB Allowed", 2);
    start(patternImage(36));
    ASSERT_EQ(host.verdicts().size(), 1u) << lastError();
    EXPECT_EQ(host.verdicts()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(host.verdicts()[0].mask, 0x8u);

    eraseProgramVerify();
    EXPECT_EQ(host.verdicts().size(), 1u) << "verify or program failed a socket";
    for (u32 s = 0; s < 3; ++s)
        expectPartsAndRead(s, placeOver(bad[s], parts, 1), [&](u32 l, u32 p) { return imagePage(l, p); });
    for (u32 q = 0; q < nBlocks; ++q) EXPECT_TRUE(untouched(3, q)) << q;
    finish();
}

INSTANTIATE_TEST_SUITE_P(Family, V21BoardJob, ::testing::ValuesIn(kJobs),
                         [](const ::testing::TestParamInfo<V21Job>& info) {
                             char t[16];
                             std::snprintf(t, sizeof t, "id_0x%X", unsigned(info.param.id));
                             return std::string(t);
                         });

using HelmvoyJob = e2e::PartitionJob;

// Partition 0 at fixed places: socket index 0's bad block 3 leaves image
// block 4 off that socket only; the later partitions step over every bad
// block from Start - offset on (socket index 1's 9 and 10 below and at
// partition 1's start). Every socket passes.
TEST_F(HelmvoyJob, AFirstPartitionBadBlockIsMissingOnItsSocketOnly) {
    geometry(48, 8, 8);
    const std::vector<Partition> parts = {{0, 9, 7}, {10, 21, 8}, {24, 39, 10}};
    bad = {{{3}, {9, 10}, {12, 13, 30}, {}}};
    settingsV21(0xb6, 4, 1, parts);
    start(patternImage(36));
    ASSERT_TRUE(host.verdicts().empty()) << lastError();
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty()) << "program or verify failed a socket";
    for (u32 s = 0; s < 4; ++s) {
        std::map<u32, u32> at;
        for (u32 l = 1; l <= 7; ++l)
            if (!bad[s].count(l - 1)) at[l] = l - 1;
        for (u32 p = 1; p < 3; ++p) {
            u32 q = parts[p].start - 1;
            for (u32 i = parts[p].start; i < parts[p].start + 1 + parts[p].length; ++i, ++q) {
                while (bad[s].count(q)) ++q;
                if (i > parts[p].start) at[i] = q;
            }
        }
        EXPECT_EQ(at.size(), 7u + 8u + 10u - (s == 0 ? 1u : 0u)) << s;
        expectPartsAndRead(s, at, [&](u32 l, u32 p) { return imagePage(l, p); });
    }
    // Image block 4's place on socket index 0 is its bad block 3, untouched; on the others it holds the data.
    EXPECT_TRUE(untouched(0, 3));
    EXPECT_TRUE(content(1, 3, 0) == imagePage(4, 0));
    finish();
}

// A socket with block 7 bad fails at power-up, once for each used partition from 1 on.
TEST_F(HelmvoyJob, Block7BadFailsItsSocket) {
    geometry(48, 8, 8);
    bad = {{{}, {7}, {}, {}}};
    settingsV21(0xb6, 4, 0, {{0, 9, 7}, {10, 21, 8}, {24, 39, 10}});
    start(patternImage(36));
    ASSERT_EQ(host.verdicts().size(), 2u) << lastError();
    for (const auto& v : host.verdicts()) EXPECT_EQ(v.mask, 0x2u);
    size_t lines = 0;
    for (const auto& l : host.eventLog()) lines += l == "Block#7 is bad on DUT3 \n";
    EXPECT_EQ(lines, 2u);
    eraseProgramVerify();
    for (u32 q = 0; q < nBlocks; ++q) EXPECT_TRUE(untouched(1, q)) << q;
    finish();
}

}  // namespace
