// Whole jobs of the SMP partition skip schemes, the three-style scheme and
// the mixed IGNORE/SKIP scheme on four sockets with different bad blocks:
// erase, blank check, program, verify and read pass, and every block of every
// part holds what is worked out here from its bad blocks, page by page (an
// in-place bad block missing on its own socket only, the boot blocks carrying
// the image's first block), bad blocks untouched, every other block erased.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "PartitionJob.h"

namespace {

using Bad = std::set<u32>;
using Placement = std::map<u32, u32>;  // image block -> physical block

// Skip: image blocks start .. start + length - 1 on the good blocks from
// start, the last one at most `last`.
void skipFrom(const Bad& bad, u32 start, u32 length, u32 last, Placement& at) {
    u32 q = start;
    for (u32 l = start; l < start + length; ++l, ++q) {
        while (bad.count(q)) ++q;
        if (q <= last) at[l] = q;
    }
}
// By pairs: a pair holding a bad block is passed whole.
void pairsFrom(const Bad& bad, u32 start, u32 length, Placement& at) {
    u32 c = start;
    for (u32 l = start; l < start + length; l += 2, c += 2) {
        while (bad.count(c) || bad.count(c + 1)) c += 2;
        at[l] = c;
        at[l + 1] = c + 1;
    }
}
// In place: every block on itself, a bad one (by pairs: a pair holding one) on none.
void inPlace(const Bad& bad, u32 start, u32 length, bool pairs, Placement& at) {
    for (u32 l = start; l < start + length; ++l) {
        const u32 mate = pairs ? (l - start) % 2 == 0 ? l + 1 : l - 1 : l;
        if (!bad.count(l) && !bad.count(mate)) at[l] = l;
    }
}

class MixedPartitionJob : public e2e::PartitionJob {
protected:
    MixedPartitionJob() { geometry(48, 8, 8); }

    // "SMP Partition Number" and the partitions, in pages.
    void smp(u32 scheme, const std::vector<e2e::Partition>& parts) {
        host.setValue("Bad block handling type", scheme);
        host.setValue("SMP Partition Number", u32(parts.size()));
        for (u32 p = 0; p < parts.size(); ++p) {
            const std::string n = "SMP Partition " + std::to_string(p + 1);
            host.setValue(n + " Start", parts[p].start * nPages);
            host.setValue(n + " End", (parts[p].end + 1) * nPages - 1);
            host.setValue(n + " Length", parts[p].length * nPages);
        }
    }
    // Runs the job; `where` (s) gives socket s's placement, `page` (l, p) the
    // bytes each placed image page holds.
    template <class PageOf>
    void run(const std::function<Placement(u32 s)>& where, PageOf page) {
        ASSERT_TRUE(host.verdicts().empty()) << "power-up failed a socket";
        eraseProgramVerify();
        EXPECT_TRUE(host.verdicts().empty()) << "the job failed a socket";
        for (u32 s = 0; s < 4; ++s) {
            const Placement at = where(s);
            std::set<u32> used;
            for (const auto& [l, q] : at) {
                ASSERT_FALSE(bad[s].count(q)) << "the model puts block " << l << " on a bad block";
                ASSERT_TRUE(used.insert(q).second) << "two image blocks on " << q;
            }
            expectPartsAndRead(s, at, page);
        }
        finish();
    }
    void run(const std::function<Placement(u32 s)>& where) {
        run(where, [&](u32 l, u32 p) { return imagePage(l, p); });
    }
};

TEST_F(MixedPartitionJob, SkipWithPartitionStyle) {
    smp(0x42, {{0, 11, 9}, {12, 23, 9}, {26, 47, 16}});
    // A partition's first block, a run up to its end, the gap (24-25), the last block.
    bad = {{{1, 12}, {9, 10, 11}, {24, 25, 26}, {5, 40, 47}}};
    start(patternImage(48));
    run([&](u32 s) {
        Placement at;
        skipFrom(bad[s], 0, 9, 11, at);
        skipFrom(bad[s], 12, 9, 23, at);
        skipFrom(bad[s], 26, 16, 47, at);
        return at;
    });
}

TEST_F(MixedPartitionJob, OmapBootBlocksCarryTheFirstImageBlock) {
    smp(0x78, {{0, 3, 1}, {4, 23, 15}, {24, 39, 12}});
    // One bad block in the boot partition; blocks 40-47 lie in no partition.
    bad = {{{1}, {3}, {4, 5, 23}, {24, 41}}};
    start(patternImage(48));
    run(
        [&](u32 s) {
            Placement at;
            skipFrom(bad[s], 0, 3, 3, at);
            skipFrom(bad[s], 4, 15, 23, at);
            skipFrom(bad[s], 24, 12, 39, at);
            return at;
        },
        [&](u32 l, u32 p) { return imagePage(l <= 3 ? 0 : l, p); });
}

TEST_F(MixedPartitionJob, NoOmapFirstPartitionKeepsItsBlocks) {
    smp(0x95, {{0, 11, 9}, {12, 23, 9}, {24, 39, 12}});
    // Socket index 1 pushes the first partition's last two image blocks past its End.
    bad = {{{}, {2, 7}, {12, 13}, {11, 39}}};
    start(patternImage(48));
    run([&](u32 s) {
        Placement at;
        skipFrom(bad[s], 0, 12, 11, at);  // all twelve in the job
        skipFrom(bad[s], 12, 9, 23, at);
        skipFrom(bad[s], 24, 12, 39, at);
        return at;
    });
}

TEST_F(MixedPartitionJob, V21PairsInTheSpecialRange) {
    smp(0xd7, {{0, 11, 9}, {12, 23, 8}, {24, 47, 16}});
    host.setValue("SWP: Special Range Start Block", 12);
    host.setValue("SWP: Special Range End Block", 47);
    bad = {{{3}, {13}, {14, 15, 30}, {25, 26, 40}}};
    start(patternImage(48));
    run([&](u32 s) {
        Placement at;
        skipFrom(bad[s], 0, 9, 11, at);
        pairsFrom(bad[s], 12, 8, at);
        pairsFrom(bad[s], 24, 16, at);
        return at;
    });
}

TEST_F(MixedPartitionJob, ThreeStylesByPosition) {
    host.setValue("Bad block handling type", 0xf3);
    const u32 parts[3][3] = {{0, 8, 8}, {8, 12, 12}, {20, 24, 28}};
    for (u32 p = 0; p < 3; ++p) {
        const std::string n = "ALG_MBBS: Partition " + std::to_string(p);
        host.setValue(n + " Start", parts[p][0]);
        host.setValue(n + " Length", parts[p][1]);
        host.setValue(n + " Size", parts[p][2]);
    }
    // In place (5), by pairs (9: the pair 8-9), skipping (20, 21).
    bad = {{{5}, {9}, {20, 21}, {7, 19, 30}}};
    start(patternImage(48));
    run([&](u32 s) {
        Placement at;
        inPlace(bad[s], 0, 8, false, at);
        inPlace(bad[s], 8, 12, true, at);
        skipFrom(bad[s], 20, 24, 47, at);
        return at;
    });
}

TEST_F(MixedPartitionJob, MixedIgnoreAndSkip) {
    host.setValue("Bad block handling type", 0x153);
    for (u32 n = 1; n <= 256; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        const bool used = n <= 2;
        host.setValue(p + " Start", n == 1 ? 0 : used ? 16 : ~0u);
        host.setValue(p + " End", n == 1 ? 15 : used ? 47 : ~0u);
        host.setValue(p + " Length", n == 1 ? 12 : used ? 28 : 0);
        host.setValue(p + " Attribute", n == 1 ? 1 : used ? 2 : ~0u);
    }
    bad = {{{3}, {3, 17}, {11, 16}, {}}};
    start(patternImage(48));
    run([&](u32 s) {
        Placement at;
        inPlace(bad[s], 0, 12, false, at);
        skipFrom(bad[s], 16, 28, 47, at);
        return at;
    });
}

}  // namespace
