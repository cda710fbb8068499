// The QMP multiple-partition pattern and its registry names: gap deselection,
// maps, the partition budget, the mark descriptor, the refused layouts.
#include <cstdint>

#include "MpfTestKit.h"

using namespace testkit;
using namespace mpftest;

namespace {

const UL kAliases[] = {0x100, 0xa7, 0x124, 0x126, 0x128, 0x14b, 0x14a, 0x14c};

const std::vector<Part> kTwo = {{0, 99, 90}, {100, 199, 95}};

class Qmp : public SchemeFixture {
protected:
    SchemeHarness& built(const std::vector<Part>& parts, UL id = 0x1a, const Geometry& g = part4096()) {
        setParts(host, parts);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(id)) << (host.errors().empty() ? "" : host.errors().back().message);
        return hh;
    }
};

}  // namespace

TEST_F(Qmp, GapsBetweenImageAreasAreDeselected) {
    for (UL b : {50u, 95u, 150u}) host.select(1, b, false);  // the host's own selection stays
    SchemeHarness& hh = built(kTwo);
    for (UL b = 0; b < 4096; ++b) {
        const bool image = (b < 90 || (b >= 100 && b < 195)) && b != 50 && b != 150;
        ASSERT_EQ(host.selected(1, b), image) << b;
    }
    EXPECT_EQ(host.commits(), 16u);
    const auto& gaps = engine(hh, 0x1a).m_PartGapBlks;
    EXPECT_EQ(gaps[0], 0u);
    EXPECT_EQ(gaps[1], 10u);
    EXPECT_EQ(gaps[2], 4096u - 195u);
    for (UL p = 3; p < 16; ++p) EXPECT_EQ(gaps[p], 0u);

    // A used partition 16 deselects the device's tail behind it.
    for (UL b = 0; b < 4096; ++b) host.select(1, b, true);
    std::vector<Part> sixteen;
    for (UL p = 0; p < 16; ++p) sixteen.push_back({p * 100, p * 100 + 99, 90});
    built(sixteen);
    EXPECT_TRUE(host.selected(1, 1589));
    for (UL b : {1590u, 1600u, 4095u}) EXPECT_FALSE(host.selected(1, b)) << b;
}

TEST_F(Qmp, MapsSkipBadBlocksInsideEachPartition) {
    struct Case {
        std::set<UL> bad;
        std::vector<std::pair<UL, UL>> map;  // logical -> physical on socket index 0
    } cases[] = {{{5, 50}, {{4, 4}, {5, 6}, {49, 51}, {89, 91}, {98, 100}, {99, 101}, {150, 150}}},
                 {{100}, {{99, 99}, {100, 101}, {194, 195}, {199, 200}}},
                 // Past End the walk goes on over the next partition's bad blocks
                 // (those logical blocks are never selected).
                 {{98, 99, 100}, {{97, 97}, {98, 101}, {99, 102}, {100, 101}}}};
    for (const Case& c : cases) {
        SchemeHarness& hh = built(kTwo);
        hh.bad[0] = c.bad;
        ASSERT_EQ(hh.powerUp(), 0);
        for (auto [logical, phys] : c.map) {
            auto t = *hh.translate(logical);
            EXPECT_EQ(t[0], phys) << logical;
            for (int s = 1; s < 4; ++s) EXPECT_EQ(t[s], logical);
        }
        EXPECT_EQ((*hh.translate(200))[0], kNone);  // outside every partition
    }
}

TEST_F(Qmp, PartitionBudget) {
    for (UL bad : {5u, 6u}) {
        SchemeHarness::setActive(0xF);
        host.clearEventLog();
        SchemeHarness& hh = built(kTwo);
        for (UL i = 0; i < bad; ++i) hh.bad[1].insert(110 + 7 * i);
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), bad > 5 ? 0x2u : 0u);
        EXPECT_EQ(host.logContains("Not enough blocks in partition 1 on SKT 3 \n"), bad > 5);
    }
}

TEST_F(Qmp, UnmappedBlocksGetNoPageData) {
    // Partition 2 ends at the device's end; 9 bad blocks against a reserve of 8
    // push its last image block (55) beyond the device on socket index 3.
    Geometry g;
    g.devBlocks = g.imgBlocks = 64;
    g.maxBadBlks = 10;
    SchemeHarness& hh = built({{0, 31, 24}, {32, 63, 24}}, 0x1a, g);
    for (UL b = 40; b < 49; ++b) hh.bad[3].insert(b);
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x8u);
    EXPECT_EQ((*hh.translate(54))[3], 63u);
    EXPECT_EQ((*hh.translate(55))[3], kNone);
    SchemeHarness::setActive(0xF);  // the failed socket taken back into the walk
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors[0];
    ASSERT_TRUE(L.phys[3].count(kNone));
    for (const auto& w : L.phys[3].at(kNone)) EXPECT_FALSE(w.written()) << w.logical;
    EXPECT_TRUE(L.phys[2].at(55)[0].written());
}

TEST_F(Qmp, MarkDescriptor) {
    struct Case {
        const char* name;
        Geometry geo;
        UL valid, offset, masks;
        std::vector<std::pair<UL, US>> marks;  // the entries that are not 0, the end excepted
        UL entries;
    } cases[] = {
        {"x8 4096-byte pages", small(4096, 224, 8), 0, 0, 0, {{0, 3}}, 224},
        {"x8 512-byte pages", small(512, 16, 8), 0, 0, 0, {{0, 3}, {5, 3}}, 16},
        {"x8 extra position", small(2048, 64, 8), 1, 10, 0, {{0, 3}, {10, 3}}, 64},
        {"x8 offset ignored when not valid", small(2048, 64, 8), 0, 10, 0, {{0, 3}}, 64},
        {"x16 2048-byte pages", small(1024, 32, 16), 0, 0, 0, {{0, 1}}, 64},
        {"x16 masks 2", small(256, 8, 16), 1, 2, 2, {{0, 5}, {2, 5}, {5, 5}}, 16},
        {"x16 masks 1", small(256, 8, 16), 1, 3, 1, {{0, 3}, {3, 3}, {5, 3}}, 16},
        {"x16 no masks", small(1024, 32, 16), 1, 7, 0, {{0, 1}, {7, 1}}, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.setValue("Special BB Mark Valid", c.valid);
        host.setValue("Bad Block Marker Offset", c.offset);
        host.setValue("Bad Block Mark Masks", c.masks);
        SchemeHarness& hh = built({{0, 63, 60}}, 0x1a, c.geo);
        EXPECT_EQ(hh.scheme()->HasSpecialBBmark(), 1);
        expectDescriptor(*hh.scheme(), c.entries, c.marks);
        const US* d = hh.scheme()->GetSpecialBBmark();
        const std::vector<US> want(d, d + c.entries);
        // A second Initialize keeps the descriptor, whatever the settings now say.
        host.setValue("Special BB Mark Valid", 1);
        host.setValue("Bad Block Marker Offset", 1);
        hh.scheme()->Initialize();
        EXPECT_EQ(hh.scheme()->GetSpecialBBmark(), d);
        EXPECT_EQ(std::vector<US>(d, d + c.entries), want);
    }
}

TEST_F(Qmp, SettingErrorsAndRefusedLayouts) {
    struct Case {
        const char* name;
        std::vector<Part> parts;
        Geometry geo;
        const char* message;
    } cases[] = {
        {"End above the device", {{0, 4097, 10}}, part4096(), "Partition End Address exceeds device size."},
        {"page size", {{0, 63, 10}}, small(1024, 32, 8), "Page Size is not supported"},
        {"bus width", {{0, 63, 10}}, small(512, 16, 32), "device data width specified niether 16 nor 8!?"},
        // Layouts the pattern leaves undefined.
        {"End before Start",
         {{0, 99, 90}, {200, 150, 10}},
         part4096(),
         "Partition 1 ends (block 150) before it starts (block 200)."},
        {"Length above Size",
         {{0, 99, 101}},
         part4096(),
         "Partition 0 Length (101 blocks) exceeds its size (100 blocks)."},
        {"overlap", {{0, 99, 90}, {99, 199, 10}}, part4096(), "Partition 1 overlaps partition 0."},
        {"out of order",
         {{1000, 1099, 90}, {0, 99, 90}},
         part4096(),
         "Partition 1 starts before the image area of partition 0 ends."},
        {"first unused",
         {{kNone, kNone, 0}, {0, 99, 90}},
         part4096(),
         "Partition 0 is not used; partitions are used from the first on."},
        {"hole",
         {{0, 99, 90}, {kNone, kNone, 0}, {200, 299, 90}},
         part4096(),
         "Partition 2 is used after the unused partition 1."},
        {"tail beyond the device",
         {{4000, 4096, 97}},
         part4096(),
         "Image area of partition 0 reaches beyond the device."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setParts(host, c.parts);
        SchemeHarness& hh = harness(c.geo);
        EXPECT_FALSE(hh.build(0x1a));
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().file, "..\\BBMgr_QualcommMPF");
        EXPECT_EQ(host.errors().back().message, c.message);
    }
    // A mark offset at the end entry or beyond; -1 once wrapped the bound test
    // and wrote far outside the descriptor.
    host.setValue("Special BB Mark Valid", 1);
    setParts(host, {{0, 63, 10}});
    for (UL offset : {63u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(offset);
        host.setValue("Bad Block Marker Offset", offset);
        EXPECT_FALSE(harness(small(2048, 64, 8)).build(0x1a));
        EXPECT_EQ(host.errors().back().message, "Bad Block Marker Offset " + std::to_string(offset) +
                                                    " lies outside the mark descriptor (64 entries).");
    }
}

// A partition of no blocks (End = Start - 1, Length 0) has Size 0 and maps
// nothing: the layout is defined and accepted.
TEST_F(Qmp, AZeroSizePartitionIsAcceptedAndMapsNothing) {
    const std::vector<Part> parts = {{0, 99, 90}, {100, 99, 0}, {100, 199, 95}, {200, 4095, 100}, {4096, 4095, 0}};
    for (UL id : {0x1au, 0x74u}) {
        SCOPED_TRACE(id);
        for (UL b = 0; b < 4096; ++b) host.select(1, b, true);
        SchemeHarness& hh = built(parts, id);
        hh.bad[0] = {99, 100, 150};
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), 0);
        // Partitions 0, 2 and 3 map as without the empty ones.
        EXPECT_EQ((*hh.translate(98))[0], 98u);
        EXPECT_EQ((*hh.translate(100))[0], 101u);
        EXPECT_EQ((*hh.translate(149))[0], 151u);
        EXPECT_EQ((*hh.translate(100))[1], 100u);
        EXPECT_EQ((*hh.translate(200))[0], 200u);
        for (UL b = 0; b < 4096; ++b) {
            const bool image = b < 90 || (b >= 100 && b < 195) || (b >= 200 && b < 300);
            ASSERT_EQ(host.selected(1, b), image) << b;
        }
        for (const auto& f : checkLayout(hh, hh.program(), *findRow(id))) ADD_FAILURE() << f;
    }
}

TEST_F(Qmp, EndAtTheDeviceEndStopsTheMapBuilder) {
    SchemeHarness& hh = built({{4000, 4096, 90}});
    EXPECT_FALSE(hh.powerUp());
    EXPECT_EQ(host.errors().back().code, 32u);
    EXPECT_EQ(host.errors().back().message, "assert failed: endPart<m_dev_blocks");
    EXPECT_EQ(host.errors().back().file, "..\\BBMgr_QualcommMPF");
}

TEST_F(Qmp, RegistryNamesBuildThePatternUnchanged) {
    auto run = [&](UL id) {
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = built(kTwo, id);
        hh.bad[0] = {5, 50, 100};
        hh.bad[2] = {101, 102, 103, 104, 105, 106};  // over partition 2's reserve
        EXPECT_EQ(hh.powerUp(), 0);
        const auto out = layoutPrint(hh, host, {5, 89, 100, 194, 199}, 224);
        ose::DebugChannel::instance().clear();
        hh.destroy();
        EXPECT_TRUE(ose::DebugChannel::instance().contains("BBMgr_QualcommMPF: dtor\n"));
        EXPECT_EQ(host.liveAllocations(), 0u);
        return out;
    };
    const auto reference = run(0x1a);
    EXPECT_TRUE(host.logContains("Not enough blocks in partition 1 on SKT 2 \n"));
    for (UL id : kAliases) {
        SCOPED_TRACE(id);
        host.clearEventLog();
        EXPECT_EQ(run(id), reference);
        const char* name = nullptr;
        BadBlockMgr::BBQueryFunc q = nullptr;
        ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(int(id), &q));
        ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(q, &name));
        EXPECT_TRUE(host.logContains(std::string("Bad blocking scheme = ") + name));
    }
}

TEST_F(Qmp, RegistryRowsOfThePartitionSchemes) {
    struct Row {
        UL id;
        const char* name;
        const char* file;
    } rows[] = {{0x74, "Generic Multiple Partition", "..\\BBMgr_GenericMPF"},
                {0x72, "X-Loader Skip", "..\\BBMgr_X-Loader_Skip"},
                {0x1a, "Qualcomm Multiple Partition style", "..\\BBMgr_QualcommMPF"},
                {0x100, "Tovenna Multiple Partition V3 Ulvane", "..\\BBMgr_TovennaMPF_V3"},
                {0xa7, "Tovenna Multiple Partition V2.1", "..\\BBMgr_TovennaMPF_V21"},
                {0x124, "Tovenna Multiple Partition v4", "..\\BBMgr_TovennaMPF_V4"},
                {0x126, "Tovenna Multiple Partition v4.1", "..\\BBMgr_TovennaMPF_V41"},
                {0x128, "MP with MX6 BCH ECC", "..\\BBMgr_MP_with_MX6BCH_ECC"},
                {0x14b, "Qualcomm IPQ40XX BCH4", "..\\BBMgr_Qualcomm_IPQ40XX_BCH4"},
                {0x14a, "MP AM3354 BCH8 UBI", "..\\BBMgr_MP_AM3554_BCH8_UBI"},
                {0x14c, "MP KZ BCH4 32B Spare", "..\\BBMgr_BBM_MP_KZ_BCH4_32B_Spare"},
                {0xdb, "QMP with Special BB Mark", "..\\BBMgr_QMPwithSpecialBBM"},
                {0xe7, "QMP with BRCM ECC", "..\\BBMgr_QMPBRCMECC"},
                {0x101, "MPF IECC", "..\\BBMgr_MPF_IECC"},
                {0x103, "Skip with mixed ECC", "..\\BBMgr_Skip_MixedECC"},
                {0x99, "Multiple Parition Skip for MLC", "..\\BBMgr_SkipMPF_MLC"},
                {0xdd, "Tovenna Multiple Partition V2 style", "..\\BBMgr_TovennaMPF_V2"}};
    for (const Row& r : rows) {
        BadBlockMgr::BBQueryFunc q = nullptr;
        ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(int(r.id), &q)) << r.name;
        void* a = nullptr;
        ASSERT_TRUE(q(BadBlockMgr::BBQ_NAME, &a));
        EXPECT_STREQ(static_cast<const char*>(a), r.name);
        ASSERT_TRUE(q(BadBlockMgr::BBQ_FILE_NAME, &a));
        EXPECT_STREQ(static_cast<const char*>(a), r.file);
    }
}
