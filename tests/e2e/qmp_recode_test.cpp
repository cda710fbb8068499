// The re-codes of the QMP pattern in a whole job on four sockets: each
// partition's image lies on its first good blocks on every socket that
// passes, read back from each, the failed socket untouched; the blocks of a
// partition of attribute 4 ("SKIP MPF OMAP V3") are written with the part's
// on-die ECC.
#include <gtest/gtest.h>

#include <map>

#include "BoardJob.h"

namespace {

using e2e::BoardJob;
using e2e::kMain;
using e2e::kPageBytes;
using e2e::kSpare;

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

// Parity bytes of the part's on-die ECC: the last 8 of each sector's share
// of the spare area (8 sectors of 512 main bytes, 28 spare bytes each).
bool isParityByte(u32 i) { return i >= kMain && (i - kMain) % (kSpare / 8) >= kSpare / 8 - 8; }

class RecodeBoardJob : public BoardJob, public ::testing::WithParamInterface<RecodeJob> {};

TEST_P(RecodeBoardJob, EachPartitionOnItsFirstGoodBlocksOnEverySocket) {
    const RecodeJob& r = GetParam();
    geometry(48, 8, 8);
    cfg.fpgaVersion = r.fpga;
    cfg.fpgaRevision = r.revision;
    for (u32 m : r.moreMarks) cfg.part.moreMarkOffsets.push_back(kMain + m);
    // Reserves 3, 4 and 6 blocks; socket index 3 has five bad blocks in
    // partition 2 (reserve 4) and fails at power-up.
    const std::vector<std::pair<u32, u32>> parts = {{0, 7}, {10, 8}, {24, 10}};
    const u32 ends[] = {9, 21, 39};
    bad = {{{9, 10}, {3, 21, 24}, {6, 7, 8, 18, 30}, {12, 13, 14, 15, 16}}};
    host.setValue("Bad block handling type", r.id);
    for (u32 n = 1; n <= r.count; ++n) {
        const std::string p = r.prefix + std::to_string(n);
        const bool used = n <= parts.size();
        host.setValue(p + " Start", used ? parts[n - 1].first : ~0u);
        host.setValue(p + " End", used ? ends[n - 1] : ~0u);
        host.setValue(p + " Length", used ? parts[n - 1].second : 0);
        if (r.attribute) host.setValue(p + " Attribute", n == 1 ? 4 : 1);
    }
    start(patternImage(34));
    ASSERT_EQ(host.verdicts().size(), 1u) << lastError();
    EXPECT_EQ(host.verdicts()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(host.verdicts()[0].mask, 0x8u);

    eraseProgramVerify();
    EXPECT_EQ(host.verdicts().size(), 1u) << "verify or program failed a socket";

    auto eccBlock = [&](u32 logical) { return r.attribute && logical <= ends[0]; };
    // A page against the image page: equal, or with on-die ECC equal but for
    // parity bytes, of which some were written.
    auto samePage = [&](const std::vector<u8>& got, u32 logical, u32 page) {
        const std::vector<u8> want = imagePage(logical, page);
        const bool ecc = r.attribute && logical <= ends[0];
        bool parity = false;
        for (u32 i = 0; i < kPageBytes; ++i) {
            if (got[i] == want[i]) continue;
            if (!ecc || !isParityByte(i)) return false;
            parity = true;
        }
        return !ecc || parity;
    };
    for (u32 s = 0; s < 3; ++s) expectPlacement(s, partitionPlacement(s, parts), samePage);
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

}  // namespace
