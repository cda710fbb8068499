// Program, verify and read end to end on both bus roads.
#include <gtest/gtest.h>

#include "ProgramFixture.h"

namespace progtest {
namespace {

class ProgramRoads : public ProgramFixture, public ::testing::WithParamInterface<Road> {};

// Blocks at the start, in the middle and at the end of the scheme's range (58 here).
constexpr UL kRanges[][2] = {{0, 2}, {27, 3}, {56, 2}};

TEST_P(ProgramRoads, SkipSchemeImageLandsOnEveryTranslatedBlockVerifiesAndReadsBack) {
    host.setValue("Bad block handling type", 1);
    start(GetParam());
    ASSERT_EQ(nand->m_bb_mgr_p->NumBlocksProgGet(), 58u);
    for (auto [first, n] : kRanges) ASSERT_EQ(program(first, n), 0) << first;
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_TRUE(board->protocolViolations().empty()) << board->protocolViolations().front();

    for (int s = 0; s < 4; ++s) {
        std::set<UL> written;
        for (auto [first, n] : kRanges)
            for (UL b = first; b < first + n; ++b) {
                const UL phys = skipPhys(s, b);
                written.insert(phys);
                for (UL p = 0; p < pagesPerBlk; ++p)
                    ASSERT_EQ(stored(s, phys, p), imagePage(b, p)) << "socket " << s << " block " << b << " page " << p;
            }
        // Nothing else was written (factory bad blocks keep only their marks).
        for (UL phys = 0; phys < devBlocks; ++phys)
            if (!written.count(phys) && !bad[size_t(s)].count(phys)) {
                for (UL p = 0; p < pagesPerBlk; ++p) ASSERT_EQ(board->part(u32(s)).page(row(phys, p)), nullptr);
            }
    }

    for (auto [first, n] : kRanges) EXPECT_EQ(verify(first, n), 0);
    EXPECT_TRUE(host.verdicts().empty());

    for (int s : {0, 3}) {
        int r = -1;
        const std::vector<u8> got = read(s, 27, 3, &r);
        EXPECT_EQ(r, 0);
        std::vector<u8> want;
        for (UL b = 27; b < 30; ++b)
            for (UL p = 0; p < pagesPerBlk; ++p) {
                auto pg = imagePage(b, p);
                want.insert(want.end(), pg.begin(), pg.end());
            }
        EXPECT_TRUE(got == want) << "socket " << s;
    }
}

TEST_P(ProgramRoads, PerSocketDataLandsPerSocketAndSocketsWithoutDataAreLeftOut) {
    host.setValue("Bad block handling type", kPerSocketId);
    start(GetParam());
    ASSERT_EQ(program(27, 3), 0);
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_TRUE(board->protocolViolations().empty());
    for (int s = 0; s < 4; ++s)
        for (UL b = 27; b < 30; ++b)
            for (UL p = 0; p < pagesPerBlk; ++p) {
                const std::vector<u8> want = perSocketPage(imagePage(b, p), p, s);
                const u8* got = board->part(u32(s)).page(row(skipPhys(s, b), p));
                if (want.empty()) {
                    EXPECT_EQ(got, nullptr) << s << " " << b << " " << p;
                } else {
                    ASSERT_NE(got, nullptr) << s << " " << b << " " << p;
                    EXPECT_TRUE(std::equal(want.begin(), want.end(), got)) << s << " " << b << " " << p;
                }
            }
    // Every socket is back in the job after the pages that left some out.
    for (u32 n = 1; n <= 4; ++n) EXPECT_EQ(host.dutState(n), 1u) << n;
    EXPECT_EQ(verify(27, 3), 0);
    EXPECT_TRUE(host.verdicts().empty());
}

TEST_P(ProgramRoads, ProgramFailureFailsOnlyItsSocketAtTheFailingPage) {
    host.setValue("Bad block handling type", 1);
    start(GetParam());
    // Socket 2 fails page 4 of logical block 28; socket 1 the last page of block 27.
    board->part(2).failProgramPage(row(skipPhys(2, 28), 4));
    board->part(1).failProgramPage(row(skipPhys(1, 27), 7));
    EXPECT_EQ(program(27, 3), 0);
    ASSERT_EQ(host.verdicts().size(), 2u);
    const auto v1 = host.socketVerdict(1), v2 = host.socketVerdict(2);
    ASSERT_TRUE(v1 && v2);
    EXPECT_EQ(v1->op, AlgorithmTypes::PROGRAM);
    EXPECT_EQ(v1->address, (27u << 12) | 7);
    EXPECT_EQ(v2->op, AlgorithmTypes::PROGRAM);
    EXPECT_EQ(v2->address, (28u << 12) | 4);
    EXPECT_EQ(verdictsFor(1), 1);
    EXPECT_EQ(verdictsFor(2), 1);
    for (int s : {0, 3})
        for (UL b = 27; b < 30; ++b)
            for (UL p = 0; p < pagesPerBlk; ++p) ASSERT_EQ(stored(s, skipPhys(s, b), p), imagePage(b, p));
    EXPECT_EQ(verify(27, 3), 0);
    EXPECT_EQ(host.verdicts().size(), 2u);
}

TEST_P(ProgramRoads, PerSocketPageProgramFailureIsSeen) {
    host.setValue("Bad block handling type", kPerSocketId);
    start(GetParam());
    board->part(0).failProgramPage(row(skipPhys(0, 28), 2));
    EXPECT_EQ(program(27, 3), 0);
    ASSERT_EQ(host.verdicts().size(), 1u);
    EXPECT_EQ(host.verdicts()[0].mask & 0xF, 0x1u);
    EXPECT_EQ(host.verdicts()[0].op, AlgorithmTypes::PROGRAM);
    EXPECT_EQ(host.verdicts()[0].address, (28u << 12) | 2);
}

TEST_P(ProgramRoads, EveryFailedSocketEndsTheOperation) {
    host.setValue("Bad block handling type", 1);
    start(GetParam());
    for (int s = 0; s < 4; ++s) board->part(u32(s)).failProgramPage(row(skipPhys(s, 27), 1));
    EXPECT_EQ(program(27, 3), 6);
    // Nothing after the failing page's block was written.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(board->part(u32(s)).page(row(skipPhys(s, 29), 0)), nullptr);
}

TEST_P(ProgramRoads, VerifyFindsAMismatchAndNamesItsPage) {
    host.setValue("Bad block handling type", 1);
    start(GetParam());
    ASSERT_EQ(program(27, 3), 0);
    board->part(3).flipBits(row(skipPhys(3, 29), 6), {8 * 1000 + 3});
    EXPECT_EQ(verify(27, 3), 0);
    ASSERT_EQ(host.verdicts().size(), 1u);
    EXPECT_EQ(host.verdicts()[0].op, AlgorithmTypes::VERIFY);
    EXPECT_EQ(host.verdicts()[0].mask & 0xF, 0x8u);
    EXPECT_EQ(host.verdicts()[0].address, (29u << 12) | 6);
}

TEST_P(ProgramRoads, PerSocketVerifyNamesThePageAndLogsTheOffset) {
    host.setValue("Bad block handling type", kPerSocketId);
    host.setValue("Error bits allowed in one page", 1);
    start(GetParam());
    ASSERT_EQ(program(27, 3), 0);
    board->part(2).flipBits(row(skipPhys(2, 28), 2), {8 * 100, 8 * 200 + 1});
    EXPECT_EQ(verify(27, 3), 0);
    ASSERT_EQ(host.verdicts().size(), 1u);
    EXPECT_EQ(host.verdicts()[0].mask & 0xF, 0x4u);
    EXPECT_EQ(host.verdicts()[0].address, (28u << 12) | 2);
    EXPECT_TRUE(host.logContains("Dut#2 found ErrorBits#2 till byte#200 (in one page), block=#28, page =#2\n"));
    EXPECT_TRUE(host.logContains("Verify blk 28 page 2 - fail Skt2 (2 bit-errors) - PageErrorBitsAllowed 1\n"));
}

TEST_P(ProgramRoads, WindowsBeyondTheSchemeRangeAndDeselectedBlocksWriteNothing) {
    host.setValue("Bad block handling type", 1);
    start(GetParam());
    host.select(1, 28, false);
    EXPECT_EQ(program(58, 4), 0);
    EXPECT_EQ(program(27, 3), 0);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(board->part(u32(s)).page(row(skipPhys(s, 28), 0)), nullptr);
        EXPECT_NE(board->part(u32(s)).page(row(skipPhys(s, 29), 0)), nullptr);
    }
    EXPECT_EQ(verify(27, 3), 0);
    EXPECT_TRUE(host.verdicts().empty());
}

INSTANTIATE_TEST_SUITE_P(, ProgramRoads, ::testing::Values(Road::Cpu, Road::StateMachine), RoadName());

}  // namespace
}  // namespace progtest
