// The two-copy table read back through the device algorithm's table scan in
// the scheme harness, on parts that a first job programmed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KzBbtRows.h"
#include "skip_table/KzBbtFamily.h"

using namespace testkit;

namespace {

class KzBbtReadback : public SchemeFixture, public ::testing::WithParamInterface<UL> {
protected:
    KzBbtReadback() { SchemeHarness::setActive(0xF); }
    // A first job on fresh parts with `original` bad blocks: the tables programmed.
    SchemeHarness& programmed(const Geometry& g = kzBbtGeometry()) {
        kzBbtRow(GetParam(), g).setup(host, g);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(GetParam()));
        hh.keepParts = true;
        hh.bad = original;
        EXPECT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        EXPECT_TRUE(L.errors.empty());
        hh.bad = {};  // from now on only the tables tell
        hh.detection = 2;
        return hh;
    }
    TableReadback& readback() {
        if (GetParam() == 0x110) return static_cast<BBMgr_Skip_KZ_BBT_MPF_V2*>(h->scheme())->m_readback;
        return static_cast<BBMgr_Skip_KZ_BBT_MPF_V2_2PBBT*>(h->scheme())->m_readback;
    }
    // The block each socket's table came from, by a scan alone (the power-up's
    // NewDevicesNotify clears them after its scan).
    std::array<UL, 4> sources() {
        std::vector<UC> info;
        EXPECT_TRUE(h->scan(info));
        const TableReadback& r = readback();
        return {r.m_TableFoundBlock[0], r.m_TableFoundBlock[1], r.m_TableFoundBlock[2], r.m_TableFoundBlock[3]};
    }
    BadSets original{{{5, 9, 40}, {}, {20, 21}, {7}}};
};

}  // namespace

// Each part's bad blocks come from its own BBT0; the scan names the two
// physical top blocks.
TEST_P(KzBbtReadback, ReprogrammedPartsGiveTheirBadBlocksBack) {
    SchemeHarness& hh = programmed();
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.listedBad(), original);
    EXPECT_EQ(hh.failedMask(), 0);
    // Header and map page of each of the last four blocks.
    const std::vector<std::array<int, 3>> asked{{0, 63, 0}, {1, 63, 1}, {2, 62, 0}, {3, 62, 1},
                                                {4, 61, 0}, {5, 61, 1}, {6, 60, 0}, {7, 60, 1}};
    EXPECT_EQ(hh.tableQueries, asked);
    EXPECT_EQ(readback().m_TableFoundIndex, 1);
    EXPECT_EQ(sources(), (std::array<UL, 4>{63, 63, 63, 63}));
    // The rebuilt tables agree: the same layout again.
    const SchemeRow row = kzBbtRow(GetParam(), kzBbtGeometry());
    const Layout L = hh.program();
    for (const auto& f : checkLayout(hh, L, row)) ADD_FAILURE() << f;
}

// BBT0's header unreadable on one part: its bad blocks come from BBT1.
TEST_P(KzBbtReadback, ADestroyedBbt0HeaderFallsBackToBbt1) {
    SchemeHarness& hh = programmed();
    hh.putPage(2, 63, 0, std::vector<u8>(kzBbtGeometry().pageBytes(), 0x00));
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.listedBad(), original);
    EXPECT_EQ(hh.failedMask(), 0);
    EXPECT_EQ(sources(), (std::array<UL, 4>{63, 63, 62, 63}));
    EXPECT_EQ(readback().m_TableFoundIndex, 3);
}

// A blank part beside programmed ones fails at address 0x4242; the message
// shows the last map page taken: 1, or 3 when it came from BBT1.
TEST_P(KzBbtReadback, FreshAndReprogrammedPartsMixed) {
    for (bool viaBbt1 : {false, true}) {
        SCOPED_TRACE(viaBbt1);
        SchemeHarness& hh = programmed();
        hh.erasePart(1);
        if (viaBbt1) hh.putPage(3, 63, 0, std::vector<u8>(kzBbtGeometry().pageBytes(), 0xFF));
        host.clearEventLog();
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), 0x2);
        const auto v = host.socketVerdict(1);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->op, AlgorithmTypes::READ);
        EXPECT_EQ(v->address, 0x4242u);
        EXPECT_EQ(v->value, 1u);
        EXPECT_TRUE(host.logContains(viaBbt1 ? "Fresh and Reprogram devices are mixed 3"
                                             : "Fresh and Reprogram devices are mixed 1"));
        BadSets want = original;
        want[1] = {};
        EXPECT_EQ(hh.listedBad(), want);
        h.reset();
        host.clearSettings();
        host.clearVerdicts();
        SchemeHarness::setActive(0xF);
    }
}

// No table anywhere: "bad block detection" decides (1 fails the scan, 2 and
// above fall back to the factory marks).
TEST_P(KzBbtReadback, AllBlankLeavesItToTheDetectionSetting) {
    for (UL detection : {1u, 2u}) {
        SCOPED_TRACE(detection);
        kzBbtRow(GetParam(), kzBbtGeometry()).setup(host, kzBbtGeometry());
        SchemeHarness& hh = harness(kzBbtGeometry());
        ASSERT_TRUE(hh.build(GetParam()));
        hh.bad = original;
        hh.detection = detection;
        if (detection == 1) {
            EXPECT_FALSE(hh.powerUp().has_value());
            for (int s = 0; s < 4; ++s) {
                const auto v = host.socketVerdict(s);
                ASSERT_TRUE(v);
                EXPECT_EQ(v->op, AlgorithmTypes::BB_SCAN);
            }
        } else {
            ASSERT_EQ(hh.powerUp(), 0);
            EXPECT_EQ(hh.listedBad(), original);
            EXPECT_EQ(readback().m_TableFoundIndex, -1);
        }
        h.reset();
        host.clearSettings();
        host.clearVerdicts();
        SchemeHarness::setActive(0xF);
    }
}

// On a 16-bit part the words never read as the header: no table is taken,
// and the factory marks decide.
TEST_P(KzBbtReadback, A16BitPartIsNeverRecognised) {
    const Geometry g = kzBbtGeometry(2048, 64, 16);
    SchemeHarness& hh = programmed(g);
    hh.bad = original;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(sources(), (std::array<UL, 4>{0, 0, 0, 0}));
    EXPECT_EQ(hh.listedBad(), original);
}

// Only the pair 00 means bad: 0x00 marks four blocks, 0xFC one, 0xFE none.
// The block the map was read from is passed over; the other top block stays
// as the map says.
TEST_P(KzBbtReadback, MapEntries) {
    const Geometry g = kzBbtGeometry();
    kzBbtRow(GetParam(), g).setup(host, g);
    SchemeHarness& hh = harness(g);
    ASSERT_TRUE(hh.build(GetParam()));
    std::vector<u8> header(g.pageBytes(), 0xFF), map(g.pageBytes(), 0xFF);
    std::fill(header.begin(), header.begin() + 64, 0);
    header[0] = 0x42, header[1] = 0x42, header[2] = 0x54;
    map[12] = 0x00;  // blocks 48-51
    map[13] = 0xFC;  // block 52
    map[14] = 0xFE;  // none
    map[15] = 0x0F;  // blocks 62 and 63, the latter the map's own block
    for (int s = 0; s < 4; ++s) {
        hh.putPage(s, 63, 0, header);
        hh.putPage(s, 63, 1, map);
    }
    hh.detection = 2;
    ASSERT_EQ(hh.powerUp(), 0);
    const std::set<UL> want{48, 49, 50, 51, 52, 62};
    EXPECT_EQ(hh.listedBad(), (BadSets{want, want, want, want}));
    EXPECT_EQ((*hh.translate(62))[0], 61u);
}

// A bad top block: BBT0 lands below it and BBT1 below that. The scan then
// finds BBT0's header in the second physical block and takes its map as
// copy 1's; the top block stays bad and the tables stay where they were.
TEST_P(KzBbtReadback, ABadTopBlockKeepsItsTablesBelowIt) {
    original[0] = {5, 63};
    SchemeHarness& hh = programmed();
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.listedBad(), original);
    EXPECT_EQ(sources(), (std::array<UL, 4>{62, 63, 63, 63}));
    EXPECT_EQ(readback().m_TableFoundIndex, 3);
    EXPECT_EQ(*hh.translate(63), (std::array<UL, 4>{62, 63, 63, 63}));
    EXPECT_EQ(*hh.translate(62), (std::array<UL, 4>{61, 62, 62, 62}));
}

// The power-down rescan reads the same tables.
TEST_P(KzBbtReadback, PowerDownRescanAgrees) {
    SchemeHarness& hh = programmed();
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.powerDown(), u16(0));
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.listedBad(), original);
    EXPECT_EQ(sources(), (std::array<UL, 4>{63, 63, 63, 63}));
}

INSTANTIATE_TEST_SUITE_P(Members, KzBbtReadback, ::testing::Values(0x110u, 0x12Fu),
                         [](const ::testing::TestParamInfo<UL>& info) {
                             return info.param == 0x110 ? std::string("V2") : std::string("V2_2PBBT");
                         });
