// "Mixed style Multiple Partition" (Larkspin): the boot partition of blocks 0
// to 7 with 4 image blocks, the file-system partition from block 8 with L.
#include <optional>

#include "MpfTestKit.h"
#include "partition/BBMgr_LarkspinSkipType.h"

using namespace testkit;
using namespace mpftest;

namespace {

constexpr const char* kFile = "..\\BBMgr_LarkspinSkipType";
constexpr const char* kLength = "Larkspin FileSystem Partition Length";

class Larkspin : public SchemeFixture {
protected:
    // An empty length removes the setting instead of leaving it alone; otherwise a value set by an
    // earlier case would still be read.
    SchemeHarness& built(std::optional<UL> length, const Geometry& g = part4096(80)) {
        if (length) host.setValue(kLength, *length);
        else host.removeSetting(kLength);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(0xcb)) << (host.errors().empty() ? "" : host.errors().back().message);
        return hh;
    }
    // The cast is unchecked, so call this only while h holds a scheme built with id 0xcb.
    BBMgr_LarkspinSkipType& scheme() { return *static_cast<BBMgr_LarkspinSkipType*>(h->scheme()); }
};

}  // namespace

TEST_F(Larkspin, SelectionAndTolerance) {
    struct Case {
        std::optional<UL> length;
        // The image blocks are numbered without a gap: 0 to 3 for the boot partition, then L more
        // from 4, hence used = L + 4. The tolerance is the smaller of S = 4088 - L and the
        // device's allowance of 80.
        UL used, tolerance;  // blocks selected from 0; bad blocks tolerated in blocks 8 on
    } cases[] = {
        {100, 104, 80},            // S = 3988: the device's allowance
        {4070, 4074, 18},          // S = 18, below 20
        {4088, 4092, 0},           // the partition holds the data and nothing more
        {std::nullopt, 4012, 80},  // absent: L = 4096 - 80 - 8
        {4058, 4062, 30},          // S = 30 is below the allowance of 80: the partition holds no more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.used);
        // Clears what the previous case selected. The fourth case ends at 4012 after one that
        // reached 4092, so leftovers would fail it.
        for (UL b = 0; b < 4096; ++b) host.select(1, b, false);
        built(c.length);
        for (UL b = 0; b < 4096; ++b) ASSERT_EQ(host.selected(1, b), b < c.used) << b;
        // The boot partition has 8 blocks for 4 image blocks, whatever L is.
        EXPECT_EQ(scheme().m_PartMaxBad[0], 4u);
        EXPECT_EQ(scheme().m_PartMaxBad[1], c.tolerance);
        EXPECT_EQ(scheme().m_mpf.m_PartLength[1], c.used - 4);
    }
    // The host is shared by all five cases, so the count adds up to one commit for each build.
    EXPECT_EQ(host.commits(), 5u);
}

TEST_F(Larkspin, PartitionBudgetsFailTheSocket) {
    struct Case {
        UL length;
        // An empty set stands for a count of bad blocks in the second partition, filled in by the
        // loop below.
        std::set<UL> bad;
        const char* message;  // nullptr: the socket passes
    } cases[] = {
        {100, {1, 2, 3, 4}, nullptr},
        {100, {1, 2, 3, 4, 7}, "Not enough blocks in partition 0 on skt 3 \n"},
        {4070, {}, nullptr},
        {4070, {}, "Not enough blocks in partition 1 on skt 3 \n"},  // 19 bad from block 8
        {4058, {}, "Not enough blocks in partition 1 on skt 3 \n"},  // 31 against a room of 30
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i++);
        SchemeHarness::setActive(0xF);
        host.clearEventLog();
        SchemeHarness& hh = built(c.length);
        hh.bad[1] = c.bad;
        if (c.bad.empty()) {
            // The two rows of length 4070 differ only in their message, so the message picks 18
            // bad blocks, which just fit, or 19, which do not.
            const UL n = c.length == 4070 ? (c.message ? 19 : 18) : 31;
            // The last of 31 bad blocks is 190, so they all fall in the second partition and leave
            // the boot partition's budget untouched.
            for (UL b = 0; b < n; ++b) hh.bad[1].insert(100 + 3 * b);
        }
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), c.message ? 0x2u : 0u);
        if (c.message) {
            EXPECT_TRUE(host.logContains(c.message));
        }
    }
}

TEST_F(Larkspin, EachPartitionSkipsItsOwnBadBlocks) {
    SchemeHarness& hh = built(100);
    hh.bad[0] = {2, 3};
    hh.bad[1] = {8};
    hh.bad[2] = {7, 8, 9, 50};
    ASSERT_EQ(hh.powerUp(), 0);
    struct Case {
        // The shift starts afresh at block 8. Socket index 0 loses blocks 2 and 3, so logical 2
        // goes to 4, yet logical 4 still goes to 8. On index 2, bad block 7 shifts nothing,
        // because the four boot blocks end at 3; logical 45 passes 8, 9 and 50 and lands on 52.
        UL logical, phys[4];
    } cases[] = {{0, {0, 0, 0, 0}},      {1, {1, 1, 1, 1}},      {2, {4, 2, 2, 2}},
                 {3, {5, 3, 3, 3}},      {4, {8, 9, 10, 8}},     {5, {9, 10, 11, 9}},
                 {45, {49, 50, 52, 49}}, {46, {50, 51, 53, 50}}, {103, {107, 108, 110, 107}}};
    for (const Case& c : cases) {
        const auto t = *hh.translate(c.logical);
        for (int s = 0; s < 4; ++s) EXPECT_EQ(t[s], c.phys[s]) << c.logical << " socket index " << s;
    }
    // Past the device: no block.
    EXPECT_EQ((*hh.translate(4095))[0], kNone);
    // Logical 4091 is offset 4087 from block 8, which is the last block of the device on a socket
    // without bad blocks.
    EXPECT_EQ((*hh.translate(4091))[3], 4095u);
}

TEST_F(Larkspin, RefusedLengthAndSixteenBitWarning) {
    // 4089 is one above the limit. For the all-ones value, 8 + L in 32 bits would wrap to 7, so a
    // bound check on that sum would let it through.
    for (UL length : {4089u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(length);
        host.setValue(kLength, length);
        EXPECT_FALSE(harness(part4096(80)).build(0xcb));
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().file, kFile);
        EXPECT_EQ(host.errors().back().message, "Larkspin FileSystem Partition Length " + std::to_string(length) +
                                                    " exceeds the 4088 blocks from block 8 to the device's end.");
    }
    // The default length on a part with a large allowance wraps below zero.
    Geometry g = part4096(80);
    // 4096 - 4090 - 8 is -2, which as an unsigned length is far above 4088 and is refused like a
    // configured one.
    g.maxBadBlks = 4090;
    host.removeSetting(kLength);
    EXPECT_FALSE(harness(g).build(0xcb));
    EXPECT_EQ(host.errors().back().code, 553u);

    Geometry wide;
    wide.dataWidth = 16;
    wide.mainWords = 1024;
    wide.spareWords = 32;
    // The 16-bit part is only warned about: built still expects the build to succeed.
    built(40, wide);
    EXPECT_TRUE(host.logContains("Warning: Mixed style for 16bit device has not been implemented yet. Only support "
                                 "remapping function under 16bit mode.\n"));
}

TEST_F(Larkspin, AllocationFailure) {
    host.setValue(kLength, 100);
    // The third allocation fails, so two earlier ones are outstanding when the build gives up.
    host.failAllocAt(3);
    EXPECT_FALSE(harness(part4096(80)).build(0xcb));
    EXPECT_EQ(host.errors().back().message, "Malloc is not successful.");
    // The count is taken after destroy, which must release those two even though the build did not
    // finish.
    h->destroy();
    EXPECT_EQ(host.liveAllocations(), 0u);
}
