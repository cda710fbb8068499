// The whole job through the device algorithm on the scheme's own geometry,
// with its defaults: the image mark check on (the host's image carries no
// mark), the table pages the scheme builds are not the image's and are not
// checked for one.
#include <gtest/gtest.h>

#include "BoardHarness.h"
#include "LayoutChecker.h"

using namespace testkit;

namespace {
class OwnGeometryJob : public ::testing::TestWithParam<UL> {};
}  // namespace

// Socket index 2's last block is bad: its tables lie one block lower.
TEST_P(OwnGeometryJob, PassesWithTheImageMarkCheckOn) {
    const SchemeRow* row = findRow(GetParam());
    ASSERT_NE(row, nullptr);
    sim::Host h;
    if (row->setup) row->setup(h, row->geo);
    BoardHarness hh(h, row->geo);
    hh.windowBlocks = 8;
    hh.markOffset = row->partMarkOffset;
    hh.bad = BadSets{{{5}, {}, {row->geo.devBlocks - 1}, {}}};
    ASSERT_TRUE(hh.start(row->id));
    ASSERT_TRUE(hh.powerUp().has_value());
    std::vector<std::string> faults;
    hh.runJob(faults);
    for (const auto& f : faults) ADD_FAILURE() << f;
    EXPECT_TRUE(h.verdicts().empty());
    EXPECT_TRUE(h.errors().empty());
}

// An image page that carries a mark is still refused.
TEST_P(OwnGeometryJob, AMarkInTheImageIsRefused) {
    const SchemeRow* row = findRow(GetParam());
    ASSERT_NE(row, nullptr);
    sim::Host h;
    if (row->setup) row->setup(h, row->geo);
    BoardHarness hh(h, row->geo);
    hh.windowBlocks = 8;
    hh.markOffset = row->partMarkOffset;
    hh.editImage = [g = row->geo, at = row->partMarkOffset](UL b, std::vector<u8>& bytes) {
        const std::size_t main = std::size_t(g.mainWords) * (g.dataWidth / 8);
        for (std::size_t p = 0; p + g.pageBytes() <= bytes.size(); p += g.pageBytes())
            std::fill(bytes.begin() + std::ptrdiff_t(p + main), bytes.begin() + std::ptrdiff_t(p + g.pageBytes()),
                      u8(0xFF));
        if (b == 3) bytes[main + std::size_t(at)] = 0x00;
    };
    ASSERT_TRUE(hh.start(row->id));
    ASSERT_TRUE(hh.powerUp().has_value());
    std::vector<std::string> faults;
    hh.runJob(faults);
    ASSERT_FALSE(h.errors().empty());
    EXPECT_EQ(h.errors().back().code, 553u);
    EXPECT_TRUE(h.logContains("Datafile has invalid bad block mark: blk=3, page=0\n"));
}

INSTANTIATE_TEST_SUITE_P(Schemes, OwnGeometryJob, ::testing::Values(0x110u, 0x12Fu, 0x14Fu),
                         [](const auto& i) { return "x" + std::to_string(i.param); });
