// "Skip DBBT MPF iMX6 D3" (0x156) on this part: the default boot blocks (FCB
// copies 0 .. 7 as the image has them, each socket's DBBT and table pages in
// the DBBT copies 8 .. 15), the boot partitions in place, the last one
// skipping with its ETFS area from the marker page on written with page 0
// only, no CHIP-ID page; the parts checked page by page against an
// independent builder, read back, and the DBBTs read back at the next
// power-up.
#include <gtest/gtest.h>

#include "ImxD3Rows.h"
#include "ImxDbbtRows.h"
#include "PartitionJob.h"

namespace {

using e2e::Partition;

class ImxD3Job : public e2e::PartitionJob {};

TEST_F(ImxD3Job, BootAreaAndEtfsProgramVerifyReadAndComeBackAtTheNextPowerUp) {
    geometry(48, 8, 8);
    const std::vector<Partition> parts = {{0, 15, 16}, {16, 23, 8}, {24, 47, 20}};
    constexpr u32 kErased = 36;  // the first ETFS block whose page 0 is the marker page
    // Socket index 0: an FCB copy; 1: a DBBT copy and one in the last partition;
    // 2: the second boot partition and two in the last; 3: none.
    bad = {{{3}, {11, 30}, {18, 25, 26}, {}}};
    settings(0x156, parts);
    host.setValue("iMX DBBT Create?", 1);
    host.setValue("ChipID-Programming", 1);
    host.setValue("ChipID-Sector", 20);
    host.setValue("bad block detection", 2);

    std::vector<u8> img = patternImage(44);
    std::vector<u8> fcb = imagePage(img, 0, 0), tmpl = imagePage(img, 8, 0);
    imxdbbt::putFcb(fcb, 0x33);
    imxd3::putTemplate(tmpl);
    putImagePage(img, 0, 0, fcb);
    putImagePage(img, 8, 0, tmpl);
    putImagePage(img, kErased, 0, imxd3::markerPage(e2e::kPageBytes));
    start(img);
    EXPECT_TRUE(host.logContains("BBMgr_IMX28_BBT built\ton "));
    EXPECT_TRUE(host.logContains(" - FW Blk:16 FCB:8\tDBBT:8\t1 1 20 dbg:1"));
    EXPECT_TRUE(host.logContains("iMX28\t- Enabled CHIP_ID Block: 20"));
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty()) << "a socket failed";
    EXPECT_TRUE(host.logContains("FCB\tBlk:0 P:0\tS:10e0 ECC-SED: recalculated & Verified with image."));

    const std::vector<u8> erased(e2e::kPageBytes, 0xFF);
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        std::map<u32, u32> at;
        for (u32 l = 0; l < 24; ++l)
            if (!bad[s].count(l)) at[l] = l;
        for (const auto& [l, q] : placeOver(bad[s], {parts[2]})) at[l] = q;
        const std::vector<UL> list(bad[s].begin(), bad[s].end());
        const std::vector<u8> dbbt = imxd3::refDbbtPage(tmpl, list.size(), e2e::kMain, false);
        const std::vector<u8> table = imxd3::refTablePage(list, e2e::kPageBytes, e2e::kMain, false);
        EXPECT_TRUE(imxdbbt::chunksAreCodewords(dbbt, false, imxd3::kMeta));
        EXPECT_TRUE(imxdbbt::chunksAreCodewords(table, false, imxd3::kMeta));
        expectPartsAndRead(s, at, [&](u32 l, u32 p) {
            if (l >= 8 && l < 16 && p == 0) return dbbt;
            if (l >= 8 && l < 16 && p == 4) return table;
            if (l >= kErased && p != 0) return erased;
            return imagePage(l, p);
        });
    }
    EXPECT_EQ(placeOver(bad[2], {parts[2]}).at(25), 27u);

    // The next power-up takes each socket's bad blocks from its DBBT.
    EXPECT_TRUE(host.callVoid([&] { alg->PowerDown(); }));
    host.clearEventLog();
    ASSERT_TRUE(host.callVoid([&] { alg->PowerUp(); })) << lastError();
    EXPECT_TRUE(host.verdicts().empty()) << "a socket failed";
    EXPECT_TRUE(host.logContains("DBBT-Table found in\tDut: 3\t indx: 24  BB Count: 2"));
    EXPECT_TRUE(host.logContains("Skt3 bad blocks= < 2> 11, 30,"));
    EXPECT_TRUE(host.logContains("Skt2 bad blocks= < 3> 18, 25, 26,"));
    verify();
    finish();
}

}  // namespace
