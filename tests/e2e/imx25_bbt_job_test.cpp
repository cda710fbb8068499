// "Generic MPF NFC IMX25 BBT" (0xfc) on this part in a whole job: 4096 blocks,
// so the table fills sectors 0 and 1. The four top logical blocks land on each
// socket's highest good blocks; the parts are checked page by page against an
// independent builder of the table pages, read back, and powered up again with
// "bad block detection" so that the main tables written are read back.
#include <gtest/gtest.h>

#include "Imx25BbtRows.h"
#include "PartitionJob.h"

namespace {

using e2e::Partition;

class Imx25BbtJob : public e2e::PartitionJob {};

TEST_F(Imx25BbtJob, ProgramsVerifiesReadsAndReadsItsTablesBack) {
    geometry(4096, 2, 8);
    const std::vector<Partition> parts = {{0, 9, 7}, {10, 21, 8}, {4080, 4095, 8}};
    // Socket index 1 lists block 2048 (table byte 512, in sector 1); socket
    // index 3 has five bad blocks at the top and fails.
    bad = {{{9, 4095}, {12, 2048, 4094}, {}, {4091, 4092, 4093, 4094, 4095}}};
    settings(0xfc, parts);
    host.setValue("bad block detection", 2);
    start(patternImage(4096));
    EXPECT_TRUE(host.logContains("Too many bad (5) blocks in part 2 on DUT1"));
    ASSERT_TRUE(host.socketVerdict(3));
    eraseProgramVerify();
    const std::vector<u8> erased(e2e::kPageBytes, 0xFF);
    for (u32 s = 0; s < 3; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        const std::set<UL> listed(bad[s].begin(), bad[s].end());
        const std::array<UL, 4> top = imx25bbt::tableBlocks(4096, listed);
        std::map<u32, u32> at = placement(s, {parts[0], parts[1]});
        for (u32 n = 0; n < 4; ++n) at[4095 - n] = top[n];
        const std::vector<u8> main = imx25bbt::refTablePage(testkit::partGeometry(), listed, false);
        const std::vector<u8> mirror = imx25bbt::refTablePage(testkit::partGeometry(), listed, true);
        expectPartsAndRead(s, at, [&](u32 l, u32 p) {
            if (l >= 4094) return p == 0 ? (l == 4095 ? main : mirror) : erased;
            return imagePage(l, p);
        });
    }
    EXPECT_EQ(imx25bbt::tableBlocks(4096, {9, 4095}), (std::array<UL, 4>{4094, 4093, 4092, 4091}));
    EXPECT_TRUE(content(1, 4095, 0)[528] == 0xFC);  // block 2048
    for (u32 q = 0; q < nBlocks; ++q) EXPECT_TRUE(untouched(3, q)) << q;
    // The next power-up takes the bad blocks from the main tables on the parts.
    EXPECT_TRUE(host.callVoid([&] { alg->PowerDown(); }));
    host.clearEventLog();
    ASSERT_TRUE(host.callVoid([&] { alg->PowerUp(); })) << lastError();
    EXPECT_TRUE(host.logContains("Skt4 bad blocks= < 2> 9, 4095,"));
    EXPECT_TRUE(host.logContains("Skt3 bad blocks= < 3> 12, 2048, 4094,"));
    finish();
}

}  // namespace
