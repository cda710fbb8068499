// "NewPLV MP With BBT" through the scheme harness: the table pages (the
// 3-byte code worked from the line and column parities), partitions packed
// against their End, the pre-program blocks, the tables read back by the
// table-style scan (a part without a table among re-programmed ones fails),
// and the refusals.
#include "PartitionBbtRows.h"
#include "TableTestKit.h"
#include "partition_table/BBMgr_NewPLV.h"

using namespace testkit;
using namespace tabletest;

namespace {

constexpr UL kId = 0x139;
constexpr UL kNone = 0xFFFFFFFFu;

class NewPlv : public SchemeFixture {
protected:
    SchemeHarness& built(const Geometry& g, const BadSets& bad = {}, std::vector<QmpPart> parts = {},
                         std::vector<UL> attributes = {}, UL version = 0x105) {  // the row's version
        if (parts.empty()) {  // one partition upward, two packed against their End
            parts = {{0, 15, 12}, {16, 31, 12}, {32, g.devBlocks - 1, (g.devBlocks - 32) * 3 / 4}};
            attributes = {kNone, 1, 0};
        }
        qmpSettings(host, parts, attributes);
        host.setValue("Version Number", version);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(kId)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        return hh;
    }
    BBMgr_NewPLV& scheme() { return *static_cast<BBMgr_NewPLV*>(h->scheme()); }
    Bytes table(const Layout& L, int s, UL logical) {
        return handed(L, s, L.translation.at(logical)[size_t(s)], logical, 0);
    }
};

}  // namespace

TEST_F(NewPlv, RegistryRow) { mpftest::expectRegistryRow(kId, "NewPLV MP With BBT", "..\\BBMgr_NewPLV"); }

TEST_F(NewPlv, CodeVectors) {
    Bytes ff(512, 0xFF);
    EXPECT_EQ(plvCode(ff.data()), (Bytes{0xFF, 0xFF, 0xFF}));
    ff[0] = 0xFE;
    EXPECT_EQ(plvCode(ff.data()), (Bytes{0xAA, 0xAA, 0xAA}));
}

// Per socket: the bit map (10 = bad), the codes, the signature and the version's low byte.
TEST_F(NewPlv, TablePagesOnThisPart) {
    SchemeHarness& hh = built(mpftest::part4096(), BadSets{{{}, {100, 2049}, {4095}, {}}},
                              {{1, 3999, 3000}, {4000, 4095, 80}}, {kNone, 1}, 258);
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors.front();
    const Bytes none = table(L, 3, 4095);
    EXPECT_EQ(firstDiff(none, plvPage({}, true, 2, 4096, 224)), "");
    for (UL j = 0; j < 8; ++j) EXPECT_EQ(Bytes(&none[4096 + 16 * j + 2], &none[4096 + 16 * j + 5]), Bytes(3, 0xFF));
    EXPECT_EQ(Bytes(&none[4096 + 8], &none[4096 + 13]), (Bytes{'B', 'b', 't', '0', 0x02}));
    EXPECT_EQ(firstDiff(table(L, 3, 4094), plvPage({}, false, 2, 4096, 224)), "");
    // Blocks 100 and 2049: pair 0 of byte 25, pair 1 of byte 512.
    const Bytes two = table(L, 1, 4095);
    EXPECT_EQ(firstDiff(two, plvPage({100, 2049}, true, 2, 4096, 224)), "");
    EXPECT_EQ(two[25], 0xFE);
    EXPECT_EQ(two[512], 0xFB);
    // The last block bad: the main table one below, the mirror one further.
    EXPECT_EQ(L.translation.at(4095), (std::array<UL, 4>{4095, 4095, 4094, 4095}));
    EXPECT_EQ(L.translation.at(4094)[2], 4093u);
    const Bytes last = table(L, 2, 4095);
    EXPECT_EQ(firstDiff(last, plvPage({4095}, true, 2, 4096, 224)), "");
    EXPECT_EQ(last[1023], 0xBF);
    // Pages 1 on of the table blocks are not written.
    EXPECT_EQ(L.phys[3].at(4095).front().pages[1].kind, PageSource::None);
}

TEST_F(NewPlv, BadBlocksZeroToThreeInTheMap) {
    SchemeHarness& hh = built(page2k(64), BadSets{{{}, {}, {}, {}}}, {{0, 63, 40}}, {kNone});
    ASSERT_EQ(hh.powerUp(), 0);
    for (const auto& [bad, byte] : std::vector<std::pair<std::set<UL>, u8>>{{{0}, 0xFE}, {{0, 1, 2, 3}, 0xAA}}) {
        hh.bad = BadSets{{{}, bad, {}, {}}};
        scheme().m_BadBlkListed[1] = 0;
        for (UL b : bad) scheme().ReportBadBlock(2, b);
        scheme().CreateBBT();
        EXPECT_EQ(scheme().m_TablePage_p[1][0], byte);
    }
}

// Attribute set: the image at the partition's end, taken from End downward.
TEST_F(NewPlv, DownwardPartitions) {
    SchemeHarness& hh = built(page2k(64), BadSets{{{}, {30, 27, 44}, {}, {}}});
    ASSERT_EQ(hh.powerUp(), 0);
    for (UL b = 0; b < 64; ++b) EXPECT_EQ(host.selected(1, b), b < 12 || (b >= 20 && b < 32) || b >= 40) << b;
    const UL want[] = {31, 29, 28, 26, 25};  // logical 31 down to 27 on socket index 1
    for (UL l = 31, i = 0; l >= 27; --l, ++i) EXPECT_EQ(hh.translate(l)->at(1), want[i]) << l;
    EXPECT_EQ(hh.translate(40)->at(1), 39u);  // 44 bad: 40 .. 44 shift down by one
    EXPECT_EQ(hh.translate(45)->at(1), 45u);
    EXPECT_EQ(hh.translate(5)->at(1), 5u);
    EXPECT_EQ(scheme().m_mpf.m_PartGapBlks[1], 8u);
    {
        const auto faults = checkLayout(hh, hh.program(), *findRow(kId));
        EXPECT_TRUE(faults.empty()) << faults.front();
    }
}

// Table blocks past the image (pre-programmed from an erased block): the table page, no image page asked for.
TEST_F(NewPlv, TableBlocksPastTheImage) {
    Geometry g = page2k(64);
    g.imgBlocks = 40;
    SchemeHarness& hh = built(g, BadSets{{{62}, {}, {}, {}}}, plvParts(g), plvAttributes());
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors.front();
    EXPECT_EQ(L.translation.at(63)[0], 63u);
    EXPECT_EQ(L.translation.at(62)[0], 61u);
    EXPECT_EQ(firstDiff(table(L, 0, 62), plvPage({62}, false, 0x105, 2048, 64)), "");
    for (UL b = 40; b < 62; ++b) EXPECT_FALSE(host.selected(1, b)) << b;
    const auto faults = checkLayout(hh, L, *findRow(kId));
    EXPECT_TRUE(faults.empty()) << faults.front();
}

TEST_F(NewPlv, BudgetAtItsEdge) {
    for (UL extra : {0u, 1u}) {
        std::set<UL> bad{16, 17, 18, 19};  // partition 1: 16 blocks, 12 of image
        if (extra) bad.insert(31);
        SchemeHarness& hh = built(page2k(64), BadSets{{{}, {}, {}, bad}});
        host.clearEventLog();
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), extra ? 0x8 : 0);
        EXPECT_EQ(host.logContains("Not enough blocks in partition 1 on SKT 1 \n"), extra == 1);
    }
}

TEST_F(NewPlv, PreProgramBlocks) {
    SchemeHarness& hh = built(page2k(64), BadSets{{{63}, {}, {}, {}}});
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(scheme().GetNumBlocksPreProg(), 2u);
    UL phys[4];
    EXPECT_EQ(scheme().GetPreProgBlock(0, phys), 63);
    EXPECT_EQ(phys[0], 62u);
    EXPECT_EQ(phys[1], 63u);
    EXPECT_TRUE(host.logContains("PreProgram (BB-table) Block # 63 "));
    EXPECT_EQ(scheme().GetPreProgBlock(1, phys), 62);
    EXPECT_EQ(phys[0], 61u);
}

// The tables as the program walk wrote them, read back by the table-style scan.
TEST_F(NewPlv, TablesReadBack) {
    SchemeHarness& hh = built(page2k(64), BadSets{{{5}, {6, 7}, {}, {63}}});
    hh.keepParts = true;
    hh.detection = 2;
    ASSERT_EQ(hh.powerUp(), 0);  // fresh parts: no table, the factory marks
    ASSERT_TRUE(hh.program().errors.empty());
    EXPECT_EQ(hh.powerDown(), u16(0));
    // Next power-up: the parts' marks are gone, the tables give the bad blocks.
    hh.bad = BadSets{};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0);
    EXPECT_EQ(hh.info[5], 0x1);
    EXPECT_EQ(hh.info[6], 0x2);
    EXPECT_EQ(hh.info[7], 0x2);
    EXPECT_EQ(hh.info[63], 0x8);
    EXPECT_EQ(hh.tableQueries.size(), 40u);  // m_BlkBadMax pages from the top
    int block = 0, page = 0;
    EXPECT_EQ(scheme().BB_TableQueryPage(40, block, page), 0);
    EXPECT_EQ(scheme().BB_TableQueryPage(39, block, page), 1);
    EXPECT_EQ(block, 24);
}

// Only the mirror left on one part, none on another: the mirror serves, the fresh part fails.
TEST_F(NewPlv, MirrorOnlyAndAFreshPart) {
    SchemeHarness& hh = built(page2k(64), BadSets{{{}, {9}, {}, {}}});
    hh.keepParts = true;
    hh.detection = 2;
    ASSERT_EQ(hh.powerUp(), 0);
    ASSERT_TRUE(hh.program().errors.empty());
    hh.putPage(1, 63, 0, Bytes(2112, 0xFF));  // the main table of socket index 1 erased
    hh.erasePart(2);
    hh.bad = BadSets{};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.info[9], 0x2);
    EXPECT_EQ(hh.failedMask(), 0x4);
    expectVerdict(host, 2, AlgorithmTypes::READ, 0x4242, 1);
}

// A read-back byte: 0xAA marks its four blocks, 0x00 none.
TEST_F(NewPlv, PairRuleOfTheReader) {
    SchemeHarness& hh = built(page2k(64));
    hh.detection = 2;
    Bytes p = plvPage({}, true, 1, 2048, 64);
    p[1] = 0xAA;
    p[2] = 0x00;
    hh.putPage(0, 63, 0, p);
    ASSERT_EQ(hh.powerUp(), 0);
    for (UL b = 0; b < 16; ++b) EXPECT_EQ(hh.info[b], b >= 4 && b < 8 ? 0x1 : 0x0) << b;
    EXPECT_EQ(hh.failedMask(), 0xE);  // the other parts carry no table
}

TEST_F(NewPlv, SixteenBitPartsAreRefusedWhenTablesAreBuilt) {
    Geometry g = mpftest::small(1024, 32, 16, 2);
    SchemeHarness& hh = built(g);
    EXPECT_EQ(hh.powerUp(), std::nullopt);
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "16 bit width is not supported!");
}

TEST_F(NewPlv, Refusals) {
    struct Case {
        const char* name;
        Geometry g;
        std::vector<QmpPart> parts;
        std::vector<UL> attributes;
        const char* message;
    };
    const std::vector<Case> cases{
        {"no partition holds the table blocks",
         page2k(64),
         {{0, 61, 40}},
         {kNone},
         "No used partition holds the two bad block table blocks at the device end."},
        {"end past the device", page2k(64), {{0, 65, 8}}, {1}, "Partition End Address exceeds device size."},
        {"length above the size",
         page2k(64),
         {{0, 63, 65}},
         {1},
         "Partition 0 Length (65 blocks) exceeds its size (64 blocks)."},
        {"overlap", page2k(64), {{0, 31, 8}, {20, 63, 8}}, {kNone, 1}, "Partition 1 overlaps partition 0."},
        {"partition 1 unused", page2k(64), {{kNone, kNone, 0}, {10, 63, 8}}, {kNone, 1}, nullptr},
        {"1024-byte pages", mpftest::small(1024, 32, 8), {{0, 63, 8}}, {1}, "Page Size is not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qmpSettings(host, c.parts, c.attributes);
        host.setValue("Version Number", 1);
        EXPECT_FALSE(harness(c.g).build(kId));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        if (c.message) {
            EXPECT_EQ(host.errors().back().message, c.message);
        }
    }
}

TEST_F(NewPlv, VersionNumberIsRequired) {
    qmpSettings(host, {{0, 63, 8}}, {1});
    EXPECT_FALSE(harness(page2k(64)).build(kId));
    EXPECT_EQ(host.errors().back().message, "Missing parameter: Version Number");
}

TEST_F(NewPlv, NothingLeftWithTheHost) {
    SchemeHarness& hh = built(page2k(64), BadSets{{{5}, {}, {}, {}}});
    ASSERT_EQ(hh.powerUp(), 0);
    mpftest::expectDestroyedWithTraces(hh, {"BBMgr_Qualcomm: dtor\n"});
}

// End equal to the device passes the settings check and raises the upward walk's assertion.
TEST_F(NewPlv, EndAtTheDeviceSizeRaisesAtTheScan) {
    SchemeHarness& hh = built(page2k(64), BadSets(), {{0, 64, 10}}, {kNone});
    hh.powerUp();
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 32u);
    EXPECT_EQ(host.errors().back().message, "assert failed: endBlock < m_dev_blocks");
}
