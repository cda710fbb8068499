// Whole jobs of "Generic MPF NFC BBT ECC" for the i.MX35 (0xdc) on this part:
// the image partitions over each socket's bad blocks, the main table and its
// mirror on the table partition's two highest good blocks, every part checked
// page by page against an independent builder of the table pages (sector
// codes by libfec), read back, and powered up again with "bad block
// detection" so that the tables written are read back.
#include <gtest/gtest.h>

#include "Imx35BbtRows.h"
#include "PartitionJob.h"

namespace {

using e2e::Partition;

constexpr u32 kImx35 = 0xdc;
const std::vector<Partition> kImage = {{0, 9, 7}, {10, 27, 12}};
const Partition kTable = {28, 31, 2};

class Imx35BbtJob : public e2e::PartitionJob {
protected:
    void job(u32 detection, u32 debug = 0) {
        geometry(32, 4, 4);
        std::vector<Partition> parts = kImage;
        parts.push_back(kTable);
        settings(kImx35, parts);
        host.setValue("BBT Enabled", 0);
        host.setValue("Debug Messages in Eventlog", debug);
        host.setValue("bad block detection", detection);
        // Socket index 3's main table block is bad: main on 30, mirror on 29.
        bad = {{{3}, {12, 20}, {}, {31}}};
        start(patternImage(32));
    }
    // Every block of every part: the image partitions over the socket's bad
    // blocks, page 0 of the two table blocks the socket's table pages, their
    // other pages the image's, the rest erased; then the read.
    void expectParts() {
        for (u32 s = 0; s < 4; ++s) {
            std::map<u32, u32> at = placement(s, kImage);
            const bool moved = bad[s].count(31) != 0;
            at[31] = moved ? 30 : 31;
            at[30] = moved ? 29 : 30;
            const std::set<UL> listed(bad[s].begin(), bad[s].end());
            auto page = [&](u32 l, u32 p) {
                if (l >= 30 && p == 0) return imx35bbt::refTablePage(testkit::partGeometry(), listed, l == 30, false);
                return imagePage(l, p);
            };
            expectPartsAndRead(s, at, page);
        }
    }
};

TEST_F(Imx35BbtJob, ProgramVerifyReadOnFreshParts) {
    job(2);  // no table on fresh parts: the factory marks
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_TRUE(host.logContains("BBMgr_GMPF_NFC_BBT_ECC was built on "));
    EXPECT_TRUE(host.logContains("    Bbt-P?:0 dbg:1"));  // debug 0 counts as 1
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_TRUE(host.logContains("PreProgram (BB-table) Block # 31 "));
    EXPECT_TRUE(host.logContains("Added BB-TABLE in image.bin 31 0 42 62"));
    EXPECT_TRUE(host.logContains("Added BB-TABLE in image.bin 30 0 31 74"));
    // Hand-worked: socket index 1's bad block 12 moves partition 1 on by one, 20 by two.
    EXPECT_EQ(placement(1, kImage).at(19), 21u);
    EXPECT_EQ(placement(1, kImage).at(21), 23u);
    expectParts();
    // The power-down rescan reads the tables just written: the same bad blocks.
    finish();
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_TRUE(host.logContains("BB-Signature found in device: 4  block: 31  index: 3"));
    EXPECT_TRUE(host.logContains("BB-Signature found in device: 1  block: 30  index: 2"));
}

// The next power-up takes the bad blocks from the tables on the parts.
TEST_F(Imx35BbtJob, TheNextPowerUpReadsTheTables) {
    job(2, 2);
    eraseProgramVerify();
    EXPECT_TRUE(host.callVoid([&] { alg->PowerDown(); }));
    host.clearEventLog();
    ASSERT_TRUE(host.callVoid([&] { alg->PowerUp(); })) << lastError();
    EXPECT_TRUE(host.verdicts().empty());
    for (int s = 0; s < 3; ++s)
        EXPECT_TRUE(
            host.logContains("BB-Signature found in device: " + std::to_string(4 - s) + "  block: 31  index: 3"));
    EXPECT_TRUE(host.logContains("GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#0 Blk#:1c Psize:1000"));
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    expectParts();
    finish();
}

// "BBT Enabled" 1 with an image shorter than the part: no table, and the
// last block, factory-bad on socket index 3, is not programmed ahead of the
// image (it was written there as erased data, and the socket failed).
TEST_F(Imx35BbtJob, WithoutATableTheLastBlockIsLeftAlone) {
    geometry(32, 4, 4);
    settings(kImx35, kImage);
    host.setValue("BBT Enabled", 1);
    bad = {{{3}, {}, {}, {31}}};
    start(patternImage(28));
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_FALSE(host.logContains("PreProgram (BB-table) Block #"));
    for (u32 s = 0; s < 4; ++s)
        expectPartsAndRead(s, placement(s, kImage), [&](u32 l, u32 p) { return imagePage(l, p); });
    finish();
}

}  // namespace
