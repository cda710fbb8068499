// The whole job through the device algorithm on the scheme's own geometry,
// with its defaults: the image mark check on (the host's image carries no
// mark), the table pages the scheme builds are not the image's and are not
// checked for one.
#include <gtest/gtest.h>

#include <memory>

#include "BoardHarness.h"
#include "LayoutChecker.h"

using namespace testkit;

namespace {
class OwnGeometryJob : public ::testing::TestWithParam<UL> {
protected:
    // The row's settings on the board of its geometry, power-up done.
    BoardHarness& started(const BadSets& bad = {}, std::function<void(UL, std::vector<u8>&)> edit = {}) {
        const SchemeRow* r = findRow(GetParam());
        EXPECT_NE(r, nullptr);
        row = *r;
        if (row.setup) row.setup(h, row.geo);
        hh = std::make_unique<BoardHarness>(h, row.geo);
        hh->windowBlocks = 8;
        hh->markOffset = row.partMarkOffset;
        hh->bad = bad;
        hh->editImage = std::move(edit);
        EXPECT_TRUE(hh->start(row.id));
        EXPECT_TRUE(hh->powerUp().has_value());
        return *hh;
    }
    SchemeRow row{0};
    sim::Host h;
    std::unique_ptr<BoardHarness> hh;
};
}  // namespace

// Socket index 2's last block is bad: its tables lie one block lower.
TEST_P(OwnGeometryJob, PassesWithTheImageMarkCheckOn) {
    BoardHarness& b = started(BadSets{{{5}, {}, {findRow(GetParam())->geo.devBlocks - 1}, {}}});
    std::vector<std::string> faults;
    b.runJob(faults);
    for (const auto& f : faults) ADD_FAILURE() << f;
    EXPECT_TRUE(h.verdicts().empty());
    EXPECT_TRUE(h.errors().empty());
}

// An image page that carries a mark is still refused.
TEST_P(OwnGeometryJob, AMarkInTheImageIsRefused) {
    const Geometry g = findRow(GetParam())->geo;
    const s32 at = findRow(GetParam())->partMarkOffset;
    BoardHarness& b = started({}, [g, at](UL block, std::vector<u8>& bytes) {
        const std::size_t main = std::size_t(g.mainWords) * (g.dataWidth / 8);
        for (std::size_t p = 0; p + g.pageBytes() <= bytes.size(); p += g.pageBytes())
            std::fill(bytes.begin() + std::ptrdiff_t(p + main), bytes.begin() + std::ptrdiff_t(p + g.pageBytes()),
                      u8(0xFF));
        if (block == 3) bytes[main + std::size_t(at)] = 0x00;
    });
    std::vector<std::string> faults;
    b.runJob(faults);
    ASSERT_FALSE(h.errors().empty());
    EXPECT_EQ(h.errors().back().code, 553u);
    EXPECT_TRUE(h.logContains("Datafile has invalid bad block mark: blk=3, page=0\n"));
}

INSTANTIATE_TEST_SUITE_P(Schemes, OwnGeometryJob, ::testing::Values(0x110u, 0x12Fu, 0x14Fu),
                         [](const auto& i) { return "x" + std::to_string(i.param); });
