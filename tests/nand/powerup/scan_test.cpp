// Power-up: supplies, the default bad-block scan on four sockets, the scheme
// told in its fixed order, the bad-block report and the sockets it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "DevTables.h"
#include "PowerUpFixture.h"

namespace {

using testkit::PowerUpFixture;

TEST_F(PowerUpFixture, ScanFindsExactlyTheMarkedBlocksAndTellsTheSchemeInOrder) {
    cfg.badBlocks[0] = {0, 7, 4095};  // the first and the last block
    cfg.randomBadBlocks = 12;         // and a dozen more per socket, different on each
    useProbe();
    start();
    ASSERT_TRUE(powerUp());
    EXPECT_TRUE(host.errors().empty());
    EXPECT_TRUE(board->protocolViolations().empty());

    const std::vector<u8> expected = expectedInfo();
    EXPECT_EQ(info(), expected);
    EXPECT_EQ(info()[0], 0x1);
    EXPECT_EQ(info()[7], 0x3);
    EXPECT_EQ(info()[4095], 0x9);

    const std::vector<std::string> order = {"ResetVariantBeforeBBScan", "BB_InitialHandleBBMark", "GetBlocksToMarkBad",
                                            "NewDevicesNotify",         "ReportBadBlock",         "ReportBackBadBlock",
                                            "PostBadBlockInfo",         "BadBlocksReadNotify"};
    EXPECT_EQ(probe::log().calls, order);
    // Every bad block once, ascending, with its socket bits.
    std::vector<std::pair<US, UL>> want;
    for (UL b = 0; b < 4096; ++b)
        if (expected[b]) want.emplace_back(expected[b], b);
    EXPECT_EQ(probe::log().reported, want);

    // Supplies in order; device power on; the host's mode flag back to 1 after the scan.
    ASSERT_GE(host.supplyCalls().size(), 3u);
    EXPECT_EQ(host.supplyCalls()[0].which, 'c');
    EXPECT_EQ(host.supplyCalls()[0].level, 180);
    EXPECT_EQ(host.supplyCalls()[1].which, 'h');
    EXPECT_EQ(host.supplyCalls()[1].level, 175);
    EXPECT_EQ(host.supplyCalls()[2].which, 'p');
    EXPECT_EQ(host.devPower(), 1u);
    EXPECT_EQ(host.modeFlag(), 1u);
    EXPECT_EQ(nand->m_PowerUpFlags, 0xFF);
    EXPECT_EQ(nand->m_VLLastPos, ~u64(0));
}

TEST_F(PowerUpFixture, OnlyTheMarkByteOfTheMarkPagesCounts) {
    // This part: page 0 only, and only 0x00 at the first spare byte is a bad mark.
    cfg.badBlocks = {};
    start();
    setByte(0, 10, 0, 0, 0x00);         // main area byte 0: not the mark
    setByte(1, 11, 0, 4096, 0x01);      // a mark byte other than 0x00: good
    setByte(2, 12, 1, 4096, 0x00);      // page 1 is no mark page here
    setByte(3, 13, 0, 4096, 0x00);      // the mark
    setByte(3, 14, 0, 4096 + 1, 0x00);  // the byte after it
    ASSERT_TRUE(powerUp());
    std::vector<u8> want(4096, 0);
    want[13] = 0x8;
    EXPECT_EQ(info(), want);
}

TEST_F(PowerUpFixture, AMovedMarkPositionIsReadAtItsOwnColumnOfEveryBlock) {
    // The mark at spare byte 223: column 0x10DF, both column cycles other than 0.
    host.setValue("BB: mark position", 223);
    cfg.badBlocks = {};
    start();
    // One mark on each socket; block 1029 is row 0x10140: three row cycles, none alike.
    const u32 marked[4] = {1029, 4095, 2, 2050};
    for (u32 s = 0; s < 4; ++s) setByte(s, marked[s], 0, 4096 + 223, 0x00);
    setByte(0, 300, 0, 4096, 0x00);         // the part's first spare byte is no mark now
    setByte(1, 301, 0, 4096 + 222, 0x00);   // nor the byte before the mark
    setByte(2, 1028, 0, 223, 0x00);         // nor main-area byte 223 (column 0x00DF)
    setByte(3, 1029, 1, 4096 + 223, 0x00);  // page 1 is no mark page
    ASSERT_TRUE(powerUp());
    std::vector<u8> want(4096, 0);
    for (u32 s = 0; s < 4; ++s) want[marked[s]] = u8(1u << s);
    EXPECT_EQ(info(), want);
}

TEST_F(PowerUpFixture, WithoutMarkPageBitsPagesZeroAndOneAreReadAndAnyValueButFFIsBad) {
    host.setValue("SFSPCFY: reserved4", 0);
    cfg.badBlocks = {};
    start();
    setByte(0, 20, 1, 4096, 0x00);  // page 1 mark
    setByte(1, 21, 0, 4096, 0x01);  // any value but 0xFF
    setByte(2, 22, 2, 4096, 0x00);  // page 2 is no mark page
    ASSERT_TRUE(powerUp());
    std::vector<u8> want(4096, 0);
    want[20] = 0x1;
    want[21] = 0x2;
    EXPECT_EQ(info(), want);
    EXPECT_EQ(nand->GetBBMarkPages(0), 2);
    EXPECT_EQ(nand->GetRealBBMarkPage(0, 1), 1);
    EXPECT_EQ(nand->GetRealBBMarkPage(0, 2), -1);
}

TEST_F(PowerUpFixture, ReportLinesAndTheSocketsTheSchemeFails) {
    host.setValue("BB: max allowed", 3);
    cfg.badBlocks[0] = {0, 7, 4095};
    start();
    ASSERT_TRUE(powerUp());  // only logged: the power-up itself does not raise
    EXPECT_TRUE(host.errors().empty());
    EXPECT_TRUE(host.logContains("Skt4 bad blocks= < 3> 0, 7, 4095,"));
    EXPECT_TRUE(host.logContains("Skt3 bad blocks= < 2> 7, 100,"));
    EXPECT_TRUE(host.logContains("Skt2 bad blocks= < 0>"));
    EXPECT_TRUE(host.logContains("Skt1 bad blocks= < 4> 3, 2000, 2001, 4095,"));
    // Socket index 3 (shown as 1) has one block too many, socket index 0 a bad block 0.
    EXPECT_TRUE(host.logContains("To many bad blocks on Skt1, need:5 blocks"));
    EXPECT_TRUE(host.logContains("Block 0 is bad on Skt4"));
    ASSERT_EQ(host.verdicts().size(), 2u);
    EXPECT_EQ(host.socketVerdict(0)->op, AlgorithmTypes::READ);
    EXPECT_EQ(host.socketVerdict(3)->op, AlgorithmTypes::READ);
    EXPECT_FALSE(host.socketVerdict(1));
    EXPECT_FALSE(host.socketVerdict(2));
}

TEST_F(PowerUpFixture, ASchemeRejectingEverySocketEndsThePowerUpWithALogLine) {
    cfg.badBlocks = {{{0}, {0}, {0}, {0}}};
    start();
    ASSERT_TRUE(powerUp());
    EXPECT_TRUE(host.errors().empty());
    EXPECT_TRUE(host.logContains("unexpected number or position of bad blocks see eventlog, line "));
    EXPECT_TRUE(host.logContains("File ..\\stdnand"));
}

TEST_F(PowerUpFixture, BlocksTheSchemeWantsMarkedJoinTheArrayOfActiveSockets) {
    useProbe();
    probe::config().markBadResult = 0;
    probe::config().toMark = {{{50}, {51, 52}, {}, {53}}};
    start();
    host.select(1, 0, true);
    ASSERT_TRUE(powerUp());
    std::vector<u8> want = expectedInfo();
    want[50] |= 0x1;
    want[51] |= 0x2;
    want[52] |= 0x2;
    want[53] |= 0x8;
    EXPECT_EQ(info(), want);
    // The scan's own result is kept aside.
    ASSERT_NE(nand->m_BadBlockInfoCopy_p, nullptr);
    EXPECT_EQ(std::vector<u8>(nand->m_BadBlockInfoCopy_p, nand->m_BadBlockInfoCopy_p + 4096), expectedInfo());

    // Asked again without a power-down in between: the copy would leak.
    EXPECT_FALSE(powerUp());
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "Memory Leak Detected");

    // A power-down releases the copy; the next power-up keeps a fresh one.
    ASSERT_TRUE(powerDown());
    EXPECT_EQ(nand->m_BadBlockInfoCopy_p, nullptr);
    const size_t errors = host.errors().size();
    ASSERT_TRUE(powerUp());
    EXPECT_EQ(host.errors().size(), errors);
    ASSERT_TRUE(powerDown());
    module.reset();
    EXPECT_EQ(host.liveAllocations(), 0u);
    EXPECT_TRUE(host.memoryErrors().empty());
}

TEST_F(PowerUpFixture, FillZeroWritesTheMarkPagesOfABadBlockOnItsOwnSocketOnly) {
    host.setValue("Fill00 to Initial BB", 1);
    start();
    ASSERT_TRUE(powerUp());
    EXPECT_TRUE(board->protocolViolations().empty());
    const std::vector<u8> zeros(4320, 0x00), erased(4320, 0xFF);
    EXPECT_EQ(board->part(1).readPage(100 * 64), zeros);
    EXPECT_EQ(board->part(1).readPage(100 * 64 + 1), erased);  // not a mark page
    EXPECT_EQ(board->part(0).readPage(100 * 64), erased);      // good there
    EXPECT_EQ(board->part(3).readPage(100 * 64), erased);
    EXPECT_EQ(board->part(3).readPage(2001 * 64), zeros);
    EXPECT_EQ(board->part(0).programCount(7 * 64), 1u);
    EXPECT_EQ(board->part(2).storedPages(), 0u);
    EXPECT_EQ(info(), expectedInfo());
}

TEST_F(PowerUpFixture, ClosingTheSafetyIdCheckSkipsIdentifyButNotTheMarks) {
    host.setValue("forcely close safety ID check", 1);
    start();
    board->part(2).setId({0x2C, 0x00});
    ASSERT_TRUE(powerUp());
    EXPECT_EQ(info(), expectedInfo());
    EXPECT_EQ(verdictCount(AlgorithmTypes::IDENTIFY), 0u);
}

TEST_F(PowerUpFixture, ASpecialMarkDescriptorPlacesTheMark) {
    useProbe();
    probe::config().special = {0, 4, 15};  // spare word 1, low byte
    cfg.badBlocks = {{{30}, {}, {}, {}}};  // marked at spare byte 0: not this scheme's mark
    start();
    setByte(2, 31, 0, 4096 + 1, 0x00);
    ASSERT_TRUE(powerUp());
    std::vector<u8> want(4096, 0);
    want[31] = 0x4;
    EXPECT_EQ(info(), want);

    // An inverted flag compare needs its value.
    ASSERT_TRUE(powerDown());
    host.setValue("Bad Block Flag Type", 1);
    EXPECT_FALSE(powerUp());
    EXPECT_EQ(host.errors().back().code, 552u);
    EXPECT_EQ(host.errors().back().message, "Cannot find Special BB mark");
}

// The scan under the option words that change its bus sequence: each finds
// exactly the marked blocks, and a socket stuck busy fails at the reset's wait.
struct ScanOptionCase {
    const char* name;
    u32 reserved2, reserved4;  // the part's own words: 0x1 (two-byte read), 0xC0 (mark pages)
};

const ScanOptionCase kScanOptionCases[] = {
    {"Plain", 0x1, 0xC0},
    {"MaskedAddressCycles", 0x1 | dev_opt::r2::kMaskedAddressCycles, 0xC0},
    {"PulseCEAfterCommand", 0x1 | dev_opt::r2::kPulseCEAfterCommand, 0xC0},
    {"ResendStatus", 0x1, 0xC0 | dev_opt::r4::kResendStatus},
};

void PrintTo(const ScanOptionCase& c, std::ostream* os) { *os << c.name; }

class ScanOptions : public PowerUpFixture, public ::testing::WithParamInterface<ScanOptionCase> {};

TEST_P(ScanOptions, FindTheMarkedBlocksAndFailABusySocket) {
    host.setValue("SFSPCFY: reserved2", GetParam().reserved2);
    host.setValue("SFSPCFY: reserved4", GetParam().reserved4);
    cfg.randomBadBlocks = 12;
    start();
    board->part(2).setStuckBusy(true);
    ASSERT_TRUE(powerUp());
    EXPECT_TRUE(host.errors().empty());
    EXPECT_TRUE(board->protocolViolations().empty());
    ASSERT_EQ(host.verdicts().size(), 1u);
    ASSERT_TRUE(host.socketVerdict(2));
    EXPECT_EQ(host.socketVerdict(2)->op, AlgorithmTypes::READ);
    EXPECT_EQ(host.socketVerdict(2)->address, 0u);
    std::vector<u8> want = expectedInfo();
    for (u8& b : want) b = u8(b & ~0x4);  // the busy socket reads no marks
    EXPECT_EQ(info(), want);
}

INSTANTIATE_TEST_SUITE_P(Words, ScanOptions, ::testing::ValuesIn(kScanOptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST_F(PowerUpFixture, ABusySocketIsFailedWhileTheOthersAreScannedAndAFailedResetIsOnlyLogged) {
    start();
    board->part(2).setStuckBusy(true);
    ASSERT_TRUE(powerUp());
    ASSERT_TRUE(host.socketVerdict(2));
    EXPECT_EQ(host.socketVerdict(2)->op, AlgorithmTypes::READ);
    EXPECT_EQ(host.socketVerdict(2)->address, 0u);  // the reset's wait
    EXPECT_EQ(host.verdicts().size(), 1u);
    EXPECT_EQ(info(), expectedInfo());  // socket index 2 has no bad blocks

    ASSERT_TRUE(powerDown());
    for (u32 s = 0; s < 4; ++s) board->part(s).setStuckBusy(true);
    host.clearEventLog();
    ASSERT_TRUE(powerUp());
    EXPECT_TRUE(host.errors().empty());
    EXPECT_TRUE(host.logContains("Unknown error calling ResetDie, line "));
    EXPECT_FALSE(host.logContains("bad blocks="));  // the scheme was told nothing
}

}  // namespace
