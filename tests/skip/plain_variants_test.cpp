// The plain skip variants: block 0, the relaxed checks, the private area, the
// counts, and the schemes that lay the image out exactly as "Skip Bad Blocks".
#include <string>

#include "BBMgr_Skip_With_ReedSolomonECC.h"
#include "LayoutChecker.h"

using namespace testkit;

namespace {

struct Block0Case {
    const char* name;
    UL id;
    std::set<UL> bad;  // socket index 0
    std::pair<UL, UL> goodArea;
    const char* failure;
    UL logical1;  // where logical block 1 lands on socket index 0
};

const Block0Case kBlock0Cases[] = {
    {"check image: block 0 bad is passed over", 0xfe, {0}, {0, 0}, nullptr, 2},
    {"check image: a required-area block still fails",
     0xfe,
     {0, 3},
     {3, 1},
     "Bad block in Required good block area on Skt4",
     2},
    {"check image: the area's end is exclusive", 0xfe, {0, 4}, {3, 1}, nullptr, 2},
    {"check image: too many", 0xfe, {0, 1, 2, 3, 4, 5, 6}, {0, 0}, "To many bad blocks on Skt4, need:8 blocks", 7},
    {"OMAP: block 0 bad fails", 0xe4, {0}, {0, 0}, "Block 0 is bad on Skt4", 2},
    {"OMAP: block 1 bad", 0xe4, {1}, {0, 0}, nullptr, 2},
};

}  // namespace

using PlainVariants = SchemeFixture;

TEST_F(PlainVariants, LogicalBlock0StaysInBlock0) {
    for (const auto& c : kBlock0Cases) {
        SCOPED_TRACE(c.name);
        SchemeHarness::setActive(0xF);
        host.setValue(BadBlockMgr::m_spec_func_needed_good_blk_start, c.goodArea.first);
        host.setValue(BadBlockMgr::m_spec_func_needed_good_blk_size, c.goodArea.second);
        host.clearEventLog();
        SchemeHarness& hh = harness();
        ASSERT_TRUE(hh.build(c.id));
        EXPECT_EQ(hh.scheme()->NeedBBMStyleErase(), c.id == 0xfe ? 1 : 0);
        hh.bad[0] = c.bad;
        hh.bad[2] = {0};
        ASSERT_EQ(hh.powerUp(), 0);
        const u16 expectFailed = u16((c.failure ? 0x1 : 0) | (c.id == 0xe4 ? 0x4 : 0));
        EXPECT_EQ(hh.failedMask(), expectFailed);
        if (c.failure) {
            EXPECT_TRUE(host.logContains(c.failure));
        }
        const Layout L = hh.program();
        for (const auto& f : checkLayout(hh, L, *findRow(c.id))) ADD_FAILURE() << f;
        EXPECT_EQ(L.translation.at(0), (std::array<UL, 4>{0, 0, 0, 0}));
        EXPECT_EQ(L.translation.at(1)[0], c.logical1);
        EXPECT_EQ(L.translation.at(1)[1], 1u);
        if (!(expectFailed & 1)) {
            EXPECT_EQ(L.phys[0].at(0).at(0).logical, 0u);
            EXPECT_EQ(L.phys[0].count(1), 0u) << "block 1 receives no image block";
        }
    }
}

TEST_F(PlainVariants, PrivateAreaEndsTheImage) {
    Geometry g;
    g.devBlocks = 512;
    g.imgBlocks = 500;
    g.maxBadBlks = 20;
    g.pagesPerBlk = 1;
    g.mainWords = 64;
    struct Case {
        std::optional<UL> blocks;
        const char* error;
        UL count;
    };
    const Case cases[] = {
        {100, nullptr, 100},
        {492, nullptr, 492},  // the device less the allowed bad blocks
        {493, "the value of 'Blocks of Private Area' is over range!", 0},
        {std::nullopt, "Missed Special Feature 'Blocks of Private Area'", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocks ? std::to_string(*c.blocks) : "missing");
        if (c.blocks) host.setValue("Blocks of Private Area", *c.blocks);
        else host.removeSetting("Blocks of Private Area");
        SchemeHarness& hh = harness(g);
        ASSERT_EQ(hh.build(0x6b), c.error == nullptr);
        if (c.error) {
            EXPECT_EQ(host.errors().back().message, c.error);
            EXPECT_EQ(host.errors().back().file, "..\\BBMgr_Skip_PrivateArea");
            continue;
        }
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        EXPECT_EQ(L.walked, c.count);
        EXPECT_EQ(L.selected.back(), c.count - 1);
        EXPECT_EQ(hh.read().size(), c.count);
    }
    // A small-page part is refused.
    host.setValue("Blocks of Private Area", 10);
    g.spareWords = 16;
    EXPECT_FALSE(harness(g).build(0x6b));
    EXPECT_EQ(host.errors().back().message, "Only Large page devices supportted by this BBM now");
    EXPECT_FALSE(harness(partGeometry()).build(0x6b));
}

TEST_F(PlainVariants, ReedSolomonWalksOneBlockMore) {
    struct Case {
        UL img, expect;
    };
    for (const Case c : {Case{48, 49}, Case{4096, 4096 - 80 + 1}}) {
        Geometry g = partGeometry(80);
        g.imgBlocks = c.img;
        SchemeHarness& hh = harness(g);
        ASSERT_TRUE(hh.build(0xf2));
        EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), c.expect);
        EXPECT_EQ(hh.scheme()->NumBlocksReadGet(), c.expect);
    }
    auto* rs = dynamic_cast<BBMgr_Skip_With_ReedSolomonECC*>(harness().build(0xf2) ? h->scheme() : nullptr);
    ASSERT_NE(rs, nullptr);
    UC buf[] = {1, 2, 3, 4, 5};
    rs->SwapBuff(buf, 5);
    EXPECT_EQ(std::vector<UC>(buf, buf + 5), (std::vector<UC>{2, 1, 4, 3, 5}));
}

// Same translation, counts and pages as "Skip Bad Blocks" over every standard pattern.
TEST_F(PlainVariants, SchemesThatLayOutAsSkipBadBlocks) {
    for (UL id : {0xc0u, 0xfbu, 0x17u, 0x96u, 0x3cu}) {
        const SchemeRow& row = *findRow(id);
        for (const auto& pattern : standardPatterns(row.geo)) {
            SCOPED_TRACE(std::to_string(id) + ": " + pattern.name);
            auto layout = [&](UL scheme) {
                SchemeHarness::setActive(0xF);
                if (row.setup) row.setup(host, row.geo);
                SchemeHarness& hh = harness(row.geo);
                EXPECT_TRUE(hh.build(scheme));
                hh.bad = pattern.bad;
                EXPECT_EQ(hh.powerUp(), 0);
                const Layout L = hh.program();
                return std::make_tuple(L.walked, L.translation, hh.failedMask(), L.phys[1].size());
            };
            EXPECT_EQ(layout(id), layout(1));
        }
    }
}
