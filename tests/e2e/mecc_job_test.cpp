// Whole jobs of "MPF MECC" on this part: the partitions placed over each
// socket's bad blocks, the table pages in the table partition's last two
// blocks checked byte for byte (codes by libfec), read back through the
// algorithm's read and found again by the power-down and the next power-up.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../partition_table/TableTestKit.h"
#include "PartitionJob.h"

namespace {

using e2e::kPageBytes;
using e2e::Partition;
using tabletest::Bytes;

constexpr u32 kMecc = 0xEA;
const std::vector<Partition> kImage = {{0, 9, 7}, {10, 27, 12}};
const Partition kTable = {28, 31, 2};

class MeccJob : public e2e::PartitionJob {
protected:
    void job(u32 detection) {
        geometry(32, 4, 4);
        std::vector<Partition> parts = kImage;
        parts.push_back(kTable);
        settings(kMecc, parts);
        host.setValue("BBT Enabled", 0);
        host.setValue("bad block detection", detection);
        bad = {{{3}, {12, 20}, {}, {29}}};
        start(patternImage(32));
    }
    // The table page of socket s on this part: the map in 528-byte sectors,
    // the descriptor at 512, the codes of sectors 0 and 1; the rest erased.
    Bytes tablePage(u32 s, bool main) const {
        Bytes want(kPageBytes, 0xFF);
        for (u32 b : bad[s]) want[b / 4] = u8(want[b / 4] & ~(3u << (2 * (b % 4))));
        const Bytes d = tabletest::descriptor(main);
        std::copy(d.begin(), d.end(), want.begin() + 512);
        for (u32 k = 0; k < 2; ++k) {
            const Bytes e = tabletest::rs9Check(&want[528 * k]);
            std::copy(e.begin(), e.end(), want.begin() + std::ptrdiff_t(528 * k + 519));
        }
        return want;
    }
    // Every block of every part: the image partitions over the socket's bad
    // blocks, page 0 of blocks 30 and 31 the socket's mirror and main table,
    // their other pages the image's, the rest erased; then the read.
    void expectParts() {
        for (u32 s = 0; s < 4; ++s) {
            std::map<u32, u32> at = placement(s, kImage);
            at[30] = 30;
            at[31] = 31;
            auto page = [&](u32 l, u32 p) {
                if (l >= 30 && p == 0) return tablePage(s, l == 31);
                return imagePage(l, p);
            };
            expectPartsAndRead(s, at, page);
        }
    }
};

TEST_F(MeccJob, ProgramVerifyReadOnFreshParts) {
    job(2);  // no table on fresh parts: the factory marks
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_TRUE(host.logContains("BBMgr_MPF_MECC was built on "));
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_TRUE(host.logContains("PreProgram (BB-table) Block # 31 "));
    EXPECT_TRUE(host.logContains("PageDataGet Blk:31 P:0 S:4320 BBT-enabled? 0"));
    EXPECT_TRUE(host.logContains("PageDataGet Blk:30 P:0 S:4320 BBT-enabled? 0"));
    // Hand-worked: socket index 1's bad block 12 moves partition 1 on by one, 20 by two.
    EXPECT_EQ(placement(1, kImage).at(19), 21u);
    EXPECT_EQ(placement(1, kImage).at(21), 23u);
    expectParts();
    // The power-down rescan reads the tables just written: the same bad blocks.
    finish();
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_TRUE(host.logContains("BB-Signature found in device: 4  block: 31  index: 3"));
}

// The next power-up takes the bad blocks from the tables on the parts.
TEST_F(MeccJob, TheNextPowerUpReadsTheTables) {
    job(2);
    eraseProgramVerify();
    EXPECT_TRUE(host.callVoid([&] { alg->PowerDown(); }));
    host.clearEventLog();
    ASSERT_TRUE(host.callVoid([&] { alg->PowerUp(); })) << lastError();
    EXPECT_TRUE(host.verdicts().empty());
    for (int s = 0; s < 4; ++s)
        EXPECT_TRUE(
            host.logContains("BB-Signature found in device: " + std::to_string(4 - s) + "  block: 31  index: 3"));
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    expectParts();
    finish();
}

}  // namespace
