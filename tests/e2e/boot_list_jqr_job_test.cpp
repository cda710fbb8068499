// Whole jobs on this part of "Skip ECC BL" (the boot list over page 0 of
// block 0 with its SmartMedia code) and "BBM JQR" (the table page in page 0
// of the table blocks, bad blocks of the replaced range on replacement
// blocks): every block of every part against the pages worked from the
// formats, then read back through the algorithm's read.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../partition_table/TableTestKit.h"
#include "PartitionJob.h"
#include "PartitionPageRows.h"

namespace {

using e2e::kMain;
using e2e::kPageBytes;
using e2e::kSpare;
using e2e::Partition;
using tabletest::Bytes;

class BootListJob : public e2e::PartitionJob {};

TEST_F(BootListJob, ProgramVerifyRead) {
    const std::vector<Partition> parts = {{0, 9, 7}, {10, 27, 12}};
    geometry(32, 4, 4);
    settings(0x105, parts);
    // The code of the first chunk takes spare byte 0, where the device
    // algorithm looks for a bad-block mark in the data.
    host.setValue("Check BB Marker In DataFile", 0);
    bad = {{{3}, {12, 20}, {}, {1}}};
    start(patternImage(32));
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    for (u32 s = 0; s < 4; ++s) {
        const std::map<u32, u32> at = placement(s, parts);
        // Logical blocks 1 to 32: the skip walk of their partition, 0xFF outside the partitions.
        Bytes list(32, 0xFF);
        for (u32 l = 1; l <= 32; ++l)
            for (const Partition& p : parts)
                if (l >= p.start && l <= p.end)
                    list[l - 1] = u8(
                        testkit::skipWalkBlock(std::set<UL>(bad[s].begin(), bad[s].end()), p.start, l, 32));
        const Bytes page0 = testkit::bootListPage(imagePage(0, 0), list, kMain);
        expectPartsAndRead(s, at, [&](u32 l, u32 p) { return l == 0 && p == 0 ? page0 : imagePage(l, p); });
    }
    // Hand-worked: socket index 3's bad block 1 moves logical 1 to 2; socket index 1's 12 and 20 shift partition 1.
    EXPECT_EQ(content(3, 0, 0)[8], 2);
    EXPECT_EQ(content(1, 0, 0)[8 + 11], 13);  // logical 12 on block 13
    EXPECT_EQ(content(1, 0, 0)[8 + 18], 21);  // logical 19 on block 21
    finish();
    EXPECT_TRUE(host.verdicts().empty());
}

class JqrJob : public e2e::PartitionJob {
protected:
    // Table 0-1, the pair partition 2-5, the replaced range 6-21 (partitions
    // 6-15 and the 0x524F one 16-21), the replacement area 22-30.
    const std::vector<std::array<UL, 4>> parts = {
        {0, 1, 2, 0x4D42}, {2, 5, 3, 0}, {6, 15, 8, 0x534F}, {16, 21, 5, 0x524F}, {22, 31, 0, 0}};
};

TEST_F(JqrJob, ProgramVerifyRead) {
    geometry(32, 4, 4);
    host.setValue("Bad block handling type", 0x12C);
    testkit::jqrSettings(host, parts);
    bad = {{{}, {8}, {11, 22}, {17, 30}}};
    start(patternImage(32));
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    const std::vector<Partition> data = {{0, 1, 2}, {2, 5, 3}, {6, 15, 8}, {16, 21, 5}};
    for (u32 s = 0; s < 4; ++s) {
        const std::set<UL> b(bad[s].begin(), bad[s].end());
        std::map<u32, u32> at = placement(s, data);
        for (auto& [l, q] : at)
            if (l >= 6 && l < 22) q = l;
        for (auto [i, e] : testkit::jqrReplacements(b, 6, 22, 31))
            if (at.count(i)) at[i] = e;
        const Bytes table = testkit::jqrTablePage(b, 6, 22, 31, kMain, kSpare);
        expectPartsAndRead(s, at, [&](u32 l, u32 p) {
            return l < 2 ? (p == 0 ? table : Bytes(kPageBytes, 0xFF)) : imagePage(l, p);
        });
    }
    // Hand-worked: socket index 1's block 8 on 22, socket index 2's 11 on 23 (22 is bad).
    EXPECT_EQ(content(1, 22, 0), imagePage(8, 0));
    EXPECT_EQ(content(2, 23, 0), imagePage(11, 0));
    EXPECT_EQ(content(2, 0, 0)[32 + 11], 0x01);
    EXPECT_EQ(content(2, 0, 0)[32 + 22], 0x00);
    EXPECT_EQ(content(2, 0, 0)[372 + 2 * 11], 23);
    finish();
    EXPECT_TRUE(host.verdicts().empty());
}

}  // namespace
