// "Qualcomm V2.1 FlashFXPro 4" (0x117): QMP v2.1 partitions below the last
// partition's start A, a FlashFX Pro 4.1 area from A to the end of the device.
// Routing of bad blocks and translations on each side of A and A + O, the map
// pages with their signature, the refusals, and the fixed buffer's balance
// over builds, failures and rebuilds.
#include <gtest/gtest.h>

#include <set>

#include "BadBlockMgr.h"
#include "CompositeRows.h"
#include "FlashSoftware.h"
#include "Fx3Rows.h"
#include "LM_Phapi.h"
#include "flash_software/BBMgr_QualcommMPF_21_FlashFX_Pro_4.h"

using namespace testkit;
using fsw::slice;

namespace {

constexpr UL kA = 64, kX = 252;  // 256 blocks: inner reserve 192 x 24 / 1024 = 4, data 188
const std::string kFx4File = "..\\BBMgr_QualcommMPF_21_FlashFX_Pro_4";

class Fx4 : public SchemeFixture {
protected:
    BBMgr_QualcommMPF_21_FX4* up(UL offset, const BadSets& bad = {}, const Geometry& g = fx4Geometry()) {
        SchemeHarness& hh = harness(g);
        fx4Settings(host, g, kA, offset);
        EXPECT_TRUE(hh.build(0x117)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        EXPECT_EQ(hh.powerUp(), std::optional<int>(0));
        return static_cast<BBMgr_QualcommMPF_21_FX4*>(hh.scheme());
    }
    std::set<UL> listed(BadBlockMgr* m, int s) {
        std::set<UL> r;
        for (UL i = 0; i < m->m_BadBlkListed[s]; ++i) r.insert(m->m_BadBlkList_p[s][i].block);
        return r;
    }
};

TEST_F(Fx4, BadBlocksGoToTheSchemeOfTheirSideOfA) {
    BadSets bad;
    bad[0] = {kA - 1};
    bad[1] = {kA + 5};
    bad[2] = {kA, 255};
    auto* c = up(0, bad);
    EXPECT_EQ(listed(c->QmpMgr(), 0), std::set<UL>{kA - 1});
    EXPECT_TRUE(listed(c->FxMgr(), 0).empty());
    EXPECT_TRUE(listed(c->QmpMgr(), 1).empty());
    EXPECT_EQ(listed(c->FxMgr(), 1), std::set<UL>{5});
    EXPECT_EQ(listed(c->FxMgr(), 2), (std::set<UL>{0, 255 - kA}));
    EXPECT_EQ(c->NumBlocksProgGet(), kX + 2);
    EXPECT_EQ(c->QueryExpOnChipECCState(int(kX)), 0);
}

// Outer block -> physical per socket, with the bad blocks above: the FlashFX
// area's map copies take its top good blocks, replacements come below them.
TEST_F(Fx4, TranslationOnEachSideOfAAndAPlusO) {
    BadSets bad;
    bad[1] = {kA + 5};
    bad[2] = {255};
    struct Case {
        UL offset, block;
        std::array<UL, 4> phys;
    };
    const Case cases[] = {
        {0, kA, {kA, kA, kA, kA}},
        {0, kA + 5, {kA + 5, 253, kA + 5, kA + 5}},
        {0, kX, {254, 254, 253, 254}},
        {0, kX + 1, {255, 255, 254, 255}},
        {2, kA + 2, {kA, kA, kA, kA}},  // O = 2: outer A + 2 is inner block 0
        {2, kA + 7, {kA + 5, 253, kA + 5, kA + 5}},
        {2, kA + 1, {kA - 1, kA - 1, kA - 1, kA - 1}},  // below A + O: the partitions, from Start - O
        {2, kX, {254, 254, 253, 254}},                  // the map copies are not shifted by O
    };
    for (const Case& t : cases) {
        SCOPED_TRACE("O=" + std::to_string(t.offset) + " block " + std::to_string(t.block));
        up(t.offset, bad);
        using Phys = std::array<UL, 4>;
        EXPECT_EQ(h->translate(t.block), std::optional<Phys>(t.phys));
    }
    EXPECT_FALSE(h->translate(256).has_value());
    EXPECT_EQ(host.errors().back().message, "BlockNumTranslate() blk over range!");
}

TEST_F(Fx4, MapPagesCarryTheSignatureAndKeepTheSectorCodes) {
    BadSets bad;
    bad[1] = {kA + 5};
    auto* c = up(0, bad);
    fsw::Window w(h->geo, kX);
    fsw::Page p0 = fsw::pageOf(*c, h->geo, w, kX, 0);
    ASSERT_EQ(p0.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const std::vector<u8>& b = p0.bytes[s];
        ASSERT_EQ(b.size(), 2112u);
        EXPECT_EQ(slice(b, 2048, 8), fsw::bytes({0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB}));
        const std::vector<u8> code = fx3V41Code(b.data());
        EXPECT_EQ(slice(b, 2048 + 8, 3), slice(code, 0, 3));
        EXPECT_EQ(slice(b, 2048 + 12, 3), slice(code, 0, 3));
        // Entries from the area's last block down: the two copies, then socket 1's replacement.
        EXPECT_EQ(fsw::le32(b, 32), 0x7FFFFFFFu);
        EXPECT_EQ(fsw::le32(b, 36), 0x7FFFFFFFu);
        EXPECT_EQ(fsw::le32(b, 40), s == 1 ? 0x80000005u : 0xFFFFFFFFu);
    }
    // Page 1 of a map block is image data at its place.
    fsw::Page p1 = fsw::pageOf(*c, h->geo, w, kX, 1);
    EXPECT_EQ(p1.mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(p1.bytes[0], h->imagePage(kX, 1));
    // Past the blocks it programs: error 40.
    EXPECT_FALSE(host.callVoid([&] { fsw::pageOf(*c, h->geo, w, kX + 2, 0); }));
    EXPECT_EQ(host.errors().back().code, 40u);
}

TEST_F(Fx4, OnlyTheOuterMapBlocksAreSelectedByTheArea) {
    up(0);
    EXPECT_TRUE(host.BlockEnableGet(1, kX));
    EXPECT_TRUE(host.BlockEnableGet(1, kX + 1));
    EXPECT_FALSE(host.BlockEnableGet(1, kX + 2));
    // The area's own numbers of its map blocks (188, 189) stay as the job set them.
    SchemeFixture::harness(fx4Geometry());
    fx4Settings(host, fx4Geometry(), kA, 0);
    host.select(1, 188, false);
    host.select(1, 189, false);
    ASSERT_TRUE(h->build(0x117));
    EXPECT_FALSE(host.BlockEnableGet(1, 188));
    EXPECT_FALSE(host.BlockEnableGet(1, 189));
}

TEST_F(Fx4, RefusalsLeaveTheFixedBufferAndHostMemoryBalanced) {
    struct Case {
        const char* what;
        std::function<void(sim::Host&)> edit;
        Geometry g;
        const char* message;
    };
    Geometry small = fx4Geometry();
    small.imgBlocks = kA + 2;  // the area's image is below its reserve
    Geometry page4k = fx3Geometry(4096);
    page4k.imgBlocks = page4k.devBlocks;
    const Case cases[] = {
        {"unused last partition", [](sim::Host& h) { h.setValue("QMP Partition 2 Start", 0xFFFFFFFF); }, fx4Geometry(),
         "Partition Start Address exceeds device size."},
        {"last partition at the device end", [](sim::Host& h) { h.setValue("QMP Partition 2 Start", 256); },
         fx4Geometry(), "Partition Start Address exceeds device size."},
        {"no start of the last partition", [](sim::Host& h) { h.removeSetting("QMP Partition 2 Start"); },
         fx4Geometry(), "Missing parameter: QMP Partition 2 Start"},
        {"inner scheme refuses", [](sim::Host&) {}, small, "Image blks below reserved area blks"},
        {"4096-byte pages", [](sim::Host&) {}, page4k, "Only 2048 page devices supportted by this BBM now"},
    };
    const int live = LM_PhapiLiveElements();
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        SchemeHarness& hh = harness(t.g);
        fx4Settings(host, t.g, kA, 0);
        t.edit(host);
        EXPECT_FALSE(hh.build(0x117));
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, t.message);
        hh.destroy();
        EXPECT_EQ(LM_PhapiLiveElements(), live);
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
}

TEST_F(Fx4, AnUnknownIdentifierIsRefusedWithItsText) {
    auto* c = up(0);
    BadBlockMgr::BB_SCHEME_PARAMS p = h->params;
    const int live = LM_PhapiLiveElements();
    EXPECT_FALSE(host.callVoid([&] { c->Construct(&p, 0x7FF); }));
    EXPECT_EQ(host.errors().back().message, "Unsupported  ID=0x7FF");
    EXPECT_EQ(host.errors().back().file, kFx4File);
    EXPECT_FALSE(host.callVoid([&] { c->Construct(&p, 0x5); }));
    EXPECT_EQ(host.errors().back().message, "Unsupported  ID=0x 5");
    EXPECT_EQ(LM_PhapiLiveElements(), live);
}

TEST_F(Fx4, BuiltDestroyedAndBuiltAgainInOneModuleLife) {
    const int live = LM_PhapiLiveElements();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        up(0);
        EXPECT_EQ(LM_PhapiLiveElements(), live + 3);  // the composite and its two inner schemes
        EXPECT_TRUE(host.logContains("Bad blocking scheme = Qualcomm Multiple Partition v2.1"));
        EXPECT_TRUE(host.logContains("Bad blocking scheme = Datalight FlashFX Pro 4.1"));
        EXPECT_TRUE(host.logContains("m_FXstartBlock= #64 \n"));
        h->destroy();
        EXPECT_EQ(LM_PhapiLiveElements(), live);
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
}

}  // namespace
