// "MPF MECC" through the scheme harness: the table pages it hands out on
// 2048 + 64-byte pages of both widths, its debug lines, and the tables read
// back by the device algorithm's scans.
#include <algorithm>
#include <string>

#include "Rs9Ecc519.h"
#include "TableTestKit.h"
#include "partition_table/BBMgr_MPF_MECC.h"

using namespace testkit;
using namespace tabletest;
using mpftest::setParts;

namespace {

constexpr UL kMecc = 0xEA;
constexpr UL kNone = 0xFFFFFFFFu;

// The sector-interleaved page as written: the map bytes given (page byte,
// value), the descriptor at 512 with the code of the erased signature sector
// after it (the known answer), the bytes of every 16-bit word swapped on a
// 16-bit part (byte 518 then holds the known answer's first byte), then
// libfec's code of sectors 0 and 1; sectors 2 and 3 erased.
Bytes expectedPage(bool main, std::initializer_list<std::pair<UL, u8>> bytes, bool swap = false) {
    Bytes want(2112, 0xFF);
    const Bytes d = descriptor(main);
    std::copy(d.begin(), d.end(), want.begin() + 512);
    const Bytes known = rs9Check(want.data());
    std::copy(known.begin(), known.end(), want.begin() + 519);
    for (auto [at, v] : bytes) want[at] = v;
    if (swap)
        for (std::size_t i = 0; i + 1 < want.size(); i += 2) std::swap(want[i], want[i + 1]);
    for (UL s = 0; s < 2; ++s) {
        const Bytes e = rs9Check(&want[528 * s]);
        std::copy(e.begin(), e.end(), want.begin() + std::ptrdiff_t(528 * s + 519));
    }
    return want;
}

class Mecc : public SchemeFixture {
protected:
    // Partitions 0 .. 4091 (100 blocks of image) and 4092 .. 4095: the table
    // partition (2 blocks), or with "BBT Enabled" 1 four image blocks.
    SchemeHarness& built(UC width = 8, UL bbt = 0, UL blocks = 4096) {
        setParts(host, {{0, blocks - 5, 100}, {blocks - 4, blocks - 1, bbt ? 4u : 2u}});
        host.setValue("BBT Enabled", bbt);
        SchemeHarness& hh = harness(page2k(blocks, width));
        EXPECT_TRUE(hh.build(kMecc)) << (host.errors().empty() ? "" : host.errors().back().message);
        return hh;
    }
    // A first job on fresh parts: the tables programmed and kept on the parts.
    SchemeHarness& programmed(UC width = 8) {
        SchemeHarness& hh = built(width);
        hh.keepParts = true;
        hh.bad = original;
        EXPECT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        EXPECT_TRUE(L.errors.empty());
        return hh;
    }
    BBMgr_MPF_MECC& scheme() { return *static_cast<BBMgr_MPF_MECC*>(h->scheme()); }
    BadSets original{{{5, 2049, 3000}, {}, {100, 4093}, {7}}};
};

// A page holding the main descriptor and the given map bytes, nothing else.
Bytes tablePage(std::initializer_list<std::pair<UL, u8>> bytes) {
    Bytes p(2112, 0xFF);
    const Bytes d = descriptor(true);
    std::copy(d.begin(), d.end(), p.begin() + 512);
    for (auto [at, v] : bytes) p[at] = v;
    return p;
}

}  // namespace

TEST_F(Mecc, RegistryRow) { mpftest::expectRegistryRow(kMecc, "MPF MECC", "..\\BBMgr_MPF_MECC"); }

// Each stored constant is the code of 512 bytes of 0xFF and its copy's descriptor.
TEST_F(Mecc, StoredSignatureCodesAreTheCodeOfTheErasedSignatureSector) {
    for (bool main : {true, false}) {
        Bytes sector(519, 0xFF);
        const Bytes d = descriptor(main);
        std::copy(d.begin(), d.end(), sector.begin() + 512);
        const UC* stored = main ? Rs9Ecc519::kBbt0Check : Rs9Ecc519::k1tbBCheck;
        EXPECT_EQ(Bytes(stored, stored + 9), rs9Check(sector.data())) << main;
    }
    EXPECT_EQ(Bytes(Rs9Ecc519::kBbt0Check, Rs9Ecc519::kBbt0Check + 9),
              (Bytes{0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
    EXPECT_EQ(Bytes(Rs9Ecc519::k1tbBCheck, Rs9Ecc519::k1tbBCheck + 9),
              (Bytes{0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35}));
}

// Blocks 5, 2049 and 3000: page bytes 1, 528 and 766 (table byte 750, bits 0
// and 1); two sockets' pages differ only in their pairs and codes.
TEST_F(Mecc, TablePagesOnBothWidths) {
    for (UC width : {UC(8), UC(16)}) {
        SCOPED_TRACE(int(width));
        SchemeHarness& hh = built(width);
        hh.bad = original;
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        ASSERT_TRUE(L.errors.empty()) << L.errors.front();
        const bool swap = width == 16;
        for (bool main : {true, false}) {
            const UL b = main ? 4095 : 4094;
            EXPECT_EQ(firstDiff(handed(L, 0, b, b, 0), expectedPage(main, {{1, 0xF3}, {528, 0xF3}, {766, 0xFC}}, swap)),
                      "");
            EXPECT_EQ(firstDiff(handed(L, 1, b, b, 0), expectedPage(main, {}, swap)), "");
            // Socket index 2's table block 4093 is bad: the mirror stays on 4094, the main copy on 4095.
            EXPECT_EQ(firstDiff(handed(L, 2, b, b, 0), expectedPage(main, {{25, 0xFC}, {1039, 0xF3}}, swap)), "");
            EXPECT_EQ(firstDiff(handed(L, 3, b, b, 0), expectedPage(main, {{1, 0x3F}}, swap)), "");
        }
        // Page 1 of the table blocks is the image's.
        EXPECT_EQ(L.phys[0].at(4095).at(0).pages.at(1).kind, PageSource::Image);
        EXPECT_TRUE(host.logContains("PageDataGet Blk:4095 P:0 S:2112 BBT-enabled? 0"));
        // The table block goes first, before the image.
        UL phys[4];
        EXPECT_EQ(scheme().GetNumBlocksPreProg(), 1u);
        EXPECT_EQ(scheme().GetPreProgBlock(0, phys), 4095);
        EXPECT_EQ((std::array<UL, 4>{phys[0], phys[1], phys[2], phys[3]}), (std::array<UL, 4>{4095, 4095, 4095, 4095}));
        EXPECT_TRUE(host.logContains("PreProgram (BB-table) Block # 4095 "));
    }
}

// With "BBT Enabled" 0 the mirror is left out on a socket whose block 4094 is
// bad (index 1) or holds the main copy, the last block being bad (index 2):
// the socket passes with its main copy, which is what the read-back takes.
TEST_F(Mecc, AMirrorThatCannotBeWrittenIsLeftOut) {
    SchemeHarness& hh = built();
    hh.bad = BadSets{{{}, {4094}, {4095}, {}}};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0);
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors.front();
    const std::array<UL, 4> mirror = L.translation.at(4094), main = L.translation.at(4095);
    EXPECT_EQ(mirror, (std::array<UL, 4>{4094, kNone, kNone, 4094}));
    EXPECT_EQ(main, (std::array<UL, 4>{4095, 4095, 4094, 4095}));
    EXPECT_EQ(firstDiff(handed(L, 1, 4095, 4095, 0), expectedPage(true, {{1039, 0xCF}})), "");
    EXPECT_EQ(firstDiff(handed(L, 2, 4094, 4095, 0), expectedPage(true, {{1039, 0x3F}})), "");
    EXPECT_TRUE(host.logContains("Mirror table block 4094 is bad or holds the main table on DUT3: no mirror there"));
    EXPECT_TRUE(host.logContains("Mirror table block 4094 is bad or holds the main table on DUT2: no mirror there"));
    EXPECT_FALSE(host.logContains("on DUT4: no mirror"));
}

TEST_F(Mecc, BbtEnabledOneLeavesTheLastBlocksToTheImage) {
    SchemeHarness& hh = built(8, 1);
    hh.bad = original;
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    for (UL b : {4094u, 4095u})
        for (int s : {0, 1, 3}) EXPECT_EQ(L.phys[size_t(s)].at(b).at(0).pages.at(0).kind, PageSource::Image);
    EXPECT_FALSE(host.logContains("PageDataGet Blk:"));
    // No table block to put first: the last block is programmed with the others.
    EXPECT_EQ(scheme().GetNumBlocksPreProg(), 0u);
}

// The lines of each debug level while a table page is built.
TEST_F(Mecc, DebugLevelsOfTheTableBuild) {
    struct Case {
        UL level;
        bool sanity, tbl0, tbl1, adding, added;
    };
    for (const Case& c : {Case{0, false, false, false, false, false}, Case{1, true, false, true, false, true},
                          Case{2, true, true, true, true, true}, Case{3, true, true, true, true, true}}) {
        SCOPED_TRACE(c.level);
        host.clearEventLog();
        host.setValue("Debug Messages in Eventlog", c.level);
        SchemeHarness& hh = built();
        hh.bad = {{{5}, {}, {}, {}}};
        ASSERT_EQ(hh.powerUp(), 0);
        hh.program();
        EXPECT_TRUE(host.logContains("BBMgr_MPF_MECC was built on "));
        EXPECT_TRUE(host.logContains("Bbt-P?:0 dbg:" + std::to_string(c.level)));
        EXPECT_EQ(host.logContains("ecc-SanityChk C8 7C A1 AC F5 D9 62 B7 EB"), c.sanity);
        EXPECT_EQ(host.logContains("ecc-SanityChk C8 2B 8B C6 30 9A EB 9B 35"), c.sanity);
        EXPECT_EQ(host.logContains("ecc-tbl0Check "), c.tbl0);
        EXPECT_EQ(host.logContains("ecc-tbl1Check FF FF FF FF FF FF FF FF FF"), c.tbl1);
        EXPECT_EQ(host.logContains("Dut: 4 Tbl:1: Adding B.Blk#    5 loc:   1 dat:f3  1"), c.adding);
        EXPECT_EQ(host.logContains("Added BB-TABLE in image.bin 4095 0 42 62"), c.added);
        EXPECT_TRUE(host.logContains("PageDataGet Blk:4094 P:0 S:2112 BBT-enabled? 0"));
    }
}

TEST_F(Mecc, MoreThan4096BlocksAreRefused) {
    setParts(host, {{0, 4095, 100}, {4096, 4099, 2}});
    host.setValue("BBT Enabled", 1);
    SchemeHarness& hh = harness(page2k(4100));
    EXPECT_FALSE(hh.build(kMecc));
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "The bad block table page holds at most 4096 blocks.");
}

TEST_F(Mecc, RunsOnThisPart) {
    setParts(host, {{0, 4091, 100}, {4092, 4095, 2}});
    host.setValue("BBT Enabled", 0);
    SchemeHarness& hh = harness(mpftest::part4096());
    ASSERT_TRUE(hh.build(kMecc));
    hh.bad = original;
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    Bytes want(4096 + 224, 0xFF);
    const Bytes sectors = expectedPage(true, {{1, 0xF3}, {528, 0xF3}, {766, 0xFC}});
    std::copy(sectors.begin(), sectors.begin() + 1056, want.begin());
    EXPECT_EQ(handed(L, 0, 4095, 4095, 0), want);
}

// ---- read-back ----

TEST_F(Mecc, ReprogrammedPartsGiveTheirBadBlocksBack) {
    for (UC width : {UC(8), UC(16)}) {
        SCOPED_TRACE(int(width));
        SchemeHarness& hh = programmed(width);
        hh.bad = {};  // the tables decide, not the factory marks
        hh.detection = 2;
        host.clearEventLog();
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.listedBad(), original);
        EXPECT_EQ(hh.failedMask(), 0);
        const std::vector<std::array<int, 3>> asked{{0, 4092, 0}, {1, 4093, 0}, {2, 4094, 0}, {3, 4095, 0}};
        EXPECT_EQ(hh.tableQueries, asked);
        // Only the main copies count: each socket's is found in block 4095, index 3.
        EXPECT_EQ(scheme().m_readback.m_TableFoundIndex, 3);
        EXPECT_EQ(scheme().m_readback.FoundMask(), 0xF);
        for (int s = 0; s < 4; ++s) EXPECT_EQ(scheme().m_readback.m_TableFoundBlock[s], 4095u);
        EXPECT_TRUE(host.logContains("BB-Signature found in device: 4  block: 4095  index: 3"));
        EXPECT_FALSE(host.logContains("BB-Signature found in device: 4  block: 4094"));
        EXPECT_TRUE(host.logContains("BBMgr_MPF_MECC- Searching BB-tbl pageindex:#0 Blk#:ffc Psize:" +
                                     std::string(width == 8 ? "800" : "400")));
        EXPECT_EQ(hh.powerDown(), u16(0));
    }
}

// Pairs 01 and 10 read as good; 00 in a byte with good pairs beside it is bad.
TEST_F(Mecc, OnlyPairsOfZeroAreBad) {
    SchemeHarness& hh = built();
    const Bytes p = tablePage({{2, 0x9C}, {3, 0xF6}, {528, 0x3F}, {1039, 0x3C}});
    for (int s = 0; s < 4; ++s) hh.putPage(s, 4095, 0, p);
    hh.detection = 2;
    ASSERT_EQ(hh.powerUp(), 0);
    // 0x9C = 10 01 11 00: block 8; 0xF6 = 11 11 01 10: none; 0x3F: block 2051;
    // 0x3C: block 4092 (and 4095, the page's own block).
    const std::set<UL> want{8, 2051, 4092};
    EXPECT_EQ(hh.listedBad(), (BadSets{want, want, want, want}));
}

// A table listing its own block: with debug 1 the line and the block
// selected for erase and program; with debug 0 nothing; never taken for bad.
TEST_F(Mecc, TheTablesOwnBlockListedBad) {
    for (UL level : {0u, 1u}) {
        SCOPED_TRACE(level);
        host.clearEventLog();
        host.setValue("Debug Messages in Eventlog", level);
        SchemeHarness& hh = built();
        host.select(0, 4095, false);
        const Bytes p = tablePage({{1039, 0x3F}, {25, 0xFC}});
        hh.putPage(1, 4095, 0, p);
        hh.putPage(0, 4095, 0, tablePage({}));
        hh.putPage(2, 4095, 0, tablePage({}));
        hh.putPage(3, 4095, 0, tablePage({}));
        hh.detection = 2;
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.listedBad(), (BadSets{{{}, {100}, {}, {}}}));
        EXPECT_EQ(host.logContains("BBmark found: s:3 b:4095 i:3, Enabling Erase & Program for BBTABLE block."),
                  level == 1);
        EXPECT_EQ(host.selected(0, 4095), level == 1);
        EXPECT_TRUE(host.selected(1, 4095));  // the table partition's own selection
    }
}

TEST_F(Mecc, AFreshPartBesideReprogrammedOnesFails) {
    SchemeHarness& hh = programmed();
    hh.erasePart(2);
    hh.bad = original;
    hh.detection = 2;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x4);
    expectVerdict(host, 2, AlgorithmTypes::READ, 0x4242, 1);
    EXPECT_TRUE(host.logContains("Fresh and Reprogram devices are mixed 3"));
}

// A mirror alone is no table; neither is a descriptor with another version.
TEST_F(Mecc, FreshPartsLeaveItToTheDetectionSetting) {
    for (UL detection : {1u, 2u}) {
        SCOPED_TRACE(detection);
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = built();
        Bytes mirror(2112, 0xFF);
        const Bytes d = descriptor(false);
        std::copy(d.begin(), d.end(), mirror.begin() + 512);
        hh.putPage(0, 4094, 0, mirror);
        Bytes v2 = tablePage({});
        v2[516] = 0x02;
        hh.putPage(1, 4095, 0, v2);
        hh.bad = original;
        hh.detection = detection;
        if (detection == 1) {
            EXPECT_FALSE(hh.powerUp());
            EXPECT_EQ(hh.failedMask(), 0xF);  // the bad-block scan failed on every socket
        } else {
            ASSERT_EQ(hh.powerUp(), 0);
            EXPECT_EQ(hh.listedBad(), original);  // the factory marks
            EXPECT_EQ(hh.failedMask(), 0);
        }
        EXPECT_FALSE(host.logContains("Fresh and Reprogram devices are mixed"));
    }
}

TEST_F(Mecc, ReadBackLinesByDebugLevel) {
    struct Case {
        UL level;
        bool search0, search1, hello, found;
    };
    for (const Case& c : {Case{0, false, false, false, false}, Case{1, true, false, false, true},
                          Case{2, true, false, true, true}, Case{3, true, true, true, true}}) {
        SCOPED_TRACE(c.level);
        host.clearEventLog();
        host.setValue("Debug Messages in Eventlog", c.level);
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = built();
        for (int s = 0; s < 4; ++s) hh.putPage(s, 4095, 0, tablePage({}));
        hh.detection = 2;
        hh.powerUp();
        EXPECT_EQ(host.logContains("BBMgr_MPF_MECC- Searching BB-tbl pageindex:#0 Blk#:ffc Psize:800"), c.search0);
        EXPECT_EQ(host.logContains("BBMgr_MPF_MECC- Searching BB-tbl pageindex:#1 Blk#:ffd Psize:800"), c.search1);
        EXPECT_EQ(host.logContains("BBMgr_MPF_MECC- Hello=>Dut:0 Page:fff indx:3 p_size:800 A_dut:f dut:0,42 62"),
                  c.hello);
        EXPECT_EQ(host.logContains("BB-Signature found in device: 4  block: 4095  index: 3"), c.found);
    }
}

TEST_F(Mecc, FlexmemcpyByWidth) {
    built();
    UC src[4] = {0x12, 0x34, 0x56, 0x78}, dst[4] = {};
    scheme().Flexmemcpy(dst, src, 2, 8);
    EXPECT_EQ(Bytes(dst, dst + 2), (Bytes{0x34, 0x78}));
    scheme().Flexmemcpy(dst, src, 2, 16);
    EXPECT_EQ(Bytes(dst, dst + 4), (Bytes{0x12, 0x34, 0x56, 0x78}));
    EXPECT_FALSE(host.callVoid([&] { scheme().Flexmemcpy(dst, src, 2, 4); }));
    EXPECT_EQ(host.errors().back().message, "Flexmemcpy Error\n");
    UC page[4] = {1, 2, 3, 4};
    BBMgr_MPF_MECC::SwapEndianBuff(page, 4);
    EXPECT_EQ(Bytes(page, page + 4), (Bytes{2, 1, 4, 3}));
}

TEST_F(Mecc, NothingIsLeftWithTheHost) {
    SchemeHarness& hh = built();
    hh.bad = original;
    ASSERT_EQ(hh.powerUp(), 0);
    hh.program();
    mpftest::expectDestroyedWithTraces(hh, {"BBMgr_Qualcomm: dtor"});
}
