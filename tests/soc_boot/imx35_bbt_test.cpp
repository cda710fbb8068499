// "Generic MPF NFC BBT ECC" of the i.MX35 NAND controller (0xdc) through the
// scheme harness: settings and the geometries its table fits, the table
// blocks on the table partition's two highest good blocks, the table pages in
// 528-byte sectors byte for byte with every sector code checked by libfec,
// the signature sector's self-check, the debug lines, and the read-back of
// re-powered parts.
#include <algorithm>
#include <string>
#include <vector>

#include "../partition/MpfTestKit.h"
#include "Imx35BbtRows.h"
#include "RefRs9.h"
#include "ImxNfcRsEcc.h"
#include "soc_boot/BBMgr_GMPF_NFC_IMX35_BBT.h"

using namespace testkit;
using imx35bbt::kId;
using mpftest::Part;
using mpftest::setParts;

namespace {

constexpr UL kNone = 0xFFFFFFFFu;
const char* const kFile = "..\\BBMgr_GMPF_NFC_IMX35_BBT";
const char* const kRefusal =
    "BBT Enabled 0 needs at most 8192 blocks and a table in whole 528-byte sectors of the page: the table page does "
    "not fit this part.";

// `blocks` blocks of two pages of 2048 + 64 bytes (1024 + 32 words on a 16-bit part).
Geometry geo(UL blocks = 256, UC width = 8, UL mainBytes = 2048, UL spareBytes = 64) {
    Geometry g = mpftest::small(mainBytes / (width / 8), spareBytes / (width / 8), width, 2);
    g.devBlocks = g.imgBlocks = blocks;
    g.maxBadBlks = 20;
    return g;
}

// Bytes 512 .. 518 of an unswapped page of either copy.
std::vector<u8> descriptor(bool mirror) {
    return mirror ? std::vector<u8>{'1', 't', 'b', 'B', 1, 0xFF, 0xFF}
                  : std::vector<u8>{'B', 'b', 't', '0', 1, 0xFF, 0xFF};
}

// Sector k of a page in byte order; its nine code bytes agree with libfec.
void expectSectorCodes(std::vector<u8> page, bool swapped) {
    if (swapped)
        for (size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
    for (size_t k = 0; 528 * (k + 1) <= page.size(); ++k) {
        const std::vector<u8> got(page.begin() + long(528 * k + 519), page.begin() + long(528 * k + 528));
        const std::vector<u8> want = k < 4 ? ref::rs9Check(&page[528 * k]) : std::vector<u8>(9, 0xFF);
        EXPECT_EQ(got, want) << "sector " << k;
    }
}

// A sector code routine that gives a wrong value for the signature sector.
void wrongEcc(unsigned char* page, unsigned char* ecc, int offset) {
    ImxNfcRsEcc::ComputeNFC_ECC_IMX35(page, ecc, offset);
    ecc[3] ^= 0x10;
}

class Imx35Bbt : public SchemeFixture {
protected:
    void SetUp() override { SchemeHarness::setActive(0xF); }
    SchemeHarness& built(const std::vector<Part>& parts, UL bbt = 0, const Geometry& g = geo()) {
        SchemeHarness::setActive(0xF);
        setParts(host, parts);
        host.setValue("BBT Enabled", bbt);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(kId)) << lastError();
        return hh;
    }
    BBMgr_GMPF_NFC_IMX35_BBT& scheme() { return *static_cast<BBMgr_GMPF_NFC_IMX35_BBT*>(h->scheme()); }
    std::string lastError() const { return host.errors().empty() ? "" : host.errors().back().message; }
    UL at(UL block, int s) { return (*h->translate(block))[size_t(s)]; }
    bool logged(const std::string& line) const {
        const auto& log = host.eventLog();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    static const PageSource* page0(const Layout& L, int s, UL logical) { return mpftest::page0(L, s, logical); }
};

const std::vector<Part> kTwoParts = {{0, 99, 50}, {200, 255, 2}};

}  // namespace

TEST_F(Imx35Bbt, RegisteredWithItsNameAndFile) { mpftest::expectRegistryRow(kId, "Generic MPF NFC BBT ECC", kFile); }

// The stored signature codes and the reference, against libfec and the worked values.
TEST_F(Imx35Bbt, StoredSignatureCodesAreTheCodesOfAnEmptyTable) {
    for (const bool mirror : {false, true}) {
        std::vector<u8> sector(528, 0xFF);
        const std::vector<u8> d = descriptor(mirror);
        std::copy(d.begin(), d.end(), sector.begin() + 512);
        const UC* stored = mirror ? BBMgr_GMPF_NFC_IMX35_BBT::kMirrorSignatureEcc
                                  : BBMgr_GMPF_NFC_IMX35_BBT::kMainSignatureEcc;
        EXPECT_EQ(std::vector<u8>(stored, stored + 9), ref::rs9Check(sector.data())) << mirror;
    }
    const std::vector<u8> main(BBMgr_GMPF_NFC_IMX35_BBT::kMainSignatureEcc,
                               BBMgr_GMPF_NFC_IMX35_BBT::kMainSignatureEcc + 9);
    EXPECT_EQ(main, (std::vector<u8>{0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
    // The reference on the worked sectors of the code.
    std::vector<u8> s(528, 0xFF);
    EXPECT_EQ(ref::rs9Check(s.data()), std::vector<u8>(9, 0xFF));
    std::fill(s.begin(), s.begin() + 512, 0x00);
    EXPECT_EQ(ref::rs9Check(s.data()), (std::vector<u8>{0x0C, 0xE7, 0x1C, 0xA0, 0x93, 0x3F, 0x41, 0x13, 0x8F}));
    std::fill(s.begin(), s.end(), 0xFF);
    const std::vector<u8> d = descriptor(false);
    std::copy(d.begin(), d.end(), s.begin() + 512);
    s[0] = 0x03;  // bad blocks 1, 2 and 3
    EXPECT_EQ(ref::rs9Check(s.data()), (std::vector<u8>{0x28, 0xA8, 0x36, 0x05, 0x0B, 0x37, 0x4F, 0x36, 0x2F}));
}

TEST_F(Imx35Bbt, SettingsAndGeometriesAtInitialize) {
    struct Case {
        const char* what;
        std::vector<Part> parts;
        UL bbt;
        Geometry g;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {"8192 blocks", {{0, 8191, 5}}, 0, geo(8192), nullptr},
        {"8193 blocks", {{0, 8192, 5}}, 0, geo(8193), kRefusal},
        {"8193 blocks, no table", {{0, 8192, 5}}, 1, geo(8193), nullptr},
        {"x16, 8192 blocks", {{0, 8191, 5}}, 0, geo(8192, 16), nullptr},
        {"this part", {{0, 4095, 5}}, 0, partGeometry(), nullptr},
        {"512 + 16, 2048 blocks: one sector", {{0, 2047, 5}}, 0, geo(2048, 8, 512, 16), nullptr},
        {"512 + 16, 2052 blocks: a second sector", {{0, 2051, 5}}, 0, geo(2052, 8, 512, 16), kRefusal},
        {"512 + 16, 2052 blocks, no table", {{0, 2051, 5}}, 1, geo(2052, 8, 512, 16), nullptr},
        {"256 + 8: no whole sector", {{0, 63, 5}}, 0, geo(64, 8, 256, 8), kRefusal},
        {"End at the device's block count", {{0, 256, 5}}, 0, geo(), "Partition End Address exceeds device size."},
        {"BBT Enabled 2", {{0, 9, 1}}, 2, geo(), "BBT Enabled is 2; it must be 0 or 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.clearSettings();
        setParts(host, c.parts);
        host.setValue("BBT Enabled", c.bbt);
        SchemeHarness& hh = harness(c.g);
        if (!c.message) {
            EXPECT_TRUE(hh.build(kId)) << lastError();
            continue;
        }
        EXPECT_FALSE(hh.build(kId));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
        EXPECT_EQ(host.errors().back().file, kFile);
    }
}

// "Debug Messages in Eventlog" 0 (or missing) counts as 1; higher levels add lines.
TEST_F(Imx35Bbt, DebugLevelAtLeastOneAndItsLines) {
    struct Case {
        long level;  // -1: no setting
        UL shown;
    } cases[] = {{-1, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        host.clearEventLog();
        if (c.level < 0) host.removeSetting("Debug Messages in Eventlog");
        else host.setValue("Debug Messages in Eventlog", UL(c.level));
        SchemeHarness& hh = built(kTwoParts);
        EXPECT_TRUE(host.logContains("BBMgr_GMPF_NFC_BBT_ECC was built on "));
        EXPECT_TRUE(host.logContains("    Bbt-P?:0 dbg:" + std::to_string(c.shown)));
        hh.bad[1] = {5};
        ASSERT_EQ(hh.powerUp(), 0);
        hh.program();
        const std::string mainEcc = "C8 7C A1 AC F5 D9 62 B7 EB";
        EXPECT_TRUE(logged("ecc-SanityChk blk:255  " + mainEcc));
        EXPECT_TRUE(logged("ecc-SanityChk blk:254  C8 2B 8B C6 30 9A EB 9B 35"));
        EXPECT_TRUE(logged("ecc-tbl0Check blk:255  " + mainEcc));  // socket index 0 lists nothing
        EXPECT_TRUE(logged("Added BB-TABLE in image.bin 255 0 42 62"));
        EXPECT_TRUE(logged("Added BB-TABLE in image.bin 254 0 31 74"));
        EXPECT_EQ(logged("Dut: 3 Tbl:1: Adding B.Blk#    5 loc:   1 dat:f3  1"), c.shown > 1);
        EXPECT_EQ(logged("Dut: 3 Tbl:2: Adding B.Blk#    5 loc:   1 dat:f3  1"), c.shown > 1);
        EXPECT_EQ(logged("ecc-tbl1Check blk:255  FF FF FF FF FF FF FF FF FF"), c.shown > 1);
        EXPECT_EQ(logged("ecc-tbl2Check blk:255  FF FF FF FF FF FF FF FF FF"), c.shown > 2);
        EXPECT_EQ(logged("ecc-tbl3Check blk:255  FF FF FF FF FF FF FF FF FF"), c.shown > 2);
        EXPECT_FALSE(host.logContains("PageDataGet Blk:"));
        EXPECT_FALSE(host.logContains("Mapped socket:"));
    }
}

// Main and mirror on the table partition's two highest good blocks: the
// placement rows, and the "any other" cases that would land on a bad block.
TEST_F(Imx35Bbt, TableBlocksOnThePartitionsTwoHighestGoodBlocks) {
    constexpr UL E = 255;
    struct Case {
        const char* what;
        std::set<UL> bad;  // socket index 2
        UL main, mirror;   // kNone: the socket fails
        UL length = 2;
        UL failCount = 0;
    } cases[] = {
        {"none bad", {}, E, E - 1},
        {"E", {E}, E - 1, E - 2},
        {"E - 1", {E - 1}, E, E - 2},
        {"E, E - 1", {E, E - 1}, E - 2, E - 3},
        {"E, E - 2", {E, E - 2}, E - 1, E - 3},
        {"E, E - 3", {E, E - 3}, E - 1, E - 2},
        {"E - 1, E - 2", {E - 1, E - 2}, E, E - 3},
        // Listed as "any other" (the mirror stayed on bad E - 1, the main on bad E).
        {"E - 1, E - 3", {E - 1, E - 3}, E, E - 2},
        {"E, E - 1, E - 2", {E, E - 1, E - 2}, E - 3, E - 4},
        {"bad blocks below the table only", {E - 5, 201}, E, E - 1},
        // Length 4: the partition's other selected blocks follow on the next good ones.
        {"Length 4, E bad", {E}, E - 1, E - 2, 4},
        {"too few good blocks", {E, E - 1, E - 2, E - 3}, kNone, kNone, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.clearEventLog();
        host.clearVerdicts();
        const std::vector<Part> parts = {{0, 99, 50}, {c.failCount ? E - 3 : 200, E, c.length}};
        SchemeHarness& hh = built(parts);
        hh.bad[2] = c.bad;
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_FALSE(host.logContains("Mapped socket:"));
        for (int s : {0, 1, 3})
            for (UL b : {E, E - 1, E - 2}) EXPECT_EQ(at(b, s), b);
        if (c.main == kNone) {
            EXPECT_TRUE(logged("Too many bad (" + std::to_string(c.failCount) + ") blocks in partition 1 on DUT2"));
            bool verdict = false;
            for (const auto& v : host.verdicts())
                verdict |= v.mask == 0x4 && v.op == AlgorithmTypes::READ && v.address == c.failCount &&
                           v.value == 0x4444;
            EXPECT_TRUE(verdict);
            continue;
        }
        EXPECT_EQ(hh.failedMask(), 0);
        EXPECT_EQ(at(E, 2), c.main);
        EXPECT_EQ(at(E - 1, 2), c.mirror);
        if (c.length == 4) {
            EXPECT_EQ(at(E - 2, 2), E - 3);
            EXPECT_EQ(at(E - 3, 2), E - 4);
        }
        // The table pages land on those blocks.
        const Layout L = hh.program();
        ASSERT_TRUE(L.errors.empty()) << L.errors.front();
        const PageSource* m = page0(L, 2, E);
        ASSERT_TRUE(m && m->kind == PageSource::Generated);
        EXPECT_EQ(m->bytes, imx35bbt::refTablePage(hh.geo, c.bad, false, false));
        EXPECT_EQ(L.translation.at(E)[2], c.main);
    }
}

// The worked example: a table partition of four blocks ending at D - 1 with
// D - 1 and D - 3 bad: main table on D - 2, mirror on D - 4, the entries of
// D - 4 and D - 3 unchanged.
TEST_F(Imx35Bbt, FourBlockTablePartitionWithTwoBadBlocks) {
    SchemeHarness& hh = built({{0, 99, 50}, {252, 255, 2}});
    hh.bad[0] = {255, 253};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(scheme().GetNumBlocksPreProg(), 1u);  // the main table goes first
    UL phys[4] = {};
    EXPECT_EQ(scheme().GetPreProgBlock(0, phys), 255);
    EXPECT_EQ(phys[0], 254u);
    EXPECT_EQ(hh.failedMask(), 0);
    EXPECT_EQ(at(255, 0), 254u);
    EXPECT_EQ(at(254, 0), 252u);
    EXPECT_EQ(at(253, 0), 253u);
    EXPECT_EQ(at(252, 0), 252u);
    for (UL b = 200; b < 256; ++b) EXPECT_EQ(host.selected(1, b), b >= 254) << b;
}

// Page 0 of both table blocks per socket, x8 and x16 with job option 8 both
// ways: entries in 528-byte sectors, descriptor, codes of the first four
// sectors (each checked by libfec), the x16 exchange after the codes.
TEST_F(Imx35Bbt, TablePagesByteForByte) {
    const BadSets bad{{{4, 7}, {5}, {}, {9, 130, 201, 2048, 4095}}};
    struct Case {
        UC width;
        UL option8;
    } cases[] = {{8, 0}, {16, 0}, {16, 1}, {8, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("x" + std::to_string(int(c.width)) + " option 8 = " + std::to_string(c.option8));
        host.setJobOption(8, c.option8);
        SchemeHarness& hh = built({{0, 99, 50}, {4000, 4095, 2}}, 0, geo(4096, c.width));
        hh.bad = bad;
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        ASSERT_TRUE(L.errors.empty()) << L.errors.front();
        const bool swapped = c.width == 16 && c.option8 == 0;
        for (int s = 0; s < 4; ++s)
            for (const bool mirror : {false, true}) {
                const PageSource* p = page0(L, s, mirror ? 4094 : 4095);
                ASSERT_TRUE(p && p->kind == PageSource::Generated);
                EXPECT_EQ(p->bytes, imx35bbt::refTablePage(hh.geo, bad[size_t(s)], mirror, swapped)) << s;
                expectSectorCodes(p->bytes, swapped);
                // Pages 1 and up of the table blocks are image data.
                const auto t = L.translation.at(mirror ? 4094 : 4095);
                EXPECT_EQ(L.phys[size_t(s)].at(t[size_t(s)]).front().pages[1].kind, PageSource::Image);
            }
        // Hand-worked fields, in byte order.
        auto bytesOf = [&](int s, UL logical) {
            std::vector<u8> b = page0(L, s, logical)->bytes;
            if (swapped)
                for (size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
            return b;
        };
        const std::vector<u8> one = bytesOf(1, 4095), none = bytesOf(2, 4095), mirror = bytesOf(2, 4094);
        const std::vector<u8> three = bytesOf(3, 4095);
        EXPECT_EQ(one[1], 0xF3);       // bad block 5
        EXPECT_EQ(three[528], 0xFC);   // bad block 2048: table byte 512 at page byte 528
        EXPECT_EQ(three[1039], 0x3F);  // bad block 4095: table byte 1023
        EXPECT_EQ(std::vector<u8>(none.begin() + 512, none.begin() + 519), descriptor(false));
        EXPECT_EQ(std::vector<u8>(mirror.begin() + 512, mirror.begin() + 519), descriptor(true));
        EXPECT_EQ(std::vector<u8>(none.begin() + 519, none.begin() + 528),
                  std::vector<u8>(BBMgr_GMPF_NFC_IMX35_BBT::kMainSignatureEcc,
                                  BBMgr_GMPF_NFC_IMX35_BBT::kMainSignatureEcc + 9));
        // No bad block: all 0xFF but the descriptor and sector 0's code.
        std::vector<u8> want(hh.geo.pageBytes(), 0xFF);
        const std::vector<u8> d = descriptor(false);
        std::copy(d.begin(), d.end(), want.begin() + 512);
        std::copy(BBMgr_GMPF_NFC_IMX35_BBT::kMainSignatureEcc, BBMgr_GMPF_NFC_IMX35_BBT::kMainSignatureEcc + 9,
                  want.begin() + 519);
        EXPECT_EQ(none, want);
        host.setJobOption(8, 0);
    }
}

// A page of 512 + 16 bytes holds sector 0 alone: only it is coded.
TEST_F(Imx35Bbt, SmallPagesCodeTheirOneSector) {
    SchemeHarness& hh = built(kTwoParts, 0, geo(256, 8, 512, 16));
    hh.bad[0] = {3, 250};
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors.front();
    const PageSource* p = page0(L, 0, 255);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->bytes, imx35bbt::refTablePage(hh.geo, {3, 250}, false, false));
    expectSectorCodes(p->bytes, false);
    EXPECT_TRUE(host.memoryErrors().empty());
}

// The signature sector's stored code is checked on every table page: a
// routine that codes it otherwise stops the program with 552.
TEST_F(Imx35Bbt, SelfCheckStopsAWrongCode) {
    for (UL block : {255u, 254u}) {
        SCOPED_TRACE(block);
        host.clearEventLog();
        SchemeHarness& hh = built(kTwoParts);
        ASSERT_EQ(hh.powerUp(), 0);
        scheme().m_SectorEcc = &wrongEcc;
        BadBlockMgr::DATA_MODE_E mode{};
        UC* buf[4] = {};
        std::vector<u8> window(2 * hh.geo.pageBytes(), 0x5A);
        ImagePageInfo w;
        w.beg_data_p = window.data();
        w.end_data_p = window.data() + window.size() - 1;
        w.beg_sector = block;
        w.beg_data_offset = u64(block) * window.size();
        w.num_sectors = 1;
        EXPECT_FALSE(host.callVoid([&] { scheme().PageDataGet(block, 0, mode, buf, w); }));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 552u);
        EXPECT_EQ(host.errors().back().message, "Bbt0 Signature has wrong ECC value.");
        EXPECT_EQ(host.errors().back().file, kFile);
        EXPECT_TRUE(logged(block == 255 ? "BB-TABLE ECC Calculation Error! 3 AC BC "
                                        : "BB-TABLE ECC Calculation Error! 3 C6 D6 "));
        // With the controller's code the same page passes.
        scheme().m_SectorEcc = &ImxNfcRsEcc::ComputeNFC_ECC_IMX35;
        EXPECT_TRUE(host.callVoid([&] { scheme().PageDataGet(block, 0, mode, buf, w); }));
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    }
}

// "BBT Enabled" 1: no table, the last partition an ordinary one, nothing
// programmed ahead of the image.
TEST_F(Imx35Bbt, WithATableBitTheTableBlocksHoldImageData) {
    SchemeHarness& hh = built({{0, 99, 50}, {200, 255, 55}}, 1);
    hh.bad[0] = {210};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0);
    EXPECT_EQ(at(209, 0), 209u);
    EXPECT_EQ(at(210, 0), 211u);  // skipped as in an ordinary partition
    EXPECT_EQ(at(254, 0), 255u);
    EXPECT_TRUE(host.selected(1, 254));
    EXPECT_FALSE(host.selected(1, 255));
    EXPECT_EQ(scheme().GetNumBlocksPreProg(), 0u);
    const Layout L = hh.program();
    for (int s = 0; s < 4; ++s) {
        const PageSource* p = page0(L, s, 254);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->kind, PageSource::Image);
    }
    EXPECT_FALSE(host.logContains("ecc-SanityChk"));
    UL phys[4] = {};
    EXPECT_EQ(scheme().GetPreProgBlock(0, phys), 255);
    EXPECT_TRUE(logged("PreProgram (BB-table) Block # 255 "));
}

// ---- read-back ----

class Imx35BbtReadBack : public Imx35Bbt {
protected:
    // A first job on fresh parts, the tables kept on the parts.
    SchemeHarness& programmed(const Geometry& g = geo()) {
        SchemeHarness& hh = built({{0, 99, 90}, {100, 199, 50}, {250, 255, 2}}, 0, g);
        hh.keepParts = true;
        hh.bad = original;
        EXPECT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        EXPECT_TRUE(L.errors.empty()) << (L.errors.empty() ? "" : L.errors.front());
        return hh;
    }
    // Socket index s's part carries a main table page at `block` listing `bad`.
    void putTable(SchemeHarness& hh, int s, UL block, const std::set<UL>& bad, bool mirror = false) {
        hh.putPage(s, block, 0, imx35bbt::refTablePage(hh.geo, bad, mirror, hh.geo.dataWidth == 16));
    }
    // Socket index 3's bad block 255 moves its main table to 254, the mirror to 253.
    BadSets original{{{5, 100, 130}, {}, {7, 150}, {60, 255}}};
};

TEST_F(Imx35BbtReadBack, ReprogrammedPartsGiveTheirBadBlocksBack) {
    for (const UC width : {UC(8), UC(16)}) {
        SCOPED_TRACE(int(width));
        SchemeHarness& hh = programmed(geo(256, width));
        EXPECT_EQ(hh.partPage(3, 254, 0), imx35bbt::refTablePage(hh.geo, original[3], false, width == 16));
        EXPECT_EQ(hh.partPage(3, 253, 0), imx35bbt::refTablePage(hh.geo, original[3], true, width == 16));
        hh.bad = {};  // the tables decide, not the factory marks
        hh.detection = 2;
        host.clearEventLog();
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.listedBad(), original);
        EXPECT_EQ(hh.failedMask(), 0);
        EXPECT_EQ(hh.tableQueries.size(), 4u);  // all four pages, the copies merged
        EXPECT_EQ(scheme().m_readback.m_TableFoundIndex, 3);
        const std::string words = width == 8 ? "800" : "400";
        EXPECT_TRUE(logged("GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#0 Blk#:fc Psize:" + words));
        EXPECT_TRUE(logged("BB-Signature found in device: 4  block: 255  index: 3"));
        EXPECT_TRUE(logged("BB-Signature found in device: 1  block: 254  index: 2"));
        EXPECT_FALSE(host.logContains("device: 4  block: 254"));  // the mirrors are not taken
        EXPECT_FALSE(host.logContains("block: 253  index: 1"));
        std::vector<UC> info(256);
        EXPECT_EQ(scheme().BB_GetBadBlockInfo(info.data()), 1);
    }
}

// A 16-bit part written with job option 8 set carries its table unexchanged;
// the read-back exchanges every page it reads and so finds no table there.
TEST_F(Imx35BbtReadBack, Option8TablesOnSixteenBitPartsAreNotFound) {
    host.setJobOption(8, 1);
    SchemeHarness& hh = programmed(geo(256, 16));
    EXPECT_EQ(hh.partPage(0, 255, 0), imx35bbt::refTablePage(hh.geo, original[0], false, false));
    hh.detection = 2;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(scheme().m_readback.FoundMask(), 0);
    EXPECT_EQ(hh.listedBad(), original);  // from the factory marks
    host.setJobOption(8, 0);
}

TEST_F(Imx35BbtReadBack, OnlyTheMainSignatureIsATable) {
    SchemeHarness& hh = built({{0, 99, 90}, {250, 255, 2}});
    for (int s = 0; s < 4; ++s) putTable(hh, s, 254, original[size_t(s)], true);
    hh.bad = {};
    hh.detection = 2;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.listedBad(), BadSets{});  // no table: the factory marks (none)
    EXPECT_EQ(scheme().m_readback.FoundMask(), 0);
    // The version and the byte after it belong to the signature.
    std::vector<u8> p = imx35bbt::refTablePage(hh.geo, {9}, false, false);
    p[517] = 0x00;
    hh.putPage(0, 255, 0, p);
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(scheme().m_readback.FoundMask(), 0);
}

// Table bytes read: only 00 pairs are bad; 0xFF bytes are skipped.
TEST_F(Imx35BbtReadBack, PairsReadByTheirValue) {
    struct Case {
        u8 value;
        std::set<UL> bad;  // table byte 10 and table byte 600 (page byte 616)
    } cases[] = {{0x55, {}}, {0x00, {40, 41, 42, 43, 2400, 2401, 2402, 2403}}, {0xFC, {40, 2400}}, {0xAA, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.value));
        SchemeHarness& hh = built({{0, 99, 90}, {4000, 4095, 2}}, 0, geo(4096));
        std::vector<u8> p = imx35bbt::refTablePage(hh.geo, {}, false, false);
        p[10] = c.value;
        p[616] = c.value;
        for (int s = 0; s < 4; ++s) hh.putPage(s, 4095, 0, p);
        hh.detection = 2;
        ASSERT_EQ(hh.powerUp(), 0);
        for (int s = 0; s < 4; ++s) EXPECT_EQ(hh.listedBad()[size_t(s)], c.bad);
    }
}

// A table listing its own block: at debug 0 and 1 block D - 1 is deselected
// for erase and program, at 2 selected; the block is never taken for bad.
TEST_F(Imx35BbtReadBack, TheTablesOwnBlockByDebugLevel) {
    for (UL level : {0u, 1u, 2u}) {
        SCOPED_TRACE(level);
        host.clearEventLog();
        host.setValue("Debug Messages in Eventlog", level);
        SchemeHarness& hh = built({{0, 99, 90}, {250, 255, 2}});
        host.select(0, 255, level < 2);
        host.select(1, 255, level < 2);
        for (int s = 0; s < 4; ++s) putTable(hh, s, 255, s == 1 ? std::set<UL>{100, 255} : std::set<UL>{});
        hh.detection = 2;
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.listedBad(), (BadSets{{{}, {100}, {}, {}}}));
        const char* dis = "BBmark found: s:3 b:255 i:3 ofst:0, Disabling Erase & Program for BBTABLE block.";
        const char* en = "BBmark found: s:3 b:255 i:3 ofst:0, Enabling Erase & Program for BBTABLE block.";
        EXPECT_EQ(logged(dis), level < 2);
        EXPECT_EQ(logged(en), level == 2);
        EXPECT_EQ(host.selected(0, 255), level == 2);
        EXPECT_EQ(host.selected(1, 255), level == 2);
        EXPECT_FALSE(host.uncommittedSets());
        EXPECT_EQ(logged("GMPF_NFC_BBT_ECC- Hello=>Dut:1 Page:ff indx:3 p_size:800 A_dut:f dut:1,42 62"), level == 2);
    }
}

// A fresh part beside re-programmed ones fails (0x4242).
TEST_F(Imx35BbtReadBack, AFreshPartBesideReprogrammedOnesFails) {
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

TEST_F(Imx35Bbt, ReleaseEveryBuffer) {
    SchemeHarness& hh = built(kTwoParts);
    ASSERT_EQ(hh.powerUp(), 0);
    mpftest::expectDestroyed(hh, "BBMgr_Qualcomm: dtor\n", "BBMgr_Skip: dtor\n");
}
