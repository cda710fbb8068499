// Program and verify faults of the roads: FPGAs whose second page-RAM half
// cannot hold this part's page, the last page's address on the shipped class,
// a per-socket failure before a page that leaves the socket out, and the
// per-socket pages of a verify while programming.
#include <gtest/gtest.h>

#include <cstdio>

#include "ProgramFixture.h"
#include "TestNames.h"

namespace progtest {
namespace {

struct FpgaCase {
    u16 version;
    u8 revision;
};

std::string FpgaName(const ::testing::TestParamInfo<FpgaCase>& i) {
    return testnames::fpga(i.param.version, i.param.revision);
}

class StateMachineFpgas : public ProgramFixture, public ::testing::WithParamInterface<FpgaCase> {};

// Below revision 4 the second half begins 4 KiB into the first: a 4320-byte
// page there would run into the address sets after it.
TEST_P(StateMachineFpgas, EveryPageLandsOnItsRowAndVerifyNamesAFlippedPage) {
    smVersion = GetParam().version;
    smRevision = GetParam().revision;
    host.setValue("Bad block handling type", 1);
    start(Road::StateMachine);
    ASSERT_EQ(program(27, 3), 0);
    EXPECT_TRUE(host.verdicts().empty());
    for (int s = 0; s < 4; ++s)
        for (UL b = 27; b < 30; ++b)
            for (UL p = 0; p < pagesPerBlk; ++p)
                ASSERT_EQ(stored(s, skipPhys(s, b), p), imagePage(b, p))
                    << "socket " << s << " block " << b << " page " << p;
    EXPECT_EQ(verify(27, 3), 0);
    EXPECT_TRUE(host.verdicts().empty());
    board->part(2).flipBits(row(skipPhys(2, 28), 3), {8 * 4200});
    EXPECT_EQ(verify(27, 3), 0);
    expectOneVerdict(AlgorithmTypes::VERIFY, 0x4u, (28u << 12) | 3);
    for (const auto& v : board->protocolViolations()) ADD_FAILURE() << v;
    for (const auto& v : board->violations()) ADD_FAILURE() << v;
}

INSTANTIATE_TEST_SUITE_P(, StateMachineFpgas,
                         ::testing::Values(FpgaCase{0xF116, 2}, FpgaCase{0xF110, 3}, FpgaCase{0xF111, 3},
                                           FpgaCase{0xF116, 4}, FpgaCase{0xF110, 6}),
                         FpgaName);

class RoadFaults : public ProgramFixture, public ::testing::WithParamInterface<Road> {};

TEST_P(RoadFaults, TheWindowsLastPageFailsAtItsOwnAddress) {
    host.setValue("Bad block handling type", 1);
    start(GetParam());
    ASSERT_NE(dynamic_cast<StdNand_MT29FOTP*>(nand), nullptr);
    board->part(1).failProgramPage(row(skipPhys(1, 29), 7));
    EXPECT_EQ(program(27, 3), 0);
    expectOneVerdict(AlgorithmTypes::PROGRAM, 0x2u, (29u << 12) | 7);
}

TEST_P(RoadFaults, ASocketFailingThePageBeforeOneWithoutItsDataFailsAtItsOwnPage) {
    host.setValue("Bad block handling type", kPerSocketId);
    start(GetParam());
    // Page 3 has no data for sockets 1 and 3; socket 1 fails page 2.
    board->part(1).failProgramPage(row(skipPhys(1, 28), perSocket().partialPage - 1));
    EXPECT_EQ(program(27, 3), 0);
    expectOneVerdict(AlgorithmTypes::PROGRAM, 0x2u, (28u << 12) | (perSocket().partialPage - 1));
}

INSTANTIATE_TEST_SUITE_P(, RoadFaults, ::testing::Values(Road::Cpu, Road::StateMachine), RoadName());

TEST_F(ProgramFixture, VerifyAfterProgrammingComparesThePagesWrittenPerSocket) {
    host.setValue("Bad block handling type", kPerSocketId);
    host.setValue("Verify After Programming", 1);
    start(Road::StateMachine);
    // A bit that reads back wrong on socket 2's page 2 of block 28, written by the processor.
    board->part(2).flipBits(row(skipPhys(2, 28), 2), {8 * 1234 + 5});
    EXPECT_EQ(program(27, 3), 0);
    expectOneVerdict(AlgorithmTypes::VERIFY, 0x4u, (28u << 12) | 2);
    // The separate verify is skipped: nothing more.
    host.setStep(10);
    EXPECT_EQ(verify(27, 3), 0);
    EXPECT_EQ(host.verdicts().size(), 1u);
}

}  // namespace
}  // namespace progtest
