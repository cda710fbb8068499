// "Generic MPF NFC IMX25 BBT" (0xfc) through the scheme harness: its registry
// row and descriptor, the setting and geometry refusals, the four table blocks
// on each socket's highest good blocks, the table pages byte for byte against
// an independent builder (every sector code by libfec), the erased other pages,
// the self-check, the traces on the debug channel, and the read-back of the
// main tables at power-up.
#include <string>
#include <vector>

#include "../partition/MpfTestKit.h"
#include "Imx25BbtRows.h"
#include "RefRs9.h"
#include "ImxNfcRsEcc.h"
#include "soc_boot/BBMgr_GMPF_NFC_IMX25_BBT.h"

using namespace testkit;
using imx25bbt::kId;
using mpftest::Part;
using mpftest::setParts;

namespace {

using Bytes = std::vector<u8>;

Geometry geo(UL blocks = 4096, UL mainWords = 2048, UL spareWords = 64, UC width = 8) {
    Geometry g;
    g.devBlocks = g.imgBlocks = blocks;
    g.pagesPerBlk = 2;
    g.maxBadBlks = 40;
    g.mainWords = mainWords;
    g.spareWords = spareWords;
    g.dataWidth = width;
    return g;
}
// This part's page, 4096 + 224 bytes.
Geometry thisPart(UL blocks = 4096) { return geo(blocks, 4096, 224); }
Geometry x16(UL blocks = 4096) { return geo(blocks, 1024, 32, 16); }

// The table partition is the top sixteen blocks.
std::vector<Part> parts(UL d, UL tableLength = 8) {
    return {{0, d / 2 - 1, d / 4}, {d / 2, d - 17, d / 4}, {d - 16, d - 1, tableLength}};
}

Bytes hex(std::initializer_list<int> v) { return Bytes(v.begin(), v.end()); }

// A sector of 528 bytes 0xFF with these bytes set.
Bytes sector(std::initializer_list<std::pair<size_t, u8>> at) {
    Bytes s(528, 0xFF);
    for (auto [i, v] : at) s[i] = v;
    return s;
}

class Imx25Bbt : public SchemeFixture {
protected:
    void SetUp() override { SchemeHarness::setActive(0xF); }
    SchemeHarness& built(const std::vector<Part>& p, const Geometry& g = geo()) {
        SchemeHarness::setActive(0xF);
        setParts(host, p);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(kId)) << lastError();
        return hh;
    }
    std::string lastError() const { return host.errors().empty() ? "" : host.errors().back().message; }
    BBMgr_GMPF_NFC_IMX25_BBT& scheme() const { return *static_cast<BBMgr_GMPF_NFC_IMX25_BBT*>(h->scheme()); }
    UL at(UL block, int s) { return (*h->translate(block))[size_t(s)]; }
    std::string debug() const { return debugText(); }
};

}  // namespace

TEST_F(Imx25Bbt, RegisteredWithItsNameAndFile) {
    mpftest::expectRegistryRow(kId, "Generic MPF NFC IMX25 BBT", "..\\BBMgr_GMPF_NFC_IMX25_BBT");
}

// libfec gives the worked values of the sector code, and the codes of the
// empty table sectors that the scheme stores and checks against.
TEST_F(Imx25Bbt, StoredSignatureCodesAgreeWithTheReference) {
    Bytes zeros(528, 0x00), ramp(528, 0xFF);
    for (size_t i = 512; i < 528; ++i) zeros[i] = 0xFF;
    for (size_t i = 0; i < 512; ++i) ramp[i] = u8(i);
    EXPECT_EQ(ref::rs9Check(sector({}).data()), hex({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(ref::rs9Check(zeros.data()), hex({0x0C, 0xE7, 0x1C, 0xA0, 0x93, 0x3F, 0x41, 0x13, 0x8F}));
    EXPECT_EQ(ref::rs9Check(ramp.data()), hex({0x2E, 0x67, 0x96, 0x7C, 0x27, 0x30, 0xF7, 0x27, 0x9A}));
    EXPECT_EQ(ref::rs9Check(sector({{0, 0xFE}}).data()), hex({0xD3, 0x9C, 0x56, 0x54, 0xFE, 0x1B, 0x91, 0x89, 0xCC}));
    const Bytes main = sector({{512, 'B'}, {513, 'b'}, {514, 't'}, {515, '0'}, {516, 1}});
    const Bytes mirror = sector({{512, '1'}, {513, 't'}, {514, 'b'}, {515, 'B'}, {516, 1}});
    EXPECT_EQ(ref::rs9Check(main.data()), imx25bbt::kMainEcc);
    EXPECT_EQ(ref::rs9Check(mirror.data()), imx25bbt::kMirrorEcc);
    EXPECT_EQ(Bytes(std::begin(BBMgr_GMPF_NFC_IMX25_BBT::kMainEcc), std::end(BBMgr_GMPF_NFC_IMX25_BBT::kMainEcc)),
              imx25bbt::kMainEcc);
    EXPECT_EQ(Bytes(std::begin(BBMgr_GMPF_NFC_IMX25_BBT::kMirrorEcc), std::end(BBMgr_GMPF_NFC_IMX25_BBT::kMirrorEcc)),
              imx25bbt::kMirrorEcc);
}

// Entries 0 .. 62 skipped, 63 the end; the default position (5 on 512-byte x8
// pages, else 0) and "Bad Block Marker Offset" (its half on x16).
TEST_F(Imx25Bbt, MarkDescriptorByWidthAndOffset) {
    struct Case {
        Geometry g;
        std::optional<UL> offset;
        std::vector<std::pair<UL, US>> marks;
    } cases[] = {
        {geo(256), {}, {{0, 3}}},          {geo(256), 7, {{0, 3}, {7, 3}}},
        {geo(256, 512, 16), {}, {{5, 3}}}, {geo(256, 512, 16), 62, {{5, 3}, {62, 3}}},
        {x16(256), 11, {{0, 1}, {5, 1}}},  {x16(256), 125, {{0, 1}, {62, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.g.mainWords) + " x" + std::to_string(int(c.g.dataWidth)));
        host.removeSetting("Bad Block Marker Offset");
        if (c.offset) host.setValue("Bad Block Marker Offset", *c.offset);
        built(parts(256), c.g);
        EXPECT_EQ(scheme().HasSpecialBBmark(), 1);
        mpftest::expectDescriptor(scheme(), 64, c.marks);
    }
}

TEST_F(Imx25Bbt, SettingsAndGeometriesRefusedAtInitialize) {
    struct Case {
        const char* what;
        std::vector<Part> parts;
        Geometry g;
        const char* message;  // nullptr: accepted
        std::optional<UL> offset = {};
    } cases[] = {
        {"4096 blocks", parts(4096), geo(4096), nullptr},
        {"4097 blocks", parts(4097), geo(4097),
         "The bad block table holds at most 4096 blocks in two 528-byte sectors."},
        {"2048 blocks of 512 + 16", parts(2048), geo(2048, 512, 16), nullptr},
        {"2049 blocks of 512 + 16", parts(2049), geo(2049, 512, 16),
         "The bad block table of 2049 blocks needs pages of at least 1056 bytes."},
        {"256 + 8 pages", parts(256), geo(256, 256, 8),
         "The bad block table of 256 blocks needs pages of at least 528 bytes."},
        {"Length above the size", {{0, 9, 11}}, geo(256), "Partition length exceeds part size."},
        {"End at the device's block count", {{0, 256, 5}}, geo(256), "Partition End Address exceeds device size."},
        {"End before Start", {{9, 8, 0}}, geo(256), "Partition Start address exceeds end address."},
        {"overlap", {{0, 20, 5}, {20, 30, 5}}, geo(256), "Partition overlap."},
        {"no partition used", {}, geo(256), nullptr},
        {"x8 offset 63", parts(256), geo(256),
         "Bad block mark position 63 lies outside the mark descriptor (64 entries).", 63},
        {"x16 offset 126", parts(256), x16(256),
         "Bad block mark position 63 lies outside the mark descriptor (64 entries).", 126},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setParts(host, c.parts);
        host.removeSetting("Bad Block Marker Offset");
        if (c.offset) host.setValue("Bad Block Marker Offset", *c.offset);
        SchemeHarness& hh = harness(c.g);
        const size_t before = host.errors().size();
        EXPECT_EQ(hh.build(kId), c.message == nullptr);
        if (c.message) {
            ASSERT_GT(host.errors().size(), before);
            EXPECT_EQ(host.errors().back().code, 553u);
            EXPECT_EQ(host.errors().back().message, c.message);
        }
    }
}

// Every host allocation of Initialize (the table pages, the information array,
// the maps, the mark descriptor) that fails raises 553 "Malloc is not successful.".
TEST_F(Imx25Bbt, EveryFailedAllocationIsRefused) {
    setParts(host, parts(256));
    UL failures = 0;
    for (u64 n = 1;; ++n) {
        SCOPED_TRACE(n);
        SchemeHarness& hh = harness(geo(256));
        host.failAllocAt(n);
        const size_t before = host.errors().size();
        if (hh.build(kId)) break;
        ++failures;
        ASSERT_GT(host.errors().size(), before);
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, "Malloc is not successful.");
        ASSERT_LT(n, 40u);
    }
    host.failAllocAt(0);
    EXPECT_EQ(failures, 10u);  // four pages, the array, four maps, the descriptor
}

// Program enables: each partition's first Length blocks; of the last one End
// .. End - 3 whatever its Length.
TEST_F(Imx25Bbt, SelectsTheFourTopBlocksOfTheLastPartition) {
    for (UL length : {1u, 4u, 10u}) {
        SCOPED_TRACE(length);
        built({{0, 99, 90}, {200, 255, length}}, geo(256));
        for (UL b = 0; b < 256; ++b) EXPECT_EQ(host.selected(1, b), b < 90 || b >= 252) << b;
        EXPECT_EQ(scheme().GetNumBlocksPreProg(), 0u);
    }
}

// The four top logical blocks on the socket's highest good blocks, top down;
// a shift beyond four, a walk passing Start or leaving the partition fails.
TEST_F(Imx25Bbt, TableBlocksOnTheHighestGoodBlocks) {
    struct Case {
        const char* what;
        UL start, length;
        std::set<UL> bad;
        std::vector<UL> map;  // logical 4095 .. down, as far as placed
        const char* line;     // the failure line, nullptr: the socket passes
        u64 address = 0;
        u32 value = 0;
        int tooMany = 0;   // "Too many bad" lines
        bool all = false;  // every socket fails
    } cases[] = {
        {"no bad block", 4080, 8, {}, {4095, 4094, 4093, 4092}, nullptr},
        {"4095 and 4094 bad", 4080, 8, {4094, 4095}, {4093, 4092, 4091, 4090}, nullptr},
        {"main and the block below the mirror bad", 4080, 8, {4093, 4095}, {4094, 4092, 4091, 4090}, nullptr},
        {"four bad at the top", 4080, 8, {4092, 4093, 4094, 4095}, {4091, 4090, 4089, 4088}, nullptr},
        {"five bad at the top",
         4080,
         8,
         {4091, 4092, 4093, 4094, 4095},
         {4090, 4089, 4088, 4087},
         "Too many bad (5) blocks in part 1 on DUT3",
         5,
         0x4444,
         4},
        {"a partition of two blocks",
         4094,
         1,
         {},
         {4095, 4094},
         "Too many bad (0) blocks in part 1 on DUT3",
         0,
         0x4444,
         4,
         true},
        {"Length 1 and two bad: the walk would leave the partition",
         4092,
         1,
         {4094, 4095},
         {4093, 4092},
         "No good block left in part 1 for BB-table block 4093 on DUT3",
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.clearEventLog();
        host.clearVerdicts();
        ose::DebugChannel::instance().clear();
        SchemeHarness& hh = built({{0, 999, 900}, {c.start, 4095, c.length}});
        hh.bad[1] = c.bad;
        ASSERT_EQ(hh.powerUp(), 0);
        for (size_t n = 0; n < c.map.size(); ++n) EXPECT_EQ(at(4095 - UL(n), 1), c.map[n]) << n;
        for (int s : {0, 2, 3})
            for (UL n = 0; n < 4; ++n) EXPECT_EQ(at(4095 - n, s), 4095 - n);
        for (size_t n = 0; n < c.map.size(); ++n) {
            const std::string line = "Mapped socket: 3  BB/PP-table " + std::to_string(4095 - n) +
                                     " blocks to: " + std::to_string(c.map[n]) + " \n";
            EXPECT_EQ(debug().find(line) != std::string::npos, c.map[n] != 4095 - n) << line;
        }
        EXPECT_FALSE(host.logContains("Mapped socket"));  // a trace, not an event-log line
        if (!c.line) {
            EXPECT_EQ(hh.failedMask(), 0u);
            continue;
        }
        EXPECT_EQ(hh.failedMask(), c.all ? 0xFu : 1u << 1);
        EXPECT_TRUE(host.logContains(c.line));
        ASSERT_TRUE(host.socketVerdict(1));
        EXPECT_EQ(host.socketVerdict(1)->address, c.address);
        EXPECT_EQ(host.socketVerdict(1)->value, c.value);
        size_t lines = 0;
        for (const auto& l : host.eventLog()) lines += l.find("Too many bad") != std::string::npos;
        EXPECT_EQ(lines, size_t(c.tooMany));
    }
}

// Budget: more listed bad blocks in a partition than Size - Length fails the socket.
TEST_F(Imx25Bbt, PartitionBudget) {
    SchemeHarness& hh = built({{0, 9, 8}, {10, 255, 100}}, geo(256));
    hh.bad[2] = {1, 2, 3};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 1u << 2);
    EXPECT_TRUE(host.logContains("Not enough blocks in part 0 on DUT2 \n"));
    EXPECT_FALSE(host.logContains("Skt P StartB EndB Size BB"));  // no tables printed
    EXPECT_EQ(at(1, 0), 1u);
    EXPECT_EQ(at(1, 2), 4u);
}

// Page 0 of blocks D - 1 and D - 2: each socket's table, byte for byte, every
// sector code by libfec; job option 8 changes nothing.
TEST_F(Imx25Bbt, TablePagesMatchTheIndependentBuilder) {
    struct Case {
        const char* what;
        Geometry g;
        std::set<UL> bad;
        std::vector<std::pair<size_t, u8>> bytes;  // page bytes besides the reference (x8)
    } cases[] = {
        {"this part's page, no bad block", thisPart(), {}, {{0, 0xFF}, {528, 0xFF}, {1047, 0xFF}, {1055, 0xFF}}},
        {"this part's page, bad 5", thisPart(), {5}, {{1, 0xF3}}},
        {"this part's page, bad 2048 and 4095", thisPart(), {2048, 4095}, {{528, 0xFC}, {1039, 0x3F}, {512, 'B'}}},
        {"2048 + 64, bad 1 2 3 2047", geo(), {1, 2, 3, 2047}, {{0, 0x03}, {511, 0x3F}}},
        {"2048 + 64, 2048 blocks: sector 1 keeps 0xFF", geo(2048), {7, 2047}, {{1, 0x3F}, {1047, 0xFF}, {1055, 0xFF}}},
        {"2048 + 64, 2050 blocks: block 2048 in sector 1, coded", geo(2050), {2048}, {{528, 0xFC}}},
        {"x16, no bad block", x16(), {}, {}},
        {"x16, bad 6 3000", x16(), {6, 3000}, {}},
    };
    for (const Case& c : cases) {
        for (UL option : {0u, 1u}) {
            SCOPED_TRACE(std::string(c.what) + ", job option 8 = " + std::to_string(option));
            host.setJobOption(8, option);
            SchemeHarness& hh = built(parts(c.g.devBlocks), c.g);
            for (int s = 0; s < 4; ++s) hh.bad[size_t(s)] = s == 2 ? c.bad : std::set<UL>{};
            ASSERT_EQ(hh.powerUp(), 0);
            const Layout L = hh.program();
            ASSERT_TRUE(L.errors.empty()) << L.errors.front();
            for (int s = 0; s < 4; ++s)
                for (const bool mirror : {false, true}) {
                    const UL d = c.g.devBlocks, logical = mirror ? d - 2 : d - 1;
                    const PageSource* got = mpftest::page0(L, s, logical);
                    ASSERT_NE(got, nullptr);
                    ASSERT_EQ(got->kind, PageSource::Generated);
                    const Bytes want = imx25bbt::refTablePage(c.g, hh.bad[size_t(s)], mirror);
                    ASSERT_EQ(got->bytes, want) << "socket index " << s << (mirror ? " mirror" : " main");
                    if (s != 2 || mirror || c.g.dataWidth != 8) continue;
                    for (auto [i, v] : c.bytes) EXPECT_EQ(got->bytes[i], v) << "byte " << i;
                    // Every sector's code by libfec; sector 1's only when the table reaches it.
                    for (size_t k = 0; k < 2; ++k) {
                        const Bytes code(got->bytes.begin() + 528 * k + 519, got->bytes.begin() + 528 * k + 528);
                        const bool coded = k == 0 || (d + 3) / 4 > 512;
                        EXPECT_EQ(code, coded ? ref::rs9Check(&got->bytes[528 * k]) : Bytes(9, 0xFF)) << k;
                    }
                    // Nothing after sector 1.
                    for (size_t i = 1056; i < got->bytes.size(); ++i) ASSERT_EQ(got->bytes[i], 0xFF) << i;
                }
        }
    }
    host.setJobOption(8, 0);
}

// Pages 1 and up of the two table blocks are written erased, in one buffer for
// every socket; the blocks below carry image data.
TEST_F(Imx25Bbt, TheTableBlocksOtherPagesAreErased) {
    SchemeHarness& hh = built(parts(256), geo(256));
    hh.bad[0] = {9};
    ASSERT_EQ(hh.powerUp(), 0);
    BadBlockMgr::DATA_MODE_E mode{};
    UC* buf[4] = {};
    std::vector<u8> block(2 * geo().pageBytes(), 0x5A);
    ImagePageInfo w;
    w.beg_data_p = block.data();
    w.end_data_p = block.data() + block.size() - 1;
    w.num_sectors = 1;
    for (UL b : {254u, 255u}) {
        w.beg_sector = b;
        w.beg_data_offset = u64(b) * block.size();
        ASSERT_TRUE(host.callVoid([&] { hh.scheme()->PageDataGet(b, 1, mode, buf, w); }));
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
        ASSERT_NE(buf[0], nullptr);
        EXPECT_NE(buf[0], block.data() + geo().pageBytes());
        EXPECT_EQ(Bytes(buf[0], buf[0] + geo().pageBytes()), Bytes(geo().pageBytes(), 0xFF));
    }
    w.beg_sector = 253;
    w.beg_data_offset = 253 * block.size();
    ASSERT_TRUE(host.callVoid([&] { hh.scheme()->PageDataGet(253, 0, mode, buf, w); }));
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(buf[0], block.data());
    // A whole walk: the table blocks' pages 1 are generated and erased (the row's check).
    std::vector<std::string> faults;
    findRow(kId)->tables(hh, hh.program(), faults);
    EXPECT_TRUE(faults.empty()) << faults.front();
}

// The traces of a table page go to the debug channel, not to the event log;
// a socket that is not in the job gets no table data (no page, or an erased one).
TEST_F(Imx25Bbt, TracesGoToTheDebugChannel) {
    SchemeHarness& hh = built(parts(4096));
    hh.bad[1] = {2048};
    ASSERT_EQ(hh.powerUp(), 0);
    SchemeHarness::setActive(0xD);  // socket index 1 out of the job
    ose::DebugChannel::instance().clear();
    host.clearEventLog();
    const Layout L = hh.program();
    const Bytes erased(geo().pageBytes(), 0xFF);
    const PageSource* out = mpftest::page0(L, 1, 4095);
    if (out) {
        EXPECT_EQ(out->bytes, erased);
    }
    SchemeHarness::setActive(0xF);
    ose::DebugChannel::instance().clear();
    hh.bad[1] = {2048};
    ASSERT_EQ(hh.powerUp(), 0);
    hh.program();
    const std::string d = debug();
    EXPECT_NE(d.find("PageDataGet Blk:4095 P:0 S:2112\n"), std::string::npos);
    EXPECT_NE(d.find("ECC : C8 7C A1 AC F5 D9 62 B7 EB \n"), std::string::npos);  // the self-check of "Bbt0"
    EXPECT_NE(d.find("ECC : C8 2B 8B C6 30 9A EB 9B 35 \n"), std::string::npos);  // of "1tbB"
    EXPECT_NE(d.find("skt: 3 Tbl:1: Adding B.Blk# 2048 loc: 210 dat:fc  0\n"), std::string::npos);
    EXPECT_NE(d.find("skt: 3 Tbl:2: Adding B.Blk# 2048 loc: 210 dat:fc  0\n"), std::string::npos);
    EXPECT_NE(d.find("Added BB-TABLE in image.bin 4095 0 42 62\n"), std::string::npos);
    EXPECT_NE(d.find("Added BB-TABLE in image.bin 4094 0 31 74\n"), std::string::npos);
    for (const auto& l : host.eventLog()) {
        EXPECT_EQ(l.find("ECC : "), std::string::npos) << l;
        EXPECT_EQ(l.find("Adding B.Blk"), std::string::npos) << l;
        EXPECT_EQ(l.find("PageDataGet"), std::string::npos) << l;
    }
    UL phys[4];
    ose::DebugChannel::instance().clear();
    EXPECT_EQ(hh.scheme()->GetPreProgBlock(0, phys), 4095);
    EXPECT_NE(debug().find("PreProgram (BB-table) Block # 4095 \n"), std::string::npos);
}

// The self-check runs on every table page: a code routine that is wrong for
// a signature sector stops programming with 552 after the event-log line.
TEST_F(Imx25Bbt, TheSelfCheckStopsAWrongCode) {
    struct Case {
        char signature;  // the first signature byte of the sector the routine gets wrong
        const char* line;
    } cases[] = {{'B', "BB-TABLE ECC Calculation Error! 2 A1 B1 "}, {'1', "BB-TABLE ECC Calculation Error! 2 8B 9B "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        host.clearEventLog();
        SchemeHarness& hh = built(parts(256), geo(256));
        ASSERT_EQ(hh.powerUp(), 0);
        static char wrongFor;
        wrongFor = c.signature;
        scheme().m_SectorCode = [](unsigned char* page, unsigned char* ecc, int offset) {
            ImxNfcRsEcc::ComputeNFC_ECC_IMX25(page, ecc, offset);
            if (page[offset + 512] == wrongFor) ecc[2] ^= 0x10;
        };
        const size_t before = host.errors().size();
        hh.program();
        ASSERT_GT(host.errors().size(), before);
        EXPECT_EQ(host.errors().back().code, 552u);
        EXPECT_EQ(host.errors().back().message, "Bbt0 Signature has wrong ECC value.");
        EXPECT_TRUE(host.logContains(c.line));
    }
}

// ---- read-back ----

class Imx25ReadBack : public Imx25Bbt {
protected:
    // A first job on fresh parts, the tables kept on the parts.
    SchemeHarness& programmed(const Geometry& g = geo()) {
        SchemeHarness& hh = built(parts(g.devBlocks), g);
        hh.keepParts = true;
        hh.bad = original;
        EXPECT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        EXPECT_TRUE(L.errors.empty()) << (L.errors.empty() ? "" : L.errors.front());
        return hh;
    }
    // Socket index 1's main table page listing `bad`, put on its part.
    void putMain(SchemeHarness& hh, UL block, const std::set<UL>& bad, const Geometry& g = geo()) {
        for (int s = 0; s < 4; ++s)
            hh.putPage(s, block, 0, imx25bbt::refTablePage(g, s == 1 ? bad : std::set<UL>{}, false));
    }
    BadSets original{{{5, 100, 2048}, {}, {7, 4094}, {60, 4095}}};
};

TEST_F(Imx25ReadBack, ReprogrammedPartsGiveTheirBadBlocksBack) {
    for (const Geometry& g : {geo(), x16(), thisPart()}) {
        SCOPED_TRACE(std::to_string(g.mainWords) + " x" + std::to_string(int(g.dataWidth)));
        SchemeHarness& hh = programmed(g);
        hh.bad = {};  // the tables decide, not the factory marks
        hh.detection = 2;
        ose::DebugChannel::instance().clear();
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.listedBad(), original);
        EXPECT_EQ(hh.failedMask(), 0);
        EXPECT_EQ(hh.tableQueries.size(), 4u);
        // Socket index 3's main table landed on 4094 (index 2), the others' on 4095.
        const std::string d = debug();
        EXPECT_NE(d.find("BB-Signature found in device: 1  block: 4094  index: 2\n"), std::string::npos);
        EXPECT_NE(d.find("BB-Signature found in device: 4  block: 4095  index: 3\n"), std::string::npos);
        EXPECT_NE(d.find("GMPF_NFC_BBT_ECC- Hello=>Dut:0 Page:ffc indx:0 p_size:"), std::string::npos);
        EXPECT_EQ(scheme().m_readback.m_TableFoundIndex, 3);
    }
}

// Only "Bbt0", version 1, 0xFF is a table: a mirror page alone is not.
TEST_F(Imx25ReadBack, AMirrorPageIsRefused) {
    SchemeHarness& hh = built(parts(4096));
    for (int s = 0; s < 4; ++s) hh.putPage(s, 4094, 0, imx25bbt::refTablePage(geo(), original[size_t(s)], true));
    hh.detection = 2;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.listedBad(), BadSets{});  // no table: the factory marks (none)
    EXPECT_EQ(scheme().m_readback.m_TableFoundIndex, -1);
}

// Pairs read 00 are bad; 01, 10 and 11 are good. Block 2048 from page byte 528.
TEST_F(Imx25ReadBack, PairsAndTheSecondSector) {
    struct Case {
        size_t at;
        u8 value;
        std::set<UL> bad;
    } cases[] = {{0, 0x55, {}}, {0, 0x00, {0, 1, 2, 3}}, {0, 0xFC, {0}},
                 {2, 0xAA, {}}, {528, 0xFC, {2048}},     {1039, 0x3F, {4095 - 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        SchemeHarness& hh = built(parts(4096));
        for (int s = 0; s < 4; ++s) {
            Bytes page = imx25bbt::refTablePage(geo(), {}, false);
            if (s == 1) page[c.at] = c.value;
            hh.putPage(s, 4093, 0, page);
        }
        hh.detection = 2;
        ASSERT_EQ(hh.powerUp(), 0);
        std::set<UL> want = c.bad;
        want.erase(4093);
        EXPECT_EQ(hh.listedBad(), (BadSets{{{}, want, {}, {}}}));
    }
}

// A table listing its own block: not taken for bad; logical block D - 1 is
// enabled for erase and program, committed at once.
TEST_F(Imx25ReadBack, TheTablesOwnBlock) {
    for (UL own : {4095u, 4093u}) {
        SCOPED_TRACE(own);
        SchemeHarness& hh = built(parts(4096));
        host.select(0, 4095, false);
        host.select(1, 4095, false);
        ose::DebugChannel::instance().clear();
        putMain(hh, own, {100, own});
        hh.detection = 2;
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.listedBad(), (BadSets{{{}, {100}, {}, {}}}));
        EXPECT_TRUE(host.selected(0, 4095));
        EXPECT_TRUE(host.selected(1, 4095));
        EXPECT_FALSE(host.uncommittedSets());
        EXPECT_NE(debug().find("BBmark found: s:3 b:" + std::to_string(own) + " i:" + std::to_string(own - 4092) +
                               ", Enabling Erase & Program for BBTABLE block.\n"),
                  std::string::npos);
    }
}

// A fresh part beside re-programmed ones fails with 0x4242.
TEST_F(Imx25ReadBack, AFreshPartBesideReprogrammedOnesFails) {
    SchemeHarness& hh = programmed();
    hh.detection = 2;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0);
    hh.erasePart(2);
    hh.bad[2] = {9};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x4);
    ASSERT_TRUE(host.socketVerdict(2));
    EXPECT_EQ(host.socketVerdict(2)->address, 0x4242u);
    EXPECT_TRUE(host.logContains("Fresh and Reprogram devices are mixed 3"));
}

TEST_F(Imx25Bbt, ReleaseEveryBuffer) {
    SchemeHarness& hh = built(parts(256), geo(256));
    ASSERT_EQ(hh.powerUp(), 0);
    mpftest::expectDestroyed(hh, "BBMgr_Qualcomm: dtor\n", "BBMgr_Skip: dtor\n");
}
