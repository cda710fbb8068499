// Bit-error allowances of verify: per page, per sector, per block and per
// device, their verdicts and messages; the state machine's compare during
// programming; results collected once.
#include <gtest/gtest.h>

#include "ProgramFixture.h"

namespace progtest {
namespace {

class Allowances : public ProgramFixture {
protected:
    // Programs blocks 27-29 and flips bits of socket 1's pages: {block, page, bits}.
    struct Flip {
        UL block, page;
        std::vector<u32> bits;
    };
    int programAndVerify(const std::vector<Flip>& flips) {
        EXPECT_EQ(program(27, 3), 0);
        for (const Flip& f : flips) board->part(1).flipBits(row(skipPhys(1, f.block), f.page), f.bits);
        return verify(27, 3);
    }
    static std::vector<u32> bitsIn(u32 firstByte, int n, u32 stride = 1) {
        std::vector<u32> v;
        for (int i = 0; i < n; ++i) v.push_back(8 * (firstByte + u32(i) * stride));
        return v;
    }
};

TEST_F(Allowances, PageAllowanceOnBothRoads) {
    struct Case {
        Road road;
        int bits;
        bool fails;
    };
    for (Case c : {Case{Road::Cpu, 4, false}, Case{Road::Cpu, 5, true}, Case{Road::StateMachine, 4, false},
                   Case{Road::StateMachine, 5, true}}) {
        SCOPED_TRACE(c.bits);
        host.setValue("Bad block handling type", 1);
        host.setValue("Error bits allowed in one page", 4);
        start(c.road);
        EXPECT_EQ(programAndVerify({{28, 3, bitsIn(10, c.bits, 600)}}), 0);
        EXPECT_EQ(verdictsFor(1), c.fails ? 1 : 0);
        if (c.fails) {
            EXPECT_EQ(host.verdicts()[0].op, AlgorithmTypes::VERIFY);
            EXPECT_EQ(host.verdicts()[0].address, (28u << 12) | 3);
        }
        EXPECT_EQ(host.verdicts().size(), c.fails ? 1u : 0u);
        EXPECT_EQ(nand->m_BitErrCount[1][3], c.fails ? 0u : 1u);  // pages with 4 bit errors
        // The state machine's counts name the limit that was passed.
        if (c.road == Road::StateMachine && c.fails) {
            EXPECT_TRUE(host.logContains("Verify blk 28 page 3 - fail Skt3 (5 bit-errors) - PageErrorBitsAllowed 4\n"));
        }
        ZLAlgorithm::AlgorithmDestruct(nand);
        nand = nullptr;
        host.clearVerdicts();
        host.clearEventLog();
    }
}

TEST_F(Allowances, SectorAllowanceOfTheStateMachine) {
    host.setValue("Bad block handling type", 1);
    host.setValue("Error bits allowed in one page", 4);
    host.setValue("Error bits allowed per sector", 2);
    start(Road::StateMachine);
    // Sectors of 528 bytes (the default structure). Three errors spread over
    // three sectors pass; three in one sector (bytes 1030-1032: sector 1) fail.
    EXPECT_EQ(programAndVerify({{27, 1, bitsIn(0, 3, 600)}, {29, 2, bitsIn(1030, 3)}}), 0);
    ASSERT_EQ(host.verdicts().size(), 1u);
    EXPECT_EQ(host.verdicts()[0].address, (29u << 12) | 2);
    EXPECT_TRUE(
        host.logContains("Verify blk 29 page 2 sector 1 - fail Skt3 (3 bit-errors)- ErrBitsAllowedPerSector 2\n"));
}

TEST_F(Allowances, BlockAllowanceIsTheSchemesAndRefilledPerBlock) {
    host.setValue("Bad block handling type", kPerSocketId);
    perSocket().pageAllowance = 4;
    perSocket().blockAllowance = 5;
    host.setValue("Error bits allowed in one page", 4);
    start(Road::StateMachine);
    // Block 27: 3 + 3 errors pass page by page but exceed the block's 5.
    // Block 28: 3 errors on a per-socket page, counted once for the page.
    EXPECT_EQ(programAndVerify({{27, 0, bitsIn(100, 3, 7)}, {27, 1, bitsIn(100, 3, 7)}}), 0);
    ASSERT_EQ(host.verdicts().size(), 1u);
    EXPECT_EQ(host.verdicts()[0].address, (27u << 12) | 1);
    EXPECT_TRUE(
        host.logContains("Verify blk 27 page 1 - fail Skt3 (3 bit-errors) - m_pdwErrorBitsAllowLeftInBlock left #2\n"));
    EXPECT_TRUE(host.logContains(
        "Verify blk 27 page 1 - fail Skt3 (3 bit-errors, only 2 bit-errors left allowed in this block)\n"));
}

TEST_F(Allowances, PerSocketPagesChargeTheBudgetsOncePerPage) {
    host.setValue("Bad block handling type", kPerSocketId);
    perSocket().blockAllowance = 5;
    host.setValue("Error bits allowed in one page", 4);
    host.setValue("Error bits allowed per chip", 100);
    start(Road::StateMachine);
    ASSERT_EQ(program(27, 1), 0);
    // Three errors in three words of one page: 3 from the block's 5, 3 from the chip's 100.
    board->part(1).flipBits(row(skipPhys(1, 27), 7), bitsIn(40, 3, 9));
    EXPECT_EQ(verify(27, 1), 0);
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_EQ(nand->m_pdwErrorBitsAllowLeftInBlock[1], 2);
    EXPECT_EQ(nand->m_pErrorBitsAllowLeftPerChip[1], 97u);
    EXPECT_EQ(nand->m_BitErrCount[1][2], 1u);
}

TEST_F(Allowances, DeviceAllowanceLastsAcrossBlocksAndNeedsTheStateMachine) {
    host.setValue("Bad block handling type", 1);
    host.setValue("Error bits allowed in one page", 4);
    host.setValue("Error bits allowed per chip", 5);
    start(Road::StateMachine);
    EXPECT_EQ(programAndVerify({{27, 7, bitsIn(8, 3)}, {28, 0, bitsIn(8, 3)}}), 0);
    ASSERT_EQ(host.verdicts().size(), 1u);
    // The last page of a block is charged once, not again at the next block's first page.
    EXPECT_EQ(host.verdicts()[0].address, (28u << 12) | 0);
    EXPECT_TRUE(
        host.logContains("Verify blk 28 page 0 - fail Skt3 (3 bit-errors) - m_pErrorBitsAllowLeftPerChip left #2\n"));

    ZLAlgorithm::AlgorithmDestruct(nand);
    nand = nullptr;
    host.clearVerdicts();
    start(Road::Cpu);
    ASSERT_EQ(program(27, 1), 0);
    EXPECT_EQ(verify(27, 1), -1);
    EXPECT_EQ(host.errors().back().code, 552u);
    EXPECT_EQ(host.errors().back().message, "Error bits allowed per chip not supported on PXB");
}

TEST_F(Allowances, BlockAllowanceRaisesOnTheProcessorRoad) {
    host.setValue("Bad block handling type", kPerSocketId);
    perSocket().blockAllowance = 5;
    start(Road::Cpu);
    ASSERT_EQ(program(27, 1), 0);
    EXPECT_EQ(verify(27, 1), -1);
    EXPECT_EQ(host.errors().back().code, 552u);
    EXPECT_EQ(host.errors().back().message, "TotallyErrorBitsAllowedInBlock not supported on PXB");
}

TEST_F(Allowances, LastPageMismatchIsReportedOnce) {
    host.setValue("Bad block handling type", 1);
    start(Road::StateMachine);
    EXPECT_EQ(programAndVerify({{27, 7, bitsIn(5, 1)}}), 0);
    ASSERT_EQ(host.verdicts().size(), 1u);
    EXPECT_EQ(host.verdicts()[0].address, (27u << 12) | 7);
}

TEST_F(Allowances, VerifyAfterProgrammingFailsTheMismatchingSocketAndSkipsTheSeparateVerify) {
    host.setValue("Bad block handling type", 1);
    host.setValue("Verify After Programming", 1);
    start(Road::StateMachine);
    // Bits that read back wrong from the start: the compare while programming sees them.
    board->part(0).flipBits(row(skipPhys(0, 28), 5), {8 * 77});
    board->part(3).flipBits(row(skipPhys(3, 29), 7), {8 * 4000});
    EXPECT_EQ(program(27, 3), 0);
    ASSERT_EQ(host.verdicts().size(), 2u);
    const auto v0 = host.socketVerdict(0), v3 = host.socketVerdict(3);
    ASSERT_TRUE(v0 && v3);
    EXPECT_EQ(v0->op, AlgorithmTypes::VERIFY);
    EXPECT_EQ(v0->address, (28u << 12) | 5);
    EXPECT_EQ(v3->address, (29u << 12) | 7);
    host.setStep(10);
    EXPECT_EQ(verify(27, 3), 0);
    EXPECT_EQ(host.verdicts().size(), 2u);
    EXPECT_TRUE(debugText().find("Verify After Programming - Skip separate Verify\n") != std::string::npos);
}

}  // namespace
}  // namespace progtest
