// The rank helper: the n-th block not listed, counted up or down from a start
// up to a bound.
#include <gtest/gtest.h>

#include <vector>

#include "TableBlocks.h"

using tableblocks::kNone;
using tableblocks::Toward;

namespace {

UL rank(const std::vector<UL>& bad, UL n, UL from, Toward dir, UL bound) {
    return tableblocks::NthNotListed([&](UL i) { return bad[i]; }, UL(bad.size()), n, from, dir, bound);
}

// The count as the remap schemes describe it, block by block.
UL walk(const std::vector<UL>& bad, UL n, UL from, Toward dir, UL bound) {
    auto listed = [&](long b) {
        for (UL x : bad)
            if (long(x) == b) return true;
        return false;
    };
    const long step = dir == Toward::Up ? 1 : -1;
    for (long b = long(from); dir == Toward::Up ? b <= long(bound) : b >= long(bound); b += step)
        if (!listed(b) && n-- == 0) return UL(b);
    return kNone;
}

}  // namespace

TEST(NthNotListed, CountsUpAndDownToTheBound) {
    struct Case {
        std::vector<UL> bad;
        UL n, from;
        Toward dir;
        UL bound, expect;
    } cases[] = {
        // Up from the start of a reserved area of 16 blocks (1008 .. 1023).
        {{5, 9}, 0, 1008, Toward::Up, 1023, 1008},
        {{5, 9}, 1, 1008, Toward::Up, 1023, 1009},
        {{5, 1008}, 0, 1008, Toward::Up, 1023, 1009},  // the area's first block listed
        {{5, 1008}, 1, 1008, Toward::Up, 1023, 1010},
        {{1008, 1008, 1009}, 0, 1008, Toward::Up, 1023, 1010},  // listed twice
        {{}, 15, 1008, Toward::Up, 1023, 1023},                 // the last block
        {{}, 16, 1008, Toward::Up, 1023, kNone},                // one past it
        {{1020}, 15, 1008, Toward::Up, 1023, kNone},
        {{1020}, 14, 1008, Toward::Up, 1023, 1023},
        {{1023}, 15, 1008, Toward::Up, 1023, kNone},  // the bound itself listed
        {{}, 0, 10, Toward::Up, 9, kNone},            // start beyond the bound
        {{}, 0, 0xFFFFFFFFu, Toward::Up, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {{0xFFFFFFFEu}, 1, 0xFFFFFFFDu, Toward::Up, 0xFFFFFFFFu, 0xFFFFFFFFu},
        // Down from the top of a pool of 32 (480 .. 511).
        {{3, 7}, 0, 511, Toward::Down, 480, 511},
        {{3, 7}, 1, 511, Toward::Down, 480, 510},
        {{3, 511}, 0, 511, Toward::Down, 480, 510},
        {{480, 481, 600}, 29, 511, Toward::Down, 480, 482},
        {{480, 481, 600}, 30, 511, Toward::Down, 480, kNone},  // a full pool
        {{482, 600}, 30, 511, Toward::Down, 480, 480},
        {{480}, 31, 511, Toward::Down, 480, kNone},  // the bound itself listed
        {{0}, 0, 0, Toward::Down, 0, kNone},
        {{}, 0, 3, Toward::Down, 5, kNone},  // start below the bound
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rank(c.bad, c.n, c.from, c.dir, c.bound), c.expect)
            << (c.dir == Toward::Up ? "up" : "down") << " n " << c.n << " from " << c.from << " bound " << c.bound;
        if (c.from < 0x10000000u) {
            EXPECT_EQ(walk(c.bad, c.n, c.from, c.dir, c.bound), c.expect) << "the walk, n " << c.n;
        }
    }
}

// Over seeded lists, every rank in both directions agrees with the walk.
TEST(NthNotListed, AgreesWithTheBlockByBlockWalk) {
    for (u32 seed = 1; seed < 120; ++seed) {
        std::vector<UL> bad;
        u32 x = seed * 2654435761u;
        for (UL b = 0; b < 80; ++b) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            if (x % 3 == 0) bad.push_back(b);
            if (x % 17 == 0) bad.push_back(b);  // a block listed twice
        }
        for (UL from : {0u, 17u, 40u, 79u})
            for (UL bound : {0u, 20u, 60u, 79u})
                for (UL n = 0; n < 70; n += 3)
                    for (Toward dir : {Toward::Up, Toward::Down})
                        ASSERT_EQ(rank(bad, n, from, dir, bound), walk(bad, n, from, dir, bound))
                            << "seed " << seed << " n " << n << " from " << from << " bound " << bound;
    }
}

// A large rank does not walk block by block.
TEST(NthNotListed, LargeRanksAnswerAtOnce) {
    EXPECT_EQ(rank({5}, 0xFFFFFFF0u, 0, Toward::Up, 0xFFFFFFFFu), 0xFFFFFFF1u);
    EXPECT_EQ(rank({5}, 0xFFFFFFFFu, 0, Toward::Up, 0xFFFFFFFFu), kNone);
    EXPECT_EQ(rank({}, 0xFFFFFFFEu, 0xFFFFFFFFu, Toward::Down, 0), 1u);
}
