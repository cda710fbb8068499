// "BBM JQR" through the scheme harness on 2048 + 64-byte pages (d = 16) and
// on this part (d = 28): the table page against the worked format, the
// replacement of bad blocks of the replaced range, the checks of the block
// pair after the table partition, and the refusals.
#include "PartitionPageRows.h"
#include "TableTestKit.h"
#include "partition_table/BBMgr_BBM_JQR.h"

using namespace testkit;
using namespace tabletest;
using mpftest::kNone;

namespace {

constexpr UL kId = 0x12C;
// Partition IDs, the fourth number of a row in Parts. The scheme knows a partition's role by its
// ID and not by its position, so a test can move or drop a role by editing that column.
constexpr UL T = 0x4D42, S = 0x534F, R = 0x524F;
using Parts = std::vector<std::array<UL, 4>>;

// Table 0-3, the pair partition 4-9, the replaced range from 10, the 0x524F
// partition 200-299, the replacement area from 300 to `areaEnd`.
Parts layout(UL areaEnd = 339) {
    // Each row is start, inclusive end, length, ID. Two partitions carry no ID because they count
    // by position: 4-9 follows T and supplies the checked pair 4 and 5, and 300 on follows R and
    // supplies the replacement blocks.
    return {{0, 3, 2, T}, {4, 9, 4, 0}, {10, 199, 150, S}, {200, 299, 80, R}, {300, areaEnd, 0, 0}};
}

class Jqr : public SchemeFixture {
protected:
    SchemeHarness& built(const Geometry& g) { return built(g, BadSets()); }
    SchemeHarness& built(const Geometry& g, const BadSets& bad) { return built(g, bad, layout()); }
    // The settings must be with the host before the harness builds the scheme, while the bad sets
    // only have to be there before powerUp(). A failed build is reported with EXPECT, since ASSERT
    // cannot be used in a function that returns a value.
    SchemeHarness& built(const Geometry& g, const BadSets& bad, const Parts& parts) {
        jqrSettings(host, parts);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(kId)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        return hh;
    }
    // The cast is unchecked: call it only after built() has made a scheme of kId.
    BBMgr_BBM_JQR& scheme() { return *static_cast<BBMgr_BBM_JQR*>(h->scheme()); }
};

// 400 blocks leave 60 beyond the default area's end at 339, so a case can stretch the area up to
// 399.
Geometry geo400() {
    Geometry g = page2k(400, 8, 2);
    g.maxBadBlks = 20;
    return g;
}

}  // namespace

TEST_F(Jqr, RegistryRow) { mpftest::expectRegistryRow(kId, "BBM JQR", "..\\BBMgr_BBM_JQR"); }

// A socket without bad blocks: the header's fields by hand, the sums recomputed here.
TEST_F(Jqr, TablePageOfASocketWithoutBadBlocks) {
    SchemeHarness& hh = built(geo400());
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors.front();
    const Bytes p = handed(L, 1, 0, 0, 0);
    ASSERT_EQ(p.size(), 2112u);
    Bytes head{0x42, 0x42, 0x4D, 0x00, 32, 0, 0, 0, 0x74, 0x01, 0, 0, 0x54, 0x01, 50, 0, 0x04, 0x01, 60, 0};
    // Without bad blocks both tables are all 0xFF: one byte for each of the blocks 0-339, then two
    // bytes for each, hence 340 and 680 bytes in the sums. The header's 0x0154 is the same 340,
    // and 0x0174 = 32 + 340 is where the second table starts.
    const u32 table = 340 * 0xFF, repl = 680 * 0xFF;
    for (u32 v : {table, repl}) head.insert(head.end(), {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)});
    // The header sum covers the 28 bytes before it, the two table sums included, so it has to be
    // added last to fill the 32 bytes.
    u32 hs = 0;
    for (u8 b : head) hs += b;
    head.insert(head.end(), {u8(hs), u8(hs >> 8), u8(hs >> 16), u8(hs >> 24)});
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 32), head);
    for (std::size_t i = 32; i < 2048; ++i) ASSERT_EQ(p[i], 0xFF) << i;
    // 0x1C, 0x04 is 0x041C = 1052, the length of header and both tables: 32 + 340 + 680.
    EXPECT_EQ(Bytes(p.begin() + 2048 + 6, p.begin() + 2048 + 16),
              (Bytes{0x42, 0x4D, 0, 0, 0xFF, 0xFF, 0x1C, 0x04, 0, 0}));
    u32 ss = 0;
    // The spare sum runs over the first 62 spare bytes and keeps its low 16 bits in the last two,
    // low byte first.
    for (std::size_t i = 2048; i < 2110; ++i) ss += p[i];
    EXPECT_EQ(p[2110], u8(ss));
    EXPECT_EQ(p[2111], u8(ss >> 8));
    EXPECT_EQ(firstDiff(p, jqrTablePage({}, 10, 300, 339, 2048, 64)), "");
    // Every block of the table partition's data: page 0 the table, page 1 nothing.
    for (UL b : {0u, 1u}) {
        EXPECT_EQ(handed(L, 1, b, b, 0), p);
        EXPECT_EQ(L.phys[1].at(b).front().pages[1].kind, PageSource::None);
    }
}

TEST_F(Jqr, ReplacementCases) {
    struct Case {
        const char* name;
        std::set<UL> bad;
        UL areaEnd;
        std::vector<std::pair<UL, UL>> placed;  // replaced block -> its block
        bool fatal;
    };
    // Replacements are handed out in ascending order, skipping bad area blocks: with 300 bad, 30
    // takes 301 and 40 takes 302. In the last case the area is 300-302, and the test expects 50 to
    // get nothing once 300 and 301 are taken.
    const std::vector<Case> cases{
        {"bad 30, block 300 good", {30}, 339, {{30, 300}}, false},
        {"two bad, first area block bad", {30, 40, 300}, 339, {{30, 301}, {40, 302}}, false},
        {"a bad block of 340 and up is not replaced", {30, 350}, 399, {{30, 300}}, false},
        {"area too small", {30, 40, 50}, 302, {{30, 300}, {40, 301}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parts parts = layout(c.areaEnd);
        SchemeHarness& hh = built(geo400(), BadSets{{c.bad, {}, {}, {}}}, parts);
        host.clearEventLog();
        // Power-up returns 0 even when a replacement is missing; the failure shows only in that
        // socket's verdict and log line.
        ASSERT_EQ(hh.powerUp(), 0);
        for (auto [i, e] : c.placed) {
            EXPECT_EQ(hh.translate(i)->at(0), e) << i;
            EXPECT_EQ(scheme().m_Bbt[0][i], 0x01) << i;
            EXPECT_EQ(scheme().m_Vlt[0][i], e) << i;
            // The link is kept both ways: entry 30 holds 300 and entry 300 holds 30.
            EXPECT_EQ(scheme().m_Vlt[0][e], i) << e;
        }
        EXPECT_EQ(hh.translate(31)->at(0), 31u);  // good blocks of the range stay in place
        if (c.bad.count(300)) {
            // A bad area block reads 0x0000 here, unlike a bad block left without a replacement,
            // which reads 0xFFFF.
            EXPECT_EQ(scheme().m_Vlt[0][300], 0x0000);
            EXPECT_EQ(scheme().m_Bbt[0][300], 0x00);
        }
        EXPECT_EQ(host.logContains("Fetal error, unable find replacment for block: Dut 0 blk 50 => \n"), c.fatal);
        if (c.fatal) {
            expectVerdict(host, 0, AlgorithmTypes::READ, 0xDEAD, 17);
            EXPECT_EQ(scheme().m_Bbt[0][50], 0x01);
            EXPECT_EQ(scheme().m_Vlt[0][50], 0xFFFF);
        } else {
            EXPECT_EQ(hh.failedMask(), 0);
        }
        const Layout L = hh.program();
        // A failed socket gets no pages.
        if (!c.fatal) {
            EXPECT_EQ(firstDiff(handed(L, 0, 0, 0, 0), jqrTablePage(c.bad, 10, 300, c.areaEnd, 2048, 64)), "");
        }
        // The other sockets' tables and maps are their own.
        EXPECT_EQ(hh.translate(30)->at(1), 30u);
    }
}

TEST_F(Jqr, BadBlockOfThePairAfterTheTablePartition) {
    SchemeHarness& hh = built(geo400(), BadSets{{{4}, {}, {5}, {}}});
    host.clearEventLog();
    ASSERT_EQ(hh.powerUp(), 0);
    // This message counts sockets down from 4, so index 0 is printed as 4 and index 2 as 2. The
    // block numbers in its text are not those of this layout, where the pair is 4 and 5.
    EXPECT_TRUE(host.logContains("4 socket at least one of blk 27 or 28 is bad!!!\n"));
    EXPECT_TRUE(host.logContains("2 socket at least one of blk 27 or 28 is bad!!!\n"));
    // Bits 0 and 2: one bad block of the pair, either one, fails the socket.
    EXPECT_EQ(hh.failedMask(), 0x5);
    expectVerdict(host, 0, AlgorithmTypes::READ, 0, 1);
    expectVerdict(host, 2, AlgorithmTypes::READ, 0, 1);
}

// On this part a sector is 512 bytes of eight and the spare share d = 28.
TEST_F(Jqr, RunsOnThisPart) {
    Geometry g = mpftest::part4096();
    g.imgBlocks = 400;
    SchemeHarness& hh = built(g, BadSets{{{30, 300}, {}, {2000}, {}}});
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors.front();
    EXPECT_EQ(firstDiff(handed(L, 0, 0, 0, 0), jqrTablePage({30, 300}, 10, 300, 339, 4096, 224)), "");
    // Block 2000 lies past the 340 blocks the table covers. Reading block 1 also checks the second
    // copy.
    EXPECT_EQ(firstDiff(handed(L, 2, 1, 1, 0), jqrTablePage({2000}, 10, 300, 339, 4096, 224)), "");
    EXPECT_EQ(L.translation.at(30), (std::array<UL, 4>{301, 30, 30, 30}));
}

TEST_F(Jqr, TheRowsTableCheckSeesAWrongPage) {
    Layout L = rowLayout(harness(findRow(kId)->geo), kId, BadSets{{{12}, {}, {}, {}}});
    // The one-byte table follows the 32-byte header, so byte 32 + 12 is block 12's entry.
    for (auto& w : L.phys[0].at(0)) w.pages[0].bytes[32 + 12] = 0x00;  // replaced block shown as only bad
    std::vector<std::string> faults;
    findRow(kId)->tables(*h, L, faults);
    EXPECT_FALSE(faults.empty());
}

TEST_F(Jqr, Refusals) {
    struct Case {
        const char* name;
        Geometry g;
        Parts parts;
        const char* line;  // the line posted first (nullptr: none)
        const char* message;
    };
    Parts noReplaced = layout(), reserveLast(16, {kNone, kNone, 0, 0}), tableLast(16, {kNone, kNone, 0, 0});
    noReplaced[2][3] = 0;
    // Fifteen partitions of ten blocks fill all rows but the last; tableLast copies them before
    // the two layouts part ways.
    for (UL n = 0; n < 15; ++n) reserveLast[n] = {n * 10, n * 10 + 9, 5, n == 0 ? T : n == 2 ? S : 0};
    tableLast = reserveLast;
    reserveLast[15] = {150, 159, 5, R};
    // R moves to the first row so that all three IDs are present with a partition after R, leaving
    // the missing pair partition as the only reason to refuse.
    tableLast[0][3] = R, tableLast[15] = {150, 159, 5, T};
    Parts beyond = layout();
    beyond[4][1] = 401;
    const char* ids = "BBM JQR needs the partition IDs 0x4D42, 0x534F and 0x524F (not in partition 16).";
    const char* incorrect = "Error : at least One of partition is incorrect\n";
    const std::vector<Case> cases{
        {"no 0x534F", geo400(), noReplaced, incorrect, ids},
        {"0x524F in partition 16", geo400(), reserveLast, "Please Add SBT area\n", ids},
        {"table partition 16", geo400(), tableLast, nullptr,
         "BBM JQR needs a partition after the table partition (ID 0x4D42)."},
        {"end past the device", geo400(), beyond, nullptr, "Partition End Address exceeds device ID."},
        {"512-byte pages",
         mpftest::small(512, 16, 8),
         {{0, 3, 2, T}, {4, 9, 4, 0}, {10, 29, 10, S}, {30, 39, 5, R}, {40, 63, 0, 0}},
         nullptr,
         "BBM JQR needs pages of 2048 main bytes or more with 16 spare bytes per 512."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jqrSettings(host, c.parts);
        host.clearEventLog();
        EXPECT_FALSE(harness(c.g).build(kId));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
        // A null line means the log is not checked, not that it must be empty.
        if (c.line) {
            EXPECT_TRUE(host.logContains(c.line));
        }
    }
}

TEST_F(Jqr, NothingIsLeftWithTheHost) {
    SchemeHarness& hh = built(geo400());
    ASSERT_EQ(hh.powerUp(), 0);
    mpftest::expectDestroyedWithTraces(hh, {"BBMgr_BBM_JQR: dtor\n"});
}
