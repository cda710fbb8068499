// The re-codes of the QMP pattern in a whole job on four sockets: each
// partition's image lies on its first good blocks on every socket that
// passes, read back from each, the failed socket untouched; the blocks of a
// partition of attribute 4 ("SKIP MPF OMAP V3") are written with the part's
// on-die ECC.
#include <gtest/gtest.h>

#include <map>

#include "PartitionJob.h"

namespace {

using e2e::kMain;
using e2e::kPageBytes;
using e2e::kSpare;
using e2e::Partition;

struct RecodeJob {
    u32 id;
    const char* prefix;  // of the partition settings
    u32 count;           // partitions
    bool attribute;      // "<prefix>N Attribute": 4 (on-die ECC) for the first partition
    // Spare bytes besides the first that the scan compares (the scheme's
    // descriptor marks them all, AND-combined): the parts carry the mark there too.
    std::vector<u32> moreMarks;
    u16 fpga = 0x000C;  // standard: the processor road; 0xF116 rev 4: the state-machine road
    u8 revision = 0;
};

void PrintTo(const RecodeJob& r, std::ostream* os) { *os << "scheme 0x" << std::hex << r.id << std::dec; }

const RecodeJob kJobs[] = {
    {0x69, "QMP Partition ", 16, false, {5}},
    {0x88, "IMP Partition ", 16, false, {52, 53}},
    {0x9a, "QMP Partition ", 16, false, {}},
    {0xbe, "QMP Partition ", 16, false, {}},
    {0xd9, "QMP Partition ", 16, false, {}},
    {0x11b, "MMP Partition ", 16, false, {90}},
    {0x109, "QMP Partition ", 256, false, {}},
    {0x127, "QMP Partition ", 16, false, {}},
    {0x137, "QMP Partition ", 16, false, {}},
    {0x147, "QMP Partition ", 16, false, {}},
    {0x114, "QMP Partition ", 256, false, {}},
    {0x14e, "QMP Partition ", 256, true, {}},
    {0x14e, "QMP Partition ", 256, true, {}, 0xF116, 4},
    {0x154, "QMP Partition ", 16, false, {}},
};

// The page the part holds for image block l, page p: the image's, with the
// part's on-die ECC parity in each sector's spare share when `ecc`.
std::vector<u8> expectedPage(std::vector<u8> page, bool ecc) {
    constexpr u32 kSector = 512, kShare = kSpare / (kMain / kSector);
    if (!ecc) return page;
    for (u32 k = 0; k < kMain / kSector; ++k) {
        const u32 crc = sim::nandCrc32(&page[k * kSector], kSector);
        u8* parity = &page[kMain + (k + 1) * kShare - 8];
        for (int i = 0; i < 4; ++i) {
            parity[i] = u8(crc >> (24 - 8 * i));
            parity[4 + i] = u8(~crc >> (24 - 8 * i));
        }
    }
    return page;
}

class RecodeBoardJob : public e2e::PartitionJob, public ::testing::WithParamInterface<RecodeJob> {};

TEST_P(RecodeBoardJob, EachPartitionOnItsFirstGoodBlocksOnEverySocket) {
    const RecodeJob& r = GetParam();
    geometry(48, 8, 8);
    cfg.fpgaVersion = r.fpga;
    cfg.fpgaRevision = r.revision;
    for (u32 m : r.moreMarks) cfg.part.moreMarkOffsets.push_back(kMain + m);
    // Reserves 3, 4 and 6 blocks; socket index 3 has five bad blocks in
    // partition 2 (reserve 4) and fails at power-up.
    const std::vector<Partition> parts = {{0, 9, 7}, {10, 21, 8}, {24, 39, 10}};
    bad = {{{9, 10}, {3, 21, 24}, {6, 7, 8, 18, 30}, {12, 13, 14, 15, 16}}};
    host.setValue("Bad block handling type", r.id);
    for (u32 n = 1; n <= r.count; ++n) {
        const std::string p = r.prefix + std::to_string(n);
        const Partition use = n <= parts.size() ? parts[n - 1] : Partition{~0u, ~0u, 0};
        host.setValue(p + " Start", use.start);
        host.setValue(p + " End", use.end);
        host.setValue(p + " Length", use.length);
        if (r.attribute) host.setValue(p + " Attribute", n == 1 ? 4 : 1);
    }
    start(patternImage(34));
    ASSERT_EQ(host.verdicts().size(), 1u) << lastError();
    EXPECT_EQ(host.verdicts()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(host.verdicts()[0].mask, 0x8u);

    eraseProgramVerify();
    EXPECT_EQ(host.verdicts().size(), 1u) << "verify or program failed a socket";
    for (auto& v : board->protocolViolations()) ADD_FAILURE() << v;

    auto page = [&](u32 l, u32 p) { return expectedPage(imagePage(l, p), r.attribute && l <= parts[0].end); };
    for (u32 s = 0; s < 3; ++s) {
        const std::map<u32, u32> at = placement(s, parts);
        expectPartsAndRead(s, at, page);
    }
    for (u32 q = 0; q < nBlocks; ++q) EXPECT_TRUE(untouched(3, q)) << q;
    finish();
}

INSTANTIATE_TEST_SUITE_P(Recodes, RecodeBoardJob, ::testing::ValuesIn(kJobs),
                         [](const ::testing::TestParamInfo<RecodeJob>& info) {
                             char t[32];
                             std::snprintf(t, sizeof t, "id_0x%X_F%X", unsigned(info.param.id),
                                           unsigned(info.param.fpga));
                             return std::string(t);
                         });

using Xmm7160Job = e2e::PartitionJob;

// "SKip MPF XMM7160" takes block 0 as good: on a socket whose block 0 is
// factory-bad, image block 0 stays mapped there and is withheld (the block
// keeps its mark, untouched); the socket passes every step and holds every
// other image block in place.
TEST_F(Xmm7160Job, AFactoryBadBlock0KeepsItsMarkAndTheSocketPasses) {
    geometry(48, 8, 8);
    const std::vector<Partition> parts = {{0, 9, 7}, {10, 21, 8}};
    bad = {{{}, {0}, {0, 3, 12}, {5}}};
    settings(0x154, parts);
    start(patternImage(22));
    ASSERT_TRUE(host.verdicts().empty()) << lastError();

    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty()) << "a socket failed";
    for (u32 s = 0; s < 4; ++s) {
        std::set<u32> skipped = bad[s];
        skipped.erase(0);
        std::map<u32, u32> at = placeOver(skipped, parts);
        if (bad[s].count(0)) {
            EXPECT_EQ(at.at(0), 0u);
            at.erase(0);
        }
        expectPartsAndRead(s, at, [&](u32 l, u32 p) { return imagePage(l, p); });
    }
    finish();
}

using UbiAreaJob = e2e::PartitionJob;

// "BBM_Dunmark_UBI" with its UBI area from partition 3 on: a socket with bad
// blocks there keeps its place in the job and lacks only the image blocks
// past the partition's End (blank check, program, verify and read leave them
// out on that socket); a socket short below the area fails.
TEST_F(UbiAreaJob, ASocketShortInTheUbiAreaLacksOnlyItsSurplusBlocks) {
    geometry(48, 8, 8);
    const std::vector<Partition> parts = {{0, 9, 7}, {10, 21, 8}, {24, 39, 16}};
    bad = {{{30}, {25, 26}, {}, {3, 4, 5, 6}}};  // socket index 3: four against partition 1's reserve of 3
    host.setValue("Bad block handling type", 0x114);
    host.setValue("MTD1 Start block", 24);
    for (u32 n = 1; n <= 256; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        const Partition use = n <= parts.size() ? parts[n - 1] : Partition{~0u, ~0u, 0};
        host.setValue(p + " Start", use.start);
        host.setValue(p + " End", use.end);
        host.setValue(p + " Length", use.length);
    }
    start(patternImage(40));
    ASSERT_EQ(host.verdicts().size(), 1u) << lastError();
    EXPECT_EQ(host.verdicts()[0].mask, 0x8u);
    EXPECT_TRUE(host.logContains("Not enough blocks in partition 0 on SKT 1 \n"));

    eraseProgramVerify();
    EXPECT_EQ(host.verdicts().size(), 1u) << "verify or program failed a socket";
    for (auto& v : board->protocolViolations()) ADD_FAILURE() << v;
    for (u32 s = 0; s < 3; ++s) {
        std::map<u32, u32> at = placement(s, parts);
        for (auto it = at.begin(); it != at.end();) it = it->second > parts[2].end ? at.erase(it) : std::next(it);
        EXPECT_EQ(at.size(), 7u + 8u + 16u - bad[s].size()) << s;
        expectPartsAndRead(s, at, [&](u32 l, u32 p) { return imagePage(l, p); });
    }
    for (u32 q = 0; q < nBlocks; ++q) EXPECT_TRUE(untouched(3, q)) << q;
    finish();
}

}  // namespace
