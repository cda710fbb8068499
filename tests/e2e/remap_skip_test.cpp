// The simple remap and skip layouts in whole jobs on parts of this system's
// page size: "File System style", "VUL No Map style" and its Config variant,
// QOB, "Skip HCC EFFS" and the Segger emFile skip layout. Every block of every
// part is compared with the placement worked out here, then read back.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "BoardJob.h"
#include "RemapRows.h"

namespace {

using e2e::BoardJob;
using e2e::kMain;
using e2e::kPageBytes;

class RemapJob : public BoardJob {
protected:
    // Every block of socket s: a placed block (physical -> logical) holds
    // `page` (l, p) on each page, a bad block is untouched, the rest erased.
    template <class PageOf>
    void expectParts(u32 s, const std::map<u32, u32>& holds, PageOf page) {
        for (u32 q = 0; q < nBlocks; ++q) {
            SCOPED_TRACE("socket index " + std::to_string(s) + " block " + std::to_string(q));
            if (bad[s].count(q)) {
                EXPECT_TRUE(untouched(s, q));
            } else if (auto it = holds.find(q); it != holds.end()) {
                for (u32 p = 0; p < nPages; ++p) ASSERT_TRUE(content(s, q, p) == page(it->second, p)) << "page " << p;
            } else {
                ASSERT_TRUE(erased(s, q));
            }
        }
    }
    // A read of socket s gives `page` (l, p) back for every logical block of `holds`.
    template <class PageOf>
    void expectRead(u32 s, const std::map<u32, u32>& holds, PageOf page) {
        const std::vector<u8> back = read(s);
        for (const auto& [q, l] : holds)
            for (u32 p = 0; p < nPages; ++p)
                ASSERT_TRUE(imagePage(back, l, p) == page(l, p))
                    << "read, socket " << s << " block " << l << " page " << p;
    }
    // Skip placement of image blocks 0 .. blocks - 1 on socket s (physical -> logical).
    std::map<u32, u32> skipHolds(u32 s, u32 blocks) const {
        std::map<u32, u32> h;
        for (u32 l = 0; l < blocks; ++l) h[skipped(s, l)] = l;
        return h;
    }
};

// The reserved area is blocks 56 to 63; each bad block takes the next RBA block
// not bad, counted up from 56, and page 0 of block 0 carries the pairs.
TEST_F(RemapJob, FileSystemStyleReplacementsAndMapPageOnEveryPart) {
    const u32 D = 64, M = 8, rba = D - M;
    geometry(D, 4, M);
    bad = {{{}, {5, 9}, {3, 56}, {20, 57, 58, 63}}};
    host.setValue("Bad block handling type", 0x0B);
    start(patternImage(rba));
    EXPECT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    const std::map<u32, std::vector<std::pair<u32, u32>>> pairs = {{0, {}},
                                                                   {1, {{5, 56}, {9, 57}}},
                                                                   {2, {{3, 57}, {56, 58}}},
                                                                   {3, {{20, 56}, {57, 59}, {58, 60}, {63, 61}}}};
    for (u32 s = 0; s < 4; ++s) {
        std::vector<u8> map = imagePage(0, 0);
        std::fill(map.begin() + 8, map.end(), u8(0xFF));
        std::map<u32, u32> holds, moved;
        for (u32 k = 0; k < pairs.at(s).size(); ++k) {
            const auto [b, r] = pairs.at(s)[k];
            map[8 + 4 * k] = u8(b), map[9 + 4 * k] = u8(b >> 8), map[10 + 4 * k] = u8(r), map[11 + 4 * k] = 0;
            moved[b] = r;
        }
        for (u32 l = 0; l < rba; ++l) holds[moved.count(l) ? moved[l] : l] = l;
        auto page = [&](u32 l, u32 p) { return l == 0 && p == 0 ? map : imagePage(l, p); };
        expectParts(s, holds, page);
        expectRead(s, holds, page);
    }
    finish();
}

class VulJob : public RemapJob, public ::testing::WithParamInterface<u32> {};

// A = 256, R = 16 on this part: the image area is blocks 0 to 239, the pool
// 240 to 255, replacements from 255 down past the pool's bad blocks; nothing
// from block 240 on is written.
TEST_P(VulJob, ReplacementsFromThePoolTopOnEveryPart) {
    geometry(300, 64, 80);
    bad = {{{}, {3, 7}, {3, 255}, {10, 241, 250, 260}}};
    host.setValue("Bad block handling type", GetParam());
    start(patternImage(12));
    EXPECT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    const std::map<u32, u32> moved[4] = {{}, {{3, 255}, {7, 254}}, {{3, 254}}, {{10, 255}}};
    for (u32 s = 0; s < 4; ++s) {
        std::map<u32, u32> holds;
        for (u32 l = 0; l < 12; ++l) holds[moved[s].count(l) ? moved[s].at(l) : l] = l;
        auto page = [&](u32 l, u32 p) { return imagePage(l, p); };
        expectParts(s, holds, page);
        expectRead(s, holds, page);
    }
    finish();
}

INSTANTIATE_TEST_SUITE_P(Schemes, VulJob, ::testing::Values(0x7Fu, 0xA9u),
                         [](const auto& i) { return i.param == 0x7F ? std::string("NoMap") : std::string("Config"); });

// QOB: the skip layout from block 0; a bad block 1 (the IFBS block) fails its
// socket, which then receives nothing.
TEST_F(RemapJob, QobSkipsBadBlocksAndFailsABadIfbsBlock) {
    geometry(64, 4, 8);
    bad = {{{}, {5, 6}, {1}, {20, 63}}};
    host.setValue("Bad block handling type", 0x92);
    start(patternImage(24));
    EXPECT_TRUE(host.logContains("\tIFBS block of DUT3\tis bad\n"));
    ASSERT_TRUE(host.socketVerdict(2).has_value());
    EXPECT_EQ(host.socketVerdict(2)->op, AlgorithmTypes::READ);
    eraseProgramVerify();
    for (u32 s : {0u, 1u, 3u}) {
        EXPECT_FALSE(failed(s));
        const std::map<u32, u32> holds = skipHolds(s, 24);
        auto page = [&](u32 l, u32 p) { return imagePage(l, p); };
        expectParts(s, holds, page);
        expectRead(s, holds, page);
    }
    EXPECT_EQ(skipped(1, 5), 7u);
    for (u32 q = 0; q < nBlocks; ++q) EXPECT_TRUE(untouched(2, q) || bad[2].count(q)) << q;
    finish();
}

// HCC EFFS: page 63 of block 0 is each socket's bad-block page, worked out
// here field by field; pages 0 to 62 and every other block the skip layout's.
TEST_F(RemapJob, HccEffsBadBlockPageInTheLastPageOfBlockZero) {
    geometry(64, 64, 8);
    bad = {{{}, {5}, {5, 40}, {2, 3, 63}}};
    host.setValue("Bad block handling type", 0xA6);
    start(patternImage(6));
    EXPECT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    for (u32 s = 0; s < 4; ++s) {
        std::vector<u8> bb(kPageBytes, 0xFF);
        const u8 head[] = {0x42, 0x23, 0x1A, 0xBB}, tail[] = {0x53, 0x74, 0x98, 0x78};
        std::copy(head, head + 4, bb.begin());
        std::copy(tail, tail + 4, bb.begin() + 2056);
        bb[8] = u8(bad[s].size()), bb[9] = 0;
        std::size_t at = 10;
        for (u32 b : bad[s]) bb[at++] = u8(b), bb[at++] = u8(b >> 8);
        const u32 crc = testkit::hccCrcBitwise(bb.data() + 8, 2040);
        for (int i = 0; i < 4; ++i) bb[4 + std::size_t(i)] = u8(crc >> (8 * i));
        const u32 code = testkit::hccPositionBitwise(bb.data(), 2048);
        for (int i = 0; i < 4; ++i) bb[2052 + std::size_t(i)] = u8(code >> (8 * i));
        const std::map<u32, u32> holds = skipHolds(s, 6);
        auto page = [&](u32 l, u32 p) { return l == 0 && p == 63 ? bb : imagePage(l, p); };
        expectParts(s, holds, page);
        expectRead(s, holds, page);
    }
    finish();
}

// Segger emFile: block 0 holds the image as given (on-die ECC off); every
// other block carries the part's on-die parity in its spare area.
TEST_F(RemapJob, SeggerEmfileOnDieEccOnEveryBlockButZero) {
    geometry(64, 4, 8);
    bad = {{{}, {5, 6}, {1}, {30, 63}}};
    host.setValue("Bad block handling type", 0x13D);
    start(patternImage(12));
    EXPECT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_EQ(skipped(1, 5), 7u);
    EXPECT_EQ(skipped(1, 6), 8u);
    for (u32 s = 0; s < 4; ++s) {
        const std::map<u32, u32> holds = skipHolds(s, 12);
        for (u32 q = 0; q < nBlocks; ++q) {
            SCOPED_TRACE("socket index " + std::to_string(s) + " block " + std::to_string(q));
            const auto h = holds.find(q);
            if (h == holds.end()) {
                EXPECT_TRUE(bad[s].count(q) ? untouched(s, q) : erased(s, q));
                continue;
            }
            for (u32 p = 0; p < nPages; ++p) {
                if (h->second == 0) {
                    ASSERT_TRUE(content(s, q, p) == imagePage(0, p)) << p;
                    continue;
                }
                expectOnDieParity(content(s, q, p), imagePage(h->second, p));
                if (HasFatalFailure()) return;
            }
        }
        // Read gives back the main areas (the part corrects with its ECC).
        const std::vector<u8> back = read(s);
        for (u32 l = 0; l < 12; ++l)
            for (u32 p = 0; p < nPages; ++p) {
                const std::vector<u8> got = imagePage(back, l, p), want = imagePage(l, p);
                ASSERT_TRUE(std::equal(got.begin(), got.begin() + kMain, want.begin())) << l << " " << p;
            }
    }
    finish();
}
}  // namespace
