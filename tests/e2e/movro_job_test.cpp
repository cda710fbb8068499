// Whole jobs of the Movro block-map schemes on parts with this part's pages
// (128 blocks, M = 20): every block of every part against the layout and the
// map pages worked out from the bad blocks, then read back.
#include <gtest/gtest.h>

#include "BoardJob.h"
#include "MovroRows.h"

namespace {

using e2e::BoardJob;
using e2e::kMain;
using e2e::kPageBytes;
using Bytes = std::vector<u8>;

// The highest 22 blocks (kMaxBad + 2) lie outside the plain data range in both tests, so with
// these values data ends below block 106.
constexpr u32 kBlocks = 128, kPages = 4, kMaxBad = 20;

std::set<UL> asUl(const std::set<u32>& s) { return {s.begin(), s.end()}; }

class MovroJob : public BoardJob {
protected:
    // Shared job for both schemes. The bad blocks fall on both sides of block 106: 3 lies in the
    // first six blocks, 20, 21, 50 and 100 in the data, and 106, 126 and 127 in the top 22. The
    // image fills all 128 blocks, so there is a pattern page to compare for any logical block.
    void run(UL id) {
        geometry(kBlocks, kPages, kMaxBad);
        bad = {{{}, {3, 100}, {50, 106, 127}, {20, 21, 126}}};
        host.setValue("Bad block handling type", id);
        // The AdiMovro test depends on these two numbers: it passes 2 to adiMovroMap, checks six
        // boot blocks and starts the data at 8, their sum.
        if (id == testkit::kAdiMovro) testkit::adiMovroSettings(host, 2, 6);
        host.setValue("Check BB Marker In DataFile", 0);
        start(patternImage(kBlocks));
        eraseProgramVerify();
    }
    // Socket s: logical l's pages on physical q.
    void expectData(u32 s, u32 l, u32 q) {
        for (u32 p = 0; p < nPages; ++p)
            EXPECT_TRUE(content(s, q, p) == imagePage(l, p)) << l << " on " << q << "/" << p;
    }
    // Checks logical blocks from `from` up to but not including `below`, so a caller can leave out
    // ranges that hold no plain image data.
    void expectReadBack(u32 s, u32 below, u32 from = 0) {
        const auto back = read(s);
        for (u32 l = from; l < below; ++l)
            for (u32 p = 0; p < nPages; ++p)
                EXPECT_TRUE(imagePage(back, l, p) == imagePage(l, p)) << "read " << l << "/" << p;
    }
};

}  // namespace

TEST_F(MovroJob, AdiMovroBootDataAndMapBlocks) {
    run(testkit::kAdiMovro);
    const u32 S = kMaxBad + 2;
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_FALSE(failed(s));
        const testkit::MovroMap m = testkit::adiMovroMap(asUl(bad[s]), kBlocks, kMaxBad, 2);
        // Boot blocks skip bad ones instead of being replaced: on socket index 1, bad block 3
        // moves logical 3 to 4.
        for (u32 k = 0; k < 6; ++k) expectData(s, k, skipped(s, k));
        for (u32 l = 8; l < kBlocks - S; ++l) {
            u32 q = l;
            // Data stays in place unless its block is in the replacement list. Blocks 20 and 21 of
            // socket index 3 move singly, without shifting block 22.
            for (auto [b, r] : m.replaced)
                if (b == l) q = u32(r);
            expectData(s, l, q);
        }
        for (u32 c = 0; c < 2; ++c) {
            Bytes want(kPageBytes, 0xFF);
            const Bytes sector = testkit::movroSector(m.entries, c, 0);
            std::copy(sector.begin(), sector.end(), want.begin());
            // The code is computed from `want`, so the sector has to be copied in first.
            const Bytes code = testkit::adiCode(want.data(), 8);
            std::copy(code.begin(), code.end(), want.begin() + kMain + 8);
            want[kMain + 14] = 0;
            EXPECT_TRUE(content(s, u32(m.mapBlocks[c]), 0) == want) << "map copy " << c;
            for (u32 p = 1; p < nPages; ++p)
                EXPECT_TRUE(content(s, u32(m.mapBlocks[c]), p) == Bytes(kPageBytes, 0xFF))
                    << "map copy " << c << "/" << p;
        }
        for (u32 q : bad[s]) EXPECT_TRUE(untouched(s, q)) << "bad " << q;
        expectReadBack(s, 6);
        // Logical blocks 6 and 7 are left out of both reads, as they are of the placement checks.
        expectReadBack(s, kBlocks - S, 8);
    }
    finish();
}

TEST_F(MovroJob, ZxMovroMapPagesAndReplacements) {
    run(testkit::kZxMovro);
    const u32 R0 = kBlocks - kMaxBad - 2;
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_FALSE(failed(s));
        const testkit::MovroMap m = testkit::zxMovroMap(asUl(bad[s]), kBlocks, kMaxBad);
        for (u32 l = 0; l < R0; ++l) {
            u32 q = l;
            for (auto [b, r] : m.replaced)
                if (b == l) q = u32(r);
            expectData(s, l, q);
        }
        // Sequence 1 on the first map block (logical R0), sequence 0 on the second.
        for (u32 seq = 0; seq < 2; ++seq) {
            const u32 q = u32(m.mapBlocks[seq == 0 ? 1 : 0]), logical = seq == 0 ? R0 + 1 : R0;
            // Unlike the AdiMovro page, nothing is added after the sector: the rest, spare bytes
            // included, stays 0xFF.
            Bytes want(kPageBytes, 0xFF);
            const Bytes sector = testkit::movroSector(m.entries, seq, 0);
            std::copy(sector.begin(), sector.end(), want.begin());
            EXPECT_TRUE(content(s, q, 0) == want) << "sequence " << seq;
            // Only page 0 is replaced by the map; later pages keep the image's data, where
            // AdiMovro leaves them erased.
            for (u32 p = 1; p < nPages; ++p) EXPECT_TRUE(content(s, q, p) == imagePage(logical, p)) << seq << "/" << p;
        }
        for (u32 q : bad[s]) EXPECT_TRUE(untouched(s, q)) << "bad " << q;
        expectReadBack(s, R0);
    }
    finish();
}
