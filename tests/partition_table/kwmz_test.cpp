// "Skip MPF KWMZ" through the scheme harness: the list and status pages of
// block 0 (CRC-16 by a bit-serial register and python3-crcmod, the BCH-8
// sectors judged as codewords by the reference decoder), the partition
// budget at its edge, the work space and the refusals.
#include <cstdio>
#include <cstdlib>

#include "Crcmod.h"
#include "PartitionBbtRows.h"
#include "RefParity.h"
#include "TableTestKit.h"
#include "partition_table/BBMgr_Skip_MPF_KWMZ.h"

using namespace testkit;
using namespace tabletest;

namespace {

constexpr UL kId = 0xED;
constexpr UL kMain = 4096, kSpare = 224;

// python3-crcmod's CRC with the record's parameters.
u32 crcmodRecord(const Bytes& data) { return u32(crcmod(0x18005, 0x4F4E, false, 0, data)); }

// This part with four pages a block (page 3 is the status page).
Geometry part4Pages(UL maxBad = 40) {
    Geometry g = partGeometry(maxBad);
    g.pagesPerBlk = 4;
    return g;
}

class Kwmz : public SchemeFixture {
protected:
    SchemeHarness& built(const Geometry& g, const BadSets& bad = {},
                         const std::vector<QmpPart>& parts = {{0, 99, 80}, {100, 199, 90}}) {
        qmpSettings(host, parts, std::vector<UL>(parts.size(), 7));
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(kId)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        return hh;
    }
    void refused(const Geometry& g, const std::vector<QmpPart>& parts, UL code, const std::string& message) {
        qmpSettings(host, parts, std::vector<UL>(parts.size(), 7));
        EXPECT_FALSE(harness(g).build(kId));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, code);
        EXPECT_EQ(host.errors().back().message, message);
    }
    BBMgr_MPF_KWNZ& scheme() { return *static_cast<BBMgr_MPF_KWNZ*>(h->scheme()); }
};

}  // namespace

TEST_F(Kwmz, RegistryRow) { mpftest::expectRegistryRow(kId, "Skip MPF KWMZ", "..\\BBMgr_Skip_MPF_KWMZ"); }

// The check value, the empty list and a list of two, by three routes.
TEST_F(Kwmz, RecordCrcVectors) {
    const Bytes abc{'a', 'b', 'c'}, empty{0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x00};
    EXPECT_EQ(crcmodRecord(abc), 0x6B11u);
    EXPECT_EQ(ref::crcBitSerial(abc.data(), 3, 16, 0x8005, 0x4F4E, false, 0), 0x6B11u);
    EXPECT_EQ(crcmodRecord(empty), 0xF734u);
    const Bytes page = kwmzListPage({}, kMain, kSpare);
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 8), (Bytes{0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x00, 0x34, 0xF7}));
    EXPECT_TRUE(std::all_of(page.begin() + 8, page.end(), [](u8 b) { return b == 0xFF; }));
    const Bytes two = kwmzListPage({7, 300}, kMain, kSpare);
    const u32 crc = crcmodRecord(Bytes(two.begin(), two.begin() + 10));
    EXPECT_EQ(two[10], u8(crc));
    EXPECT_EQ(two[11], u8(crc >> 8));
    const Bytes stat = kwmzStatPage(2, kMain, kSpare);
    const u32 statCrc = crcmodRecord(Bytes(stat.begin(), stat.begin() + 2020));
    EXPECT_EQ(stat[2020], u8(statCrc));
    EXPECT_EQ(stat[2021], u8(statCrc >> 8));
}

// Socket index 0 with 20 bad blocks, 1 with none: pages 0 to 2 alike, page 3
// the status page, each sector's BCH field a codeword; page 4 on from the image.
TEST_F(Kwmz, BlockZeroRecordsOnThisPart) {
    std::set<UL> twenty;
    for (UL b = 0; b < 20; ++b) twenty.insert(300 + 3 * b);
    SchemeHarness& hh = built(part4Pages(), BadSets{{twenty, {}, {4095}, {}}});
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors.front();
    {
        const auto faults = checkLayout(hh, L, *findRow(kId));
        EXPECT_TRUE(faults.empty()) << faults.front();
    }
    for (int s : {0, 1, 2}) {
        const Bytes list = kwmzListPage(hh.bad[size_t(s)], kMain, kSpare);
        for (UL p = 0; p < 3; ++p) EXPECT_EQ(kwmzPageFault(handed(L, s, 0, 0, p), list, kMain), "") << s << " " << p;
        const Bytes stat = kwmzStatPage(UL(hh.bad[size_t(s)].size()), kMain, kSpare);
        EXPECT_EQ(kwmzPageFault(handed(L, s, 0, 0, 3), stat, kMain), "");
        EXPECT_EQ(handed(L, s, 0, 0, 0), handed(L, s, 0, 0, 2));
    }
    const Bytes p0 = handed(L, 0, 0, 0, 0);
    EXPECT_EQ(p0[4], 0x00);
    EXPECT_EQ(p0[5], 0x14);
    EXPECT_EQ(p0[6], 0x01);  // 300
    EXPECT_EQ(p0[7], 0x2C);
    EXPECT_NE(p0[46] & p0[47], 0xFF);  // the CRC at 46-47, then 0xFF
    EXPECT_EQ(p0[48], 0xFF);
    // A flipped parity bit and a lost entry are caught.
    Bytes bent = p0;
    bent[kMain + 18] ^= 0x01;
    EXPECT_NE(kwmzPageFault(bent, kwmzListPage(hh.bad[0], kMain, kSpare), kMain), "");
    // The spare's mark bytes stay erased.
    EXPECT_EQ(p0[kMain], 0xFF);
    EXPECT_EQ(p0[kMain + 17], 0xFF);
}

// Pages 4 on of block 0 come from the image; block 0 outside every partition stays on itself.
TEST_F(Kwmz, BlockZeroOutsideThePartitions) {
    SchemeHarness& hh = built(page2k(64, 8, 8), BadSets{{{}, {10}, {}, {}}}, {{8, 31, 20}});
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors.front();
    EXPECT_EQ(L.translation.at(0), (std::array<UL, 4>{0, 0, 0, 0}));
    EXPECT_EQ(L.phys[1].at(0).front().pages[4].kind, PageSource::Image);
    EXPECT_EQ(L.phys[1].at(0).front().pages[4].imageOffset, 4ull * 2112);
    EXPECT_EQ(kwmzPageFault(handed(L, 1, 0, 0, 1), kwmzListPage({10}, 2048, 64), 2048), "");
    for (UL b = 1; b < 64; ++b) EXPECT_EQ(host.selected(1, b), b >= 8 && b < 28) << b;
    EXPECT_TRUE(host.selected(1, 0));
    // Blocks in no partition have no physical block.
    EXPECT_EQ(hh.translate(40)->at(0), 0xFFFFFFFFu);
    EXPECT_EQ(hh.translate(10)->at(1), 11u);
    {
        const auto faults = checkLayout(hh, L, *findRow(kId));
        EXPECT_TRUE(faults.empty()) << faults.front();
    }
}

TEST_F(Kwmz, BudgetAtItsEdge) {
    for (UL extra : {0u, 1u}) {
        SCOPED_TRACE(extra);
        std::set<UL> bad{20, 21, 22, 23};  // partition 0: 24 blocks, 20 of image
        if (extra) bad.insert(5);
        SchemeHarness& hh = built(page2k(64), BadSets{{{}, {}, bad, {}}}, {{0, 23, 20}, {24, 63, 30}});
        host.clearEventLog();
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), extra ? 0x4 : 0);
        EXPECT_EQ(host.logContains("Not enough blocks in partition 0 on DUT2 \n"), extra == 1);
    }
}

TEST_F(Kwmz, WorkSpaceOfEightPages) {
    struct Case {
        Geometry g;
        u32 size;
        bool ok;
    };
    for (const Case& c : {Case{part4Pages(), 8 * 4320 - 1, false}, Case{part4Pages(), 8 * 4320, true},
                          Case{page2k(64), 0x4200 - 1, false}, Case{page2k(64), 0x4200, true}}) {
        SCOPED_TRACE(c.size);
        host.setWorkSpaceSize(c.size);
        qmpSettings(host, {{0, 9, 8}}, {1});
        EXPECT_EQ(harness(c.g).build(kId), c.ok);
        if (!c.ok) {
            EXPECT_EQ(host.errors().back().code, 545u);
            EXPECT_EQ(host.errors().back().message, "Work Space not large enough, check Database !!!");
        }
    }
}

TEST_F(Kwmz, Refusals) {
    Geometry full = page2k(64), over = page2k(64);
    full.maxBadBlks = 1020;  // 8 + 2 x 1020 = 2048: the list page is full
    over.maxBadBlks = 1021;
    qmpSettings(host, {{0, 9, 8}}, {1});
    EXPECT_TRUE(harness(full).build(kId));
    refused(over, {{0, 9, 8}}, 553, "The bad block list page cannot hold the maximum number of bad blocks.");
    refused(mpftest::small(512, 16, 8), {{0, 9, 8}}, 553, "Skip MPF KWMZ needs pages of at least 2048 + 60 bytes.");
    refused(page2k(64), {{0, 65, 8}}, 553, "Partition End Address exceeds device size.");
    refused(page2k(64), {{65, 70, 0}}, 553, "Partition End Address exceeds device size.");
    refused(page2k(64), {{0x80000000u, 10, 0}}, 553, "Partition Start Address is invalid value.");
    refused(page2k(64), {{60, 63, 5}}, 553, "Partition Length is invalid value.");
    refused(page2k(64), {{0, 9, 11}}, 553, "Partition 0 Length (11 blocks) exceeds its size (10 blocks).");
    refused(page2k(64), {{0, 19, 10}, {10, 29, 10}}, 553, "Partition 1 overlaps partition 0.");
}

// Every Attribute must be there, used or not.
TEST_F(Kwmz, AttributesAreRequired) {
    qmpSettings(host, {{0, 9, 8}});
    EXPECT_FALSE(harness(page2k(64)).build(kId));
    EXPECT_EQ(host.errors().back().message, "Missing parameter: QMP Partition 1 Attribute");
}

// End equal to the device passes the settings check and raises the map builder's assertion.
TEST_F(Kwmz, EndAtTheDeviceSizeRaisesAtTheScan) {
    SchemeHarness& hh = built(page2k(64), BadSets(), {{0, 64, 8}});
    hh.powerUp();
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 32u);
    EXPECT_EQ(host.errors().back().message, "assert failed: endPart<m_dev_blocks");
}

// A socket failed by the base check (bad block 0) leaves the others' records intact.
TEST_F(Kwmz, BadBlockZeroFailsOnlyThatSocket) {
    SchemeHarness& hh = built(page2k(64), BadSets{{{0}, {3}, {}, {}}}, {{0, 31, 20}});
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x1);
    const Layout L = hh.program();
    EXPECT_EQ(kwmzPageFault(handed(L, 1, 0, 0, 0), kwmzListPage({3}, 2048, 64), 2048), "");
    mpftest::expectDestroyed(hh, "BBMgr_MPF_KWNZ: dtor\n");
}
