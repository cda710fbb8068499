// "Monahans_FX41_MIX" (0xEC): the Monahans area 0..M-1 with its reserve of R
// at the device end, the FlashFX 4.1 area between them shifted by M. Defaults,
// routing of bad blocks and translations on each side of M and D - R, the map
// pages with their signature on both bus widths, on-die ECC by area, the
// refusals and the fixed buffer's balance.
#include <gtest/gtest.h>

#include <set>

#include "BadBlockMgr.h"
#include "CompositeRows.h"
#include "../flash_software/FlashSoftware.h"
#include "Fx3Rows.h"
#include "LM_Phapi.h"
#include "reserved_area/BBMgr_Monahans_FX41_MIX.h"

using namespace testkit;
using fsw::slice;

namespace {

// 256 blocks, M = 6, R = 5: the FlashFX area is 6..250 (245 blocks, its own
// reserve 245 x 24 / 1024 = 5, data 240), map copy 0 at outer block 246.
constexpr UL kM = 6, kR = 5, kX = 246;

class MonFx : public SchemeFixture {
protected:
    BBMgr_Monahans_FX41_MIX* up(const BadSets& bad = {}, UC width = 8) {
        const Geometry g = monFxGeometry(width);
        SchemeHarness& hh = harness(g);
        monFxSettings(host, g, kM, kR);
        EXPECT_TRUE(hh.build(0xEC)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        EXPECT_EQ(hh.powerUp(), std::optional<int>(0));
        return static_cast<BBMgr_Monahans_FX41_MIX*>(hh.scheme());
    }
    static std::set<UL> listed(BadBlockMgr* m, int s) {
        std::set<UL> r;
        for (UL i = 0; i < m->m_BadBlkListed[s]; ++i) r.insert(m->m_BadBlkList_p[s][i].block);
        return r;
    }
};

TEST_F(MonFx, DefaultsOfTheAreas) {
    const Geometry g = monFxGeometry(8);
    SchemeHarness& hh = harness(g);
    host.setValue("Spare area", 1);
    EXPECT_FALSE(hh.build(0xEC));
    EXPECT_TRUE(host.logContains("Monahans Managed Area takes #6 blocks(in the front of the chip) and reserved #5 "
                                 "blocks for BB(at the end of the chip)\n"));
    EXPECT_EQ(host.errors().back().message, "Missed Special Feature 'MON: Number of Reserved blocks'");
    host.setValue("MON: Number of Reserved blocks", kR);
    fx3DeselectTail(host, g.imgBlocks, kX);
    SchemeHarness& h2 = harness(g);
    ASSERT_TRUE(h2.build(0xEC));
    auto* c = static_cast<BBMgr_Monahans_FX41_MIX*>(h2.scheme());
    EXPECT_EQ(c->m_MonahansBlkNum, 6u);
    EXPECT_EQ(c->NumBlocksProgGet(), kX + 2);
    EXPECT_EQ(c->QueryExpOnChipECCState(int(kM - 1)), 0);
    EXPECT_EQ(c->QueryExpOnChipECCState(int(kM)), 15);
    EXPECT_EQ(c->QueryExpOnChipECCState(-1), 15);
}

TEST_F(MonFx, BadBlocksAndTranslationsOnEachSideOfTheAreas) {
    BadSets bad;
    bad[0] = {kM - 1};
    bad[1] = {kM + 10};
    bad[2] = {kM, 253};
    auto* c = up(bad);
    EXPECT_EQ(listed(c->MonahansBBM(), 0), std::set<UL>{kM - 1});
    EXPECT_TRUE(listed(c->FX41BBM(), 0).empty());
    EXPECT_EQ(listed(c->MonahansBBM(), 1), std::set<UL>{kM + 10});
    EXPECT_EQ(listed(c->FX41BBM(), 1), std::set<UL>{10});
    EXPECT_EQ(listed(c->MonahansBBM(), 2), (std::set<UL>{kM, 253}));
    EXPECT_EQ(listed(c->FX41BBM(), 2), std::set<UL>{0});
    using Phys = std::array<UL, 4>;
    struct Case {
        UL block;
        Phys phys;
    };
    const Case cases[] = {
        {kM - 1, {255, kM - 1, kM - 1, kM - 1}},  // Monahans replacement from the device end
        {kM, {kM, kM, 248, kM}},                  // FlashFX replacement below its map copies
        {kM + 10, {kM + 10, 248, kM + 10, kM + 10}},
        {kX, {249, 249, 249, 249}},
        {kX + 1, {250, 250, 250, 250}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.block);
        EXPECT_EQ(h->translate(t.block), std::optional<Phys>(t.phys));
    }
    EXPECT_FALSE(h->translate(256 - kR).has_value());
    EXPECT_EQ(host.errors().back().message, "BlockNumTranslate() blk over range!");
}

TEST_F(MonFx, MapPagesCarryTheSignatureOnBothBusWidths) {
    for (UC width : {UC(8), UC(16)}) {
        SCOPED_TRACE(int(width));
        BadSets bad;
        bad[1] = {kM + 10};
        auto* c = up(bad, width);
        for (UL copy = 0; copy < 2; ++copy) {
            fsw::Window w(h->geo, kX + copy);
            fsw::Page p0 = fsw::pageOf(*c, h->geo, w, kX + copy, 0);
            ASSERT_EQ(p0.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
            for (int s = 0; s < 4; ++s) {
                const std::vector<u8>& b = p0.bytes[s];
                ASSERT_EQ(b.size(), 2112u);
                EXPECT_EQ(slice(b, 2048, 8), fsw::bytes({0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB}));
                if (width == 8) {
                    const std::vector<u8> code = fx3V41Code(b.data());
                    EXPECT_EQ(slice(b, 2048 + 8, 3), slice(code, 0, 3));
                    EXPECT_EQ(slice(b, 2048 + 12, 3), slice(code, 0, 3));
                    // Entry 2 (block 248): socket 1's replacement of its block 10.
                    EXPECT_EQ(fsw::le32(b, 40), s == 1 ? 0x80000000u + 10 : 0xFFFFFFFFu);
                }
            }
            fsw::Page p1 = fsw::pageOf(*c, h->geo, w, kX + copy, 1);
            EXPECT_EQ(p1.bytes[0], h->imagePage(kX + copy, 1));
        }
    }
}

TEST_F(MonFx, RefusalsLeaveTheFixedBufferAndHostMemoryBalanced) {
    struct Case {
        UL m, r;
        const char* message;
    };
    const Case cases[] = {
        {0, 5, "Monahans blocks and reserved blocks leave no FlashFX area"},
        {6, 250, "Monahans blocks and reserved blocks leave no FlashFX area"},
        {200, 60, "Monahans blocks and reserved blocks leave no FlashFX area"},
    };
    const int live = LM_PhapiLiveElements();
    for (const Case& t : cases) {
        SCOPED_TRACE(t.m);
        SchemeHarness& hh = harness(monFxGeometry(8));
        host.setValue("MONFX41_MIX: Monahans blocks", t.m);
        host.setValue("MON: Number of Reserved blocks", t.r);
        EXPECT_FALSE(hh.build(0xEC));
        EXPECT_EQ(host.errors().back().message, t.message);
        hh.destroy();
        EXPECT_EQ(LM_PhapiLiveElements(), live);
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
}

TEST_F(MonFx, BuiltDestroyedAndBuiltAgainInOneModuleLife) {
    const int live = LM_PhapiLiveElements();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        up();
        EXPECT_EQ(LM_PhapiLiveElements(), live + 3);
        EXPECT_TRUE(host.logContains("Bad blocking scheme = Monahans BBM"));
        EXPECT_TRUE(host.logContains("Bad blocking scheme = Datalight FlashFX Pro 4.1"));
        h->destroy();
        EXPECT_EQ(LM_PhapiLiveElements(), live);
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
    // An unknown identifier: its text, nothing left behind.
    auto* c = up();
    BadBlockMgr::BB_SCHEME_PARAMS p = h->params;
    EXPECT_FALSE(host.callVoid([&] { c->Construct(&p, 0xABC); }));
    EXPECT_EQ(host.errors().back().message, "Unsupported  ID=0xABC");
    EXPECT_EQ(host.errors().back().file, "..\\BBMgr_Monahans_FX41_MIX");
    EXPECT_EQ(LM_PhapiLiveElements(), live + 3);
}

}  // namespace
