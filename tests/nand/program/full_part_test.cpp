// The part's own geometry: blocks at its start, middle and end.
#include <gtest/gtest.h>

#include "ProgramFixture.h"

namespace progtest {
namespace {

class FullPart : public ProgramFixture, public ::testing::WithParamInterface<Road> {};

TEST_P(FullPart, StartMiddleAndEndLandOnTheirTranslatedBlocksAndVerify) {
    bad = {{{5, 9, 2000, 4095}, {3, 30, 4000}, {}, {1, 2, 31, 40, 2001, 4094}}};
    host.setValue("Bad block handling type", 1);
    start(GetParam(), 4096, 64, 80);
    ASSERT_EQ(nand->m_bb_mgr_p->NumBlocksProgGet(), 4016u);
    const UL ranges[][2] = {{0, 2}, {1999, 3}, {4014, 2}};
    for (auto [first, n] : ranges) ASSERT_EQ(program(first, n), 0) << first;
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_TRUE(board->protocolViolations().empty());
    for (int s = 0; s < 4; ++s)
        for (auto [first, n] : ranges)
            for (UL b = first; b < first + n; ++b)
                for (UL p : {0u, 1u, 31u, 63u})
                    ASSERT_EQ(stored(s, skipPhys(s, b), p), imagePage(b, p)) << s << " " << b << " " << p;
    // The last logical block sits beyond each socket's bad blocks.
    EXPECT_EQ(skipPhys(3, 4015), 4020u);
    for (auto [first, n] : ranges) EXPECT_EQ(verify(first, n), 0);
    EXPECT_TRUE(host.verdicts().empty());
}

INSTANTIATE_TEST_SUITE_P(, FullPart, ::testing::Values(Road::Cpu, Road::StateMachine),
                         [](const auto& i) { return i.param == Road::Cpu ? "Cpu" : "StateMachine"; });

}  // namespace
}  // namespace progtest
