// "Generic MPF NFC IMX28 BBT" (0x119) and "Generic MPF NFC IMX6 BBT" (0x146)
// on this part: each socket's checksummed DBBT page and zero-filled table page
// in the DBBT copies (the i.MX6 template at its default starting page 256),
// the CHIP-ID page, the parts checked page by page against an independent
// builder, and the DBBTs read back at the next power-up.
#include <gtest/gtest.h>

#include "ImxDbbtRows.h"
#include "PartitionJob.h"

namespace {

using e2e::Partition;

class ImxBbtTableJob : public e2e::PartitionJob, public ::testing::WithParamInterface<UL> {};

TEST_P(ImxBbtTableJob, ProgramsVerifiesReadsAndComesBackAtTheNextPowerUp) {
    const UL id = GetParam();
    geometry(48, 8, 8);
    const std::vector<Partition> parts = {{0, 7, 8}, {8, 15, 8}, {16, 47, 24}};
    bad = {{{3}, {5, 20}, {10, 17, 18}, {}}};
    settings(id, parts);  // Start, End and Length only
    host.setValue("iMX DBBT Create?", 1);
    host.setValue("ChipID-Programming", 1);
    host.setValue("ChipID-Sector", 20);
    std::vector<u8> sig(32);
    for (u32 i = 0; i < 32; ++i) sig[i] = u8(0xB0 + i);
    host.setData("SIGNATURE", sig);
    host.setValue("bad block detection", 2);

    // The template: the first page after the FCB copies, or image page 256 (block 32).
    const u32 tb = id == imxdbbt::kImx6 ? 32 : 4;
    std::vector<u8> img = patternImage(40);
    std::vector<u8> fcb = imagePage(img, 0, 0), tmpl = imagePage(img, tb, 0);
    imxdbbt::putFcb(fcb, 0x44);
    imxdbbt::putTemplate(tmpl);
    putImagePage(img, 0, 0, fcb);
    putImagePage(img, tb, 0, tmpl);
    start(img);
    EXPECT_TRUE(
        host.logContains(id == imxdbbt::kImx6 ? "BBMgr_IMX6/iMX28_BBT built on " : "BBMgr_IMX28_BBT built on "));
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty()) << "a socket failed";

    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        std::map<u32, u32> at;
        for (u32 l = 0; l < 16; ++l)
            if (!bad[s].count(l)) at[l] = l;
        for (const auto& [l, q] : placeOver(bad[s], {{16, 47, 24}})) at[l] = q;
        const std::vector<UL> list(bad[s].begin(), bad[s].end());
        const std::vector<u8> dbbt = imxdbbt::refSummedDbbtPage(tmpl, list.size(), false);
        const std::vector<u8> table = imxdbbt::refZeroTablePage(list, e2e::kPageBytes, e2e::kMain, false);
        const std::vector<u8> chipId = imxdbbt::refChipIdPage(imagePage(20, 0), sig.data(), false);
        EXPECT_TRUE(imxdbbt::chunksAreCodewords(table, false));
        expectPartsAndRead(s, at, [&](u32 l, u32 p) {
            if (l >= 4 && l < 8 && p == 0) return dbbt;
            if (l >= 4 && l < 8 && p == 4) return table;
            if (l == 20 && p == 0) return chipId;
            return imagePage(l, p);
        });
    }

    // The next power-up takes each socket's bad blocks from its DBBT.
    EXPECT_TRUE(host.callVoid([&] { alg->PowerDown(); }));
    host.clearEventLog();
    host.setValue("Debug Messages in Eventlog", 2);
    ASSERT_TRUE(host.callVoid([&] { alg->PowerUp(); })) << lastError();
    EXPECT_TRUE(host.verdicts().empty()) << "a socket failed";
    EXPECT_TRUE(host.logContains("DBBT-Table found in Dut: 3  indx: 9  BB Count: 2"));  // block 5 bad: copy 2
    EXPECT_TRUE(host.logContains("Skt3 bad blocks= < 2> 5, 20,"));
    EXPECT_TRUE(host.logContains("Skt2 bad blocks= < 3> 10, 17, 18,"));
    finish();
}

INSTANTIATE_TEST_SUITE_P(Schemes, ImxBbtTableJob, ::testing::Values(imxdbbt::kImx28, imxdbbt::kImx6),
                         [](const ::testing::TestParamInfo<UL>& i) {
                             return i.param == imxdbbt::kImx6 ? "IMX6" : "IMX28";
                         });

}  // namespace
