// "BBM YQLT" through the scheme harness on 2048 + 64-byte parts of 64 pages a
// block: the refusals, the selection and pre-program blocks, the table-block
// search, the table and block-head pages against pages worked out apart from
// the scheme (the worked CRC and code vectors first), and the read-back of
// the tables through the table-style scan.
#include <algorithm>

#include "GroupHeadRows.h"
#include "PartitionPageRows.h"
#include "TableTestKit.h"
#include "partition_table/BBMgr_BBM_YQLT.h"

using namespace testkit;
using namespace tabletest;
using mpftest::kNone;

namespace {

constexpr const char* kRefusal =
    "BBM YQLT supports only parts of 2048-byte pages, 64 pages a block and at most 8192 blocks.";

Geometry part64(UL blocks) { return page2k(blocks, 8, 64); }

// An erased page with a table signature (version 1) and byte `at` of its map set to v.
Bytes tablePage(const char* sig, UL at, u8 v) {
    Bytes p(2112, 0xFF);
    std::memcpy(&p[2056], sig, 4);
    p[2060] = 0x01;
    p[at] = v;
    return p;
}

class Yqlt : public SchemeFixture {
protected:
    // Partitions 1 .. 3 as the row's on `blocks` blocks; block heads in 2 and 3.
    SchemeHarness& built(UL blocks = 64, const BadSets& bad = BadSets()) {
        yqltSettings(host, yqltRowParts(part64(blocks)));
        return builtAs(part64(blocks), bad);
    }
    SchemeHarness& builtAs(const Geometry& g, const BadSets& bad = BadSets()) {
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(kYqlt)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        return hh;
    }
    BBMgr_BBM_YQLT& scheme() { return *static_cast<BBMgr_BBM_YQLT*>(h->scheme()); }
    Bytes page(const Layout& L, int s, UL logical, UL p) {
        return handed(L, s, L.translation.at(logical)[size_t(s)], logical, p);
    }
    // A first job on fresh parts of 64 blocks, its pages kept on the parts.
    SchemeHarness& programmed(const BadSets& bad) {
        SchemeHarness& hh = built(64, bad);
        hh.keepParts = true;
        EXPECT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        EXPECT_TRUE(L.errors.empty()) << L.errors.front();
        return hh;
    }
};

}  // namespace

TEST_F(Yqlt, RegistryRow) { mpftest::expectRegistryRow(kYqlt, "BBM YQLT", "..\\BBMgr_BBM_YQLT"); }

TEST_F(Yqlt, Refusals) {
    struct Case {
        const char* name;
        Geometry g;
        std::vector<std::pair<const char*, UL>> settings;
        const char* message;  // nullptr: 553 with a message of the engine
    };
    const std::vector<Case> cases{
        {"this part", partGeometry(), {}, kRefusal},
        {"32 pages a block", page2k(64, 8, 32), {}, kRefusal},
        {"4096-byte pages", mpftest::small(4096, 224, 8), {}, kRefusal},
        {"8193 blocks", part64(8193), {}, kRefusal},
        {"End past the device",
         part64(64),
         {{"QMP Partition 3 End", 65}},
         "Partition End Address exceeds device size."},
        {"partition 1 unused", part64(64), {{"QMP Partition 1 Start", kNone}, {"QMP Partition 1 End", kNone}}, nullptr},
        {"block-head partition 0",
         part64(64),
         {{"YQLT: BlockHeadStartPartition", 0}},
         "YQLT: BlockHeadStartPartition (0) does not name two used partitions of 1 to 16."},
        {"block-head partition 16",
         part64(64),
         {{"YQLT: BlockHeadStartPartition", 16}},
         "YQLT: BlockHeadStartPartition (16) does not name two used partitions of 1 to 16."},
        {"block-head partition 3 of three",
         part64(64),
         {{"YQLT: BlockHeadStartPartition", 3}},
         "YQLT: BlockHeadStartPartition (3) does not name two used partitions of 1 to 16."},
        {"TotalBlocks 32767",
         part64(8192),
         {{"YQLT: TotalBlocks", 32767}},
         "YQLT: TotalBlocks exceeds the 32766 entries of a block-head table."},
        {"TotalBlocks past the device",
         part64(64),
         {{"YQLT: TotalBlocks", 30}},
         "YQLT: TotalBlocks reaches beyond the device."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        yqltSettings(host, yqltRowParts(part64(64)));
        for (const char* n : {"YQLT: BlockHeadStartPartition", "YQLT: TotalBlocks"}) host.removeSetting(n);
        for (auto [n, v] : c.settings) host.setValue(n, v);
        EXPECT_FALSE(harness(c.g).build(kYqlt));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        if (c.message) {
            EXPECT_EQ(host.errors().back().message, c.message);
        }
    }
}

TEST_F(Yqlt, SelectionAndPreProgramBlocks) {
    SchemeHarness& hh = built();
    // Data 0 .. 5, 10 .. 24, 32 .. 47; the two table blocks and the block-head blocks.
    for (UL b = 0; b < 64; ++b)
        EXPECT_EQ(host.selected(1, b), b < 6 || (b >= 10 && b < 24) || (b >= 32 && b < 48) || b >= 62) << b;
    EXPECT_EQ(scheme().GetNumBlocksPreProg(), 2u);
    EXPECT_EQ(scheme().BB_QueryStyle(), int(BBMARK_TABLE));
    EXPECT_EQ(scheme().BB_TableGetNumPages(), 4);  // the last four blocks
    hh.bad = BadSets{{{63}, {}, {}, {}}};
    ASSERT_EQ(hh.powerUp(), 0);
    UL phys[4] = {};
    host.clearEventLog();
    EXPECT_EQ(scheme().GetPreProgBlock(0, phys), 63);
    EXPECT_EQ((std::array<UL, 4>{phys[0], phys[1], phys[2], phys[3]}), (std::array<UL, 4>{62, 63, 63, 63}));
    EXPECT_TRUE(host.logContains("BBMgr_BBM_YQLT- PreProgram (BB-table) Block # 63 "));
    EXPECT_EQ(scheme().GetPreProgBlock(1, phys), 62);
    EXPECT_EQ(phys[0], 61u);
    EXPECT_THROW(scheme().GetPreProgBlock(2, phys), HostError);
    EXPECT_EQ(host.errors().back().message, "GetPreProgBlock =>Paremeter Out of range");
    mpftest::expectDestroyed(hh, "BBMgr_BBM_YQLT: dtor\n");
}

// The two highest good blocks of the top; below the last four each call of
// the search posts the line and fails the socket with the values the host sees.
TEST_F(Yqlt, TableBlocks) {
    const UL D = 4096;
    struct Case {
        std::set<UL> bad;
        UL main, mirror;
        std::size_t lines;
    };
    for (const Case& c : std::vector<Case>{{{}, D - 1, D - 2, 0},
                                           {{D - 1, D - 2}, D - 3, D - 4, 0},
                                           {{D - 1, D - 2, D - 3}, D - 4, D - 5, 2},
                                           {{D - 1, D - 2, D - 3, D - 4}, D - 5, D - 6, 4}}) {
        SCOPED_TRACE(c.lines);
        SchemeHarness& hh = built(D, BadSets{{{}, c.bad, {}, {}}});
        host.clearEventLog();
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.translate(D - 1)->at(1), c.main);
        EXPECT_EQ(hh.translate(D - 2)->at(1), c.mirror);
        EXPECT_EQ(hh.translate(D - 1)->at(0), D - 1);
        std::size_t lines = 0;
        for (const auto& l : host.eventLog())
            lines += l.rfind("Dut 1 BB in the BBT area exceed 2, cause BBT to block ", 0) == 0;
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(hh.failedMask(), c.lines ? 0x2 : 0);
        if (c.lines) expectVerdict(host, 1, AlgorithmTypes::PROGRAM, D - 1, (D - 5) & 0xFFFF);
    }
}

// The worked vectors: the sector code of "abc" and the CRC of an empty table
// of version 1, then the same from the pages worked apart from the scheme.
TEST_F(Yqlt, WorkedVectors) {
    host.setValue("YQLT: SwVersion", 1);
    host.setValue("YQLT: TotalBlocks", 0);
    SchemeHarness& hh = built();
    Bytes p(2112, 0);
    std::memcpy(p.data(), "abc", 3);
    scheme().SetSpareECC(p.data());
    EXPECT_EQ(Bytes(p.begin() + 2048, p.begin() + 2055), (Bytes{0x03, 0x00, 0x3C, 'A', 'F', 'M', 0}));
    EXPECT_EQ(Bytes(p.begin() + 2064, p.begin() + 2071), (Bytes{0, 0, 0, 'A', 'F', 'M', 0}));
    EXPECT_EQ(yqltSectorSpare(p.data()), (Bytes{0x03, 0x00, 0x3C, 'A', 'F', 'M', 0}));
    const Bytes table = yqltBlockHead(1, {});
    EXPECT_EQ(Bytes(table.end() - 4, table.end()), (Bytes{0x92, 0xE7, 0xC7, 0x6E}));

    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors.front();
    // Only the version and the CRC.
    const Bytes first = page(L, 0, 10, 0), last = page(L, 0, 10, 63);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 8), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(last.begin() + 2044, last.begin() + 2048), (Bytes{0x92, 0xE7, 0xC7, 0x6E}));
    EXPECT_EQ(std::count(first.begin() + 4, first.begin() + 2048, 0), 2044);
}

// Partitions 2 and 3 at 10 and 100: logical 10 .. 12 and 100 .. 102 carry
// tables 0 and 1 whole, page p holding table bytes 2048p .. 2048p + 2047;
// the offsets follow the socket's bad blocks.
TEST_F(Yqlt, BlockHeadPages) {
    yqltSettings(host, {{0, 9, 6}, {10, 99, 40}, {100, 199, 40}});
    host.setValue("YQLT: SwVersion", 0x0102);
    host.setValue("YQLT: TotalBlocks", 4);
    SchemeHarness& hh = builtAs(part64(256), BadSets{{{14}, {}, {101, 104}, {}}});
    for (UL b : {10u, 11u, 12u, 100u, 101u, 102u}) EXPECT_TRUE(host.selected(1, b)) << b;
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors.front();
    // Worked by hand: socket index 0, logical 13 .. 16 on 13, 15, 16, 17 (block 14 bad) from 10;
    // socket index 2, logical 100 and 103 .. 106 on 100 and 105 .. 108 (101 and 104 bad).
    const std::vector<UL> head0s0{3, 5, 6, 7}, head1s2{5, 6, 7, 8};
    const std::vector<UL> plain{3, 4, 5, 6};
    for (int s = 0; s < 4; ++s) {
        const Bytes t0 = yqltBlockHead(0x0102, s == 0 ? head0s0 : plain),
                    t1 = yqltBlockHead(0x0102, s == 2 ? head1s2 : plain);
        for (UL k = 0; k < 3; ++k)
            for (UL p = 0; p < 64; ++p) {
                ASSERT_EQ(page(L, s, 10 + k, p), yqltHeadPage(t0, p, 64)) << s << " " << k << " " << p;
                ASSERT_EQ(page(L, s, 100 + k, p), yqltHeadPage(t1, p, 64)) << s << " " << k << " " << p;
            }
        // The image from block 13 on.
        EXPECT_EQ(L.phys[size_t(s)].at(L.translation.at(13)[size_t(s)]).front().pages[0].kind, PageSource::Image);
    }
    const Bytes p0 = page(L, 0, 10, 0);
    EXPECT_EQ(Bytes(p0.begin(), p0.begin() + 20), (Bytes{2, 1, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0}));
}

// Page 0 of the table blocks as worked apart from the scheme; page 5 is the image's.
TEST_F(Yqlt, TablePages) {
    const BadSets bad{{{5, 33, 62}, {}, {63}, {40}}};
    SchemeHarness& hh = built(64, bad);
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors.front();
    for (int s = 0; s < 4; ++s)
        for (UL copy = 1; copy <= 2; ++copy) {
            EXPECT_EQ(firstDiff(page(L, s, 64 - copy, 0), yqltTablePage(bad[size_t(s)], 64, copy == 1, 64)), "")
                << s << " " << copy;
            const auto& w = L.phys[size_t(s)].at(L.translation.at(64 - copy)[size_t(s)]).front();
            EXPECT_EQ(w.pages[5].kind, PageSource::Image);
            EXPECT_EQ(w.pages[5].imageOffset, (u64(64 - copy) * 64 + 5) * 2112);
        }
    EXPECT_EQ(*hh.translate(63), (std::array<UL, 4>{63, 63, 62, 63}));
    EXPECT_EQ(*hh.translate(62), (std::array<UL, 4>{61, 62, 61, 62}));
    // Blocks 5 and 33: the plain map, byte 1 and 8.
    const Bytes p = page(L, 0, 63, 0);
    EXPECT_EQ(p[1], 0xF3);
    EXPECT_EQ(p[8], 0xF3);
    EXPECT_EQ(p[15], 0xCF);
    EXPECT_EQ(p[16], 0xFF);
}

// ---- read-back ----

TEST_F(Yqlt, TablesGiveTheBadBlocksBack) {
    const BadSets original{{{5, 33}, {}, {40, 63}, {7}}};
    SchemeHarness& hh = programmed(original);
    hh.bad = {};  // the tables decide, not the factory marks
    hh.detection = 1;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.listedBad(), original);
    EXPECT_EQ(hh.failedMask(), 0);
    // Socket index 2's main copy lies in block 62: the scan reads both indexes.
    const std::vector<std::array<int, 3>> asked{{0, 63, 0}, {1, 62, 0}};
    EXPECT_EQ(hh.tableQueries, asked);
    EXPECT_EQ(scheme().m_readback.m_TableFoundIndex, 1);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(scheme().m_readback.m_TableFoundBlock[s], 0u);  // cleared for the new devices
    EXPECT_EQ(hh.powerDown(), u16(0));
}

// Both copies may be taken: a "Bbt0" in the mirror block is taken again; a
// "1tbB" only where no table was found yet.
TEST_F(Yqlt, BothBlocksMayBeTaken) {
    SchemeHarness& hh = built();
    hh.putPage(1, 63, 0, tablePage("Bbt0", 2, 0xF3));  // block 9
    hh.putPage(2, 63, 0, tablePage("Bbt0", 2, 0xF3));
    hh.putPage(3, 63, 0, tablePage("Bbt0", 2, 0xF3));
    hh.putPage(1, 62, 0, tablePage("Bbt0", 2, 0xCF));  // block 10
    hh.putPage(2, 62, 0, tablePage("1tbB", 2, 0x3F));  // block 11: not taken
    hh.putPage(0, 62, 0, tablePage("1tbB", 5, 0xFC));  // block 20
    hh.detection = 1;
    host.setValue("Debug Messages in Eventlog", 2);
    host.clearEventLog();
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.listedBad(), (BadSets{{{20}, {9, 10}, {9}, {9}}}));
    EXPECT_TRUE(host.logContains("BB-Signature found in device: 3  block: 62  index: 1"));
    EXPECT_TRUE(host.logContains("BB-Signature found in device: 4  block: 62  index: 1"));
    EXPECT_FALSE(host.logContains("BB-Signature found in device: 2  block: 62  index: 1"));
    host.setValue("Debug Messages in Eventlog", 0);
}

// With both top blocks bad the copies lie lower: the scan reads down the last
// four blocks; below the top two only a socket still without a table takes one.
TEST_F(Yqlt, TablesBelowTheTwoTopBlocks) {
    SchemeHarness& hh = built();
    for (int s : {0, 2, 3}) hh.putPage(s, 63, 0, tablePage("Bbt0", 1, 0xFC));  // block 4
    hh.putPage(0, 61, 0, tablePage("Bbt0", 2, 0xFC));                          // block 8: socket index 0 has its table
    hh.putPage(1, 61, 0, tablePage("Bbt0", 15, 0x0F));                         // blocks 62, 63
    hh.putPage(1, 60, 0, tablePage("1tbB", 15, 0x0F));                         // not taken: the main copy is
    hh.putPage(2, 60, 0, tablePage("1tbB", 3, 0xFC));                          // block 12: not taken either
    hh.detection = 1;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0);
    EXPECT_EQ(hh.listedBad(), (BadSets{{{4}, {62, 63}, {4}, {4}}}));
    const std::vector<std::array<int, 3>> asked{{0, 63, 0}, {1, 62, 0}, {2, 61, 0}};
    EXPECT_EQ(hh.tableQueries, asked);
    EXPECT_EQ(scheme().m_readback.m_TableFoundIndex, 2);
}

// A table that marks its own block bad: not listed; with debug 1 the block
// leaves erase and program, with 2 it is selected for both, with 0 nothing.
TEST_F(Yqlt, TheTablesOwnBlock) {
    for (UL level : {0u, 1u, 2u}) {
        SCOPED_TRACE(level);
        host.setValue("Debug Messages in Eventlog", level);
        SchemeHarness& hh = built();
        host.select(0, 63, level != 2);
        Bytes p(2112, 0xFF);
        std::memcpy(&p[2056], "Bbt0", 4);
        p[2060] = 0x01;
        p[15] = 0x3F;  // block 63
        p[1] = 0xCF;   // block 6
        for (int s = 0; s < 4; ++s) hh.putPage(s, 63, 0, p);
        hh.detection = 1;
        host.clearEventLog();
        ASSERT_EQ(hh.powerUp(), 0);
        const std::set<UL> six{6};
        EXPECT_EQ(hh.listedBad(), (BadSets{six, six, six, six}));
        EXPECT_EQ(host.logContains("BBmark found: s:4 b:63 i:0, Disabling Erase & Program for BBTABLE block."),
                  level == 1);
        EXPECT_EQ(host.logContains("BBmark found: s:4 b:63 i:0, Enabling Erase & Program for BBTABLE block."),
                  level == 2);
        EXPECT_EQ(host.selected(0, 63), level != 1);
        EXPECT_EQ(host.selected(1, 63), level != 1);
    }
    host.setValue("Debug Messages in Eventlog", 0);
}

TEST_F(Yqlt, AFreshPartBesideReprogrammedOnesFails) {
    const BadSets original{{{5}, {}, {}, {7}}};
    SchemeHarness& hh = programmed(original);
    hh.erasePart(2);
    hh.detection = 1;
    host.clearEventLog();
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x4);
    expectVerdict(host, 2, AlgorithmTypes::READ, 0x4242, 1);
    EXPECT_TRUE(host.logContains("Fresh and Reprogram devices are mixed 0"));
    EXPECT_EQ(hh.listedBad(), original);
}

TEST_F(Yqlt, NoTableOnAnySocket) {
    for (UL detection : {1u, 2u}) {
        SCOPED_TRACE(detection);
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = built(64, BadSets{{{5}, {}, {}, {}}});
        hh.detection = detection;
        if (detection == 1) {
            EXPECT_FALSE(hh.powerUp());
            EXPECT_EQ(hh.failedMask(), 0xF);
        } else {
            ASSERT_EQ(hh.powerUp(), 0);
            EXPECT_EQ(hh.listedBad(), (BadSets{{{5}, {}, {}, {}}}));
        }
        EXPECT_FALSE(host.logContains("Fresh and Reprogram devices are mixed"));
        UC info[64] = {};
        EXPECT_EQ(scheme().BB_GetBadBlockInfo(info), 0);
    }
}

// On 16-bit parts the pages go out as built but are swapped when read back:
// the tables are not recognised and the parts are scanned as fresh ones.
TEST_F(Yqlt, SixteenBitTablesAreNotRecognised) {
    yqltSettings(host, yqltRowParts(part64(64)));
    const BadSets bad{{{5}, {}, {}, {}}};
    SchemeHarness& hh = builtAs(page2k(64, 16, 64), bad);
    hh.keepParts = true;
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors.front();
    EXPECT_EQ(firstDiff(page(L, 0, 63, 0), yqltTablePage(bad[0], 64, true, 64)), "");
    hh.detection = 2;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(scheme().m_readback.FoundMask(), 0);
    EXPECT_EQ(hh.listedBad(), bad);
}
