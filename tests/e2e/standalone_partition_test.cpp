// Whole jobs of the stand-alone partition schemes on four sockets with
// different bad blocks: program, verify and read pass, and every part holds
// each image block on the block worked out here from its bad blocks, page by
// page, with bad blocks untouched and every other block erased.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "PartitionJob.h"

namespace {


// The n-th good block at or after `from` among blocks for which `bad` is false.
u32 nthGood(const std::function<bool(u32)>& bad, u32 from, u32 n) {
    for (u32 q = from;; ++q)
        if (!bad(q) && n-- == 0) return q;
}

class StandaloneJob : public e2e::PartitionJob {
protected:
    // Runs the job and checks every socket's part against `where` (s):
    // image block -> physical block.
    void runAndCompare(const std::function<std::map<u32, u32>(u32 s)>& where) {
        ASSERT_TRUE(host.verdicts().empty()) << "power-up failed a socket";
        eraseProgramVerify();
        EXPECT_TRUE(host.verdicts().empty()) << "program or verify failed a socket";
        for (u32 s = 0; s < 4; ++s) {
            const std::map<u32, u32> at = where(s);
            std::set<u32> used;
            for (const auto& [l, q] : at) {
                ASSERT_FALSE(bad[s].count(q)) << "the model puts block " << l << " on a bad block";
                ASSERT_TRUE(used.insert(q).second) << "two image blocks on " << q;
            }
            expectPartsAndRead(s, at, [&](u32 l, u32 p) { return imagePage(l, p); });
        }
        finish();
    }
    std::function<bool(u32)> isBad(u32 s) const {
        return [this, s](u32 q) { return bad[s].count(q) != 0; };
    }
};

TEST_F(StandaloneJob, CedrixThreePartitionsWithReserves) {
    geometry(48, 8, 8);
    host.setValue("Bad block handling type", 0x5d);
    host.setValue("CMP: BootCode Parition MaxBB", 2);
    host.setValue("CMP: Tokens Parition MaxBB", 3);
    host.setValue("CMP: Tokens Parition Physical Block starts", 12);
    host.setValue("CMP: OS Image Parition Physical Block starts", 24);
    // The tokens start, the OS start with a boot bad block, the boot reserve, both reserves.
    bad = {{{12}, {3, 24}, {10, 11}, {9, 20, 23, 30}}};
    start(patternImage(36));
    // Reserves 10-11 and 21-23 hold no data.
    runAndCompare([&](u32 s) { return placement(s, {{0, 11, 10}, {12, 23, 9}, {24, 47, 12}}); });
}

TEST_F(StandaloneJob, MultiplePartitionStyleBothStyles) {
    geometry(48, 8, 8);
    settings(0x151, {{0, 15, 16}, {16, 39, 20}});
    host.setValue("QMP Partition 1 Attribute", 0);
    host.setValue("QMP Partition 2 Attribute", 1);
    // Style 0 keeps block 5 off socket index 0; style 1 skips from block 16.
    bad = {{{5}, {16, 17}, {15, 39}, {20, 25, 30, 38}}};
    start(patternImage(36));
    runAndCompare([&](u32 s) {
        std::map<u32, u32> at = placement(s, {{16, 39, 20}});
        for (u32 l = 0; l < 16; ++l)
            if (!bad[s].count(l)) at[l] = l;
        return at;
    });
}

TEST_F(StandaloneJob, XorRemappingOnA128MiBPart) {
    geometry(1024, 32, 16);  // 128 KiB of main bytes a block: remapped = device XOR 992
    settings(0x56, {{0, 15, 12}, {16, 31, 12}});
    // Remapped 0 (image block 0's home), 8 and 31, 15 and 16 (both sides of the boundary).
    bad = {{{992}, {1000, 1023}, {1007, 1008}, {}}};
    start(patternImage(28));
    runAndCompare([&](u32 s) {
        std::map<u32, u32> at;
        auto remappedBad = [&](u32 m) { return bad[s].count(m ^ 992u) != 0; };
        for (u32 p = 0; p < 2; ++p)
            for (u32 j = 0; j < 12; ++j) at[16 * p + j] = nthGood(remappedBad, 16 * p, j) ^ 992u;
        return at;
    });
}

TEST_F(StandaloneJob, LarkspinBootAndFileSystemPartitions) {
    geometry(48, 8, 8);
    host.setValue("Bad block handling type", 0xcb);
    host.setValue("Larkspin FileSystem Partition Length", 20);
    bad = {{{2, 3}, {7, 8}, {1, 2, 3, 4}, {8, 9, 20}}};
    start(patternImage(24));
    runAndCompare([&](u32 s) {
        std::map<u32, u32> at;
        for (u32 l = 0; l < 4; ++l) at[l] = nthGood(isBad(s), 0, l);
        for (u32 l = 4; l < 24; ++l) at[l] = nthGood(isBad(s), 8, l - 4);
        return at;
    });
}

}  // namespace
