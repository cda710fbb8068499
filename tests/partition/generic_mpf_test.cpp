// "Generic Multiple Partition" and "X-Loader Skip": settings and their checks,
// block selection, per-socket maps, the partition budget, the mark descriptor.
#include "MpfTestKit.h"
#include "BBMgr_XLoader_Skip.h"

using namespace testkit;
using namespace mpftest;

namespace {

// Start of partition ranges are tested against 256 blocks, and the image has as many blocks as the
// device, so a logical block number can reach as far as a physical one. The defaults suit the map
// tests; the descriptor test varies page size and bus width.
Geometry geo256(UL mainWords = 2048, UC width = 8) {
    Geometry g;
    g.devBlocks = g.imgBlocks = 256;
    g.pagesPerBlk = 2;
    g.maxBadBlks = 20;
    g.mainWords = mainWords;
    g.spareWords = 64;
    g.dataWidth = width;
    return g;
}

class GenericMpf : public SchemeFixture {
protected:
    // The settings must be in the host before build, which reads and checks them. A failed build
    // is only recorded, and the harness is still returned, so a caller may run on after it. The
    // empty check keeps back() off an empty error list.
    SchemeHarness& built(const std::vector<Part>& parts, UL id = 0x74, const Geometry& g = geo256()) {
        setParts(host, parts);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(id)) << (host.errors().empty() ? "" : host.errors().back().message);
        return hh;
    }
};

}  // namespace

TEST_F(GenericMpf, PartitionMapsSkipEachSocketsBadBlocks) {
    for (UL id : {0x74u, 0x72u}) {  // X-Loader Skip behaves exactly the same
        SCOPED_TRACE(id);
        SchemeHarness& hh = built({{0, 99, 90}}, id);
        // Socket index 0 alone has bad blocks. Logical 5 moves to 6, and from there each block
        // shifts by one until block 50: logical 49 would land on 50 and goes to 51 instead, so the
        // shift is two from then on.
        hh.bad[0] = {5, 50};
        ASSERT_EQ(hh.powerUp(), 0);
        // The map covers the partition up to its End, not just the 90 image blocks. Logical 98 and
        // 99 are therefore mapped as well, to 100 and 101, which already lie past End 99.
        const std::pair<UL, UL> cases[] = {{0, 0}, {4, 4}, {5, 6}, {49, 51}, {50, 52}, {98, 100}, {99, 101}};
        for (auto [logical, phys] : cases) {
            auto t = hh.translate(logical);
            ASSERT_TRUE(t);
            EXPECT_EQ((*t)[0], phys) << logical;
            for (int s = 1; s < 4; ++s) EXPECT_EQ((*t)[s], logical);
        }
        // Outside every used partition, and beyond the device: no block.
        EXPECT_EQ((*hh.translate(100))[1], kNone);
        EXPECT_EQ((*hh.translate(300))[0], kNone);
        // Both counts are the whole device, not the 100 blocks of the partition.
        EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 256u);
        EXPECT_EQ(hh.scheme()->NumBlocksReadGet(), 256u);
    }
}

TEST_F(GenericMpf, SelectsOnlyTheImageBlocksOfUsedPartitions) {
    // Partition 2 is not used (Start all ones) whatever its End and Length say;
    // partition 3 after it is still used.
    built({{10, 29, 5}, {kNone, 20, 300}, {100, 199, 50}});
    // Each block of the device is looked at, so a stray selection shows too. Partition 0 selects
    // 10 to 14, its Length of 5, and leaves its spare blocks 15 to 29 unselected.
    for (UL b = 0; b < 256; ++b) {
        const bool image = (b >= 10 && b < 15) || (b >= 100 && b < 150);
        EXPECT_EQ(host.selected(1, b), image) << b;
    }
    EXPECT_EQ(host.commits(), 1u);
    EXPECT_FALSE(host.uncommittedSets());
    EXPECT_TRUE(host.logContains("Generic Multiple Partition was built on "));
}

TEST_F(GenericMpf, PartitionBudgetFailsOnlyTheSocketOverIt) {
    struct Case {
        int socket;
        // Partition 0 spans blocks 1 to 100 with 90 image blocks, which leaves a reserve of 10.
        // Ten bad blocks use it up and pass; the eleventh fails the socket. The DUT number in the
        // log runs backwards: socket index 0 is DUT4 and index 2 is DUT2.
        UL bad;
        bool fails;
        const char* line;
    } cases[] = {{0, 10, false, nullptr},
                 {0, 11, true, "Not enough blocks in partition 0 on DUT4 \n"},
                 {2, 11, true, "Not enough blocks in partition 0 on DUT2 \n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        // The active mask is set through a static call, not per harness, so each case begins by
        // naming all four sockets. Clearing the log keeps a line of the previous case from
        // satisfying this one.
        SchemeHarness::setActive(0xF);
        host.clearEventLog();
        SchemeHarness& hh = built({{1, 100, 90}});
        // Places bad blocks at 2, 5, 8 and so on. Even the eleventh, block 32, is inside the
        // partition, so the whole number counts against its reserve.
        for (UL i = 0; i < c.bad; ++i) hh.bad[c.socket].insert(2 + 3 * i);
        // One socket over its budget does not stop power-up, because the other three remain.
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), c.fails ? 1u << c.socket : 0u);
        if (c.line) {
            EXPECT_TRUE(host.logContains(c.line));
            ASSERT_TRUE(host.socketVerdict(c.socket));
            EXPECT_EQ(host.socketVerdict(c.socket)->op, AlgorithmTypes::READ);
        }
        // The failed socket's map is still built: its last logical block lies beyond End.
        EXPECT_EQ((*hh.translate(100))[c.socket], 100 + c.bad);
    }
}

TEST_F(GenericMpf, NoSocketLeftAfterTheBaseChecksBuildsNoMap) {
    SchemeHarness& hh = built({{0, 99, 90}});
    for (auto& b : hh.bad) b = {0};  // block 0 bad everywhere: every socket fails
    EXPECT_EQ(hh.powerUp(), 1);
    // Logical 1 would belong to partition 0, so the missing translation shows that the map was not
    // filled, not that the block lies outside a partition.
    EXPECT_EQ((*hh.translate(1))[0], kNone);
}

TEST_F(GenericMpf, EndAtTheDeviceEndPassesSettingsAndStopsTheMapBuilder) {
    // End 256 is one past the last block, 255. The settings check refuses only 257 and up, while
    // the map builder requires End below 256, so the refusal comes at power-up with code 32 and
    // not at build with 553.
    SchemeHarness& hh = built({{200, 256, 10}});
    EXPECT_FALSE(hh.powerUp());
    EXPECT_EQ(host.errors().back().code, 32u);
    EXPECT_EQ(host.errors().back().file, "..\\BBMgr_GenericMPF");
    EXPECT_EQ(host.errors().back().message, "assert failed: endPart<m_dev_blocks");
}

TEST_F(GenericMpf, SettingErrorsAndRefusedLayouts) {
    // The device has 256 blocks, so the limit rows go just past it: End 257, or 250 + 7 = 257. The
    // Start rows set End to all ones, which does not make the partition unused, since only Start
    // decides that.
    struct Case {
        const char* name;
        std::vector<Part> parts;
        const char* message;
    } cases[] = {
        {"End above the device", {{0, 257, 10}}, "Partition End Address exceeds device size."},
        {"Start above the device", {{257, kNone, 0}}, "Partition Start Address is invalid value."},
        {"Start negative", {{0x80000000u, kNone, 0}}, "Partition Start Address is invalid value."},
        {"Start + Length above the device", {{250, 255, 7}}, "Partition Length is invalid value."},
        {"Start + Length negative", {{10, 20, 0x90000000u}}, "Partition Length is invalid value."},
        // The sum taken in 32 bits would wrap to block 2.
        {"Start + Length wrapping past zero", {{10, 20, 0xFFFFFFF8u}}, "Partition Length is invalid value."},
        // Layouts the rules leave undefined.
        {"End before Start", {{0, 9, 5}, {50, 40, 5}}, "Partition 1 ends (block 40) before it starts (block 50)."},
        {"Length above Size", {{0, 9, 11}}, "Partition 0 Length (11 blocks) exceeds its size (10 blocks)."},
        {"overlap", {{0, 99, 10}, {kNone, kNone, 0}, {50, 149, 10}}, "Partition 2 overlaps partition 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setParts(host, c.parts);
        SchemeHarness& hh = harness(geo256());
        EXPECT_FALSE(hh.build(0x74));
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().file, "..\\BBMgr_GenericMPF");
        EXPECT_EQ(host.errors().back().message, c.message);
    }
    // A missing setting names itself.
    setParts(host, {{0, 9, 5}});
    // Only the first partition is used here, yet the Length of another must still be present: the
    // settings are read for unused partitions too.
    host.removeSetting("QMP Partition 7 Length");
    EXPECT_FALSE(harness(geo256()).build(0x74));
    EXPECT_EQ(host.errors().back().message, "Missing parameter: QMP Partition 7 Length");
}

TEST_F(GenericMpf, MarkDescriptorByBusWidthAndPageSize) {
    struct Case {
        UL mainWords;
        UC width;
        int has;
        // The first and last compare codes stand at spare words 0 and 5, the zeros between them
        // skip words, and 15 ends the list. Code 3 compares the low byte, code 1 the whole word.
        std::vector<US> desc;
    } cases[] = {{512, 8, 1, {3, 0, 0, 0, 0, 3, 15}},
                 {256, 16, 1, {1, 0, 0, 0, 0, 1, 15}},
                 {2048, 8, 0, {3, 0, 0, 0, 0, 3, 15}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mainWords);
        SchemeHarness& hh = built({{0, 9, 5}}, 0x74, geo256(c.mainWords, c.width));
        // The flag and the descriptor are separate: with 2048-word pages the flag is 0, but a
        // descriptor is still supplied.
        EXPECT_EQ(hh.scheme()->HasSpecialBBmark(), c.has);
        const US* d = hh.scheme()->GetSpecialBBmark();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(std::vector<US>(d, d + 7), c.desc);
        // A second Initialize keeps maps and descriptor.
        UL* map0 = engine(hh, 0x74).m_dwBlockMap[0];
        hh.scheme()->Initialize();
        // Addresses are compared, not contents, so a pointer fetched before the second call must
        // still be the one in use.
        EXPECT_EQ(hh.scheme()->GetSpecialBBmark(), d);
        EXPECT_EQ(engine(hh, 0x74).m_dwBlockMap[0], map0);
    }
    setParts(host, {{0, 9, 5}});
    EXPECT_FALSE(harness(geo256(512, 32)).build(0x74));
    EXPECT_EQ(host.errors().back().message, "device data width specified niether 16 nor 8!?");
}

TEST_F(GenericMpf, HostMemoryIsCheckedAndReturned) {
    setParts(host, {{0, 9, 5}});
    for (u64 n : {1u, 4u, 5u}) {  // the first map, the last map, the descriptor
        SCOPED_TRACE(n);
        SchemeHarness& hh = harness(geo256());
        // Initialize of the base takes no host memory: the n-th allocation is the scheme's.
        host.failAllocAt(n);
        EXPECT_FALSE(hh.build(0x74));
        EXPECT_EQ(host.errors().back().code, 553u);
        // Destroying after a failed build must release what was obtained before the failure; for n
        // = 5 that is all four socket maps.
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
    // Allocations are counted from 1, so 0 matches none and the builds below succeed.
    host.failAllocAt(0);
    for (UL id : {0x74u, 0x72u}) {
        // The debug channel is one shared instance. Without this, traces of an earlier harness
        // could satisfy the destructor checks below.
        ose::DebugChannel::instance().clear();
        SchemeHarness& hh = harness(geo256());
        ASSERT_TRUE(hh.build(id));
        // Four socket maps and one descriptor.
        EXPECT_EQ(host.liveAllocations(), 5u);
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
        EXPECT_TRUE(host.memoryErrors().empty());
        EXPECT_TRUE(ose::DebugChannel::instance().contains("BBMgr_GenericMPF: dtor\n"));
        EXPECT_TRUE(ose::DebugChannel::instance().contains("BBMgr_Qualcomm: dtor\n"));
    }
}
