// The partition schemes with a bad-block handling per partition: the
// three-style scheme (in place, in place by pairs, skip by position) and the
// mixed IGNORE/SKIP scheme (by attribute).
#include <string>

#include "MpfTestKit.h"
#include "partition/BBMgr_MBBS_MPF.h"
#include "partition/BBMgr_Mixed_MPF_Brivola.h"

using namespace testkit;
using namespace mpftest;

namespace {

constexpr const char* kMbbsFile = "..\\BBMgr_MBBS_MPF";
constexpr const char* kBrivolaFile = "..\\BBMgr_Mixed_MPF_Brivola";

struct Sized {
    UL start, length, size;
};

class MixedStyles : public SchemeFixture {
protected:
    // "ALG_MBBS: Partition %d ..." for the partitions given, the others absent.
    void mbbs(const std::vector<Sized>& parts) {
        for (UL p = 0; p < 16; ++p) {
            const std::string n = "ALG_MBBS: Partition " + std::to_string(p);
            for (const char* f : {" Start", " Length", " Size"}) host.removeSetting(n + f);
            if (p >= parts.size()) continue;
            host.setValue(n + " Start", parts[p].start);
            host.setValue(n + " Length", parts[p].length);
            host.setValue(n + " Size", parts[p].size);
        }
    }
    // The 256 "QMP Partition" partitions with their attributes (others not used).
    void brivola(const std::vector<Part>& parts, const std::vector<UL>& attributes) {
        setParts(host, parts, 256, attributes);
    }
    SchemeHarness& built(UL id, const Geometry& g = part4096()) {
        for (UL b = 0; b < g.devBlocks; ++b) host.select(1, b, true);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(id)) << lastError();
        return hh;
    }
    bool refused(UL id, UL code, US line, const std::string& message, const char* file,
                 const Geometry& g = part4096()) {
        EXPECT_FALSE(harness(g).build(id));
        if (host.errors().empty()) return false;
        const auto& e = host.errors().back();
        EXPECT_EQ(e.code, code);
        if (line) {
            EXPECT_EQ(e.line, line);
        }
        EXPECT_EQ(e.message, message);
        EXPECT_EQ(e.file, file);
        return e.code == code && e.message == message;
    }
    std::string lastError() const { return host.errors().empty() ? "" : host.errors().back().message; }
    PartitionEngine& mbbsEngine() { return static_cast<BBMgr_MBBS_MPF*>(h->scheme())->m_mpf; }
};

}  // namespace

TEST_F(MixedStyles, RowsChainsAndDestructors) {
    struct Row {
        UL id;
        const char* name;
        const char* file;
        const char* dtor;
    } rows[] = {
        {0xf3, "Multi bad block scheme multi partition style", kMbbsFile, "BBMgr_MBBS_MPF: dtor\n"},
        {0x153, "BBM Mixed MPF Brivola", kBrivolaFile, "BBMgr_Mixed_MPF_Brivola: dtor\n"},
    };
    mbbs({{0, 4, 4}, {4, 8, 8}, {12, 16, 20}});
    brivola({{0, 9, 8}}, {2});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        expectRegistryRow(r.id, r.name, r.file);
        SchemeHarness& hh = built(r.id);
        EXPECT_NE(dynamic_cast<BBMgr_Qualcomm*>(hh.scheme()), nullptr);
        EXPECT_EQ(hh.scheme()->BBMDisturbBlankCheck(), 1);
        EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 4096u);
        EXPECT_EQ(hh.scheme()->NumBlocksReadGet(), 4096u);
        ASSERT_EQ(hh.powerUp(), 0);
        expectDestroyedWithTraces(hh, {r.dtor, "BBMgr_Qualcomm: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"});
    }
}

// Defaults: partition 0 in place, 1 by pairs, 2 on skipping. Block 2 bad on
// one socket is not written there; block 7 takes its pair 6-7 off that socket.
TEST_F(MixedStyles, MbbsStylesByPosition) {
    mbbs({{0, 4, 4}, {4, 8, 8}, {12, 16, 20}, {32, 10, 12}});
    SchemeHarness& hh = built(0xf3);
    EXPECT_EQ(static_cast<BBMgr_MBBS_MPF*>(hh.scheme())->m_BBSLastPart[0], 0u);
    EXPECT_EQ(static_cast<BBMgr_MBBS_MPF*>(hh.scheme())->m_BBSLastPart[1], 1u);
    EXPECT_EQ(mbbsEngine().m_PartEnd[2], 31u);
    for (UL b = 0; b < 50; ++b) EXPECT_EQ(host.selected(1, b), b < 28 || (b >= 32 && b < 42)) << b;
    hh.bad[1] = {2, 7, 13};
    hh.bad[3] = {36};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0u);
    for (UL b = 0; b < 12; ++b) {
        const auto t = *hh.translate(b);
        const bool gone = b == 2 || b == 6 || b == 7;
        EXPECT_EQ(t[1], gone ? kNone : b) << b;
        EXPECT_EQ(t[0], b) << b;
    }
    EXPECT_EQ((*hh.translate(13))[1], 14u);  // style 3 skips
    EXPECT_EQ((*hh.translate(27))[1], 28u);
    EXPECT_EQ((*hh.translate(36))[3], 37u);
    const Layout L = hh.program();
    for (const auto& f : checkLayout(hh, L, *findRow(0xf3))) ADD_FAILURE() << f;
    // Block 2 and the pair 6-7: every page withheld from socket index 1 only.
    for (UL b : {2u, 6u, 7u}) {
        EXPECT_FALSE(L.phys[1].at(kNone).empty());
        for (int s : {0, 2, 3}) EXPECT_TRUE(L.phys[s].at(b).at(0).written()) << b;
    }
    for (const auto& w : L.phys[1].at(kNone)) EXPECT_FALSE(w.written()) << w.logical;
    std::vector<std::string> errors;
    hh.read(&errors);
    for (const auto& e : errors) ADD_FAILURE() << "read: " << e;
}

// A style-1 partition whose blocks are all bad fails the socket, and the
// later style-1 partitions stay unmapped there; style 3 still maps.
TEST_F(MixedStyles, MbbsAllBadStyleOnePartitionEndsItsStyle) {
    mbbs({{2, 2, 2}, {4, 4, 4}, {8, 4, 4}, {12, 10, 12}});
    host.setValue("ALG_MBBS: BBS 0 partition", 1);
    host.setValue("ALG_MBBS: BBS 1 partition", 2);
    SchemeHarness& hh = built(0xf3);
    hh.bad[1] = {2, 3};
    hh.bad[2] = {9};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x2u);
    EXPECT_TRUE(host.logContains("Not enough blocks in partition 0 on SKT 3 \n"));
    for (UL b = 2; b < 8; ++b) EXPECT_EQ((*hh.translate(b))[1], kNone) << b;
    EXPECT_EQ((*hh.translate(4))[0], 4u);
    EXPECT_EQ((*hh.translate(8))[1], 8u);  // style 2 goes on
    EXPECT_EQ((*hh.translate(8))[2], kNone);
    EXPECT_EQ((*hh.translate(12))[1], 12u);
    // A pair partition without a good pair fails its socket too.
    hh.bad[2] = {8, 11};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_TRUE(host.logContains("Not enough blocks in partition 2 on SKT 2 \n"));
}

// A style-2 partition of an odd size: its unpaired last block is unmapped,
// and holding image data there is refused; an unused style-1 or style-2
// partition is passed over.
TEST_F(MixedStyles, MbbsPairEdges) {
    mbbs({{0, 4, 4}, {4, 6, 7}, {11, 10, 20}});
    SchemeHarness& hh = built(0xf3);
    ASSERT_EQ(hh.powerUp(), 0);
    for (UL b = 4; b < 10; ++b) EXPECT_EQ((*hh.translate(b))[0], b) << b;
    EXPECT_EQ((*hh.translate(10))[0], kNone);
    EXPECT_EQ((*hh.translate(11))[0], 11u);
    mbbs({{0, 4, 4}, {4, 7, 7}, {11, 10, 20}});
    EXPECT_TRUE(refused(0xf3, 553, 0,
                        "Partition 1 is laid out by pairs: its image covers its odd last block (7 blocks).",
                        kMbbsFile));
    // The last pair of a partition at the device's end stays inside the map.
    mbbs({{0, 4, 4}, {4084, 6, 12}});
    host.setValue("ALG_MBBS: BBS 1 partition", 3);
    SchemeHarness& end = built(0xf3);
    end.bad[0] = {4094};
    ASSERT_EQ(end.powerUp(), 0);
    EXPECT_EQ((*end.translate(4095))[0], kNone);
    EXPECT_EQ((*end.translate(4093))[0], 4093u);
    EXPECT_EQ((*end.translate(4095))[1], 4095u);
}

TEST_F(MixedStyles, MbbsRefusalsAndDescriptor) {
    mbbs({{0, 10, 8}});
    EXPECT_TRUE(refused(0xf3, 553, 222, "Partition size too small for data.", kMbbsFile));
    mbbs({{0, 4, 8}, {4, 4, 4}});  // partition 1 starts inside partition 0
    EXPECT_TRUE(refused(0xf3, 553, 227, "Partition overlap.", kMbbsFile));
    mbbs({{0, 4, 4}, {8, 4, 4}, {6, 2, 2}});
    EXPECT_TRUE(refused(0xf3, 553, 227, "Partition overlap.", kMbbsFile));
    // A used partition after one that is not.
    mbbs({{0, 4, 4}});
    host.setValue("ALG_MBBS: Partition 2 Start", 8);
    host.setValue("ALG_MBBS: Partition 2 Length", 4);
    host.setValue("ALG_MBBS: Partition 2 Size", 4);
    EXPECT_TRUE(refused(0xf3, 553, 227, "Partition overlap.", kMbbsFile));
    // A partition short of its Size setting is not used.
    mbbs({{0, 4, 4}, {4, 4, 4}});
    host.removeSetting("ALG_MBBS: Partition 1 Size");
    SchemeHarness& hh = built(0xf3);
    EXPECT_FALSE(hh.scheme() && static_cast<BBMgr_MBBS_MPF*>(hh.scheme())->IsPartitionUsed(1));
    // One code per spare byte, on every page size.
    mbbs({{0, 4, 4}});
    built(0xf3);
    expectDescriptor(*h->scheme(), 224, {{0, 3}});
    built(0xf3, small(512, 16, 8));
    expectDescriptor(*h->scheme(), 16, {{0, 3}, {5, 3}});
    built(0xf3, small(1024, 32, 8));  // no length of its own: still one code per spare byte
    expectDescriptor(*h->scheme(), 32, {{0, 3}});
    Geometry g32 = small(512, 16, 8);
    g32.dataWidth = 32;
    EXPECT_TRUE(refused(0xf3, 553, 396, "device data width specified niether 16 nor 8!?", kMbbsFile, g32));
    // A style-3 partition reaching the device's end is the map builder's assertion.
    mbbs({{0, 4, 4}, {4, 4, 4}, {4000, 10, 200}});
    SchemeHarness& end = built(0xf3);
    EXPECT_FALSE(end.powerUp());
    EXPECT_EQ(host.errors().back().code, 32u);
    EXPECT_EQ(host.errors().back().line, 721u);
    EXPECT_EQ(host.errors().back().message, "assert failed: endPart<m_dev_blocks");
}

// Partition 1 = blocks 0-9, Length 8, bad block 3: SKIP shifts, IGNORE leaves
// block 3 off that socket only; the budget holds for both.
TEST_F(MixedStyles, BrivolaSkipAndIgnore) {
    for (UL attribute : {2u, 1u, kNone}) {
        SCOPED_TRACE(attribute);
        brivola({{0, 9, 8}, {10, 99, 80}}, {attribute, 2});
        SchemeHarness& hh = built(0x153);
        auto& s = *static_cast<BBMgr_Mixed_MPF_Brivola*>(hh.scheme());
        EXPECT_EQ(s.m_BlockHandling[3], attribute == 1 ? 1u : 2u);
        for (UL b = 0; b < 12; ++b) EXPECT_EQ(host.selected(1, b), b < 8 || b >= 10) << b;
        hh.bad[1] = {3};
        hh.bad[2] = {3, 4, 5};
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), 0x4u);  // three bad blocks against a reserve of 2
        EXPECT_TRUE(host.logContains("Not enough blocks in partition 0 on SKT 2 \n"));
        const auto t3 = *hh.translate(3), t7 = *hh.translate(7);
        EXPECT_EQ(t3[0], 3u);
        if (attribute == 1) {
            EXPECT_EQ(t3[1], kNone);
            EXPECT_EQ(t7[1], 7u);
            EXPECT_EQ((*hh.translate(4))[2], kNone);
        } else {
            EXPECT_EQ(t3[1], 4u);
            EXPECT_EQ(t7[1], 8u);
            EXPECT_EQ(t3[2], 6u);
        }
        const Layout L = hh.program();
        for (const auto& f : checkLayout(hh, L, *findRow(0x153))) ADD_FAILURE() << f;
        if (attribute == 1) {
            EXPECT_FALSE(L.phys[1].at(kNone).at(0).written());
            EXPECT_TRUE(L.phys[0].at(3).at(0).written());
        }
        std::vector<std::string> errors;
        hh.read(&errors);
        for (const auto& e : errors) ADD_FAILURE() << "read: " << e;
    }
}

TEST_F(MixedStyles, BrivolaRefusalsAndPageRange) {
    brivola({{0, 9, 8}}, {3});
    EXPECT_TRUE(refused(0x153, 553, 220, "Bad Block Handling Type is not Supported, only support IGNORE, SKIP.\n",
                        kBrivolaFile));
    brivola({{0, 4097, 8}}, {2});
    EXPECT_TRUE(refused(0x153, 553, 209, "Partition End Address exceeds device size.", kBrivolaFile));
    brivola({{0, 9, 8}}, {2});
    host.removeSetting("QMP Partition 17 Attribute");
    EXPECT_TRUE(refused(0x153, 553, 205, "Missing parameter: QMP Partition 17 Attribute", kBrivolaFile));
    host.setValue("QMP Partition 17 Attribute", kNone);
    host.removeSetting("QMP Partition 256 Length");
    EXPECT_TRUE(refused(0x153, 553, 202, "Missing parameter: QMP Partition 256 Length", kBrivolaFile));
    // Overlapping and out-of-order partitions.
    brivola({{0, 9, 8}, {5, 19, 8}}, {1, 2});
    EXPECT_TRUE(refused(0x153, 553, 0, "Partition 1 overlaps partition 0.", kBrivolaFile));
    brivola({{20, 29, 8}, {0, 9, 8}}, {1, 2});
    EXPECT_TRUE(refused(0x153, 553, 0, "Partition 1 starts before the image area of partition 0 ends.", kBrivolaFile));
    // Slot 7 outside the programmed blocks: 40 at 501, no message.
    brivola({{0, 9, 8}}, {1});
    SchemeHarness& hh = built(0x153);
    ASSERT_EQ(hh.powerUp(), 0);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    UC* buf[4] = {};
    ImagePageInfo w{};
    for (auto [block, page] : {std::pair<UL, UL>{4096, 0}, {0, 2}}) {
        EXPECT_THROW(hh.scheme()->PageDataGet(block, page, mode, buf, w), HostError);
        EXPECT_EQ(host.errors().back().code, 40u);
        EXPECT_EQ(host.errors().back().line, 501u);
        EXPECT_EQ(host.errors().back().message, "");
    }
}

// A device of fewer blocks than partitions: the counts are per partition.
TEST_F(MixedStyles, BrivolaOnASmallDevice) {
    brivola({{0, 15, 12}, {16, 63, 40}}, {1, 2});
    SchemeHarness& hh = built(0x153, small(2048, 64, 8));
    hh.bad[0] = {5, 20};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ((*hh.translate(5))[0], kNone);
    EXPECT_EQ((*hh.translate(20))[0], 21u);
    EXPECT_EQ(static_cast<BBMgr_Mixed_MPF_Brivola*>(hh.scheme())->m_mpf.m_PartBadBlks[0][1], 1u);
    EXPECT_TRUE(host.memoryErrors().empty());
}

// Runs of bad blocks across the partition edges, pair edges and the edge
// between an IGNORE and a SKIP partition: the layout invariants hold and the
// read finds what was written.
TEST_F(MixedStyles, LayoutsHoldAtPartitionAndPairEdges) {
    auto sets = [](std::set<UL> a, std::set<UL> b, std::set<UL> c, std::set<UL> d) {
        return BadSets{std::move(a), std::move(b), std::move(c), std::move(d)};
    };
    struct Case {
        UL id;
        std::function<void()> set;
        std::vector<BadSets> patterns;
    } cases[] = {
        // In place 0-9, by pairs 10-29 (image 10-27), skipping 30-99 (image 30-89).
        {0xf3,
         [&] {
             mbbs({{0, 10, 10}, {10, 18, 20}, {30, 60, 70}});
         },
         {sets({9, 10}, {10, 11}, {28, 29, 30}, {27, 28}), sets({29, 30, 31}, {1, 3, 12, 15}, {89, 90}, {99})}},
        // IGNORE 0-19 (image 0-15), SKIP 20-99 (image 20-89).
        {0x153,
         [&] {
             brivola({{0, 19, 16}, {20, 99, 70}}, {1, 2});
         },
         {sets({19, 20}, {15, 16, 17}, {20, 21, 22}, {18, 19, 20, 21}), sets({1, 19}, {89, 90}, {99}, {3, 30})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        c.set();
        for (const BadSets& bad : c.patterns) {
            SchemeHarness::setActive(0xF);
            SchemeHarness& hh = built(c.id);
            hh.bad = bad;
            ASSERT_EQ(hh.powerUp(), 0);
            EXPECT_EQ(hh.failedMask(), 0u);
            const Layout L = hh.program();
            for (const auto& f : checkLayout(hh, L, *findRow(c.id))) ADD_FAILURE() << f;
            std::vector<std::string> errors;
            hh.read(&errors);
            for (const auto& e : errors) ADD_FAILURE() << "read: " << e;
        }
    }
}
