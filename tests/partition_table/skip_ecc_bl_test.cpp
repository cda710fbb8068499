// "Skip ECC BL" through the scheme harness: the boot list of logical blocks
// 1 to 32 over page 0 of block 0, the SmartMedia code of its first 2048
// bytes, and the refusals.
#include "PartitionPageRows.h"
#include "TableTestKit.h"
#include "partition_table/BBMgr_Skip_ECC_BL.h"

using namespace testkit;
using namespace tabletest;
using mpftest::kNone;
using mpftest::setParts;

namespace {

constexpr UL kId = 0x105;

class SkipEccBl : public SchemeFixture {
protected:
    SchemeHarness& built(const Geometry& g, const BadSets& bad = {}) {
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(kId)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        return hh;
    }
    BBMgr_Skip_ECC_BL& scheme() { return *static_cast<BBMgr_Skip_ECC_BL*>(h->scheme()); }
    Bytes list(int s) { return Bytes(scheme().m_BootList[s], scheme().m_BootList[s] + 32); }
};

// Entries as runs of physical blocks, their low bytes; a run from kNone is
// `to` entries of 0xFF (no block).
Bytes entries(std::initializer_list<std::pair<UL, UL>> ranges) {
    Bytes e;
    for (auto [from, to] : ranges) {
        if (from == kNone) {
            e.insert(e.end(), to, 0xFF);
            continue;
        }
        for (UL b = from; b <= to; ++b) e.push_back(u8(b));
    }
    return e;
}

}  // namespace

TEST_F(SkipEccBl, RegistryRow) { mpftest::expectRegistryRow(kId, "Skip ECC BL", "..\\BBMgr_Skip_ECC_BL"); }

// The reference code against its worked values before it judges the scheme's pages.
TEST_F(SkipEccBl, SmartMediaReferenceGivesTheWorkedValues) {
    Bytes d(256, 0);
    EXPECT_EQ(smartMediaCode(d.data()), (Bytes{0xFF, 0xFF, 0xFF}));
    d[0] = 'a', d[1] = 'b', d[2] = 'c';
    EXPECT_EQ(smartMediaCode(d.data()), (Bytes{0xFC, 0xFF, 0xC3}));
}

TEST_F(SkipEccBl, BootListCases) {
    struct Case {
        const char* name;
        std::vector<mpftest::Part> parts;
        BadSets bad;
        Bytes socket0, socket1;
    };
    const std::vector<Case> cases{
        {"no bad blocks, blocks 20 to 25 in no partition",
         {{0, 19, 16}, {26, 63, 30}},
         {},
         entries({{1, 19}, {kNone, 6}, {26, 32}}),
         {}},
        {"bad block 5 on one socket",
         {{0, 39, 30}},
         BadSets{{{5}, {}, {}, {}}},
         entries({{1, 4}, {6, 33}}),
         entries({{1, 32}})},
        {"a bad block 0 moves logical 0 only", {{0, 39, 30}}, BadSets{{{0}, {}, {}, {}}}, entries({{2, 33}}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setParts(host, c.parts);
        built(page2k(64), c.bad);
        ASSERT_EQ(h->powerUp(), 0);
        EXPECT_EQ(list(0), c.socket0);
        if (!c.socket1.empty()) {
            EXPECT_EQ(list(1), c.socket1);
        }
    }
}

// 290 bad blocks push logical 10 onto block 300: its entry holds 300 AND 0xFF = 44.
TEST_F(SkipEccBl, EntriesHoldTheLowByteOfTheBlock) {
    setParts(host, {{0, 399, 10}});
    Geometry g = page2k(400);
    g.maxBadBlks = 300;
    BadSets bad;
    for (UL b = 2; b <= 291; ++b) bad[0].insert(b);
    built(g, bad);
    ASSERT_EQ(h->powerUp(), 0);
    const Bytes e = list(0);
    EXPECT_EQ(e[0], 1);
    EXPECT_EQ(e[1], 292 & 0xFF);
    EXPECT_EQ(e[9], 44);
}

// Page 0 of block 0 byte for byte on the page shapes the code fits, 8 and 16 bits.
TEST_F(SkipEccBl, Block0Page0IsTheImagePageWithTheListAndTheCode) {
    for (const Geometry& g : {page2k(64), page2k(64, 16), mpftest::part4096()}) {
        SCOPED_TRACE(g.mainWords);
        setParts(host, {{0, 39, 30}, {40, 63, 20}});
        SchemeHarness& hh = built(g, BadSets{{{7}, {2}, {}, {}}});
        hh.keepParts = true;
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        ASSERT_TRUE(L.errors.empty()) << L.errors.front();
        EXPECT_EQ(hh.failedMask(), 0);
        const UL mainBytes = g.mainWords * (g.dataWidth / 8);
        const Bytes image = hh.imagePage(0, 0);
        const Bytes want0 = bootListPage(image, entries({{1, 6}, {8, 33}}), mainBytes);
        EXPECT_EQ(firstDiff(hh.partPage(0, 0, 0), want0), "");
        // Each socket its own list.
        EXPECT_EQ(firstDiff(hh.partPage(1, 0, 0), bootListPage(image, entries({{1, 1}, {3, 33}}), mainBytes)), "");
        // Bytes 0-7 and 40 on are the image's, entry 32 (logical 33) is not written.
        for (UL i : {0u, 7u, 40u, 2047u}) EXPECT_EQ(want0[i], image[i]) << i;
        EXPECT_EQ(scheme().m_BootList[0][32], 34);
        // The worked code of the first chunk's spare bytes and the spare's fill.
        EXPECT_EQ(Bytes(want0.begin() + mainBytes + 3, want0.begin() + mainBytes + 4), Bytes{0xFF});
        for (UL i = mainBytes + 32; i < want0.size(); ++i) ASSERT_EQ(want0[i], 0xFF) << i;
        // Page 1 of block 0 and page 0 of block 1 are plain image pages.
        EXPECT_EQ(hh.partPage(0, 0, 1), hh.imagePage(0, 1));
        EXPECT_EQ(hh.partPage(0, 1, 0), hh.imagePage(1, 0));
    }
}

TEST_F(SkipEccBl, TheRowsPageCheckSeesAWrongList) {
    Layout L = rowLayout(harness(findRow(kId)->geo), kId, BadSets{{{3}, {}, {}, {}}});
    for (auto& w : L.phys[0].at(0)) w.pages[0].bytes[8 + 2] = 3;  // logical 3 as if block 3 were good
    std::vector<std::string> faults;
    findRow(kId)->tables(*h, L, faults);
    EXPECT_FALSE(faults.empty());
}

TEST_F(SkipEccBl, Refusals) {
    struct Case {
        const char* name;
        Geometry g;
        std::vector<mpftest::Part> parts;
        const char* message;  // nullptr: any 553
    };
    const std::vector<Case> cases{
        {"main area below 2048 bytes",
         mpftest::small(512, 16, 8),
         {{0, 39, 30}},
         "Skip ECC BL needs a main area of 2048 bytes at least."},
        {"16-bit part of 1024 bytes",
         mpftest::small(512, 16, 16),
         {{0, 39, 30}},
         "Skip ECC BL needs a main area of 2048 bytes at least."},
        {"partition end past the device", page2k(64), {{0, 65, 30}}, "Partition End Address exceeds device size."},
        {"partition 1 unused", page2k(64), {{kNone, kNone, 0}, {10, 39, 20}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setParts(host, c.parts);
        SchemeHarness& hh = harness(c.g);
        EXPECT_FALSE(hh.build(kId));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        if (c.message) {
            EXPECT_EQ(host.errors().back().message, c.message);
        }
    }
}

TEST_F(SkipEccBl, PartitionOverflowFailsTheSocket) {
    setParts(host, {{0, 9, 8}, {10, 63, 40}});
    SchemeHarness& hh = built(page2k(64), BadSets{{{}, {}, {2, 3, 4}, {}}});
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x4);
    expectVerdict(host, 2, AlgorithmTypes::READ, 0, 1);
    EXPECT_TRUE(host.logContains("Not enough blocks in partition 0 on SKT 2 \n"));
}

TEST_F(SkipEccBl, NothingIsLeftWithTheHost) {
    setParts(host, {{0, 39, 30}});
    SchemeHarness& hh = built(page2k(64));
    ASSERT_EQ(hh.powerUp(), 0);
    mpftest::expectDestroyedWithTraces(hh, {"BBMgr_Skip_ECC_BL: dtor\n"});
}
