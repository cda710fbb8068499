// Tables read back through the device algorithm's scans in the scheme harness.
#include <string>
#include <vector>

#include "../../partition/MpfTestKit.h"
#include "TableProbe.h"

using namespace testkit;
using mpftest::setParts;
using tableprobe::TableProbe;

namespace {

class Readback : public SchemeFixture {
protected:
    Readback() {
        tableprobe::nextRule() = {};
        tableprobe::presetOk() = true;
        tableprobe::stopAt() = 0xFFFFFFFFu;
    }
    // 4096 blocks of two 2048 + 64-byte pages (or 1024 + 32 words on a 16-bit part).
    static Geometry geo(UC width = 8) {
        Geometry g = mpftest::small(width == 8 ? 2048 : 1024, width == 8 ? 64 : 32, width, 2);
        g.devBlocks = g.imgBlocks = 4096;
        g.maxBadBlks = 40;
        return g;
    }
    // A first job on fresh parts: the tables programmed.
    SchemeHarness& programmed(UC width = 8) {
        setParts(host, {{0, 4091, 100}, {4092, 4095, 2}});
        host.setValue("BBT Enabled", 0);
        SchemeHarness& hh = harness(geo(width));
        EXPECT_TRUE(hh.build(tableprobe::kTableProbeId));
        hh.keepParts = true;
        hh.bad = original;
        EXPECT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        EXPECT_TRUE(L.errors.empty());
        return hh;
    }
    TableProbe& probe() { return *static_cast<TableProbe*>(h->scheme()); }
    BadSets original{{{5, 2049, 4093}, {}, {3000}, {7}}};
};

}  // namespace

TEST_F(Readback, TheProgrammedTablePageIsTheSocketsBitMap) {
    SchemeHarness& hh = programmed();
    const std::vector<u8> p = hh.partPage(0, 4095, 0);
    std::vector<u8> want(2112, 0xFF);
    want[1] = 0xF3;     // block 5
    want[528] = 0xF3;   // block 2049: table byte 512 in sector 1
    want[1039] = 0xF3;  // block 4093: table byte 1023
    for (int i = 0; i < 7; ++i) want[size_t(512 + i)] = u8("Bbt0\x01\xFF\xFF"[i]);
    EXPECT_EQ(p, want);
    const std::vector<u8> mirror = hh.partPage(0, 4094, 0);
    EXPECT_EQ(std::string(mirror.begin() + 512, mirror.begin() + 516), "1tbB");
}

// The tables, not the factory marks, decide once they are read: the second
// power-up's bad sets are left empty.
TEST_F(Readback, ReprogrammedPartsGiveTheirBadBlocksBack) {
    for (UC width : {UC(8), UC(16)}) {
        SCOPED_TRACE(int(width));
        SchemeHarness& hh = programmed(width);
        hh.bad = {};
        hh.detection = 2;
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.listedBad(), original);
        EXPECT_EQ(hh.failedMask(), 0);
        const std::vector<std::array<int, 3>> asked{{0, 4092, 0}, {1, 4093, 0}, {2, 4094, 0}, {3, 4095, 0}};
        EXPECT_EQ(hh.tableQueries, asked);
        EXPECT_EQ(probe().m_readback.m_TableFoundIndex, 3);
        EXPECT_EQ(probe().m_readback.FoundMask(), 0xF);
        EXPECT_TRUE(tableprobe::presetOk());
        // The power-down rescan finds the same; the next power-up reads every socket again.
        EXPECT_EQ(hh.powerDown(), u16(0));
        hh.detection = 1;
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.listedBad(), original);
        EXPECT_EQ(probe().m_readback.FoundMask(), 0xF);
    }
}

TEST_F(Readback, AFreshPartBesideReprogrammedOnesFails) {
    SchemeHarness& hh = programmed();
    hh.erasePart(2);
    hh.bad = original;
    hh.detection = 2;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x4);
    const auto v = host.socketVerdict(2);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->op, AlgorithmTypes::READ);
    EXPECT_EQ(v->address, 0x4242u);
    EXPECT_EQ(v->value, 1u);
    EXPECT_TRUE(host.logContains("Fresh and Reprogram devices are mixed 3"));
}

TEST_F(Readback, NoTableAnywhereLeavesItToTheDetectionSetting) {
    setParts(host, {{0, 4091, 100}, {4092, 4095, 2}});
    host.setValue("BBT Enabled", 0);
    SchemeHarness& hh = harness(geo());
    ASSERT_TRUE(hh.build(tableprobe::kTableProbeId));
    hh.bad = original;
    hh.detection = 1;  // every active socket fails the scan
    EXPECT_FALSE(hh.powerUp());
    for (int s = 0; s < 4; ++s) {
        const auto v = host.socketVerdict(s);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->op, AlgorithmTypes::BB_SCAN);
    }
    SchemeHarness::setActive(0xF);  // the failed sockets back in the job
    SchemeHarness& again = harness(geo());
    ASSERT_TRUE(again.build(tableprobe::kTableProbeId));
    again.bad = original;
    again.detection = 2;  // the factory marks instead
    ASSERT_EQ(again.powerUp(), 0);
    EXPECT_EQ(again.listedBad(), original);
}

TEST_F(Readback, TheTablesOwnBlockIsNotTakenForBad) {
    setParts(host, {{0, 4091, 100}, {4092, 4095, 2}});
    host.setValue("BBT Enabled", 0);
    SchemeHarness& hh = harness(geo());
    ASSERT_TRUE(hh.build(tableprobe::kTableProbeId));
    std::vector<u8> p(2112, 0xFF);
    for (int i = 0; i < 7; ++i) p[size_t(512 + i)] = u8("Bbt0\x01\xFF\xFF"[i]);
    p[25] = 0xFC;         // block 100
    p[1023 + 16] = 0x3F;  // block 4095, the page's own block
    for (int s = 0; s < 4; ++s) hh.putPage(s, 4095, 0, p);
    hh.detection = 2;
    ASSERT_EQ(hh.powerUp(), 0);
    const BadSets want{{{100}, {100}, {100}, {100}}};
    EXPECT_EQ(hh.listedBad(), want);
    EXPECT_EQ(probe().m_ownSeen, (std::vector<UL>{4095, 4095, 4095, 4095}));
}

TEST_F(Readback, PowerDownRescanFailsSocketsWhoseTableChanged) {
    SchemeHarness& hh = programmed();
    hh.detection = 2;
    ASSERT_EQ(hh.powerUp(), 0);
    std::vector<u8> p = hh.partPage(3, 4095, 0);
    p[2] = 0xCF;  // block 10 as well
    hh.putPage(3, 4095, 0, p);
    EXPECT_EQ(hh.powerDown(), u16(0x8));
    const auto v = host.socketVerdict(3);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->op, AlgorithmTypes::READ);
}

TEST_F(Readback, PageCheckScanComparesThePartsWords) {
    for (UC width : {UC(8), UC(16)}) {
        SCOPED_TRACE(int(width));
        Geometry g = mpftest::small(width == 8 ? 2048 : 1024, width == 8 ? 64 : 32, width, 2);
        SchemeHarness& hh = harness(g);
        ASSERT_TRUE(hh.build(tableprobe::kPageCheckProbeId));
        hh.detection = 1;
        std::vector<u8> marked(g.pageBytes(), 0xFF);
        marked[width == 8 ? 0 : 1] = 0x00;  // the low byte of the first bus word
        std::vector<u8> high(g.pageBytes(), 0xFF);
        high[0] = 0x00;  // a 16-bit word's high byte is not compared
        hh.putPage(1, 9, 1, marked);
        hh.putPage(2, 9, 0, marked);  // page 0 is not checked
        hh.putPage(3, 12, 1, width == 8 ? marked : high);
        hh.putPage(0, 40, 1, marked);  // after the check ended
        tableprobe::stopAt() = 30;
        ASSERT_EQ(hh.powerUp(), 0);
        BadSets want;
        want[1] = {9};
        if (width == 8) want[3] = {12};
        EXPECT_EQ(hh.listedBad(), want);
        EXPECT_TRUE(tableprobe::presetOk());
    }
}
