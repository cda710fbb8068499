// "Skip DBBT MPF BCH8 iMX6" (0x145) and "Skip DBBT MPF BCH16 iMX6" (0x14d) on
// this part, a row each (scheme, texts, page code): the FCB copies as the
// image has them, each socket's DBBT and table pages in the DBBT copies, the
// CHIP-ID page, the boot partitions in place and the last one skipping; the
// parts checked page by page against an independent builder, read back, and
// the DBBTs read back at the next power-up.
#include <gtest/gtest.h>

#include <ostream>

#include "ImxBch16Rows.h"
#include "ImxDbbtRows.h"
#include "PartitionJob.h"

namespace {

using e2e::Partition;

struct Row {
    const char* name;
    UL id;
    bool attributes;  // the "Attribute" setting of each partition is read
    const imxdbbt::ChunkCode* code;
    // The scheme's texts.
    const char* builtLine;
    const char* chipIdLine;
    const char* fcbLine;
    const char* debugSetting;
    const char* tableFoundLine;
};

std::ostream& operator<<(std::ostream& os, const Row& r) { return os << r.name; }

const Row kRows[] = {
    {"Bch8", imxdbbt::kScheme, true, &imxdbbt::kBch8Code, "BBMgr_IMX28_BBT built on ",
     "iMX28 - Enabled CHIP_ID Block: 20", "FCB  Blk:0 P:0 S:10e0 ECC-SED: recalculated & Verified with image.",
     "Debug Messages in Eventlog", "DBBT-Table found in Dut: 3  indx: 9  BB Count: 2"},
    {"Bch16", imxbch16::kScheme, false, &imxbch16::kCode, "BBMgr_IMX28_BBT built\ton ",
     "iMX28\t- Enabled CHIP_ID Block: 20", "FCB\tBlk:0 P:0\tS:10e0 ECC-SED: recalculated & Verified with image.",
     "Debug Messages\tin Eventlog", "DBBT-Table found in\tDut: 3\t indx: 9  BB Count: 2"},
};

class ImxDbbtJob : public e2e::PartitionJob, public ::testing::WithParamInterface<Row> {};

TEST_P(ImxDbbtJob, BootAreaProgramsVerifiesReadsAndComesBackAtTheNextPowerUp) {
    const Row& row = GetParam();
    const imxdbbt::ChunkCode& code = *row.code;
    geometry(48, 8, 8);
    const std::vector<Partition> parts = {{0, 7, 8}, {8, 15, 8}, {16, 47, 24}};
    // Socket index 0: an FCB copy; 1: a DBBT copy and one in the last partition;
    // 2: the second boot partition and two in the last; 3: none.
    bad = {{{3}, {5, 20}, {10, 17, 18}, {}}};
    settings(row.id, parts);
    if (row.attributes)
        for (u32 n = 1; n <= 16; ++n) host.setValue("QMP Partition " + std::to_string(n) + " Attribute", 0);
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
    EXPECT_TRUE(host.logContains(row.builtLine));
    EXPECT_TRUE(host.logContains(row.chipIdLine));
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty()) << "a socket failed";
    EXPECT_TRUE(host.logContains(row.fcbLine));

    const std::vector<u8> chipId = imxdbbt::refChipIdPage(imagePage(20, 0), sig.data(), false, code);
    EXPECT_TRUE(imxdbbt::chunksAreCodewords(chipId, false, 10, code));
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        std::map<u32, u32> at;
        for (u32 l = 0; l < 16; ++l)
            if (!bad[s].count(l)) at[l] = l;
        for (const auto& [l, q] : placeOver(bad[s], {{16, 47, 24}})) at[l] = q;
        const std::vector<UL> list(bad[s].begin(), bad[s].end());
        const std::vector<u8> dbbt = imxdbbt::refDbbtPage(tmpl, list.size(), e2e::kMain, false, code);
        const std::vector<u8> table = imxdbbt::refTablePage(list, e2e::kPageBytes, e2e::kMain, false, code);
        EXPECT_TRUE(imxdbbt::chunksAreCodewords(dbbt, false, 10, code));
        // Erased, uncoded without bad blocks.
        EXPECT_EQ(imxdbbt::chunksAreCodewords(table, false, 10, code), !list.empty());
        expectPartsAndRead(s, at, [&](u32 l, u32 p) {
            if (l >= 4 && l < 8 && p == 0) return dbbt;
            if (l >= 4 && l < 8 && p == 4) return table;
            if (l == 20 && p == 0) return chipId;
            return imagePage(l, p);
        });
    }
    EXPECT_EQ(placeOver(bad[2], {{16, 47, 24}}).at(17), 19u);

    // The next power-up takes each socket's bad blocks from its DBBT.
    EXPECT_TRUE(host.callVoid([&] { alg->PowerDown(); }));
    host.clearEventLog();
    host.setValue(row.debugSetting, 2);
    ASSERT_TRUE(host.callVoid([&] { alg->PowerUp(); })) << lastError();
    EXPECT_TRUE(host.verdicts().empty()) << "a socket failed";
    EXPECT_TRUE(host.logContains(row.tableFoundLine));  // block 5 bad: copy 2
    EXPECT_TRUE(host.logContains("Skt3 bad blocks= < 2> 5, 20,"));
    EXPECT_TRUE(host.logContains("Skt2 bad blocks= < 3> 10, 17, 18,"));
    verify();
    finish();
}

INSTANTIATE_TEST_SUITE_P(Schemes, ImxDbbtJob, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

}  // namespace
