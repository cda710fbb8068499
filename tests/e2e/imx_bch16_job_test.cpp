// "Skip DBBT MPF BCH16 iMX6" (0x14d) on this part: the FCB copies as the
// image has them, each socket's BCH-16 DBBT and table pages in the DBBT
// copies, the CHIP-ID page, the boot partitions in place and the last one
// skipping; the parts checked page by page against an independent builder,
// read back, and the DBBTs read back at the next power-up.
#include <gtest/gtest.h>

#include "ImxBch16Rows.h"
#include "ImxDbbtRows.h"
#include "PartitionJob.h"

namespace {

using e2e::Partition;

class ImxBch16Job : public e2e::PartitionJob {};

TEST_F(ImxBch16Job, BootAreaProgramsVerifiesReadsAndComesBackAtTheNextPowerUp) {
    geometry(48, 8, 8);
    const std::vector<Partition> parts = {{0, 7, 8}, {8, 15, 8}, {16, 47, 24}};
    // Socket index 0: an FCB copy; 1: a DBBT copy and one in the last partition;
    // 2: the second boot partition and two in the last; 3: none.
    bad = {{{3}, {5, 20}, {10, 17, 18}, {}}};
    settings(0x14d, parts);
    host.setValue("iMX DBBT Create?", 1);
    host.setValue("ChipID-Programming", 1);
    host.setValue("ChipID-Sector", 20);
    std::vector<u8> sig(32);
    for (u32 i = 0; i < 32; ++i) sig[i] = u8(0xA0 + i);
    host.setData("SIGNATURE", sig);
    host.setValue("bad block detection", 2);

    std::vector<u8> img = patternImage(40);
    std::vector<u8> fcb = imagePage(img, 0, 0), tmpl = imagePage(img, 4, 0);
    imxdbbt::putFcb(fcb, 0x33);
    imxdbbt::putTemplate(tmpl);
    putImagePage(img, 0, 0, fcb);
    putImagePage(img, 4, 0, tmpl);
    start(img);
    EXPECT_TRUE(host.logContains("BBMgr_IMX28_BBT built\ton "));
    EXPECT_TRUE(host.logContains("iMX28\t- Enabled CHIP_ID Block: 20"));
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty()) << "a socket failed";
    EXPECT_TRUE(host.logContains("FCB\tBlk:0 P:0\tS:10e0 ECC-SED: recalculated & Verified with image."));

    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        std::map<u32, u32> at;
        for (u32 l = 0; l < 16; ++l)
            if (!bad[s].count(l)) at[l] = l;
        for (const auto& [l, q] : placeOver(bad[s], {{16, 47, 24}})) at[l] = q;
        const std::vector<UL> list(bad[s].begin(), bad[s].end());
        const std::vector<u8> dbbt = imxbch16::refDbbtPage(tmpl, list.size(), e2e::kMain, false);
        const std::vector<u8> table = imxbch16::refTablePage(list, e2e::kPageBytes, e2e::kMain, false);
        const std::vector<u8> chipId = imxbch16::refChipIdPage(imagePage(20, 0), sig.data(), false);
        EXPECT_TRUE(imxbch16::chunksAreCodewords(dbbt, false));
        EXPECT_EQ(imxbch16::chunksAreCodewords(table, false), !list.empty());  // erased, uncoded without bad blocks
        expectPartsAndRead(s, at, [&](u32 l, u32 p) {
            if (l >= 4 && l < 8 && p == 0) return dbbt;
            if (l >= 4 && l < 8 && p == 4) return table;
            if (l == 20 && p == 0) return chipId;
            return imagePage(l, p);
        });
    }
    EXPECT_TRUE(imxbch16::chunksAreCodewords(imxbch16::refChipIdPage(imagePage(20, 0), sig.data(), false), false));

    // The next power-up takes each socket's bad blocks from its DBBT.
    EXPECT_TRUE(host.callVoid([&] { alg->PowerDown(); }));
    host.clearEventLog();
    host.setValue("Debug Messages\tin Eventlog", 2);
    ASSERT_TRUE(host.callVoid([&] { alg->PowerUp(); })) << lastError();
    EXPECT_TRUE(host.verdicts().empty()) << "a socket failed";
    EXPECT_TRUE(host.logContains("DBBT-Table found in\tDut: 3\t indx: 9  BB Count: 2"));  // block 5 bad: copy 2
    EXPECT_TRUE(host.logContains("Skt3 bad blocks= < 2> 5, 20,"));
    EXPECT_TRUE(host.logContains("Skt2 bad blocks= < 3> 10, 17, 18,"));
    verify();
    finish();
}

}  // namespace
