// The i.MX NFC table schemes on this part: "Generic MPF NFC_IMX_ECC & BBT"
// (0xad) and "Generic MPF IMX27 BBT" (0x10e). The table blocks are written
// ahead of the image; the parts are checked page by page against an
// independent builder of the table pages, read back, and powered up again
// with "bad block detection" so that the tables written are read back.
#include <gtest/gtest.h>

#include "ImxNfcRows.h"
#include "PartitionJob.h"

namespace {

using e2e::Partition;

class ImxNfcTableJob : public e2e::PartitionJob {
protected:
    testkit::Geometry partGeo() const {
        testkit::Geometry g;
        g.devBlocks = g.imgBlocks = nBlocks;
        g.pagesPerBlk = nPages;
        g.mainWords = e2e::kMain;
        g.spareWords = e2e::kSpare;
        g.dataWidth = 8;
        return g;
    }
    void expectTable(u32 s, u32 phys, bool mirror, const std::vector<u8>& base) {
        const std::set<UL> listed(bad[s].begin(), bad[s].end());
        EXPECT_TRUE(content(s, phys, 0) == imxnfc::refTablePage(partGeo(), listed, mirror, base))
            << "socket index " << s << " table page in block " << phys;
    }
};

// 0xad: the top eight blocks are the table partition, every one selected; the
// table is the image's page with the socket's entries, written ahead of the
// image. A socket with a bad block there has too few good blocks and fails.
TEST_F(ImxNfcTableJob, ImxEccBbtProgramsVerifiesReadsAndReadsItsTablesBack) {
    geometry(48, 8, 8);
    const std::vector<Partition> parts = {{0, 9, 7}, {10, 21, 8}, {40, 47, 8}};
    bad = {{{9, 30}, {12}, {}, {45}}};
    settings(0xad, parts);
    host.setValue("bad block detection", 2);
    std::vector<u8> img = patternImage(48);
    std::vector<u8> top(img.begin() + std::ptrdiff_t(47 * blockBytes()), img.end());
    imxnfc::putImageTableHead(top);
    std::copy(top.begin(), top.end(), img.begin() + std::ptrdiff_t(47 * blockBytes()));
    start(img);
    EXPECT_TRUE(host.logContains("BBMgr_GMPF_NFC_IMX_ECC_BBT was built on "));
    EXPECT_TRUE(host.logContains("Too many bad (1) blocks in partition 2 on DUT1"));
    ASSERT_TRUE(host.socketVerdict(3));
    eraseProgramVerify();
    EXPECT_TRUE(host.logContains("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 47 "));
    auto check = [&] {
        for (u32 s = 0; s < 3; ++s) {
            std::map<u32, u32> at = placement(s, {parts[0], parts[1]});
            for (u32 l = 40; l < 48; ++l) at[l] = l;
            expectTable(s, 47, false, imagePage(47, 0));
            expectPartsAndRead(s, at, [&](u32 l, u32 p) {
                if (l == 47 && p == 0) return content(s, 47, 0);  // the table page, checked above
                return imagePage(l, p);
            });
        }
        for (u32 q = 0; q < nBlocks; ++q) EXPECT_TRUE(untouched(3, q)) << q;
    };
    check();
    // The next power-up takes the bad blocks from the tables on the parts.
    EXPECT_TRUE(host.callVoid([&] { alg->PowerDown(); }));
    host.clearEventLog();
    host.setValue("Debug Messages in Eventlog", 2);
    ASSERT_TRUE(host.callVoid([&] { alg->PowerUp(); })) << lastError();
    EXPECT_TRUE(host.logContains("GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#0 1000"));
    for (int s = 0; s < 3; ++s)
        EXPECT_TRUE(
            host.logContains("BB-Signature found in device: " + std::to_string(4 - s) + "  block: 47  index: 3"));
    EXPECT_TRUE(host.logContains("Skt4 bad blocks= < 2> 9, 30,"));
    finish();
}

// 0x10e: main and mirror on the two highest good blocks of the top four,
// built from scratch; their other pages get no data.
TEST_F(ImxNfcTableJob, Imx27ProgramsVerifiesReadsAndReadsItsTablesBack) {
    geometry(48, 8, 8);
    const std::vector<Partition> parts = {{0, 9, 7}, {10, 21, 8}, {24, 43, 10}};
    bad = {{{47, 45}, {12, 26}, {}, {44, 46, 47}}};
    settings(0x10e, parts);
    host.setValue("bad block detection", 2);
    start(patternImage(48));
    EXPECT_TRUE(host.logContains("BBMgr_GMPF_NFC_IMX27_BBT was built on "));
    EXPECT_TRUE(host.logContains("SKT:4 BBT[0] mapped 47 --> 46, BBT[1] mapped 46 --> 44\n"));
    EXPECT_TRUE(host.logContains("Too many bad (3) blocks in BBTs reserved blocks on DUT1"));
    ASSERT_TRUE(host.socketVerdict(3));
    eraseProgramVerify();
    EXPECT_TRUE(host.logContains("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 47 "));
    EXPECT_TRUE(host.logContains("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 46 "));
    const std::vector<u8> erased(e2e::kPageBytes, 0xFF);
    for (u32 s = 0; s < 3; ++s) {
        const u32 main = bad[s].count(47) ? 46 : 47;
        const u32 mirror = s == 0 ? 44 : 46;
        expectTable(s, main, false, erased);
        expectTable(s, mirror, true, erased);
        for (u32 p = 1; p < nPages; ++p) {
            EXPECT_EQ(board->part(s).programCount(main * nPages + p), 0u) << s << " " << p;
            EXPECT_EQ(board->part(s).programCount(mirror * nPages + p), 0u) << s << " " << p;
        }
        const std::map<u32, u32> at = placement(s, parts);
        for (const auto& [l, q] : at)
            for (u32 p = 0; p < nPages; ++p) ASSERT_TRUE(content(s, q, p) == imagePage(l, p)) << s << " " << l;
    }
    for (u32 q = 0; q < nBlocks; ++q) EXPECT_TRUE(untouched(3, q)) << q;
    EXPECT_TRUE(host.callVoid([&] { alg->PowerDown(); }));
    host.clearEventLog();
    host.setValue("Debug Messages in Eventlog", 2);
    ASSERT_TRUE(host.callVoid([&] { alg->PowerUp(); })) << lastError();
    // Socket index 0's mirror (44) is read first, then the others' mirrors in 46: the scan stops there.
    EXPECT_TRUE(host.logContains("BB-Signature found in device: 4  block: 44  index: 0"));
    EXPECT_TRUE(host.logContains("BB-Signature found in device: 3  block: 46  index: 2"));
    EXPECT_TRUE(host.logContains("BB-Signature found in device: 2  block: 46  index: 2"));
    EXPECT_FALSE(host.logContains("block: 47  index: 3"));
    EXPECT_TRUE(host.logContains("Skt4 bad blocks= < 2> 45, 47,"));
    EXPECT_TRUE(host.logContains("Skt3 bad blocks= < 2> 12, 26,"));
    finish();
}

}  // namespace
