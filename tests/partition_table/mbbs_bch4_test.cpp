// The block-group partition scheme with its BCH-4 table (0xF9) through the
// scheme harness: settings and their refusals, the must-be-good list, the
// group and skip layouts, the table area, the table pages (checked by the
// reference BCH decoder and the worked vector) and the read-back of the
// tables through the table-style scan over programmed parts.
#include <algorithm>

#include "GroupHeadRows.h"
#include "TableTestKit.h"
#include "partition_table/BBMgr_MBBS_MPF_BCH4.h"

using namespace testkit;
using namespace tabletest;
using mpftest::kNone;

namespace {

constexpr const char* kName = "Multi bad block scheme multi partition style";

// Logical block `logical` has no physical block on socket s and none of its pages was handed to it.
bool withheld(const Layout& L, int s, UL logical) {
    auto at = L.phys[size_t(s)].find(kNone);
    if (at == L.phys[size_t(s)].end()) return false;
    for (const auto& w : at->second)
        if (w.logical == logical) return !w.written();
    return false;
}

std::size_t linesWith(const sim::Host& host, const std::string& text) {
    return std::size_t(std::count(host.eventLog().begin(), host.eventLog().end(), text));
}

class MbbsBch4 : public SchemeFixture {
protected:
    // 64 blocks: group partition 0 (0 .. 8, 6 data blocks), skip partitions
    // 9 .. 33 (16 data) and 34 .. 59 (13 data), table area 60 .. 63.
    SchemeHarness& built(const BadSets& bad = BadSets(), const Geometry& g = page2k(64)) {
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(kMbbsBch4)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        return hh;
    }
    void rowSettings(const Geometry& g = page2k(64)) { mbbsSettings(host, mbbsRowParts(g)); }
    BBMgr_MBBS_MPF_BCH4& scheme() { return *static_cast<BBMgr_MBBS_MPF_BCH4*>(h->scheme()); }
    // Page 0 of a table copy as handed to socket s, where the translation puts it.
    Bytes tablePage(const Layout& L, int s, UL logical) {
        return handed(L, s, L.translation.at(logical)[size_t(s)], logical, 0);
    }
    // A first job on fresh parts, its pages kept on the parts.
    SchemeHarness& programmed(const BadSets& bad) {
        rowSettings();
        SchemeHarness& hh = built(bad);
        hh.keepParts = true;
        EXPECT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        EXPECT_TRUE(L.errors.empty()) << L.errors.front();
        return hh;
    }
    UL version(const Layout& L, int s, UL logical) { return tablePage(L, s, logical).at(2048 + 60); }
};

}  // namespace

TEST_F(MbbsBch4, RegistryRow) { mpftest::expectRegistryRow(kMbbsBch4, kName, "..\\BBMgr_MBBS_MPF_BCH4"); }

TEST_F(MbbsBch4, SettingsAndSelection) {
    rowSettings();
    SchemeHarness& hh = built();
    // Data of each partition, and the two table blocks.
    for (UL b = 0; b < 64; ++b)
        EXPECT_EQ(host.selected(1, b), b < 6 || (b >= 9 && b < 25) || (b >= 34 && b < 47) || b >= 62) << b;
    EXPECT_EQ(scheme().m_BbtLocation, 63u);
    EXPECT_EQ(scheme().m_BbtReserved, 4u);
    EXPECT_EQ(scheme().m_BlockGroup, 3u);
    EXPECT_EQ(scheme().GetBadBlockMarkOffset(), 0u);
    EXPECT_EQ(scheme().BB_QueryStyle(), int(BBMARK_TABLE));
    EXPECT_EQ(scheme().BBMDisturbBlankCheck(), 1);
    EXPECT_EQ(scheme().NumBlocksProgGet(), 64u);
    EXPECT_EQ(scheme().NumBlocksReadGet(), 64u);
    ASSERT_EQ(hh.powerUp(), 0);
    mpftest::expectDestroyed(hh, "BBMgr_MBBS_MPF_BCH4: dtor\n");
}

// A table block the job already programs gets a warning before it is selected.
TEST_F(MbbsBch4, WarningForATableBlockTheImageHolds) {
    mbbsSettings(host, {{0, 6, 9}, {9, 55, 55}});
    built();
    EXPECT_TRUE(host.logContains("Warning: BBT reserved block 63 may be replaced with BBT information!\n"));
    EXPECT_TRUE(host.logContains("Warning: BBT reserved block 62 may be replaced with BBT information!\n"));
    rowSettings();
    host.clearEventLog();
    built();
    EXPECT_FALSE(host.logContains("Warning: BBT reserved block 63 may be replaced with BBT information!\n"));
}

TEST_F(MbbsBch4, Refusals) {
    struct Case {
        const char* name;
        Geometry g;
        std::vector<MbbsPart> parts;
        std::vector<std::pair<const char*, UL>> settings;
        const char* message;  // nullptr: 553 with a message of the engine
    };
    const std::vector<MbbsPart> ok{{0, 6, 9}, {9, 16, 25}};
    const std::vector<Case> cases{
        {"this part", partGeometry(), ok, {}, "This BBM only support large page device."},
        {"512 + 16-byte pages", mpftest::small(512, 16, 8), ok, {}, "This BBM only support large page device."},
        {"8193 blocks", page2k(8193), ok, {}, "BBTable format is wrong."},
        {"Length above Size", page2k(64), {{0, 6, 9}, {9, 26, 25}}, {}, "Partition size too small for data."},
        {"overlap from partition 2", page2k(64), {{0, 6, 9}, {9, 16, 25}, {33, 5, 10}}, {}, "Partition overlap."},
        {"unused partition before a used one",
         page2k(64),
         {{0, 6, 9}, {kNone, kNone, kNone}, {40, 5, 10}},
         {},
         "Partition overlap."},
        {"group Length not whole groups",
         page2k(64),
         {{0, 5, 9}, {9, 16, 25}},
         {},
         "U-Boot Size must be multiple of Blocks Group."},
        {"table location at the device",
         page2k(64),
         ok,
         {{"BB-Table location", 64}},
         "BB-Table location or reserved block number error."},
        {"one reserved block",
         page2k(64),
         ok,
         {{"BB-Table reserved block number", 1}},
         "BB-Table location or reserved block number error."},
        {"reserve below block 0",
         page2k(64),
         ok,
         {{"BB-Table location", 2}, {"BB-Table reserved block number", 4}},
         "BB-Table location or reserved block number error."},
        // Mended: what the layout cannot follow.
        {"partition 0 undefined",
         page2k(64),
         {{kNone, kNone, kNone}, {9, 15, 25}},
         {{"ALG_MBBS: BBS 0 partition", 1}},
         nullptr},
        {"partition 1 inside partition 0's data", page2k(64), {{0, 6, 9}, {4, 16, 25}}, {}, nullptr},
        {"BBS partition unused",
         page2k(64),
         ok,
         {{"ALG_MBBS: BBS 0 partition", 2}},
         "ALG_MBBS: BBS 0 partition (2) names no partition in use."},
        {"BBS partition past the sixteen",
         page2k(64),
         ok,
         {{"ALG_MBBS: BBS 0 partition", 16}},
         "ALG_MBBS: BBS 0 partition (16) names no partition in use."},
        {"group of 0 blocks",
         page2k(64),
         ok,
         {{"MBBS BCH4: Blocks Group for U-Boot", 0}},
         "MBBS BCH4: Blocks Group for U-Boot must be at least 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mbbsSettings(host, c.parts);
        for (const char* n : {"ALG_MBBS: BBS 0 partition", "MBBS BCH4: Blocks Group for U-Boot", "BB-Table location",
                              "BB-Table reserved block number"})
            host.removeSetting(n);
        for (auto [n, v] : c.settings) host.setValue(n, v);
        EXPECT_FALSE(harness(c.g).build(kMbbsBch4));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        if (c.message) {
            EXPECT_EQ(host.errors().back().message, c.message);
        }
    }
}

// The list has no fixed length; only its echo stops after 20 lines.
TEST_F(MbbsBch4, MustBeGoodList) {
    struct Case {
        UL entries;
        UL badOnSocket1;  // kNone: none of them bad
        std::size_t numbered;
        bool only20;
    };
    for (const Case& c : std::vector<Case>{{0, kNone, 0, false}, {3, 12, 3, false}, {25, 34, 20, true}}) {
        SCOPED_TRACE(c.entries);
        for (UL n = 0; n < 30; ++n) host.removeSetting("Good Block " + std::to_string(n) + " number");
        for (UL n = 0; n < c.entries; ++n) host.setValue("Good Block " + std::to_string(n) + " number", 10 + n);
        host.setValue("Good Block " + std::to_string(c.entries + 1) + " number", 50);  // after a gap: not read
        rowSettings();
        host.clearEventLog();
        SchemeHarness& hh = built(
            BadSets{{{50}, c.badOnSocket1 == kNone ? std::set<UL>{} : std::set<UL>{c.badOnSocket1}, {}, {}}});
        EXPECT_TRUE(host.logContains("Good block information start"));
        EXPECT_TRUE(host.logContains("Good block information end"));
        std::size_t numbered = 0;
        for (const auto& line : host.eventLog()) numbered += line.find(". block ") != std::string::npos;
        EXPECT_EQ(numbered, c.numbered);
        EXPECT_EQ(host.logContains("Only 20 items listed"), c.only20);
        if (c.entries) {
            EXPECT_TRUE(host.logContains("0. block 10 must be good"));
        }
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), c.badOnSocket1 == kNone ? 0 : 0x2);
        if (c.badOnSocket1 != kNone) {
            EXPECT_TRUE(host.logContains("Dut 1 found bad block at " + std::to_string(c.badOnSocket1)));
            expectVerdict(host, 1, AlgorithmTypes::READ, 0, 255);
        }
    }
}

TEST_F(MbbsBch4, GroupsKeepAGoodBlock) {
    struct Case {
        std::set<UL> bad;
        std::array<UL, 6> phys;  // logical 0 .. 5 on socket index 0
        bool fails;
    };
    const std::vector<Case> cases{
        {{}, {0, 1, 2, 3, 4, 5}, false},
        {{1, 2}, {0, kNone, kNone, 3, 4, 5}, false},
        {{3, 4}, {0, 1, 2, kNone, kNone, 5}, false},  // the third block of the group gets its data
        {{3, 4, 5}, {0, 1, 2, kNone, kNone, kNone}, true},
        {{6, 7, 8}, {0, 1, 2, 3, 4, 5}, true},  // a group past the data is examined too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.bad.begin());
        rowSettings();
        SchemeHarness& hh = built(BadSets{{c.bad, {}, {}, {}}});
        host.clearEventLog();
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), c.fails ? 0x1 : 0);
        EXPECT_EQ(host.logContains("Not enough blocks in partition 0 on SKT 4 \n"), c.fails);
        if (c.fails) continue;
        const Layout L = hh.program();
        for (UL l = 0; l < 6; ++l) {
            EXPECT_EQ(L.translation.at(l)[0], c.phys[l]) << l;
            // A bad block of a group is written nowhere on its socket; the others get the image.
            if (c.phys[l] == kNone) {
                EXPECT_TRUE(withheld(L, 0, l)) << l;
            }
            EXPECT_EQ(L.phys[1].at(l).front().pages[0].kind, PageSource::Image);
        }
    }
}

// A last group is taken whole; past the device it has no blocks.
TEST_F(MbbsBch4, LastGroupPastTheDevice) {
    mbbsSettings(host, {{0, 60, 64}});
    host.setValue("MBBS BCH4: Blocks Group for U-Boot", 5);
    host.setValue("BB-Table location", 63);
    SchemeHarness& hh = built(BadSets{{{}, {60, 61, 62, 63}, {}, {}}});
    ASSERT_EQ(hh.powerUp(), 0);
    // Socket index 1: group 60 .. 64 holds no good block.
    EXPECT_EQ(hh.failedMask(), 0x2);
    EXPECT_EQ(hh.translate(59)->at(0), 59u);
}

TEST_F(MbbsBch4, SkipPartitionBudget) {
    // Partition 1: 9 .. 33 with 16 data blocks; the row's second skip partition has Size - Length 13.
    mbbsSettings(host, {{0, 6, 9}, {9, 16, 18}});
    SchemeHarness& hh = built(BadSets{{{}, {}, {10, 12}, {10, 12, 14}}});
    host.clearEventLog();
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x8);
    EXPECT_EQ(linesWith(host, "Not enough blocks in partition 1 on SKT 1 \n"), 1u);
    expectVerdict(host, 3, AlgorithmTypes::READ, 0, 1);
    // The walk steps over the bad blocks on socket index 2.
    EXPECT_EQ(hh.translate(9)->at(2), 9u);
    EXPECT_EQ(hh.translate(10)->at(2), 11u);
    EXPECT_EQ(hh.translate(11)->at(2), 13u);
    EXPECT_EQ(hh.translate(24)->at(2), 26u);
}

TEST_F(MbbsBch4, TableArea) {
    struct Case {
        const char* name;
        Geometry g;
        std::set<UL> bad;
        UL main, mirror;
        bool fails;
    };
    const UL D = 4096;
    const std::vector<Case> cases{
        {"4096 blocks, no bad block", page2k(D), {}, D - 1, D - 2, false},
        {"4096 blocks, top bad", page2k(D), {D - 1, D - 3}, D - 2, D - 4, false},
        {"one good block", page2k(D), {D - 1, D - 2, D - 4}, D - 3, kNone, false},
        {"no good block", page2k(D), {D - 1, D - 2, D - 3, D - 4}, kNone, kNone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rowSettings(c.g);
        SchemeHarness& hh = built(BadSets{{{}, c.bad, {}, {}}}, c.g);
        host.clearEventLog();
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), c.fails ? 0x2 : 0);
        EXPECT_EQ(host.logContains("Not enough blocks to store BBTable on SKT 3 \n"), c.fails);
        EXPECT_EQ(hh.translate(D - 1)->at(1), c.main);
        EXPECT_EQ(hh.translate(D - 2)->at(1), c.mirror);
        EXPECT_EQ(hh.translate(D - 1)->at(0), D - 1);
        if (c.fails) continue;
        const Layout L = hh.program();
        ASSERT_TRUE(L.errors.empty()) << L.errors.front();
        EXPECT_EQ(mbbsTableFault(tablePage(L, 1, D - 1), c.bad, D, 1, 0xFF), "");
        if (c.mirror == kNone) {
            // Mended: the mirror without a block is handed to no one.
            EXPECT_TRUE(withheld(L, 1, D - 2));
            EXPECT_EQ(mbbsTableFault(tablePage(L, 0, D - 2), {}, D, 2, 0xFF), "");
        } else {
            EXPECT_EQ(mbbsTableFault(tablePage(L, 1, D - 2), c.bad, D, 2, 0xFF), "");
        }
    }
}

TEST_F(MbbsBch4, TableAreaFromSettings) {
    rowSettings();
    host.setValue("BB-Table location", 61);
    host.setValue("BB-Table reserved block number", 2);
    SchemeHarness& hh = built(BadSets{{{61}, {}, {60, 61}, {}}});
    host.clearEventLog();
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(*hh.translate(63), (std::array<UL, 4>{60, 61, kNone, 61}));
    EXPECT_EQ(*hh.translate(62), (std::array<UL, 4>{kNone, 60, kNone, 60}));
    EXPECT_EQ(hh.failedMask(), 0x4);
    hh.detection = 2;
    host.clearEventLog();
    ASSERT_TRUE(hh.powerUp());
    const std::vector<std::array<int, 3>> asked{{0, 61, 0}, {1, 60, 0}};
    EXPECT_EQ(hh.tableQueries, asked);
}

// Table pages: the worked vector at the first code field, a codeword in
// every sector, the signature and version in the spare, the rest 0xFF; page 1
// and on of a table block go to no socket.
TEST_F(MbbsBch4, TablePages) {
    for (UC width : {UC(8), UC(16)}) {
        SCOPED_TRACE(int(width));
        const Geometry g = page2k(64, width, 4);
        rowSettings(g);
        const BadSets bad{{{5, 33}, {}, {62}, {}}};
        SchemeHarness& hh = built(bad, g);
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        ASSERT_TRUE(L.errors.empty()) << L.errors.front();
        for (int s = 0; s < 4; ++s) {
            for (UL copy = 1; copy <= 2; ++copy) {
                Bytes p = tablePage(L, s, 64 - copy);
                if (width == 16)
                    for (std::size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
                EXPECT_EQ(mbbsTableFault(p, bad[size_t(s)], 64, int(copy), 0xFF), "") << s << " " << copy;
            }
            for (UL page = 1; page < 4; ++page)
                EXPECT_EQ(L.phys[size_t(s)].at(L.translation.at(63)[size_t(s)]).front().pages[page].kind,
                          PageSource::None);
        }
        EXPECT_EQ(L.translation.at(62)[2], 61u);
        EXPECT_EQ(L.translation.at(63)[2], 63u);
        // Blocks 5 and 33 of socket index 0: pairs at bytes 1 and 8.
        const Bytes p0 = tablePage(L, 0, 63);
        if (width == 8) {
            EXPECT_EQ(p0[1], 0xF3);
            EXPECT_EQ(p0[8], 0xF3);
            EXPECT_EQ(p0[15], 0xFF);
        }
    }
    // "abc" and zeros in the first sector give C0 9E 4F 41 EE D2 50 00 at its code field.
    rowSettings();
    SchemeHarness& hh = built();
    ASSERT_EQ(hh.powerUp(), 0);
    for (int s = 0; s < 4; ++s) {
        UC* logic = scheme().m_BbtLogPage[s];
        std::memset(logic, 0, 512);
        std::memcpy(logic, "abc", 3);
    }
    const Layout L = hh.program();
    const Bytes p = tablePage(L, 2, 63);
    EXPECT_EQ(Bytes(p.begin() + 512, p.begin() + 520), (Bytes{0xC0, 0x9E, 0x4F, 0x41, 0xEE, 0xD2, 0x50, 0x00}));
    EXPECT_EQ(std::string(p.begin(), p.begin() + 3), "abc");
}

// ---- read-back ----

// Parts that carry a table on every active socket: the tables give the bad
// blocks, and each table is rewritten as read, its version raised by one
// (0xFF wraps to 0x00).
TEST_F(MbbsBch4, TablesReadBackKeptAndVersioned) {
    const BadSets original{{{5, 20}, {}, {40, 62}, {7}}};
    SchemeHarness& hh = programmed(original);
    hh.bad = {};  // the tables decide, not the factory marks
    hh.detection = 1;
    for (UL round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.listedBad(), original);
        EXPECT_EQ(scheme().m_BBTExist, 0xFF);
        const std::vector<std::array<int, 3>> asked{{0, 63, 0}};
        EXPECT_EQ(hh.tableQueries, asked);
        const Layout L = hh.program();  // the part keeps the AND of both writes
        for (int s = 0; s < 4; ++s)
            for (UL copy = 1; copy <= 2; ++copy)
                EXPECT_EQ(mbbsTableFault(tablePage(L, s, 64 - copy), original[size_t(s)], 64, int(copy), int(round)),
                          "")
                    << s;
    }
}

TEST_F(MbbsBch4, InitVersionIsForcedIntoEveryTable) {
    host.setValue("MBBS BCH4: BB-Table Init Version", 1);
    SchemeHarness& hh = programmed(BadSets());
    EXPECT_EQ(scheme().m_bResetBbtVersion, 1);
    hh.detection = 1;
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    for (int s = 0; s < 4; ++s) EXPECT_EQ(version(L, s, 63), 1u);
}

// The first signature found wins, main copy or mirror, and no code is checked.
TEST_F(MbbsBch4, FirstSignatureWins) {
    rowSettings();
    SchemeHarness& hh = built();
    Bytes mirror(2112, 0xFF);
    std::memcpy(&mirror[2104], "1tbB", 4);
    mirror[2] = 0xF3;  // block 9 bad; the code fields stay 0xFF
    Bytes main = mirror;
    std::memcpy(&main[2104], "Bbt0", 4);
    main[2] = 0xFF, main[3] = 0x3F;  // block 15
    for (int s = 0; s < 4; ++s) hh.putPage(s, 62, 0, s == 0 ? main : mirror);
    hh.putPage(2, 63, 0, main);
    hh.detection = 1;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.listedBad(), (BadSets{{{15}, {9}, {15}, {9}}}));
    const std::vector<std::array<int, 3>> asked{{0, 63, 0}, {1, 62, 0}};
    EXPECT_EQ(hh.tableQueries, asked);
}

// Only some sockets carry a table: with detection 2 the factory marks give
// the bad blocks, the sockets with a table keep it (version + 1) and the
// others get a new one; with detection 1 the scan fails.
TEST_F(MbbsBch4, MixedParts) {
    const BadSets original{{{5}, {}, {40}, {}}};
    for (UL detection : {2u, 1u}) {
        SCOPED_TRACE(detection);
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = programmed(original);
        hh.erasePart(2);
        hh.detection = detection;
        if (detection == 1) {
            EXPECT_FALSE(hh.powerUp());
            EXPECT_EQ(hh.failedMask(), 0xF);
            continue;
        }
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(scheme().m_BBTExist, 0xFB);
        EXPECT_EQ(hh.listedBad(), original);
        const Layout L = hh.program();
        for (int s = 0; s < 4; ++s) EXPECT_EQ(version(L, s, 63), s == 2 ? 0xFFu : 0x00u) << s;
    }
}

// A socket the host has switched off counts as carrying a table.
TEST_F(MbbsBch4, DisabledSocketCountsAsFound) {
    SchemeHarness& hh = programmed(BadSets());
    hh.erasePart(0);
    host.DutStateSet(4, 4);  // socket index 0 shown as 4
    SchemeHarness::setActive(0xE);
    hh.detection = 1;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(scheme().m_BBTExist, 0xFF);
}
