// "Multiple Partition Style": partitions of style 0 (bad blocks get no data)
// and style 1 (bad blocks skipped from the partition's start).
#include <optional>

#include "MpfTestKit.h"
#include "partition/BBMgr_Multiple_Partition_Style.h"

using namespace testkit;
using namespace mpftest;

namespace {

constexpr const char* kFile = "..\\BBMgr_Multiple_Partition_Style";

struct StylePart {
    UL start, end, length;
    std::optional<UL> attribute;  // absent when empty
};

class Styles : public SchemeFixture {
protected:
    void settings(const std::vector<StylePart>& parts) {
        for (UL n = 1; n <= parts.size(); ++n) {
            const std::string p = "QMP Partition " + std::to_string(n);
            const StylePart& q = parts[n - 1];
            host.setValue(p + " Start", q.start);
            host.setValue(p + " End", q.end);
            host.setValue(p + " Length", q.length);
            if (q.attribute) host.setValue(p + " Attribute", *q.attribute);
            else host.removeSetting(p + " Attribute");
        }
    }
    SchemeHarness& built(const std::vector<StylePart>& parts, const Geometry& g = part4096()) {
        settings(parts);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(0x151)) << (host.errors().empty() ? "" : host.errors().back().message);
        return hh;
    }
    BBMgr_MultiPartitionStyle& scheme() { return *static_cast<BBMgr_MultiPartitionStyle*>(h->scheme()); }
};

}  // namespace

TEST_F(Styles, WithoutSettingsEveryBlockIsDeselected) {
    SchemeHarness& hh = built({});
    for (UL b = 0; b < 4096; ++b) ASSERT_FALSE(host.selected(1, b)) << b;
    EXPECT_EQ(host.commits(), 4096u);  // one per block
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_FALSE(hh.translate(0));
    EXPECT_EQ(host.errors().back().code, 40u);
    EXPECT_EQ(host.errors().back().file, kFile);
    EXPECT_EQ(hh.scheme()->BBMDisturbBlankCheck(), 0);
}

TEST_F(Styles, StyleNoneLeavesTheBadBlockWithoutData) {
    SchemeHarness& hh = built({{0, 99, 50, 0}});
    for (UL b = 0; b < 4096; ++b) ASSERT_EQ(host.selected(1, b), b < 50) << b;
    EXPECT_TRUE(host.logContains("Partition#0: start = 0x0, end = 0x63, length = 0x32 style = 0x0\n"));
    EXPECT_TRUE(host.logContains("style: 0x00, None; 0x01, skip bb; other, not supportted!\n"));
    EXPECT_TRUE(host.logContains("BB Mark Location = #4096, m_bbmarkmask = 0xFF00\n"));
    hh.bad[1] = {10};
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors[0];
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(L.translation.at(10)[s], 10u);
        EXPECT_EQ(L.phys[s].at(10)[0].written(), s != 1) << s;
    }
    for (const auto& f : checkLayout(hh, L, *findRow(0x151))) ADD_FAILURE() << f;
    EXPECT_EQ(hh.scheme()->BBMDisturbBlankCheck(), 1);
}

TEST_F(Styles, StyleSkipMovesPastTheSocketsBadBlocks) {
    // Attribute 1, all ones and absent all mean style 1.
    for (std::optional<UL> attribute : {std::optional<UL>(1), std::optional<UL>(0xFFFFFFFF), std::optional<UL>()}) {
        SCOPED_TRACE(attribute ? *attribute : 0xABCD);
        SchemeHarness& hh = built({{0, 99, 50, attribute}});
        EXPECT_EQ(scheme().m_parts.m_PartStyle[0], 1u);
        hh.bad[1] = {10};
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ((*hh.translate(10))[1], 11u);
        EXPECT_EQ((*hh.translate(49))[1], 50u);
        EXPECT_EQ((*hh.translate(49))[0], 49u);
        for (const auto& f : checkLayout(hh, hh.program(), *findRow(0x151))) ADD_FAILURE() << f;
        EXPECT_EQ(hh.scheme()->BBMDisturbBlankCheck(), 0);
    }
}

TEST_F(Styles, FindPartitionAndItsUses) {
    // Partition 2 (style 0) after partition 1 (style 1); 3 not used (Length 0).
    SchemeHarness& hh = built({{0, 9, 6, 1}, {10, 29, 15, 0}, {30, 39, 0, 1}});
    BBMgr_MultiPartitionStyle& m = scheme();
    struct Case {
        UL block, partition;
    } cases[] = {{0, 0}, {5, 0}, {6, 256}, {10, 1}, {24, 1}, {25, 256}, {30, 256}, {4095, 256}};
    for (const Case& c : cases) EXPECT_EQ(m.FindPartition(c.block), c.partition) << c.block;
    EXPECT_TRUE(m.IsPartitionUsed(1));
    EXPECT_FALSE(m.IsPartitionUsed(2));
    hh.bad[0] = {2, 3, 4, 7, 8};  // image block 5 runs past End 9 on socket index 0
    hh.bad[2] = {2, 3};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ((*hh.translate(4))[0], 9u);
    // A style-1 block translated past its partition's End would land in the next partition.
    EXPECT_FALSE(hh.translate(5));
    EXPECT_EQ(host.errors().back().code, 40u);
    SchemeHarness::setActive(0xE);  // ... on an active socket
    EXPECT_EQ((*hh.translate(5))[2], 7u);
}

TEST_F(Styles, RefusedSettingsAndStyles) {
    settings({{0, 4097, 10, 1}});
    EXPECT_FALSE(harness(part4096()).build(0x151));
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "Partition End Address exceeds device size.");
    EXPECT_EQ(host.errors().back().file, kFile);
    // End equal to the device's block count passes; a style other than 0 or 1 is 40 when translated.
    SchemeHarness& hh = built({{0, 4096, 10, 2}});
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_FALSE(hh.translate(3));
    EXPECT_EQ(host.errors().back().code, 40u);
}

TEST_F(Styles, TheBlankCheckAnswerIsKeptByTheObject) {
    SchemeHarness& hh = built({{0, 99, 50, 0}});
    BBMgr_MultiPartitionStyle& m = scheme();
    EXPECT_EQ(m.BBMDisturbBlankCheck(), 1);
    m.m_parts.m_PartStyle[0] = 1;
    EXPECT_EQ(m.BBMDisturbBlankCheck(), 1);
    // A new object works its own answer out.
    hh.destroy();
    built({{0, 99, 50, 1}});
    EXPECT_EQ(scheme().BBMDisturbBlankCheck(), 0);
}

TEST_F(Styles, SixteenBitBusWarns) {
    Geometry g;
    g.dataWidth = 16;
    g.mainWords = 1024;
    g.spareWords = 32;
    built({{0, 63, 40, 1}}, g);
    EXPECT_TRUE(host.logContains("Warning: Mixed style for 16bit device has not been implemented yet. Only support "
                                 "remapping function under 16bit mode.\n"));
    EXPECT_TRUE(host.logContains("BB Mark Location = #2048, m_bbmarkmask = 0xFF00\n"));
}
