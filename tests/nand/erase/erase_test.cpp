// Erase and blank check as the host calls them, on parts whose factory bad
// blocks differ from socket to socket.
#include <gtest/gtest.h>

#include "EraseFixture.h"

namespace {

using AlgorithmTypes::BLANK_CHECK;
using AlgorithmTypes::ERASE;
using erasetest::config;
using erasetest::EraseFixture;
using erasetest::kPages;

struct EraseCase {
    const char* name;
    u32 scheme;
    bool keepsFactoryBad;
};

class FullErase : public EraseFixture, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(FullErase, ErasesTheJobAndLeavesFactoryBadBlocksAlonePerSocket) {
    host.setValue("Bad block handling type", GetParam().scheme);
    start();
    // Data in page 1 of every block (page 0 holds the factory marks).
    for (u32 s = 0; s < 4; ++s)
        for (u32 b = 0; b < erasetest::kBlocks; ++b) writePage(s, b, 1, 0x5A);
    // Deselected blocks are kept inside the scheme's blocks (28 when skipping
    // with 4 spares) and erased beyond them.
    host.select(0, 3, false);
    host.select(0, 30, false);
    const UL end = nand->m_bb_mgr_p->NumBlocksProgGet();

    ASSERT_EQ(erase(), 0);
    EXPECT_TRUE(host.verdicts().empty());
    for (u32 s = 0; s < 4; ++s) {
        for (u32 b = 0; b < erasetest::kBlocks; ++b) {
            const bool bad = board->part(s).isFactoryBad(b);
            const bool kept = ((b == 3 || b == 30) && b < end) || (bad && GetParam().keepsFactoryBad);
            EXPECT_EQ(page(s, b, 1) != nullptr, kept) << "socket " << s << " block " << b;
            if (bad && GetParam().keepsFactoryBad) {
                ASSERT_NE(page(s, b, 0), nullptr);
                EXPECT_EQ(page(s, b, 0)[erasetest::kMain], 0x00) << "mark of socket " << s << " block " << b;
            }
        }
    }
    // The marks that stayed are found again.
    host.clearVerdicts();
    ASSERT_TRUE(host.callVoid([&] { alg->PowerUp(); }));
    EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[5], GetParam().keepsFactoryBad ? 0x03 : 0x00);
    EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[12], GetParam().keepsFactoryBad ? 0x08 : 0x00);
}

INSTANTIATE_TEST_SUITE_P(Schemes, FullErase,
                         ::testing::Values(EraseCase{"SkipBadBlocks", 1, true}, EraseCase{"NoHandling", 0, false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(EraseFixture, AnEraseFailureFailsItsSocketAndTheOthersGoOn) {
    start();
    board->part(2).failEraseBlock(6);
    writePage(1, 7, 0, 0x00);
    ASSERT_EQ(erase(), 0);
    ASSERT_EQ(host.verdicts().size(), 1u);
    EXPECT_EQ(host.verdicts()[0].op, ERASE);
    EXPECT_EQ(host.verdicts()[0].mask, 0x4u);
    EXPECT_EQ(host.verdicts()[0].address, 6u << 12);
    EXPECT_EQ(page(1, 7, 0), nullptr);  // blocks after the failure were still erased

    for (u32 s = 0; s < 4; ++s) board->part(s).failEraseBlock(8);
    EXPECT_EQ(erase(), 10);  // no socket left
}

struct BlankCase {
    const char* name;
    bool stateMachine;
    u32 verifyLevel;  // 0 = not set
    u32 page;
    bool found;
};

class BlankCheck : public EraseFixture, public ::testing::WithParamInterface<BlankCase> {};

TEST_P(BlankCheck, FailsTheSocketWithOneProgrammedPage) {
    const BlankCase& c = GetParam();
    if (c.stateMachine) cfg.fpgaVersion = 0xF116, cfg.fpgaRevision = 3;
    if (c.verifyLevel) host.setValue("Verify Level", c.verifyLevel);
    start();
    ASSERT_EQ(nand->m_nand_api_p->SpeedUpInstalled(), c.stateMachine);
    EXPECT_EQ(blankCheck(), 0);
    EXPECT_TRUE(host.verdicts().empty());

    // Logical block 6 lies on physical block 7 of socket 1 (its block 5 is bad).
    std::vector<u8> d(erasetest::kPageBytes, 0xFF);
    d[100] = 0xFE;
    board->part(1).writePage(7 * kPages + c.page, d);
    EXPECT_EQ(blankCheck(), 0);
    if (!c.found) {
        EXPECT_TRUE(host.verdicts().empty());
        return;
    }
    ASSERT_EQ(host.verdicts().size(), 1u);
    EXPECT_EQ(host.verdicts()[0].op, BLANK_CHECK);
    EXPECT_EQ(host.verdicts()[0].mask, 0x2u);
    EXPECT_EQ(host.verdicts()[0].address, (6u << 12) | c.page);
}

INSTANTIATE_TEST_SUITE_P(Roads, BlankCheck,
                         ::testing::Values(BlankCase{"Processor", false, 0, 5, true},
                                           BlankCase{"ProcessorLevel25", false, 25, 5, true},
                                           BlankCase{"StateMachine", true, 0, 5, true},
                                           BlankCase{"StateMachineLevel25FirstPages", true, 25, 1, true},
                                           BlankCase{"StateMachineLevel25LaterPages", true, 25, 5, false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(EraseFixture, ASchemeThatDisturbsTheBlankCheckChoosesTheSocketsPerBlock) {
    host.setValue("Bad block handling type", erasetest::kProbeId);
    config().disturbBlankCheck = true;
    config().noData[2] = {1};           // block 2 not checked on socket 1
    config().noData[4] = {0, 1, 2, 3};  // block 4 not checked at all
    start();
    writePage(1, 2, 3, 0x00);
    writePage(0, 4, 0, 0x00);
    writePage(3, 2, 7, 0x00);
    const size_t live = host.liveAllocations();
    EXPECT_EQ(blankCheck(), 0);
    ASSERT_EQ(host.verdicts().size(), 1u);
    EXPECT_EQ(host.verdicts()[0].mask, 0x8u);
    EXPECT_EQ(host.verdicts()[0].address, (2u << 12) | 7);
    // The scheme was asked through a whole erased block, and the window went back.
    EXPECT_GT(config().windowCalls, 0);
    EXPECT_TRUE(config().windowExact);
    EXPECT_TRUE(config().windowErased);
    EXPECT_EQ(host.liveAllocations(), live);
    // Sockets switched off for a block are on again afterwards (socket 3, shown as 1, failed).
    for (u32 n = 2; n <= 4; ++n) EXPECT_EQ(host.dutState(n), 1u) << n;
}

}  // namespace
