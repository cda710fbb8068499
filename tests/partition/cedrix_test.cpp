// "Cedrix MultiPartition": boot code, tokens and OS image partitions, the two
// reserves on the last block good on every socket, the per-partition budgets.
#include "MpfTestKit.h"
#include "partition/BBMgr_Cedrix_MultiPartition.h"

using namespace testkit;
using namespace mpftest;

namespace {

// The file text that the scheme's error records carry.
constexpr const char* kFile = "..\\BBMgr_Cedrix_MultiPartition";

// The settings must be at the host before built(), because the scheme reads them while it is being
// built. Bad blocks are entered in the harness afterwards and count from the next powerUp(), after
// which translate() shows the resulting layout.
class Cedrix : public SchemeFixture {
protected:
    void settings(UL bootMax, UL tokensMax, UL tokens, UL os) {
        host.setValue("CMP: BootCode Parition MaxBB", bootMax);
        host.setValue("CMP: Tokens Parition MaxBB", tokensMax);
        host.setValue("CMP: Tokens Parition Physical Block starts", tokens);
        host.setValue("CMP: OS Image Parition Physical Block starts", os);
    }
    SchemeHarness& built(const Geometry& g = part4096()) {
        SchemeHarness& hh = harness(g);
        // EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value;
        // the host's last error explains a failed build.
        EXPECT_TRUE(hh.build(0x5d)) << (host.errors().empty() ? "" : host.errors().back().message);
        return hh;
    }
    BBMgr_CedrixMP& scheme() { return *static_cast<BBMgr_CedrixMP*>(h->scheme()); }
};

}  // namespace

TEST_F(Cedrix, ReservesAreDeselectedAndLieOnTheLastBlockGoodOnEverySocket) {
    settings(4, 5, 100, 200);
    SchemeHarness& hh = built();
    for (UL b = 0; b < 4096; ++b) {
        // Each reserve is the tail of its partition: 4 blocks before the tokens start at 100 give
        // 96 to 99, and 5 before the OS start at 200 give 195 to 199.
        const bool reserve = (b >= 96 && b < 100) || (b >= 195 && b < 200);
        ASSERT_EQ(host.selected(1, b), !reserve) << b;
    }
    // Both ranges go out in one commit, and this happens in the build, before any power-up.
    EXPECT_EQ(host.commits(), 1u);
    EXPECT_TRUE(ose::DebugChannel::instance().contains("BCPMAXBB=#4, TPMAXBB=#5,TPBS=#100,OPBS=#200\n"));

    // Searching down from the end, 4095 is bad on socket 0 and 4094 on socket 2, so 4093 is the
    // first block good on all. The bad 4092 lies below it and must not matter.
    hh.bad[0] = {4095};
    hh.bad[2] = {4094, 4092};
    ASSERT_EQ(hh.powerUp(), 0);
    for (UL b : {96u, 97u, 99u, 195u, 199u}) {
        const auto t = hh.translate(b);
        ASSERT_TRUE(t) << b;
        for (int s = 0; s < 4; ++s) EXPECT_EQ((*t)[s], 4093u) << b;
    }
    // The blocks around the reserves translate as data blocks.
    EXPECT_EQ((*hh.translate(95))[0], 95u);
    EXPECT_EQ((*hh.translate(100))[0], 100u);
    EXPECT_EQ((*hh.translate(200))[0], 200u);
}

TEST_F(Cedrix, EachPartitionSkipsFromItsOwnStart) {
    settings(4, 5, 100, 200);
    SchemeHarness& hh = built();
    // Socket 0 has a bad block inside the boot partition and at both later starts. Socket 1 has
    // one in the boot reserve, which must shift neither the boot data below it nor the tokens
    // partition after it.
    hh.bad[0] = {3, 100, 200, 201};
    hh.bad[1] = {99};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0);
    struct Case {
        UL logical;
        UL phys[4];
    } cases[] = {{2, {2, 2, 2, 2}},
                 {3, {4, 3, 3, 3}},
                 {95, {96, 95, 95, 95}},
                 // A bad block at the tokens start counts for the tokens partition.
                 {100, {101, 100, 100, 100}},
                 {194, {195, 194, 194, 194}},
                 {200, {202, 200, 200, 200}},
                 {4000, {4002, 4000, 4000, 4000}}};
    // On socket 0 the bad block 3 moves logical 95 to 96 but has no effect from 100 on. There the
    // count starts anew: 100 goes to 101, and 200 passes two bad blocks to 202.
    for (const Case& c : cases) {
        const auto t = *hh.translate(c.logical);
        for (int s = 0; s < 4; ++s) EXPECT_EQ(t[s], c.phys[s]) << c.logical << " socket index " << s;
    }
    // The 40 allowed bad blocks are taken off the 4096 and the reserves of 4 and 5 added back,
    // which gives 4065.
    EXPECT_EQ(static_cast<BBMgr_CedrixMP*>(hh.scheme())->NumBlocksProgGet(), 4096u - 40u + 9u);
    // The OS image partition has no reserve: past the device on any socket, active or not, is 40.
    SchemeHarness::setActive(0x2);
    // Only socket 1 is active, and it could still place the block. Socket 0 has two bad blocks in
    // the OS partition, so 4094 would land on 4096, just past the device, and that refuses the
    // whole translation.
    EXPECT_FALSE(hh.translate(4094));
    EXPECT_EQ(host.errors().back().code, 40u);
    EXPECT_EQ(host.errors().back().file, kFile);
}

TEST_F(Cedrix, NoCommonGoodBlockAboveTheProgramCount) {
    Geometry g;
    g.devBlocks = g.imgBlocks = 64;  // programs 64 - 6 + 2 + 3 = 63 blocks
    settings(2, 3, 12, 24);
    SchemeHarness& hh = built(g);
    ASSERT_EQ(hh.powerUp(), 0);
    // The program count of 63 covers blocks 0 to 62, so 63 is the only block left for the
    // reserves.
    EXPECT_EQ((*hh.translate(10))[3], 63u);
    hh.bad[1] = {63};
    // With 63 bad on one socket, the next candidate, 62, lies within the programmed range.
    // Power-up still answers 0; the refusal comes only when a reserve block is translated.
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_FALSE(hh.translate(11));
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "Too many BadBlocks ERROR: Please use another chip to load!");
    // A smaller image leaves room again.
    g.imgBlocks = 60;
    // By the same sum 60 - 6 + 2 + 3 = 59 blocks are programmed, so 62 now lies above them and can
    // take the reserves.
    SchemeHarness& small = built(g);
    small.bad[1] = {63};
    ASSERT_EQ(small.powerUp(), 0);
    EXPECT_EQ((*small.translate(22))[0], 62u);
}

TEST_F(Cedrix, PartitionBudgetsFailTheSocketByItsIndex) {
    settings(4, 2, 100, 200);
    // The boot partition covers blocks 0 to 99 with a budget of 4, the tokens partition 100 to 199
    // with a budget of 2. Exactly the budget passes and one more fails. Bad blocks in the reserves
    // at 99 and 199 count too, while the five in the OS partition have no budget to exceed.
    struct Case {
        std::set<UL> bad;
        const char* message;  // nullptr: the socket passes
    } cases[] = {
        {{1, 2, 3, 4}, nullptr},
        {{1, 2, 3, 4, 99}, "There are too many bad blocks#5 in bootcode partition on DUT2 \n"},
        {{100, 150}, nullptr},
        {{100, 150, 199}, "There are too many bad blocks#3 in tokens partition on DUT2 \n"},
        // The boot partition is reported first.
        {{1, 2, 3, 4, 5, 100, 101, 102}, "There are too many bad blocks#5 in bootcode partition on DUT2 \n"},
        {{200, 201, 202, 203, 204}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "passes");
        SchemeHarness::setActive(0xF);
        // Two cases expect the same boot message, so the log is emptied each time; otherwise the
        // later one could be satisfied by the earlier one's entry.
        host.clearEventLog();
        SchemeHarness& hh = built();
        hh.bad[2] = c.bad;
        // The failed socket is reported through the mask and a verdict; power-up still answers 0
        // because other sockets remain.
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), c.message ? 0x4u : 0u);
        if (c.message) {
            EXPECT_TRUE(host.logContains(c.message));
            EXPECT_EQ(host.verdicts().back().op, AlgorithmTypes::READ);
        }
    }
    // The last socket failing answers 1.
    SchemeHarness::setActive(0x4);
    SchemeHarness& hh = built();
    hh.bad[2] = {1, 2, 3, 4, 5};
    EXPECT_EQ(hh.powerUp(), 1);
}

TEST_F(Cedrix, RefusedSettings) {
    // Each case supplies one more setting than the one before. The first missing one is reported,
    // which also fixes the order in which they are read.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, UL>> values;  // absent ones are left out
        const char* message;
    } cases[] = {
        {"boot reserve", {}, "Missed Special Feature 'CMP: BootCode Parition MaxBB'"},
        {"tokens reserve",
         {{"CMP: BootCode Parition MaxBB", 4}},
         "Missed Special Feature 'CMP: Tokens Parition MaxBB'"},
        {"tokens start",
         {{"CMP: BootCode Parition MaxBB", 4}, {"CMP: Tokens Parition MaxBB", 2}},
         "Missed CMP: Tokens Parition Physical Block starts'"},
        {"OS start",
         {{"CMP: BootCode Parition MaxBB", 4},
          {"CMP: Tokens Parition MaxBB", 2},
          {"CMP: Tokens Parition Physical Block starts", 100}},
         "Missed CMP: OS Image Parition Physical Block starts'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Values left from the case before would hide the missing setting.
        host.clearSettings();
        for (auto [name, v] : c.values) host.setValue(name, v);
        EXPECT_FALSE(harness(part4096()).build(0x5d));
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().file, kFile);
        EXPECT_EQ(host.errors().back().message, c.message);
    }
    // In the first layout a boot reserve of 101 does not fit below block 100; in the second a
    // tokens reserve of 100 would fill the whole 100-block partition. In the third 50 - 100 wraps
    // to a huge size, so the order of the two starts needs its own message.
    struct Layout {
        UL bootMax, tokensMax, tokens, os;
        const char* message;
    } layouts[] = {
        {101, 2, 100, 200, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock"},
        {4, 100, 100, 200, "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
        // The unsigned test lets an OS image partition before the tokens through.
        {4, 2, 100, 50,
         "ERROR: 'CMP: OS Image Parition Physical Block starts' is below 'CMP: Tokens Parition Physical Block "
         "starts'"},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.message);
        settings(l.bootMax, l.tokensMax, l.tokens, l.os);
        EXPECT_FALSE(harness(part4096()).build(0x5d));
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, l.message);
    }
    // The limits themselves pass.
    settings(100, 99, 100, 200);
    // A boot reserve of 100 may take the whole boot partition, but the tokens reserve must leave
    // at least one block: 99 of the 100.
    EXPECT_TRUE(harness(part4096()).build(0x5d));
}
