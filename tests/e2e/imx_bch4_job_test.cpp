// "Skip DBBT MPF BCH4 iMX6" (0x152) and "Mixed DBBT MPF BCH4 iMX6" (0x15a) on
// this part, with the marker offset 4040 in the image's FCB: the FCB copies as
// the image has them, each socket's packed DBBT and table pages in the DBBT
// copies, the boot partitions in place and the last one skipping; the parts
// checked page by page against an independent packer, read back, and the
// DBBTs read back at the next power-up.
#include <gtest/gtest.h>

#include "ImxBch4Rows.h"
#include "PartitionJob.h"

namespace {

using e2e::Partition;

class ImxBch4Job : public e2e::PartitionJob, public ::testing::WithParamInterface<UL> {
protected:
    // A pattern image of `blocks` blocks whose FCB gives marker offset x; erase,
    // program and verify: no socket fails.
    void startWithFcb(u32 blocks, std::size_t x) {
        std::vector<u8> img = patternImage(blocks);
        std::vector<u8> fcb = imagePage(img, 0, 0);
        imxbch4::putFcb(fcb, 0x33, UL(x));
        putImagePage(img, 0, 0, fcb);
        start(img);
        eraseProgramVerify();
        EXPECT_TRUE(host.verdicts().empty()) << "a socket failed";
    }
};

TEST_P(ImxBch4Job, BootAreaProgramsVerifiesReadsAndComesBackAtTheNextPowerUp) {
    const UL id = GetParam();
    constexpr std::size_t x = 4040;
    geometry(48, 8, 8);
    const std::vector<Partition> parts = {{0, 7, 8}, {8, 15, 8}, {16, 47, 24}};
    // Socket index 0: an FCB copy; 1: a DBBT copy and one in the last partition;
    // 2: the second boot partition and two in the last; 3: none.
    bad = {{{3}, {5, 20}, {10, 17, 18}, {}}};
    settings(id, parts);
    host.setValue("bad block detection", 2);

    startWithFcb(40, x);
    EXPECT_TRUE(host.logContains("FCB\tBlk:0 P:0\tS:10e0 ECC-SED: recalculated & Verified with image."));

    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        std::map<u32, u32> at;
        for (u32 l = 0; l < 16; ++l)
            if (!bad[s].count(l)) at[l] = l;
        for (const auto& [l, q] : placeOver(bad[s], {{16, 47, 24}})) at[l] = q;
        const std::vector<UL> list(bad[s].begin(), bad[s].end());
        const std::vector<u8> dbbt = imxbch4::refDbbtPage(list.size(), e2e::kMain, e2e::kPageBytes, x);
        const std::vector<u8> table = imxbch4::refTablePage(list, e2e::kMain, e2e::kPageBytes, e2e::kMain, x, false);
        EXPECT_TRUE(imxbch4::chunksAreCodewords(dbbt, e2e::kMain));
        if (!list.empty()) {
            EXPECT_TRUE(imxbch4::chunksAreCodewords(table, e2e::kMain));  // else erased, unpacked
        }
        EXPECT_EQ(dbbt[e2e::kMain], 0xFF);
        expectPartsAndRead(s, at, [&](u32 l, u32 p) {
            if (l >= 4 && l < 8 && p == 0) return dbbt;
            if (l >= 4 && l < 8 && p == 4) return table;
            return imagePage(l, p);
        });
    }

    // The next power-up takes each socket's bad blocks from its DBBT.
    EXPECT_TRUE(host.callVoid([&] { alg->PowerDown(); }));
    host.clearEventLog();
    ASSERT_TRUE(host.callVoid([&] { alg->PowerUp(); })) << lastError();
    EXPECT_TRUE(host.verdicts().empty()) << "a socket failed";
    EXPECT_TRUE(host.logContains("DBBT-Table found in\tDut: 3\t indx: 9  BB Count: 2"));  // block 5 bad: copy 2
    EXPECT_TRUE(host.logContains("Skt3 bad blocks= < 2> 5, 20,"));
    EXPECT_TRUE(host.logContains("Skt2 bad blocks= < 3> 10, 17, 18,"));
    finish();
}

// An image as large as the part: a skip partition that is not the last, with a
// bad block in its slack, keeps its blocks inside (logical 39 would otherwise
// share block 40 with logical 40), and the last one's blocks pushed past the
// device go nowhere; every socket passes, the log names each block left out.
TEST_P(ImxBch4Job, SlackBlocksPushedPastEndAreLeftOutOnThatSocketAlone) {
    const UL id = GetParam();
    constexpr std::size_t x = 4040;
    geometry(64, 8, 8);
    const std::vector<Partition> parts = {{0, 7, 8}, {8, 23, 16}, {24, 39, 12}, {40, 63, 20}};
    bad = {{{}, {30}, {45, 50}, {}}};
    settings(id, parts);
    host.setValue("bad block detection", 2);
    startWithFcb(64, x);
    EXPECT_TRUE(host.logContains("Image block 39 holds data and is not programmed on DUT3: its partition has no block "
                                 "left for it"));
    for (u32 l : {62u, 63u})
        EXPECT_TRUE(
            host.logContains("Image block " + std::to_string(l) +
                             " holds data and is not programmed on DUT2: its partition has no block left for it"));
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        std::map<u32, u32> at;
        for (u32 l = 0; l < 24; ++l)
            if (!bad[s].count(l)) at[l] = l;
        // Each skip partition's blocks over its good blocks, never past its End.
        for (const Partition& p : {parts[2], parts[3]})
            for (u32 l = p.start, q = p.start; l <= p.end; ++l, ++q) {
                while (bad[s].count(q)) ++q;
                if (q <= p.end) at[l] = q;
            }
        const std::vector<UL> list(bad[s].begin(), bad[s].end());
        const std::vector<u8> dbbt = imxbch4::refDbbtPage(list.size(), e2e::kMain, e2e::kPageBytes, x);
        const std::vector<u8> table = imxbch4::refTablePage(list, e2e::kMain, e2e::kPageBytes, e2e::kMain, x, false);
        expectPartsAndRead(s, at, [&](u32 l, u32 p) {
            if (l >= 4 && l < 8 && p == 0) return dbbt;
            if (l >= 4 && l < 8 && p == 4) return table;
            return imagePage(l, p);
        });
    }
    finish();
}

INSTANTIATE_TEST_SUITE_P(BothClasses, ImxBch4Job, ::testing::Values(imxbch4::kSkip, imxbch4::kMixed),
                         [](const ::testing::TestParamInfo<UL>& i) {
                             return std::string(i.param == imxbch4::kSkip ? "Skip" : "Mixed");
                         });

}  // namespace
