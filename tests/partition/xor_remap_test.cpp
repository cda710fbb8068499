// "BroadCom XOR Remapping": the QMP pattern in a block space where a block's
// byte address is XOR-ed with 0x1FC00000 and shifted by a start offset. The
// expected placements come from the closed form: on a device whose block
// bytes B are a power of two up to 4 MiB, remapped and device blocks are each
// other's image under b XOR ((0x1FC00000 - offset) / B).
#include <cstdio>

#include "MpfTestKit.h"
#include "partition/BBMgr_KP310_Broadcom.h"

using namespace testkit;
using namespace mpftest;

namespace {

constexpr const char* kFile = "..\\BBMgr_KP310_Broadcom";

Geometry geometry(UL blocks, UL pages) {
    Geometry g = partGeometry(40);
    g.devBlocks = g.imgBlocks = blocks;
    g.pagesPerBlk = pages;
    return g;
}
// This part (1 GiB, 256 KiB blocks), 128 MiB and 256 MiB of 128 KiB blocks.
Geometry part() { return geometry(4096, 64); }
Geometry mib128() { return geometry(1024, 32); }
Geometry mib256() { return geometry(2048, 32); }

// The closed form, worked out from the geometry alone.
struct Closed {
    explicit Closed(const Geometry& g) {
        const u64 bytes = u64(g.mainWords) * (g.dataWidth / 8) * g.pagesPerBlk, device = bytes * g.devBlocks;
        offset = device <= 0x8000000 ? 0x18000000 : device <= 0x10000000 ? 0x10000000 : 0;
        key = UL((0x1FC00000 - offset) / bytes);
    }
    UL map(UL b) const { return b ^ key; }
    // Device blocks of the first `count` image blocks of a partition from
    // `start` on a socket with these device bad blocks: the good remapped
    // blocks in order.
    std::vector<UL> place(const std::set<UL>& bad, UL start, UL count) const {
        std::vector<UL> v;
        for (UL m = start; v.size() < count; ++m)
            if (!bad.count(map(m))) v.push_back(map(m));
        return v;
    }
    UL offset, key;
};

class XorRemap : public SchemeFixture {
protected:
    SchemeHarness& built(const std::vector<Part>& parts, const Geometry& g = part()) {
        setParts(host, parts);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(0x56)) << (host.errors().empty() ? "" : host.errors().back().message);
        return hh;
    }
    BBMgr_KP310_Broadcom& scheme() { return *static_cast<BBMgr_KP310_Broadcom*>(h->scheme()); }
};

}  // namespace

TEST_F(XorRemap, ThreeGeometriesAgainstTheClosedForm) {
    struct Case {
        const char* name;
        Geometry geo;
        UL offset, window;
        std::vector<std::pair<UL, UL>> worked;  // image block -> device block, no bad blocks
    } cases[] = {
        {"1 GiB", part(), 0, 2048, {{0, 2032}, {15, 2047}, {16, 2016}}},
        {"128 MiB", mib128(), 0x18000000, 4096, {{0, 992}, {31, 1023}, {32, 960}}},
        {"256 MiB", mib256(), 0x10000000, 4096, {{0, 2016}, {1023, 1055}, {1024, 992}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UL dev = c.geo.devBlocks, length = dev - 40;
        const Closed form(c.geo);
        ASSERT_EQ(form.offset, c.offset);
        SchemeHarness& hh = built({{0, dev - 1, length}}, c.geo);
        EXPECT_EQ(scheme().m_dwStartOffset, c.offset);
        EXPECT_EQ(scheme().WindowBlocks(), c.window);
        char trace[80];
        std::snprintf(trace, sizeof trace, "m_dev_blocks = %d, m_dwStartOffset = 0x%4X\n", int(dev),
                      unsigned(c.offset));
        EXPECT_TRUE(ose::DebugChannel::instance().contains(trace)) << trace;
        // Socket index 1 loses the device block of image block 0; socket index 2
        // the blocks of remapped numbers 32 and 8, listed in that order.
        hh.bad[1] = {form.map(0)};
        hh.bad[2] = {form.map(32), form.map(8)};
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), 0);
        const UL* remap = scheme().m_RemapBadBlks[2];
        EXPECT_EQ(std::vector<UL>(remap, remap + 2), (std::vector<UL>{8, 32}));
        for (auto [k, q] : c.worked) EXPECT_EQ((*hh.translate(k))[0], q) << k;
        std::vector<UL> want[4];
        for (int s = 0; s < 4; ++s) want[s] = form.place(hh.bad[s], 0, length);
        for (UL k = 0; k < length; ++k) {
            const auto t = *hh.translate(k);
            for (int s = 0; s < 4; ++s) ASSERT_EQ(t[s], want[s][k]) << k << " socket index " << s;
        }
    }
    // The worked cases on this part: 2032 bad, and 2000 listed before 2040.
    SchemeHarness& hh = built({{0, 4095, 4056}});
    hh.bad[1] = {2032};
    hh.bad[2] = {2000, 2040};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ((*hh.translate(0))[1], 2033u);
    EXPECT_EQ((*hh.translate(15))[1], 2016u);
    EXPECT_EQ((*hh.translate(8))[2], 2041u);
    EXPECT_EQ((*hh.translate(31))[2], 33u ^ 2032u);
}

TEST_F(XorRemap, PartitionsBeyondTheWindowMapTheirFirstBlockOnly) {
    const std::vector<Part> parts = {{0, 2047, 16}, {2048, 2099, 1}, {3000, 3099, 1}};
    SchemeHarness& hh = built(parts);
    hh.bad[1] = {5};                 // first listed below Start: nothing
    hh.bad[2] = {2048, 2049, 2051};  // a run from Start: Start + 2
    hh.bad[3] = {2500};              // first listed above Start: Start
    ASSERT_EQ(hh.powerUp(), 0);
    struct Case {
        UL block, phys[4];
    } cases[] = {{2048, {2048, kNone, 2050, 2048}},
                 {2049, {kNone, kNone, kNone, kNone}},
                 {3000, {3000, kNone, kNone, kNone}},
                 {3001, {kNone, kNone, kNone, kNone}}};
    for (const Case& c : cases) {
        const auto t = *hh.translate(c.block);
        for (int s = 0; s < 4; ++s) EXPECT_EQ(t[s], c.phys[s]) << c.block << " socket index " << s;
    }
    EXPECT_TRUE(host.selected(1, 2048));
    EXPECT_FALSE(host.selected(1, 2049));
    const Layout L = hh.program();
    EXPECT_TRUE(L.errors.empty()) << L.errors[0];
    for (int s = 1; s < 4; ++s)
        for (const auto& w : L.phys[s].at(kNone)) EXPECT_FALSE(w.written()) << w.logical;  // withheld
    EXPECT_TRUE(L.phys[0].at(3000)[0].written());
    EXPECT_TRUE(L.phys[2].at(2050)[0].written());

    // Such a partition has room for its first block only.
    setParts(host, {{0, 2047, 16}, {2048, 2099, 2}});
    EXPECT_FALSE(harness(part()).build(0x56));
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(
        host.errors().back().message,
        "Partition 1 starts at block 2048, beyond the remapped window of 2048 blocks: it holds one block, not 2.");
}

TEST_F(XorRemap, BudgetCountsRemappedBadBlocks) {
    const std::vector<Part> parts = {{0, 31, 30}, {32, 63, 30}};
    const Closed form(mib128());
    for (UL n : {2u, 3u}) {
        SCOPED_TRACE(n);
        SchemeHarness::setActive(0xF);
        host.clearEventLog();
        SchemeHarness& hh = built(parts, mib128());
        for (UL i = 0; i < n; ++i) {
            hh.bad[0].insert(form.map(i));       // remapped 0, 1, 2: partition 0
            hh.bad[3].insert(form.map(40 + i));  // partition 1
        }
        hh.bad[1] = {0 + 5, 100};  // device blocks far from both partitions in the remapped space
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), n > 2 ? 0x9u : 0u);
        EXPECT_EQ(host.logContains("Not enough blocks in partition 0 on DUT4 \n"), n > 2);
        EXPECT_EQ(host.logContains("Not enough blocks in partition 1 on DUT1 \n"), n > 2);
    }
}

TEST_F(XorRemap, RefusedGeometriesSettingsAndMemory) {
    struct Geo {
        const char* name;
        Geometry geo;
        bool accepted;
    } geos[] = {
        {"block bytes not a power of two", geometry(1024, 48), false},
        {"blocks above 4 MiB", geometry(64, 2048), false},
        {"a device of 4 GiB", geometry(4096, 256), false},
        {"4 MiB blocks, the device below 4 GiB", geometry(1023, 1024), true},
    };
    for (const Geo& g : geos) {
        SCOPED_TRACE(g.name);
        setParts(host, {{0, 9, 5}});
        EXPECT_EQ(harness(g.geo).build(0x56), g.accepted);
        if (!g.accepted) {
            EXPECT_EQ(host.errors().back().code, 553u);
            EXPECT_EQ(host.errors().back().file, kFile);
            EXPECT_EQ(host.errors().back().message.rfind("XOR remapping needs blocks of a power of two bytes", 0), 0u);
        }
    }
    // The refusals: missing settings, and an End beyond the device.
    host.clearSettings();
    EXPECT_FALSE(harness(part()).build(0x56));
    EXPECT_EQ(host.errors().back().line, 227u);
    EXPECT_EQ(host.errors().back().message, "Missing parameter: QMP Partition 1 Start");
    setParts(host, {{0, 4097, 5}});
    EXPECT_FALSE(harness(part()).build(0x56));
    EXPECT_EQ(host.errors().back().line, 234u);
    EXPECT_EQ(host.errors().back().message, "Partition End Address exceeds device size.");
    // End equal to the device passes the settings and stops the map builder.
    SchemeHarness& hh = built({{2000, 4096, 40}});
    EXPECT_FALSE(hh.powerUp());
    EXPECT_EQ(host.errors().back().code, 32u);
    EXPECT_EQ(host.errors().back().line, 492u);
    EXPECT_EQ(host.errors().back().message, "assert failed: endPart<m_dev_blocks");
    // The maps are allocations 1 to 4, the remapped lists 5 to 8.
    for (UL n : {1u, 5u, 8u}) {
        SCOPED_TRACE(n);
        setParts(host, {{0, 99, 90}});
        host.failAllocAt(n);
        EXPECT_FALSE(harness(part()).build(0x56));
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, "Malloc is not successful.");
        h->destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
}
