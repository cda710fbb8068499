// "Skip in Partitions with Table" (0xB7) through the scheme harness: pair
// skipping and the free pairs, the counts, the table pages of blocks S to S +
// 7 over the image's pages (slots worked from an independent pair map, every
// coded sector a codeword of the BCH code by the reference decoder), on this
// part, on a 128-page part that reaches the free list, and the refusals.
#include <algorithm>

#include "../partition_table/TableTestKit.h"
#include "../reserved_area/Registered.h"
#include "MixedPairRows.h"
#include "skip_table/BBMgr_Skip_Partition_Table.h"

using namespace testkit;

namespace {

constexpr UL kId = 0xB7;

struct Spwt {
    UL S = 64, L = 3776, D = 112, F = 208;
};

class PairSkip : public SchemeFixture {
protected:
    SchemeHarness& built(const Geometry& g) { return built(g, BadSets()); }
    SchemeHarness& built(const Geometry& g, const BadSets& bad, std::optional<Spwt> v = std::nullopt) {
        if (v) {
            host.setValue("SPWT:Table Partition Start Block", v->S);
            host.setValue("SPWT:Table Partition Block Number", v->L);
            host.setValue("SPWT:Data Partition Start Block", v->D);
            host.setValue("SPWT:Free Block Numer", v->F);
        }
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(kId)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        return hh;
    }
    BBMgr_Skip_Partition_Table& scheme() { return *static_cast<BBMgr_Skip_Partition_Table*>(h->scheme()); }
    // Page `page` of table block b as socket s got it.
    tabletest::Bytes tablePage(const Layout& L, int s, UL b, UL page) {
        return tabletest::handed(L, s, scheme().m_BlockMap[s][b], b, page);
    }
};

Geometry part(UL pages, UL imgBlocks) {
    Geometry g = partGeometry(8);
    g.pagesPerBlk = pages;
    g.imgBlocks = imgBlocks;
    return g;
}

tabletest::Bytes slot(const tabletest::Bytes& p, std::size_t at) { return {p.begin() + at, p.begin() + at + 4}; }

}  // namespace

TEST(PairSkipCode, SlotsAndCheckBytes) {
    u8 s[4] = {9, 9, 9, 9};
    BBMgr_Skip_Partition_Table::UpdateInfo(s, 0x1234);
    EXPECT_EQ(tabletest::Bytes(s, s + 4), (tabletest::Bytes{0x34, 0x12, 0, 0}));
    struct Case {
        tabletest::Bytes in, want;
    } cases[] = {
        {tabletest::Bytes(515, 0), tabletest::Bytes(13, 0)},
        {[] {
             tabletest::Bytes d(515, 0);
             d[0] = 1;
             return d;
         }(),
         {0xC5, 0x74, 0x2D, 0x4E, 0x6C, 0x48, 0x24, 0xFE, 0xA4, 0xD0, 0x98, 0x62, 0x56}},
        {tabletest::Bytes(515, 0xFF), {0xC5, 0x27, 0xB4, 0xB1, 0xFF, 0xF9, 0xD5, 0xAA, 0x7B, 0xF6, 0xF9, 0x83, 0x43}},
    };
    for (const Case& c : cases) {
        tabletest::Bytes out(13, 0xEE);
        EXPECT_TRUE(BBMgr_Skip_Partition_Table::Ecc_13B_BCH(c.in.data(), out.data(), 515));
        EXPECT_EQ(out, c.want);
    }
}

TEST_F(PairSkip, RegistryEntryAndDefaults) {
    built(part(64, 16));
    EXPECT_EQ(scheme().m_dwDevPartitionSt[1], 64u);
    EXPECT_EQ(scheme().m_dwDevPartitionLen[1], 3776u);
    EXPECT_EQ(scheme().m_dwDataStartBlock, 112u);
    EXPECT_EQ(scheme().m_dwFreeBlockNum, 208u);
    EXPECT_EQ(scheme().NumBlocksProgGet(), 16u);
    EXPECT_NE(
        std::find(host.eventLog().begin(), host.eventLog().end(),
                  "Partition 1 nStart Block = 0x40, Length = 0xec0, Free Block Num = 0xD0, Data Start block = 0x70\n"),
        host.eventLog().end());
    for (UL b = 0; b < 64; ++b) EXPECT_FALSE(host.selected(1, b)) << b;
    EXPECT_TRUE(host.selected(1, 64));
    EXPECT_EQ(registered(kId), "Skip in Partitions with Table | ..\\BBMgr_Skip_Partition_Table");
}

// The part's edge cases with the default settings.
TEST_F(PairSkip, MapsCountsAndTablePagesOnThisPart) {
    BadSets bad;
    bad[1] = {65};
    bad[2] = {100, 101};
    bad[3] = {100, 103};
    SchemeHarness& hh = built(part(64, 72), bad);
    ASSERT_EQ(hh.powerUp(), 0);
    for (UL k : {0u, 64u, 71u, 3887u}) EXPECT_EQ(scheme().m_BlockMap[0][k], k);
    EXPECT_EQ(scheme().m_BlockMap[1][64], 66u);
    EXPECT_EQ(scheme().m_BlockMap[1][65], 67u);
    EXPECT_EQ(scheme().m_BlockMap[1][3887], 3889u);
    EXPECT_EQ(scheme().m_SktBadBlocks[0], 0u);
    EXPECT_EQ(scheme().m_SktGoodBlocks[0], 4032u);
    EXPECT_EQ(scheme().m_SktBadBlocks[2], 2u);
    EXPECT_EQ(scheme().m_SktBadBlocks[3], 4u);
    EXPECT_EQ(scheme().m_SktFreePairs[0], 104u);
    EXPECT_EQ(scheme().m_SktFreePairs[1], 103u);
    const Layout L = hh.program();
    EXPECT_TRUE(L.errors.empty());
    const tabletest::Bytes p0 = tablePage(L, 0, 64, 0);
    ASSERT_FALSE(p0.empty());
    EXPECT_EQ(slot(p0, 1804), (tabletest::Bytes{0x40, 0, 0, 0}));
    EXPECT_EQ(slot(p0, 3284), (tabletest::Bytes{0xC0, 0x0F, 0, 0}));
    EXPECT_EQ(slot(p0, 3288), (tabletest::Bytes{0, 0, 0, 0}));
    EXPECT_EQ(slot(tablePage(L, 1, 64, 0), 12), (tabletest::Bytes{0x42, 0, 0, 0}));
    // Even page 0 of block 70 carries group 96: data blocks 1648 to 1663.
    const tabletest::Bytes g96 = tablePage(L, 1, 70, 0);
    EXPECT_EQ(slot(g96, 1208), (tabletest::Bytes{0x72, 0x06, 0, 0}));  // 1648 + 2 on socket index 1
    EXPECT_EQ(slot(g96, 1236), (tabletest::Bytes{0x80, 0x06, 0, 0}));  // 1662 + 2
    // Every page of the eight blocks on every socket, worked from the format.
    const BadSets listed = hh.listedBad();
    for (int s = 0; s < 4; ++s)
        for (UL b = 64; b < 72; ++b)
            for (UL p = 0; p < 64; ++p) {
                const std::string f = spwtPageFault(tablePage(L, s, b, p), hh.imagePage(b, p), listed[s], b, p, hh.geo,
                                                    64, 3776, 112, 208);
                ASSERT_EQ(f, "") << "socket " << s << " block " << b << " page " << p;
            }
}

// 128 pages a block: table pair 3 reaches group 235 on page 86, which also
// carries the free pairs; its later pages are plain image data.
TEST_F(PairSkip, FreeListPageWith128PageBlocks) {
    BadSets bad;
    bad[0] = {3890, 4001};
    SchemeHarness& hh = built(part(128, 72), bad);
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    EXPECT_TRUE(L.errors.empty());
    EXPECT_EQ(scheme().m_SktFreePairs[0], 102u);
    const tabletest::Bytes p = tablePage(L, 0, 70, 86);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(slot(p, 2256), (tabletest::Bytes{102, 0, 0, 0}));
    EXPECT_EQ(slot(p, 2260), (tabletest::Bytes{0x30, 0x0F, 0, 0}));            // 3888
    EXPECT_EQ(slot(p, 2264), (tabletest::Bytes{0x34, 0x0F, 0, 0}));            // 3890 is bad: 3892
    EXPECT_EQ(slot(p, 2260 + 4 * 101), (tabletest::Bytes{0xFE, 0x0F, 0, 0}));  // the last pair, 4094
    const BadSets listed = hh.listedBad();
    for (UL b : {64u, 70u, 71u})
        for (UL page : {0u, 1u, 86u, 87u}) {
            const std::string f = spwtPageFault(tablePage(L, 0, b, page), hh.imagePage(b, page), listed[0], b, page,
                                                hh.geo, 64, 3776, 112, 208);
            EXPECT_EQ(f, "") << "block " << b << " page " << page;
        }
    // Pages from h = 44 on of pair 3 are the image's (image pages carry no bytes in the layout).
    auto at = L.phys[0].find(scheme().m_BlockMap[0][70]);
    ASSERT_NE(at, L.phys[0].end());
    EXPECT_EQ(at->second.front().pages[88].kind, PageSource::Image);
    EXPECT_EQ(at->second.front().pages[87].kind, PageSource::Generated);
}

// A table partition that does not fit a socket's good pairs fails that socket.
TEST_F(PairSkip, NotEnoughPairsFailsTheSocket) {
    BadSets bad;
    bad[2] = {10, 20, 30, 40, 50};
    SchemeHarness& hh = built(Geometry{.devBlocks = 64, .imgBlocks = 48}, bad, Spwt{4, 52, 16, 8});
    ASSERT_EQ(hh.powerUp(), 0);
    tabletest::expectVerdict(host, 2, AlgorithmTypes::READ, 0, 1);
    EXPECT_EQ(hh.failedMask(), 0x4);
    EXPECT_NE(std::find(host.eventLog().begin(), host.eventLog().end(), "Not enough blocks in partition 1 on DUT2 \n"),
              host.eventLog().end());
    EXPECT_EQ(scheme().m_SktFreePairs[2], 0u);
}

// Odd starts break the pairing, and the partitions must lie inside the part.
TEST_F(PairSkip, RefusedSettings) {
    struct Case {
        Spwt v;
        const char* message;
    } cases[] = {
        {{5, 40, 16, 8}, "SPWT:Table Partition Start Block and SPWT:Data Partition Start Block must be even."},
        {{4, 40, 17, 8}, "SPWT:Table Partition Start Block and SPWT:Data Partition Start Block must be even."},
        {{4, 40, 16, 65}, "SPWT: the partitions exceed the device size."},
        {{60, 40, 16, 8}, "SPWT: the partitions exceed the device size."},
    };
    for (const Case& c : cases) {
        host.setValue("SPWT:Table Partition Start Block", c.v.S);
        host.setValue("SPWT:Table Partition Block Number", c.v.L);
        host.setValue("SPWT:Data Partition Start Block", c.v.D);
        host.setValue("SPWT:Free Block Numer", c.v.F);
        SchemeHarness& hh = harness(Geometry{});
        EXPECT_FALSE(hh.build(kId));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
    }
}

// On 2048 + 64-byte pages the slots and sectors beyond the page are left out.
TEST_F(PairSkip, SmallPagesKeepInsideThePage) {
    BadSets bad;
    bad[0] = {6};
    SchemeHarness& hh = built(Geometry{.devBlocks = 64, .imgBlocks = 48}, bad, Spwt{4, 52, 16, 8});
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    EXPECT_TRUE(L.errors.empty());
    const BadSets listed = hh.listedBad();
    for (UL b = 4; b < 12; ++b)
        for (UL p = 0; p < 4; ++p)
            EXPECT_EQ(spwtPageFault(tablePage(L, 0, b, p), hh.imagePage(b, p), listed[0], b, p, hh.geo, 4, 52, 16, 8),
                      "");
    EXPECT_EQ(slot(tablePage(L, 0, 4, 0), 1804), (tabletest::Bytes{4, 0, 0, 0}));
    EXPECT_EQ(slot(tablePage(L, 0, 6, 0), 1804), (tabletest::Bytes{8, 0, 0, 0}));  // pair 6/7 moved to 8/9
}
