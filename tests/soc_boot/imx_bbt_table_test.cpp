// "Generic MPF NFC IMX28 BBT" (0x119) and "Generic MPF NFC IMX6 BBT" (0x146)
// through the scheme harness: their settings, the checksummed DBBT page and
// the zero-filled table page byte for byte against an independent builder
// (each chunk a codeword of the reference decoder), the i.MX6 template and
// page placement, the debug thresholds, and a table page not matching its
// DBBT; the read-back is a row of imx_dbbt_schemes_test.cpp.
#include <algorithm>
#include <string>
#include <vector>

#include "../partition/MpfTestKit.h"
#include "ImxBootFixture.h"
#include "ImxDbbtRows.h"
#include "soc_boot/BBMgr_GMPF_NFC_IMX28_BBT.h"
#include "soc_boot/BBMgr_GMPF_NFC_IMX6_BBT.h"

using namespace testkit;
using imxdbbt::kImx28;
using imxdbbt::kImx6;
using mpftest::Part;

namespace {

Geometry geo(UL id, UC width = 8, UL blocks = 64, UL maxBad = 6) {
    Geometry g = imxdbbt::row(id).geo;
    g.devBlocks = g.imgBlocks = blocks;
    g.maxBadBlks = maxBad;
    if (width == 16) g.mainWords = 1024, g.spareWords = 32, g.dataWidth = 16;
    return g;
}

const std::vector<Part> kParts = {{0, 7, 8}, {8, 23, 16}, {24, 63, 32}};

std::vector<u8> bytesOf(const std::vector<u8>& p, size_t from, size_t to) {
    return std::vector<u8>(p.begin() + std::ptrdiff_t(from), p.begin() + std::ptrdiff_t(to));
}

class ImxBbtTable : public imxtest::ImxBootFixture<> {
protected:
    ImxBbtTable()
        : ImxBootFixture(
              kImx28, [this](sim::Host& hst, const Geometry& g) { imxdbbt::rowSettings(hst, g, m_scheme); },
              [this](const Geometry& g, UL block, std::vector<u8>& bytes) {
                  imxdbbt::rowImage(g, block, bytes, m_scheme);
              }) {}
    // Scheme `id` over the row's partitions (Start, End and Length only).
    SchemeHarness& built(UL id, const Geometry& g, bool expectBuilt = true) {
        m_scheme = id;
        return build(g, kParts, expectBuilt, id);
    }
    std::vector<std::string> rowFaults(UL id, const Layout& L) const {
        std::vector<std::string> faults;
        imxdbbt::row(id).tables(*h, L, faults);
        return faults;
    }

private:
    UL m_scheme = kImx28;
};

}  // namespace

TEST_F(ImxBbtTable, RegisteredWithTheirNamesAndFiles) {
    mpftest::expectRegistryRow(kImx28, "Generic MPF NFC IMX28 BBT", "..\\BBMgr_GMPF_NFC_IMX28_BBT");
    mpftest::expectRegistryRow(kImx6, "Generic MPF NFC IMX6 BBT", "..\\BBMgr_GMPF_NFC_IMX6_BBT");
}

// No "Attribute" settings; the build, constructor, load and destructor lines of each.
TEST_F(ImxBbtTable, EachSchemesLinesWithoutAttributeSettings) {
    struct Case {
        UL id;
        const char* build;
        const char* load;
        const char* dtor;
        bool ctor;
    } cases[] = {
        {kImx28, "BBMgr_IMX28_BBT built on ",
         "BBMgr_GMPF_NFC_IMX28_BBT::Initialize: loading 2112 bytes from offset 00010800\n", "IMX28 dtor 65", false},
        // Image page 34 of 2112 bytes.
        {kImx6, "BBMgr_IMX6/iMX28_BBT built on ",
         "BBMgr_GMPF_NFC_IMX6_BBT::Initialize: loading 2112 bytes from offset 00011880\n", "IMX6 dtor 65", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        host.clearEventLog();
        ose::DebugChannel::instance().clear();
        SchemeHarness& hh = built(c.id, geo(c.id));
        EXPECT_TRUE(host.logContains(c.build));
        EXPECT_TRUE(host.logContains(" - FW Blk:8 FCB:4 DBBT:4 1 0 4096 dbg:1"));
        EXPECT_EQ(host.logContains("GMPF_NFC_IMX6_BBT: ctor\n"), c.ctor);
        EXPECT_TRUE(ose::DebugChannel::instance().contains(c.load));
        EXPECT_EQ(scheme().m_DbbtPage, c.id == kImx6 ? 2u : 0u);
        hh.destroy();
        EXPECT_TRUE(host.logContains(c.dtor));
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
}

// The DBBT and table pages of both schemes, x8 and x16, against the builder;
// hand-worked fields of one socket.
TEST_F(ImxBbtTable, ChecksummedDbbtAndZeroFilledTablePages) {
    for (UL id : {kImx28, kImx6})
        for (UC width : {8, 16}) {
            SCOPED_TRACE(std::to_string(id) + " x" + std::to_string(int(width)));
            host.clearEventLog();
            SchemeHarness& hh = built(id, geo(id, width));
            hh.bad = {{{}, {9, 30}, {5, 12, 13, 40}, {63}}};
            ASSERT_EQ(hh.powerUp(), 0);
            const Layout L = hh.program();
            EXPECT_TRUE(L.errors.empty()) << L.errors.front();
            EXPECT_EQ(hh.failedMask(), 0);
            EXPECT_EQ(rowFaults(id, L), std::vector<std::string>{});
            const UL dp = imxdbbt::dbbtPage(id, 8);
            // Socket index 1, bad blocks 9 and 30.
            const Layout::BlockWrite* w = wrote(L, 1, 4);
            ASSERT_NE(w, nullptr);
            std::vector<u8> dbbt = w->pages[dp].bytes, table = w->pages[dp + 4].bytes;
            if (width == 16) imxdbbt::swapPairs(dbbt), imxdbbt::swapPairs(table);
            const std::vector<u8> t = editedPage(4, dp);
            EXPECT_EQ(bytesOf(t, 14, 18), (std::vector<u8>{'D', 'B', 'B', 'T'}));
            u32 sum = 0;
            for (size_t i = 14; i < 522; ++i) sum += i >= 22 && i < 30 ? 0 : t[i];
            sum += 2 + 1;  // N = 2, one table page
            const u32 crc = ~sum;
            EXPECT_EQ(bytesOf(dbbt, 0, 10), bytesOf(t, 0, 10));
            EXPECT_EQ(bytesOf(dbbt, 10, 30), (std::vector<u8>{u8(crc),
                                                              u8(crc >> 8),
                                                              u8(crc >> 16),
                                                              u8(crc >> 24),
                                                              'D',
                                                              'B',
                                                              'B',
                                                              'T',
                                                              t[18],
                                                              t[19],
                                                              t[20],
                                                              t[21],
                                                              2,
                                                              0,
                                                              0,
                                                              0,
                                                              1,
                                                              0,
                                                              0,
                                                              0}));
            EXPECT_EQ(bytesOf(table, 0, 26),
                      (std::vector<u8>{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                                       0, 2,    0,    0,    0,    9,    0,    0,    0,    30,   0, 0, 0}));
            EXPECT_TRUE(std::all_of(table.begin() + 26, table.begin() + 522, [](u8 c) { return c == 0; }));
            // A socket without bad blocks: N 0, one table page, a zero-filled coded table page.
            const Layout::BlockWrite* none = wrote(L, 0, 6);
            ASSERT_NE(none, nullptr);
            std::vector<u8> d0 = none->pages[dp].bytes, t0 = none->pages[dp + 4].bytes;
            if (width == 16) imxdbbt::swapPairs(d0), imxdbbt::swapPairs(t0);
            EXPECT_EQ(bytesOf(d0, 22, 30), (std::vector<u8>{0, 0, 0, 0, 1, 0, 0, 0}));
            EXPECT_NE(bytesOf(d0, 10, 14), bytesOf(dbbt, 10, 14));  // the checksum follows N
            EXPECT_EQ(t0[hh.geo.mainWords], 0xFF);
            EXPECT_EQ(bytesOf(t0, 10, 18), std::vector<u8>(8, 0));
            EXPECT_TRUE(imxdbbt::chunksAreCodewords(none->pages[dp + 4].bytes, width == 16));
            // The other pages of a DBBT block are the image's.
            for (UL p = 0; p < 8; ++p)
                if (p != dp && p != dp + 4) {
                    EXPECT_EQ(w->pages[p].kind, PageSource::Image) << p;
                }
            char crcLine[80];
            std::snprintf(crcLine, sizeof crcLine, "DBBT Page:0 Added CRC: %2X %2X %2X %2X,  ECC: ", d0[10], d0[11],
                          d0[12], d0[13]);
            EXPECT_TRUE(host.logContains(crcLine)) << crcLine;
        }
}

// The i.MX6 "iMX DBBT Starting Page #": the template at image page S, the pages
// at S mod pages per block and four later; a table page beyond the block and
// a template that is the FCB page are refused.
TEST_F(ImxBbtTable, Imx6StartingPage) {
    struct Case {
        UL start;
        bool builds;
        UL page;
        const char* message;
    } cases[] = {
        {34, true, 2, nullptr},
        {35, true, 3, nullptr},
        {36, false, 0, "iMX DBBT Starting Page # 36 puts the DBBT table page beyond the 8 pages of a block."},
        {0, false, 0, "Image: DBBT signature incorrect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        more = [&c](sim::Host& hst) { hst.setValue("iMX DBBT Starting Page #", c.start); };
        edit = [&c](UL block, std::vector<u8>& bytes) {
            if (block == 4 && c.start == 35) std::copy_n(bytes.begin() + 2 * 2112, 2112, bytes.begin() + 3 * 2112);
        };
        SchemeHarness& hh = built(kImx6, geo(kImx6), c.builds);
        if (!c.builds) {
            ASSERT_FALSE(host.errors().empty());
            EXPECT_EQ(host.errors().back().code, 553u);
            EXPECT_EQ(host.errors().back().message, c.message);
            EXPECT_EQ(host.errors().back().file, "..\\BBMgr_GMPF_NFC_IMX6_BBT");
            h.reset();
            continue;
        }
        hh.bad = {{{}, {9}, {}, {}}};
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        const Layout::BlockWrite* w = wrote(L, 1, 5);
        ASSERT_NE(w, nullptr);
        const std::vector<u8> t = editedPage(4, c.page);
        EXPECT_EQ(w->pages[c.page].bytes, imxdbbt::refSummedDbbtPage(t, 1, false));
        EXPECT_EQ(w->pages[c.page + 4].bytes, imxdbbt::refZeroTablePage({9}, 2112, 2048, false));
        h.reset();
    }
}

// The query line above debug level 2, the read-back entries above 1.
TEST_F(ImxBbtTable, DebugThresholds) {
    for (UL level : {1u, 2u, 3u}) {
        SCOPED_TRACE(level);
        host.clearEventLog();
        more = [level](sim::Host& hst) { hst.setValue("Debug Messages in Eventlog", level); };
        SchemeHarness& hh = built(kImx28, geo(kImx28));
        hh.keepParts = true;
        hh.bad = {{{5}, {}, {}, {}}};
        ASSERT_EQ(hh.powerUp(), 0);
        hh.program();
        hh.bad = {};
        hh.detection = 2;
        host.clearEventLog();
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(host.logContains("TableQuery  pI, bchkI, pchkI  0 4 0"), level > 2);
        EXPECT_EQ(host.logContains("  Tables here: DUT:  4 0 BB-cnt 1   BB-Blk#: 0 5"), level > 1);
        h.reset();
    }
}

// ---- read-back ----

class ImxBbtTableReadBack : public ImxBbtTable {
protected:
    SchemeHarness& programmed(UL id) { return ImxBootFixture::programmed(built(id, geo(id))); }
};

// A table page whose count differs from its DBBT's, or whose bytes 1..9 are
// not erased, is not this scheme's: the socket keeps no table.
TEST_F(ImxBbtTableReadBack, ATablePageNotMatchingItsDbbtIsNotRead) {
    for (int damage : {0, 1}) {
        SCOPED_TRACE(damage);
        SchemeHarness& hh = programmed(kImx28);
        for (UL b = 4; b < 8; ++b) {
            std::vector<u8> p = imxdbbt::refZeroTablePage({5, 30}, 2112, 2048, false);
            if (damage == 1) p = imxdbbt::refZeroTablePage({5, 30, 41}, 2112, 2048, false), p[3] = 0;
            hh.putPage(0, b, 4, p);  // socket index 0's DBBT says 3
        }
        hh.bad = {};
        hh.detection = 2;
        ASSERT_EQ(hh.powerUp(), 0);
        BadSets want = original;
        want[0] = {};
        EXPECT_EQ(hh.listedBad(), want);
        EXPECT_EQ(scheme().m_TableRead & 1, 0);
        h.reset();
    }
}

// The FCB-verified flag the file keeps: a CHIP-ID page after a verified FCB,
// none after the next power-up of an object whose FCB was not asked for yet.
TEST_F(ImxBbtTable, ChipIdPageFollowsTheFilesFcbFlag) {
    for (UL id : {kImx28, kImx6}) {
        SCOPED_TRACE(id);
        std::vector<u8> sig(32);
        for (size_t i = 0; i < 32; ++i) sig[i] = u8(0xA0 + i);
        more = [&sig](sim::Host& hst) {
            hst.setValue("ChipID-Programming", 1);
            hst.setValue("ChipID-Sector", 30);
            hst.setData("SIGNATURE", sig);
        };
        SchemeHarness& hh = built(id, geo(id));
        hh.bad = {};
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        const Layout::BlockWrite* w = wrote(L, 2, 30);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->pages[0].bytes, imxdbbt::refChipIdPage(editedPage(30, 0), sig.data(), false));
        // Cleared at power-up: page 0 of the CHIP-ID sector alone is the image's.
        ASSERT_EQ(hh.powerUp(), 0);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        UC* data[MAX_SOCKET_NUM] = {};
        const std::vector<u8> image = hh.editedImage();
        ImagePageInfo win{};
        win.beg_data_p = const_cast<u8*>(image.data());
        win.end_data_p = win.beg_data_p + image.size() - 1;
        win.num_sectors = 64;
        scheme().PageDataGet(30, 0, mode, data, win);
        ASSERT_NE(data[2], nullptr);
        EXPECT_EQ(bytesOf(std::vector<u8>(data[2], data[2] + 2112), 0, 2112), editedPage(30, 0));
        h.reset();
        host.removeSetting("SIGNATURE");
    }
}
