// "MTK_MTD_MP" (0xD5) through the scheme harness: partitions from byte-count
// settings, the deselection of image blocks outside every used partition,
// the skip translation from block 0 and its range tests, the overlap refusal.
#include <gtest/gtest.h>

#include <algorithm>

#include "BoardHarness.h"
#include "LayoutChecker.h"
#include "MtkLayout.h"

using namespace testkit;

namespace {

constexpr UL kNone = 0xFFFFFFFF;
constexpr UL kB = 2048 * 4;  // main bytes of a block of the test geometry

Geometry geo() {
    Geometry g;
    g.devBlocks = 64;
    g.imgBlocks = 24;
    g.pagesPerBlk = 4;
    g.maxBadBlks = 6;
    return g;
}

class MtdMp : public SchemeFixture {
protected:
    // Partition i: {physical start in bytes or none, data size in bytes}.
    struct P {
        int i;
        long long start;  // < 0: not given
        UL size;
    };
    bool build(const std::vector<P>& parts, const Geometry& g = geo()) {
        for (const P& p : parts) {
            if (p.start >= 0) host.setValue("Partition " + std::to_string(p.i) + " Physical Start", u32(p.start));
            host.setValue("Partition " + std::to_string(p.i) + " Data Size", p.size);
        }
        SchemeHarness::setActive(0xF);
        harness(g);
        return h->build(0xD5);
    }
    void up(const BadSets& bad = {}) {
        h->bad = bad;
        ASSERT_EQ(h->powerUp(), 0) << lastError();
    }
    std::string lastError() const { return host.errors().empty() ? "no error" : host.errors().back().message; }
    std::array<UL, 4> phys(UL b) { return h->translate(b).value(); }
};

// Partition 0 at 0 with three blocks, partition 1 at 10 with two.
const std::vector<std::array<UL, 4>> kTwoParts = {
    {0, 0, 0, 0}, {1, 1, 2, 1}, {2, 2, 3, 2}, {10, 10, 11, 10}, {11, 11, 12, 11}};

TEST_F(MtdMp, EachPartitionGoesToItsOwnStartAndBadBlocksOfEarlierOnesShiftLaterOnes) {
    ASSERT_TRUE(build({{0, 0, 3 * kB}, {1, 10 * kB, 2 * kB}})) << lastError();
    up(BadSets{{{}, {}, {1}, {}}});
    for (UL b = 0; b < kTwoParts.size(); ++b) EXPECT_EQ(phys(b), kTwoParts[b]) << b;
    EXPECT_TRUE(host.logContains("Partition #0: PhyStartBlock#0, DataStartBlock#0, DataBlocks#3\n"));
    EXPECT_TRUE(host.logContains("Partition #1: PhyStartBlock#10, DataStartBlock#3, DataBlocks#2\n"));
    const auto& log = host.eventLog();
    const auto n1 = std::find(log.begin(), log.end(),
                              "Please note data blocks should be continuously allocated, NO padding data!!!!\n");
    ASSERT_NE(n1, log.end());
    ASSERT_NE(n1 + 1, log.end());
    EXPECT_EQ(*(n1 + 1), "Please note FW >= 5.35.00 required!!!!\n");
    EXPECT_EQ(h->scheme()->NumBlocksProgGet(), 24u);
    EXPECT_EQ(h->scheme()->NumBlocksReadGet(), 24u);
}

TEST_F(MtdMp, ByteCountsAreRoundedDownToWholeBlocks) {
    ASSERT_TRUE(build({{0, kB - 1, 3 * kB + kB - 1}, {1, 10 * kB + 5, 2 * kB + 1}})) << lastError();
    up();
    EXPECT_EQ(phys(0)[0], 0u);
    EXPECT_EQ(phys(2)[0], 2u);
    EXPECT_EQ(phys(3)[0], 10u);
    EXPECT_EQ(phys(4)[0], 11u);
    EXPECT_FALSE(host.selected(1, 5));
}

TEST_F(MtdMp, AnUnusedPartitionKeepsItsPlaceInTheImageAndItsBlocksAreDeselected) {
    // Partition 2 has no physical start: its four blocks (5 .. 8) still count.
    ASSERT_TRUE(build({{0, 0, 3 * kB}, {1, 10 * kB, 2 * kB}, {2, -1, 4 * kB}, {3, 20 * kB, 2 * kB}})) << lastError();
    EXPECT_TRUE(host.logContains("Partition #3: PhyStartBlock#20, DataStartBlock#9, DataBlocks#2\n"));
    EXPECT_FALSE(host.logContains("Partition #2:"));
    up();
    for (UL b = 0; b < 24; ++b) EXPECT_EQ(host.selected(1, b), b < 5 || b == 9 || b == 10) << b;
    EXPECT_EQ(phys(9)[0], 20u);
    EXPECT_EQ(phys(10)[3], 21u);
    // Their blocks are on no block of the part.
    for (UL b : {5u, 8u, 11u, 23u}) EXPECT_EQ(phys(b), (std::array<UL, 4>{kNone, kNone, kNone, kNone})) << b;
}

// A read of a part programmed with an unused partition and blocks past the
// last partition: the device algorithm reads the partitions' blocks and
// passes the others over.
TEST_F(MtdMp, ReadBackPassesOverBlocksOutsideThePartitions) {
    constexpr UL kPartB = 4096 * 64;
    host.setValue("Partition 0 Physical Start", 0);
    host.setValue("Partition 0 Data Size", 3 * kPartB);
    host.setValue("Partition 1 Data Size", 2 * kPartB);  // unused: image blocks 3 and 4
    host.setValue("Partition 2 Physical Start", 10 * kPartB);
    host.setValue("Partition 2 Data Size", 2 * kPartB);  // image blocks 5 and 6 on 10 and 11
    host.setValue("Check BB Marker In DataFile", 0);
    Geometry g = partGeometry();
    g.imgBlocks = 10;
    BoardHarness hh(host, g);
    hh.windowBlocks = 4;
    hh.bad = {{{}, {}, {}, {}}};
    hh.bad[0] = {1};
    ASSERT_TRUE(hh.start(0xD5)) << lastError();
    ASSERT_TRUE(hh.powerUp().has_value()) << lastError();
    std::vector<std::string> faults;
    hh.runJob(faults);
    const std::vector<u8> back = hh.readJob(0, faults);
    for (const auto& f : faults) ADD_FAILURE() << f;
    const std::size_t blockBytes = g.pageBytes() * g.pagesPerBlk;
    for (UL b = 0; b < g.imgBlocks; ++b) {
        const auto at = back.begin() + std::ptrdiff_t(b * blockBytes);
        const bool data = b < 3 || b == 5 || b == 6;
        if (data)
            EXPECT_TRUE(std::equal(at, at + std::ptrdiff_t(blockBytes), hh.image.begin() + (at - back.begin()))) << b;
        else EXPECT_TRUE(std::all_of(at, at + std::ptrdiff_t(blockBytes), [](u8 v) { return v == 0xA5; })) << b;
    }
}

TEST_F(MtdMp, BlocksTheHostLeftOutStayOut) {
    host.select(1, 1, false);
    ASSERT_TRUE(build({{0, 0, 3 * kB}})) << lastError();
    EXPECT_FALSE(host.selected(1, 1));
    EXPECT_TRUE(host.selected(1, 2));
}

TEST_F(MtdMp, WithoutPartitionSettingsNoBlockIsProgrammed) {
    ASSERT_TRUE(build({})) << lastError();
    for (UL b = 0; b < 24; ++b) EXPECT_FALSE(host.selected(1, b)) << b;
}

TEST_F(MtdMp, ATranslationBeyondThePartRaises40) {
    ASSERT_TRUE(build({{0, 0, 2 * kB}, {1, 62 * kB, 2 * kB}})) << lastError();
    up(BadSets{{{}, {}, {}, {63}}});  // socket index 3's block 63 moves logical 3 beyond the part
    EXPECT_EQ(phys(2)[0], 62u);
    EXPECT_FALSE(h->translate(3));
    EXPECT_EQ(host.errors().back().code, 40u);
}

TEST_F(MtdMp, AnInactiveSocketBeyondThePartRaises40Too) {
    ASSERT_TRUE(build({{0, 0, 2 * kB}, {1, 62 * kB, 2 * kB}})) << lastError();
    up(BadSets{{{}, {}, {}, {63}}});
    SchemeHarness::setActive(0x7);  // socket index 3 leaves the job; its list stays
    EXPECT_FALSE(h->translate(3));
    EXPECT_EQ(host.errors().back().code, 40u);
    EXPECT_EQ(phys(2)[3], 62u);
}

struct OverlapCase {
    UL startA, blocksA, startB, blocksB;
    bool refused;
};

TEST_F(MtdMp, PartitionsOverlappingOnThePartAreRefused) {
    const OverlapCase cases[] = {
        {0, 3, 2, 2, true},    // the last block of one is the first of the other
        {10, 2, 9, 2, true},   // the later partition starts before the earlier one's end
        {10, 4, 11, 1, true},  // one inside the other
        {0, 3, 3, 2, false},   // adjacent
        {0, 3, 1, 0, false},   // an empty partition occupies nothing
    };
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.startA) + "+" + std::to_string(c.blocksA) + " / " + std::to_string(c.startB) +
                     "+" + std::to_string(c.blocksB));
        const bool built = build({{0, c.startA * kB, c.blocksA * kB}, {5, c.startB * kB, c.blocksB * kB}});
        EXPECT_EQ(built, !c.refused);
        if (c.refused) {
            EXPECT_EQ(host.errors().back().code, 553u);
            EXPECT_EQ(host.errors().back().message, "Partition #0 and partition #5 overlap on the device\n");
        }
    }
}

}  // namespace
