// Table blocks counted from the top and the host work space of the table schemes.
#include <vector>

#include "SchemeHarness.h"
#include "TableBlocks.h"

using namespace testkit;

namespace {

UL nth(const std::vector<UL>& bad, UL n, UL top, UL floor = 0) {
    return tableblocks::NthGoodFromTop([&](UL i) { return bad[i]; }, UL(bad.size()), n, top, floor);
}

}  // namespace

TEST(NthGoodFromTop, CountsGoodBlocksDownFromTheTop) {
    constexpr UL kNone = tableblocks::kNone;
    struct Case {
        std::vector<UL> bad;
        UL n, top, floor, expect;
    } cases[] = {
        {{}, 0, 4095, 0, 4095},
        {{}, 3, 4095, 0, 4092},
        {{4095}, 0, 4095, 0, 4094},
        {{4095}, 1, 4095, 0, 4093},
        {{4093, 4095}, 1, 4095, 0, 4092},
        {{4094, 4094, 4095}, 0, 4095, 0, 4093},                // listed twice
        {{10, 4092, 4093, 4094, 4095}, 0, 4095, 4092, kNone},  // none among the last four
        {{4092, 4093, 4094}, 0, 4095, 4092, 4095},
        {{4095}, 3, 4095, 4092, kNone},  // only three good among the last four
        {{5, 6, 7}, 0, 7, 0, 4},         // bad blocks above top are not in the list here
        {{100, 200}, 0, 99, 0, 99},      // bad blocks above top are passed over
        {{0}, 0, 0, 0, kNone},           // block 0 bad: no wrap below it
        {{}, 0, 0, 0, 0},
        {{1, 2}, 1, 3, 0, 0},
        {{}, 0, 3, 5, kNone},  // top below floor
        {{}, 0, 0xFFFFFFFEu, 0xFFFFFFF0u, 0xFFFFFFFEu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nth(c.bad, c.n, c.top, c.floor), c.expect)
            << "n " << c.n << " top " << c.top << " floor " << c.floor << " bad " << c.bad.size();
}

// Logical block k of the top counts as the (D - 1 - k)-th good block: the
// same as counting the listed bad blocks in [t, D - 1] and lowering t until
// none is left to count (the translation from the top).
TEST(NthGoodFromTop, AgreesWithTheTranslationFromTheTop) {
    const UL D = 64;
    for (u32 seed = 1; seed < 200; ++seed) {
        std::vector<UL> bad;
        u32 x = seed;
        for (UL b = 0; b < D; ++b) {
            x = x * 1103515245u + 12345u;
            if ((x >> 16) % 4 == 0) bad.push_back(b);
        }
        for (UL k = D - 4; k < D; ++k) {
            long t = long(k), hi = long(D) - 1;
            for (;;) {
                long cnt = 0;
                for (UL b : bad)
                    if (long(b) >= t && long(b) <= hi) ++cnt;
                if (!cnt) break;
                hi = t - 1;
                t -= cnt;
            }
            const UL got = nth(bad, D - 1 - k, D - 1);
            if (t < 0) EXPECT_EQ(got, tableblocks::kNone);
            else EXPECT_EQ(got, UL(t)) << "seed " << seed << " k " << k;
        }
    }
}

namespace {

class TableBlocks : public SchemeFixture {
protected:
    BadBlockMgr* powered(const Geometry& g, const BadSets& bad) {
        SchemeHarness& hh = harness(g);
        hh.bad = bad;
        EXPECT_TRUE(hh.build(0x1));  // "Skip Bad Blocks"
        EXPECT_EQ(hh.powerUp(), 0);
        return hh.scheme();
    }
};

}  // namespace

TEST_F(TableBlocks, SocketListGivesEachSocketItsOwnTopBlocks) {
    Geometry g;  // 64 blocks
    BadSets bad;
    bad[0] = {63};
    bad[2] = {61, 62, 63};
    bad[3] = {5};
    BadBlockMgr* m = powered(g, bad);
    EXPECT_EQ(tableblocks::NthGoodFromTop(*m, 0, 0, 63), 62u);
    EXPECT_EQ(tableblocks::NthGoodFromTop(*m, 0, 1, 63), 61u);
    EXPECT_EQ(tableblocks::NthGoodFromTop(*m, 1, 1, 63), 62u);
    EXPECT_EQ(tableblocks::NthGoodFromTop(*m, 2, 0, 63, 60), 60u);
    EXPECT_EQ(tableblocks::NthGoodFromTop(*m, 2, 1, 63, 60), tableblocks::kNone);
    EXPECT_EQ(tableblocks::NthGoodFromTop(*m, 3, 0, 63), 63u);
}

TEST_F(TableBlocks, WorkSpaceNeedComesFromTheGeometry) {
    const Geometry g = partGeometry();  // 64 pages of 4096 + 224 bytes
    BadBlockMgr* m = powered(g, {});
    EXPECT_EQ(tableblocks::GeometryBytes(*m, 8), 8ull * 64 * 4320);
    EXPECT_EQ(tableblocks::GeometryBytes(*m, 8, 1), 8ull * 64 * 4320 + 4320);
    EXPECT_EQ(tableblocks::GeometryBytes(*m, 0, 16), 16ull * 4320);

    const u64 need = tableblocks::GeometryBytes(*m, 0, 8);  // 34,560 bytes
    host.setWorkSpaceSize(u32(need));
    std::span<UC> space;
    EXPECT_TRUE(host.callVoid([&] { space = tableblocks::WorkSpace(*m, need, 77, "..\\Scheme"); }));
    EXPECT_EQ(space.size(), need);
    EXPECT_NE(space.data(), nullptr);

    host.setWorkSpaceSize(u32(need) - 1);
    EXPECT_FALSE(host.callVoid([&] { tableblocks::WorkSpace(*m, need, 77, "..\\Scheme", "ECC config for BBT 0 \n"); }));
    ASSERT_FALSE(host.errors().empty());
    const sim::Host::Error& e = host.errors().back();
    EXPECT_EQ(e.code, 545u);
    EXPECT_EQ(e.line, 77u);
    EXPECT_EQ(e.file, "..\\Scheme");
    EXPECT_EQ(e.message, "ECC config for BBT 0 \nWork Space not large enough, check Database !!!");

    host.setWorkSpaceSize(0);
    EXPECT_FALSE(host.callVoid([&] { tableblocks::WorkSpace(*m, 1, 78, "..\\Scheme"); }));
    EXPECT_EQ(host.errors().back().message, "Work Space not large enough, check Database !!!");
}
