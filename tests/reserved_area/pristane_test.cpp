// "Pristane RBA style" through the scheme harness on 512 + 16 (1024 blocks of
// 32 pages) and 2048 + 64 parts: the worked replacements and entries, the
// chain through a reserved block, the swap modes, the header and table pages
// against pages worked from the format, the table read back at the next
// power-up, the refusals and the error-bit limits.
#include <algorithm>

#include "BoardHarness.h"
#include "Crcmod.h"
#include "PristaneRows.h"
#include "Registered.h"
#include "SchemeHarness.h"
#include "reserved_area/BBMgr_Pristane_RBA.h"

using namespace testkit;

namespace {

const char* const kOwnMarkLine =
    "Pristane RBA style writes over the bad-block mark of block 0: power up a part it programmed with "
    "\"bad block detection\" 1 or 2, which takes the bad blocks from its table\n";

using Bytes = std::vector<u8>;

Geometry small() { return pristaneRow().geo; }
Geometry large() {
    Geometry g = small();
    g.mainWords = 2048, g.spareWords = 64, g.pagesPerBlk = 64;
    g.devBlocks = 256, g.imgBlocks = 232;
    return g;
}

class Pristane : public SchemeFixture {
protected:
    SchemeHarness& built(const BadSets& bad, const Geometry& g = small(), UL reserve = 24) {
        pristaneSettings(host, reserve);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(kPristane)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        return hh;
    }
    BBMgrPristaneRBA& scheme() { return *static_cast<BBMgrPristaneRBA*>(h->scheme()); }
};

// The page socket s got for logical block 0, page p.
const PageSource* block0(const Layout& L, int s, UL p) {
    for (const auto& w : L.phys[size_t(s)].at(L.translation.at(0)[size_t(s)]))
        if (w.logical == 0 && w.pages.size() > p) return &w.pages[p];
    return nullptr;
}

}  // namespace

TEST_F(Pristane, RegistryRow) { EXPECT_EQ(registered(kPristane), "Pristane RBA style | ..\\BBMgr_Pristane_RBA"); }

// 1024 blocks, 24 reserved: 1000-1023 not programmed, bad 5 and 17 on 1023
// and 1022 with the entries FF 03 05 00 and FE 03 11 00; 5 and 1023 bad: 5
// lands on 1022.
TEST_F(Pristane, WorkedReplacementsAndEntries) {
    BadSets bad;
    bad[0] = {5, 17};
    bad[1] = {5, 1023};
    SchemeHarness& hh = built(bad);
    for (UL b = 0; b < 1024; ++b) EXPECT_EQ(host.selected(1, b), b < 1000) << b;
    EXPECT_EQ(scheme().NumBlocksProgGet(), 1000u);
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    EXPECT_EQ(L.translation.at(5)[0], 1023u);
    EXPECT_EQ(L.translation.at(17)[0], 1022u);
    EXPECT_EQ(L.translation.at(5)[1], 1022u);
    const PageSource* t = block0(L, 0, 30);
    ASSERT_TRUE(t && t->kind == PageSource::Generated);
    EXPECT_EQ(Bytes(t->bytes.begin(), t->bytes.begin() + 8), (Bytes{0xFF, 0x03, 0x05, 0x00, 0xFE, 0x03, 0x11, 0x00}));
    for (int s = 0; s < 2; ++s)
        for (UL p : {0u, 30u})
            EXPECT_EQ(block0(L, s, p)->bytes,
                      pristanePage(hh.geo, hh.imagePage(0, p), hh.bad[size_t(s)], p != 0, 24, 1024))
                << s << " page " << p;
    EXPECT_EQ(block0(L, 0, 1)->kind, PageSource::Image);
    // The CRC byte by Debian's crcmod: CRC-16/MCRF4XX (0x1021 reflected, register
    // 0xFFFF, no final XOR) over the sector in reversed 4-byte groups.
    for (UL p : {0u, 30u}) {
        const Bytes& got = block0(L, 0, p)->bytes;
        Bytes reordered(512);
        for (std::size_t i = 0; i < 512; ++i) reordered[i] = got[(i & ~std::size_t(3)) + 3 - (i & 3)];
        const u8 crc = u8(crcmod(0x11021, 0xFFFF, true, 0, reordered));
        EXPECT_EQ(Bytes(&got[512], &got[516]), (Bytes{0x00, crc, crc, crc})) << p;
    }
    for (const auto& f : checkLayout(hh, L, pristaneRow())) ADD_FAILURE() << f;
}

// The header value 512 (main bytes of a page) in the three byte orders; the
// 2048-byte page's table at page 63 byte 1024 with sector 2's slot.
TEST_F(Pristane, SwapModesAndLargePages) {
    const std::pair<UL, Bytes> modes[] = {{1, {0x00, 0x00, 0x00, 0x02}},
                                          {2, {0x00, 0x02, 0x00, 0x00}},
                                          {3, {0x00, 0x00, 0x02, 0x00}}};
    for (const auto& [mode, want] : modes) {
        SCOPED_TRACE(mode);
        host.setValue("Tql: Data Swap Mode", mode);
        SchemeHarness& hh = built({});
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        const Bytes& p = block0(L, 2, 0)->bytes;
        EXPECT_EQ(Bytes(&p[132], &p[136]), want);
        EXPECT_EQ(p, pristanePage(hh.geo, hh.imagePage(0, 0), {}, false, 24, 1024, mode));
    }
    host.removeSetting("Tql: Data Swap Mode");
    BadSets bad;
    bad[3] = {9, 100};
    SchemeHarness& hh = built(bad, large());
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    const Bytes& t = block0(L, 3, 63)->bytes;
    EXPECT_EQ(Bytes(&t[1024], &t[1032]), (Bytes{0xFF, 0x00, 0x09, 0x00, 0xFE, 0x00, 0x64, 0x00}));
    EXPECT_EQ(t, pristanePage(hh.geo, hh.imagePage(0, 63), bad[3], true, 24, 256));
    for (const auto& f : checkLayout(hh, L, pristaneRow())) ADD_FAILURE() << f;
}

// A written table carries the part's bad blocks to the next power-up (the
// factory marks are not read); a blank table page gives none; entries of FF FF
// and entries naming no block of the part are skipped; more than 44 entries on
// a 512-byte page come back whole.
TEST_F(Pristane, TableReadBack) {
    BadSets bad;
    for (UL b = 0; b < 50; ++b) bad[0].insert(3 + 7 * b);
    bad[1] = {5, 17};
    Geometry g = small();
    g.maxBadBlks = 64;
    SchemeHarness& hh = built(bad, g, 64);
    // The image leaves the table's place erased (past the entries the page is the image's).
    hh.editImage = [&](UL block, std::vector<u8>& bytes) {
        if (block == 0) std::fill_n(bytes.begin() + 30 * 528, 528, 0xFF);
    };
    hh.keepParts = true;
    ASSERT_EQ(hh.powerUp(), 0);
    hh.program();
    hh.bad = {};  // the marks are gone: only the tables tell
    hh.detection = 1;
    hh.erasePart(2);  // never programmed: a blank table page
    // Socket index 3: entries FF FF, block 2000 and block 7.
    Bytes page(528, 0xFF);
    const u8 entries[] = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xD0, 0x07, 0xFF, 0x03, 0x07, 0x00};
    std::copy(std::begin(entries), std::end(entries), page.begin());
    hh.erasePart(3);
    hh.putPage(3, 0, 30, page);
    ASSERT_EQ(hh.powerUp(), 0);
    const BadSets got = hh.listedBad();
    EXPECT_EQ(got[0], bad[0]);
    EXPECT_EQ(got[1], bad[1]);
    EXPECT_TRUE(got[2].empty());
    EXPECT_EQ(got[3], std::set<UL>{7});
    EXPECT_EQ(hh.failedMask(), 0);
}

TEST_F(Pristane, Refusals) {
    struct Case {
        const char* name;
        Geometry g;
        std::vector<std::pair<const char*, UL>> settings;  // UL max: removed
        const char* message;
    };
    constexpr UL kGone = ~UL(0);
    Geometry part = partGeometry();
    part.imgBlocks = 16;
    const Case cases[] = {
        {"this part", part, {}, "Pristane RBA style supports 512- and 2048-byte main areas only."},
        {"no manufacturer", small(), {{"Tql: Manufactory ID", kGone}}, "Missed Special Feature 'Tql: Manufactory ID'"},
        {"no device", small(), {{"Tql: Device ID", kGone}}, "Missed Special Feature 'Tql: Device ID'"},
        {"no reserve",
         small(),
         {{"Tql: Number of Reserved blocks", kGone}},
         "Missed Special Feature 'Tql: Number of Reserved blocks'"},
        {"reserve above 64",
         small(),
         {{"Tql: Number of Reserved blocks", 65}},
         "the value of 'Tql: Number of Reserved blocks' is over range!"},
        {"next above the part",
         small(),
         {{"Tql: Next Block of Reserved Area", 1025}},
         "the value of 'Tql: Next Block of Reserved Area' is over range!"},
        {"next below the reserve",
         small(),
         {{"Tql: Next Block of Reserved Area", 23}},
         "the value of 'Tql: Next Block of Reserved Area' is over range!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearSettings();
        pristaneSettings(host, 24);
        for (auto [name, v] : c.settings) {
            if (v == kGone) host.removeSetting(name);
            else host.setValue(name, v);
        }
        SchemeHarness& hh = harness(c.g);
        EXPECT_FALSE(hh.build(kPristane));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
    }
}

// A lowered next block: the reserve [next - N, next) is the one deselected and used.
TEST_F(Pristane, LoweredNextBlock) {
    host.setValue("Tql: Next Block of Reserved Area", 900);
    BadSets bad;
    bad[0] = {5};
    SchemeHarness& hh = built(bad);
    for (UL b : {875u, 876u, 899u, 900u}) EXPECT_EQ(host.selected(1, b), b < 876 || b >= 900) << b;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ((*hh.translate(5))[0], 899u);
}

TEST_F(Pristane, ErrorBitLimitsAndDestructor) {
    host.setValue("No Error Bits Area: Start Block", 10);
    host.setValue("No Error Bits Area: Num Blocks", 4);
    built({});
    EXPECT_EQ(scheme().ErrorBitsAllowedPerSector(9), -1);
    EXPECT_EQ(scheme().ErrorBitsAllowedPerSector(10), 0);
    EXPECT_EQ(scheme().ErrorBitsAllowedPerSector(13), 0);
    EXPECT_EQ(scheme().ErrorBitsAllowedPerSector(14), -1);
    EXPECT_EQ(scheme().TotallyErrorBitsAllowedInBlock(0), -1);
    EXPECT_TRUE(host.logContains("#4 Block(s) from #10 DO NOT allow error-bits\n"));
    host.setValue("Max Error Bits Per Block", 3);
    built({});
    EXPECT_EQ(scheme().TotallyErrorBitsAllowedInBlock(0), 3);
    EXPECT_TRUE(host.logContains("Only #3 error-bits allowed at maximum per block\n"));
    ASSERT_EQ(h->powerUp(), 0);
    ose::DebugChannel::instance().clear();
    h->destroy();
    EXPECT_NE(ose::DebugChannel::instance().text().find("BBMgrPristaneRBA: dtor\n"), std::string::npos);
    EXPECT_EQ(host.liveAllocations(), 0u);
}

// A part programmed, then powered up by the next job with its "bad block
// detection": 1 or 2 takes the bad blocks from the tables just written (the
// image's bytes after the entries are no entries) and the part is programmed
// again the same way; with the factory marks block 0 reads bad (page 0's spare
// slot begins with 0x00) and the sockets fail with a line. The job's first
// lines say so before anything is written. The entries are read in the swap
// mode they were written in.
TEST_F(Pristane, PartsProgrammedAreProgrammedAgain) {
    struct Case {
        const char* name;
        Geometry g;
        UL detection;  // of the second job
        UL mode = 2;   // "Tql: Data Swap Mode"
    };
    const Case cases[] = {
        {"512-byte pages, table read", small(), 1},     {"2048-byte pages, table read", large(), 2},
        {"entries read in swap mode 1", small(), 1, 1}, {"entries read in swap mode 3", large(), 1, 3},
        {"512-byte pages, factory marks", small(), 0},  {"2048-byte pages, factory marks", large(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pristaneSettings(host, 24);
        host.setValue("Tql: Data Swap Mode", c.mode);
        BoardHarness hh(host, c.g);
        hh.windowBlocks = 8;
        hh.bad = {{{5, 17}, {}, {9, 100, 101}, {}}};
        ASSERT_TRUE(hh.start(kPristane)) << (host.errors().empty() ? "" : host.errors().back().message);
        EXPECT_TRUE(host.logContains(kOwnMarkLine));
        ASSERT_TRUE(hh.powerUp().has_value());
        // The row's table check works the pages in mode 2 (the other orders: SwapModesAndLargePages).
        SchemeRow row = pristaneRow();
        if (c.mode != 2) row.tables = nullptr;
        Layout first;
        for (const auto& f : hh.walkAndCheck(row, first)) ADD_FAILURE() << f;
        // The next job's setting, as the device algorithm takes it at its start.
        hh.nand()->m_BBDetection = c.detection;
        hh.nand()->m_BBMarkStyle = c.detection ? BBMARK_STYLE_E(hh.scheme()->BB_QueryStyle()) : BBMARK_DEFAULT;
        ASSERT_TRUE(hh.powerUp().has_value());
        if (c.detection == 0) {
            EXPECT_EQ(hh.failedMask(), 0xF);
            EXPECT_TRUE(host.logContains("Block 0 is bad on Skt4"));
            continue;
        }
        EXPECT_EQ(hh.failedMask(), 0);
        EXPECT_EQ(hh.listedBad(), hh.bad);
        // The next program lands where the first did (walked without writing:
        // the job's erase comes between).
        hh.commit = false;
        Layout again;
        for (const auto& f : hh.walkAndCheck(row, again)) ADD_FAILURE() << f;
        EXPECT_EQ(again.translation, first.translation);
        hh.commit = true;
    }
}
