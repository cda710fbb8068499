// "Skip DBBT MPF iMX6 D3" (0x156) through the scheme harness: its defaults and
// texts, the page code behind 12 metadata bytes, the DBBT and table pages
// byte for byte against an independent builder (each chunk a codeword of the
// reference decoder), the ETFS partition, the partition rules and the
// refusals; the read-back and the table page's limit are rows of
// imx_dbbt_schemes_test.cpp.
#include <algorithm>
#include <string>
#include <vector>

#include "../partition/MpfTestKit.h"
#include "ImxD3Rows.h"
#include "ImxBootFixture.h"
#include "ImxDbbtRows.h"
#include "soc_boot/BBMgr_Skip_DBBT_MPF_iMX6_D3.h"

using namespace testkit;
using imxd3::kScheme;
using mpftest::Part;

namespace {

constexpr UL kNone = 0xFFFFFFFFu;
const char* const kFile = "..\\BBMgr_Skip_DBBT_MPF_iMX6_D3";
// A later chunk of 512 bytes 0xFF codes to these 13 bytes.
const std::vector<u8> kOnesEcc = {0x08, 0x75, 0x8B, 0x6F, 0x48, 0x36, 0xA6, 0xBC, 0x16, 0x61, 0x58, 0xDB, 0x52};

Geometry geo(UC width = 8, UL blocks = 64, UL maxBad = 6) {
    Geometry g = imxd3::row().geo;
    g.devBlocks = g.imgBlocks = blocks;
    g.maxBadBlks = maxBad;
    if (width == 16) g.mainWords = 1024, g.spareWords = 32, g.dataWidth = 16;
    return g;
}
// 4096 + 224-byte pages: 108 bytes after the last ECC field.
Geometry bigPages() {
    Geometry g = geo();
    g.mainWords = 4096, g.spareWords = 224;
    return g;
}

// The row's partitions: 0 .. 15, 16 .. 27 (Length 12), 28 .. 63 (Length 27).
const std::vector<Part> kParts = {{0, 15, 16}, {16, 27, 12}, {28, 63, 27}};

class ImxD3 : public imxtest::ImxBootFixture<BBMgr_Skip_DBBT_MPF_iMX6_D3> {
protected:
    ImxD3()
        : ImxBootFixture(
              kScheme,
              [this](sim::Host& hst, const Geometry& g) {
                  imxd3::rowSettings(hst, g);
                  hst.setValue("iMX DBBT Create?", create);
              },
              [](const Geometry& g, UL block, std::vector<u8>& bytes) { imxd3::rowImage(g, block, bytes); }) {}
    SchemeHarness& built(const Geometry& g = geo(), const std::vector<Part>& parts = kParts, bool expectBuilt = true) {
        return build(g, parts, expectBuilt);
    }
    std::vector<std::string> rowFaults(const Layout& L) const {
        std::vector<std::string> faults;
        imxd3::row().tables(*h, L, faults);
        return faults;
    }
    // Pages of logical block b on socket s that the walk wrote.
    static std::vector<UL> pagesWritten(const Layout& L, int s, UL b) {
        std::vector<UL> got;
        if (const Layout::BlockWrite* w = wrote(L, s, b))
            for (UL p = 0; p < w->pages.size(); ++p)
                if (w->pages[p].kind != PageSource::None) got.push_back(p);
        return got;
    }
    UL create = 1;
};

}  // namespace

TEST_F(ImxD3, RegisteredWithItsNameAndFile) {
    mpftest::expectRegistryRow(kScheme, "Skip DBBT MPF iMX6 D3", "..\\BBMgr_Skip_DBBT_MPF_iMX6_D3");
}

// Without boot settings: FCB copies 0 .. 7, DBBT copies 8 .. 15 (no DBBT
// built), firmware from 16; no ETFS start; the model's operations.
TEST_F(ImxD3, DefaultsAndTheModelsAnswers) {
    create = 0;
    built();
    BBMgr_Skip_DBBT_MPF_iMX6_D3& s = scheme();
    EXPECT_EQ(s.m_FwStartBlock, 16u);
    EXPECT_EQ(s.m_FcbCopies, 8u);
    EXPECT_EQ(s.m_DbbtCopies, 8u);
    EXPECT_EQ(s.m_DbbtCreate, 0u);
    EXPECT_EQ(s.m_ChipIdSector, 4096u);
    EXPECT_EQ(s.m_ETFS_Erased_Block_Start, kNone);
    EXPECT_EQ(s.m_EtfsScan, kNone);
    EXPECT_EQ(s.m_LastPartStart, 28u);
    EXPECT_TRUE(host.logContains(" - FW Blk:16 FCB:8\tDBBT:8\t0 0 4096 dbg:1"));
    EXPECT_TRUE(host.logContains("BBMgr_IMX28_BBT built\ton "));
    EXPECT_EQ(s.BB_QueryStyle(), 2);
    EXPECT_EQ(s.BBMDisturbBlankCheck(), 1);
    EXPECT_EQ(s.GetNumBlocksPreProg(), 0u);
    EXPECT_EQ(s.NumBlocksProgGet(), 64u);
    EXPECT_EQ(s.BB_TableGetNumPages(), 25);
    mpftest::expectDescriptor(s, 64, {{0, 3}});
    int block = -1, page = -1;
    EXPECT_EQ(s.BB_TableQueryPage(20, block, page), 1);
    EXPECT_EQ(std::make_pair(block, page), std::make_pair(9, 0));
    EXPECT_EQ(s.BB_TableQueryPage(25, block, page), 0);
    // The FCB and DBBT blocks as the image has them.
    SchemeHarness& hh = *h;
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    EXPECT_TRUE(L.errors.empty()) << L.errors.front();
    for (UL b : {0u, 7u, 8u, 15u, 16u}) {
        const Layout::BlockWrite* w = wrote(L, 0, b);
        ASSERT_NE(w, nullptr) << b;
        for (const PageSource& p : w->pages) EXPECT_EQ(p.kind, PageSource::Image) << b;
    }
    EXPECT_EQ(checkLayout(hh, L,
                          [] {
                              SchemeRow r = imxd3::row();
                              r.tables = nullptr;
                              return r;
                          }()),
              std::vector<std::string>{});
}

// ---- the page code ----

TEST_F(ImxD3, PageCodeBehindTwelveMetadataBytes) {
    built(bigPages());
    imxboot::Bch8Ecc13Coder& c = scheme().Coder();
    const UL P = 4320;
    // Erased data: every later chunk gets the worked value; chunk 0 covers 0 .. 523.
    std::vector<u8> page(P, 0xFF);
    c.BCH8_ECC13_Page(page.data(), P);
    for (UL j = 1; j < 8; ++j)
        EXPECT_EQ(std::vector<u8>(page.begin() + 524 + 525 * j, page.begin() + 537 + 525 * j), kOnesEcc) << j;
    EXPECT_EQ(std::vector<u8>(page.begin() + 524, page.begin() + 537), imxdbbt::refBch8(page.data(), 524));
    EXPECT_NE(std::vector<u8>(page.begin() + 524, page.begin() + 537), kOnesEcc);
    EXPECT_TRUE(std::all_of(page.begin() + 4212, page.end(), [](u8 b) { return b == 0xFF; }));
    EXPECT_TRUE(imxdbbt::chunksAreCodewords(page, false, 12));
    // Zero data gives zero ECC; the data and the bytes after the last field are left alone.
    std::vector<u8> zero(P, 0);
    for (UL i = 4212; i < P; ++i) zero[i] = u8(i);
    std::vector<u8> want = zero;
    c.BCH8_ECC13_Page(zero.data(), P);
    EXPECT_EQ(zero, want);
    // Any data: the reference encoder's bytes, chunk by chunk.
    std::vector<u8> any(P);
    for (UL i = 0; i < P; ++i) any[i] = u8(i * 37 + (i >> 7));
    want = any;
    imxdbbt::codeChunks(want, 12);
    c.BCH8_ECC13_Page(any.data(), P);
    EXPECT_EQ(any, want);
    // A metadata byte is covered by chunk 0 only.
    std::vector<u8> meta = any;
    meta[11] ^= 0x40;
    c.BCH8_ECC13_Page(meta.data(), P);
    EXPECT_NE(std::vector<u8>(meta.begin() + 524, meta.begin() + 537),
              std::vector<u8>(any.begin() + 524, any.begin() + 537));
    EXPECT_TRUE(std::equal(meta.begin() + 537, meta.end(), any.begin() + 537));
}

// The code's two work buffers, and the shared class's own, come from the host.
TEST_F(ImxD3, PageCodeWithoutHostMemoryRaises) {
    built();
    imxboot::Bch8Ecc13Coder& c = scheme().Coder();
    const size_t live = host.liveAllocations();
    struct Case {
        u64 at;
        const char* message;
        const char* file;
    } cases[] = {{1, "Malloc\tis not successful.", kFile},
                 {2, "Malloc\tis not successful.", kFile},
                 {3, "Malloc pDatBigEn failed!.", nullptr}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.at);
        std::vector<u8> page(geo().pageBytes(), 0x3C);
        host.failAllocAt(k.at);
        EXPECT_FALSE(host.callVoid([&] { c.BCH8_ECC13_Page(page.data(), UL(page.size())); }));
        host.failAllocAt(0);
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, k.message);
        if (k.file) {
            EXPECT_EQ(host.errors().back().file, k.file);
        }
        EXPECT_EQ(host.liveAllocations(), live);
    }
}

// ---- the DBBT and table pages ----

TEST_F(ImxD3, DbbtAndTablePagesFollowEachSocketsBadBlocks) {
    for (UC width : {8, 16}) {
        SCOPED_TRACE(int(width));
        ose::DebugChannel::instance().clear();
        host.clearEventLog();
        SchemeHarness& hh = built(geo(width));
        hh.bad = {{{}, {9, 30}, {5, 12, 13, 40}, {63}}};
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        EXPECT_TRUE(L.errors.empty()) << L.errors.front();
        EXPECT_EQ(hh.failedMask(), 0);
        EXPECT_EQ(rowFaults(L), std::vector<std::string>{});
        // Hand-worked fields of socket index 1 (two bad blocks), unswapped.
        const Layout::BlockWrite* w = wrote(L, 1, 8);
        ASSERT_NE(w, nullptr);
        std::vector<u8> dbbt = w->pages[0].bytes, table = w->pages[4].bytes;
        if (width == 16) imxdbbt::swapPairs(dbbt), imxdbbt::swapPairs(table);
        const std::vector<u8> t = editedPage(8, 0);
        // Only the count of table pages differs from the template before the ECC field.
        EXPECT_EQ(std::vector<u8>(dbbt.begin() + 16, dbbt.begin() + 32),
                  (std::vector<u8>{'D', 'B', 'B', 'T', t[20], t[21], t[22], t[23], t[24], t[25], t[26], t[27], 1, 0, 0,
                                   0}));
        EXPECT_TRUE(std::equal(dbbt.begin(), dbbt.begin() + 28, t.begin()));
        EXPECT_TRUE(std::equal(dbbt.begin() + 32, dbbt.begin() + 524, t.begin() + 32));
        EXPECT_EQ(std::vector<u8>(table.begin(), table.begin() + 28),
                  (std::vector<u8>{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0,
                                   0, 0,    2,    0,    0,    0,    9,    0,    0,    0,    30,   0,    0, 0}));
        EXPECT_TRUE(std::all_of(table.begin() + 28, table.begin() + 524, [](u8 c) { return c == 0xFF; }));
        // A socket without bad blocks: 0 table pages; its table page erased but coded.
        const Layout::BlockWrite* none = wrote(L, 0, 10);
        ASSERT_NE(none, nullptr);
        std::vector<u8> d0 = none->pages[0].bytes, t0 = none->pages[4].bytes;
        if (width == 16) imxdbbt::swapPairs(d0), imxdbbt::swapPairs(t0);
        EXPECT_EQ(std::vector<u8>(d0.begin() + 28, d0.begin() + 32), std::vector<u8>(4, 0));
        EXPECT_EQ(std::vector<u8>(t0.begin() + 524 + 525, t0.begin() + 537 + 525), kOnesEcc);
        EXPECT_TRUE(std::all_of(t0.begin(), t0.begin() + 524, [](u8 c) { return c == 0xFF; }));
        // Block 5 (an FCB copy) is bad on socket index 2: nothing for it there.
        EXPECT_TRUE(!wrote(L, 2, 5) || !wrote(L, 2, 5)->written());
        // No page line, no timing line, no self-check; the template's load line.
        EXPECT_FALSE(host.logContains("Added CRC"));
        EXPECT_FALSE(ose::DebugChannel::instance().contains("CreateDBBTPage() took"));
        EXPECT_TRUE(ose::DebugChannel::instance().contains(
            "BBMgr_Skip_DBBT_MPF_BCH16_iMX6::Initialize: loading 2112 bytes from\toffset 00021000\n"));
    }
}

// On 4320-byte pages the bytes after the last ECC field stay as the template
// (DBBT page) or 0xFF (table page) had them.
TEST_F(ImxD3, BytesAfterTheLastEccFieldAreKept) {
    edit = [](UL block, std::vector<u8>& bytes) {
        if (block == imxd3::kFcbCopies)
            for (UL i = 4212; i < 4320; ++i) bytes[i] = u8(0x80 + i);
    };
    SchemeHarness& hh = built(bigPages());
    hh.bad = {{{}, {20}, {}, {}}};
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    EXPECT_EQ(rowFaults(L), std::vector<std::string>{});
    const std::vector<u8> t = editedPage(8, 0);
    for (int s : {0, 1}) {
        const Layout::BlockWrite* w = wrote(L, s, 12);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(std::equal(w->pages[0].bytes.begin() + 4212, w->pages[0].bytes.end(), t.begin() + 4212));
        EXPECT_TRUE(
            std::all_of(w->pages[4].bytes.begin() + 4212, w->pages[4].bytes.end(), [](u8 c) { return c == 0xFF; }));
    }
}

// ---- the ETFS partition ----

TEST_F(ImxD3, EtfsPartitionWritesOnlyPageZeroOfItsErasedBlocks) {
    struct Case {
        const char* name;
        UL erasedStart, scan;  // settings (kNone: not given)
        UL marker;             // image block with the marker page (kNone: none)
        UL want;               // first block written with page 0 only (kNone: none)
    } cases[] = {
        {"marker found", kNone, kNone, 40, 40},    {"marker outside the last partition", kNone, kNone, 20, kNone},
        {"no marker", kNone, kNone, kNone, kNone}, {"scan below the device", kNone, 45, kNone, 45},
        {"scan at the device", kNone, 64, 50, 50}, {"erased start wins", 33, 45, 40, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ose::DebugChannel::instance().clear();
        more = [&c](sim::Host& hst) {
            if (c.erasedStart != kNone) hst.setValue("iMX ETFS Partition - Erased Block Start #", c.erasedStart);
            else hst.removeSetting("iMX ETFS Partition - Erased Block Start #");
            if (c.scan != kNone) hst.setValue("iMX ETFS Partition - Scan", c.scan);
            else hst.removeSetting("iMX ETFS Partition - Scan");
        };
        edit = [&c](UL block, std::vector<u8>& bytes) {
            if (block != c.marker) return;
            const std::vector<u8> m = imxd3::markerPage(geo().pageBytes());
            std::copy(m.begin(), m.end(), bytes.begin());
        };
        SchemeHarness& hh = built(geo(), {{0, 15, 16}, {16, 27, 12}, {28, 63, 36}});
        hh.bad = {{{}, {30}, {}, {}}};
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        EXPECT_TRUE(L.errors.empty()) << L.errors.front();
        for (int s : {0, 1})
            for (UL b = 28; b < 63; ++b) {
                const bool erased = c.want != kNone && b >= c.want;
                const std::vector<UL> want = erased ? std::vector<UL>{0} : std::vector<UL>{0, 1, 2, 3, 4, 5, 6, 7};
                EXPECT_EQ(pagesWritten(L, s, b), want) << "socket index " << s << " block " << b;
            }
        EXPECT_EQ(scheme().m_ETFS_Erased_Block_Start, c.want);
        EXPECT_EQ(ose::DebugChannel::instance().contains("m_ETFS_Erased_Block_Start = 40\n"),
                  std::string(c.name) == "marker found");
        SchemeRow r = imxd3::row();
        r.mayLeaveUnwritten = true;
        EXPECT_EQ(checkLayout(hh, L, r), std::vector<std::string>{});
        // The start found is kept for the rest of the job.
        if (std::string(c.name) == "marker found") {
            ASSERT_EQ(hh.powerUp(), 0);
            EXPECT_EQ(scheme().m_ETFS_Erased_Block_Start, 40u);
        }
        host.removeSetting("iMX ETFS Partition - Erased Block Start #");
        host.removeSetting("iMX ETFS Partition - Scan");
    }
}

// ---- the partitions ----

TEST_F(ImxD3, BootPartitionsInPlaceAndPushedBlocksGoNowhere) {
    SchemeHarness& hh = built(geo(), {{0, 15, 16}, {16, 27, 12}, {28, 63, 36}});
    hh.bad = {{{2}, {20}, {30, 60}, {}}};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0);  // the last partition never fails for lack of blocks
    EXPECT_EQ((*hh.translate(2))[0], 2u);
    EXPECT_EQ((*hh.translate(20))[1], 20u);  // partition 1 holds the DBBT copies' neighbours in place
    EXPECT_EQ((*hh.translate(21))[1], 21u);
    EXPECT_EQ((*hh.translate(30))[2], 31u);
    EXPECT_EQ((*hh.translate(61))[2], 63u);
    EXPECT_EQ((*hh.translate(62))[2], kNone);
    EXPECT_EQ((*hh.translate(63))[2], kNone);
    const Layout L = hh.program();
    EXPECT_TRUE(!wrote(L, 0, 2) || !wrote(L, 0, 2)->written());    // a bad boot block gets nothing
    EXPECT_TRUE(!wrote(L, 1, 20) || !wrote(L, 1, 20)->written());  // nor an in-place one above the FW start
    EXPECT_TRUE(pagesWritten(L, 2, 62).empty());
    EXPECT_EQ(pagesWritten(L, 3, 62).size(), 8u);
    SchemeRow r = imxd3::row();
    EXPECT_EQ(checkLayout(hh, L, r), std::vector<std::string>{});
}

// Partitions 2 and above but the last in use keep the budget test.
TEST_F(ImxD3, OnlyTheLastPartitionIsFreeOfTheBudget) {
    SchemeHarness& hh = built(geo(8, 64, 12), {{0, 15, 16}, {16, 19, 4}, {20, 29, 8}, {30, 39, 10}});
    hh.bad = {{{}, {31, 33}, {}, {21, 23, 25}}};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x8);
    EXPECT_TRUE(host.logContains("Not\tenough blocks in partition 2 on DUT1 \n"));
    // The last partition's blocks pushed past its End have no block there
    // (40 and 41 are logical 40's and 41's own).
    EXPECT_EQ((*hh.translate(37))[1], 39u);
    EXPECT_EQ((*hh.translate(38))[1], kNone);
    EXPECT_EQ((*hh.translate(39))[1], kNone);
    EXPECT_EQ((*hh.translate(40))[1], 40u);
}

TEST_F(ImxD3, DebugTracesEveryBadBlockOfTheWalk) {
    more = [](sim::Host& hst) { hst.setValue("Debug Messages in Eventlog", 2); };
    SchemeHarness& hh = built();
    hh.bad = {{{3}, {20}, {30, 31}, {}}};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_TRUE(host.logContains("BB found, Skt=4 PartitionStart=0, i=1, LogBlk=3, Map2block=3 PartitionEnd=15"));
    EXPECT_TRUE(host.logContains("BB found, Skt=3 PartitionStart=1, i=1, LogBlk=20, Map2block=20 PartitionEnd=27"));
    EXPECT_TRUE(host.logContains("BB found, Skt=2 PartitionStart=2, i=1, LogBlk=30, Map2block=31 PartitionEnd=63"));
    EXPECT_TRUE(host.logContains("BB found, Skt=2 PartitionStart=2, i=2, LogBlk=30, Map2block=32 PartitionEnd=63"));
    EXPECT_FALSE(host.logContains("BB found & ignored"));
    EXPECT_TRUE(host.logContains("Skt P\tStartB EndB\tSize BB"));
    EXPECT_TRUE(host.logContains("SKT:2, Blocks\tmapped 30 --> 32"));
    EXPECT_TRUE(host.logContains("SKT:3, Blocks mapped 20\t-->\tNot\tused"));
    // Debug 0: none of them.
    host.clearEventLog();
    more = [](sim::Host& hst) { hst.setValue("Debug Messages in Eventlog", 0); };
    SchemeHarness& quiet = built();
    quiet.bad = {{{3}, {}, {30}, {}}};
    ASSERT_EQ(quiet.powerUp(), 0);
    EXPECT_FALSE(host.logContains("BB found"));
}

// ---- settings, texts and refusals ----

// The settings and texts as the file spells them.
TEST_F(ImxD3, TextsAreTheFilesOwn) {
    const imxboot::Rule& r = BBMgr_Skip_DBBT_MPF_iMX6_D3::BootRule();
    const std::vector<std::pair<const char*, const char*>> texts = {
        {r.texts.malloc, "Malloc\tis not successful."},
        {r.texts.badTemplate, "Image:\tDBBT signature incorrect"},
        {r.buildLine, "BBMgr_IMX28_BBT built\ton %s %s - FW Blk:%d FCB:%x\tDBBT:%x\t%x %d %d dbg:%d"},
        {r.texts.startAfterEndLine,
         "Partition Table Error:\tPartition Start\taddress\texceeds\tend\taddress\t%x\t%d %d %d"},
        {r.texts.startAfterEnd, "Partition Start\taddress\texceeds\tend\taddress."},
        {r.texts.lengthLine, "Partition\tTable Error: Partition length exceeds partition\tsize %x\t %d\t%d %d"},
        {r.texts.overlap, "Partition\toverlap."},
        {r.texts.chipIdEnabled, "iMX28\t- Enabled CHIP_ID Block: %d"},
        {r.texts.searchingFirst, "Searching\tDBBT pageindex:#%d MaxBlk#:%d Psize:%X"},
        {r.texts.searchingEach, "Searching\tDBBT pageindex:#%d MaxBlk#:%x Psize:%X"},
        {r.texts.dutLine, "Dut:%d Indx:%d, p_size:%x\tActive_dut:%x dut:%x, Adr:%x data: %x %x %x\t%x"},
        {r.texts.signatureFound, "DBBT-Signature found-\t   Dut:%d  indx:%d\tAdr: %x\tBB Countt: %x"},
        {r.texts.searchingTable,
         "Searching\tDBBT table-\t\t Dut %d\t indx: %d  count: %x adr:0x0 BB\tCount: %x %x %x\t%x "},
        {r.tableFoundLine, "DBBT-Table found in\tDut: %d\t indx: %d  BB Count: %x"},
        {r.texts.tablesHere, "\tTables here: DUT:  %x %x BB-cnt\t%d\t BB-Blk#: %d %d"},
        {r.fcbSumLine, "FCB\tBlk:%d P:%d\tS:%x ChkSum32: %X%X%X%X\trecalculated & matched image."},
        {r.fcbEccLine, "FCB\t Blk:%d\tP:%d S:%x ECC: %X <-> %X does not match\timage!"},
        {r.fcbVerifiedLine, "FCB\tBlk:%d P:%d\tS:%x ECC-SED: recalculated & Verified with image."},
        {r.texts.checkSumLine, "CheckSum32 :\t%4x\t%2x\t%2x\t%2x\t%2x\t"},
        {r.texts.parityLine, "Partity :\t%4x\t%2x\t%2x\t%2x\t%2x\t %2x %2x %2x %2x  %2x %2x %2x %2x  %2x %2x %2x %2x"},
        {r.texts.tableQuery, "TableQuery\t pI, bchkI,\tpchkI  %d %d %d"},
        {r.mixedLine, "Fresh and Reprogram\tdevices\tare\tmixed  skt:%x badDUT:%x\t%x"},
        {r.texts.flexmemcpy, "Flexmemcpy\tError\n"},
        {r.loadLine, "BBMgr_Skip_DBBT_MPF_BCH16_iMX6::Initialize: loading %d bytes from\toffset %08X\n"},
        {r.dtorLine, "IMX6 dtor %x"},
    };
    for (const auto& [got, want] : texts) {
        ASSERT_NE(got, nullptr) << want;
        EXPECT_STREQ(got, want);
    }
    EXPECT_STREQ(r.texts.debugSetting, "Debug Messages in Eventlog");
    EXPECT_STREQ(r.texts.fwStartSetting, "iMX FW Starting Block #");
    built();
    const mpf::FrameRule& f = scheme().m_frame.m_rule;
    EXPECT_STREQ(f.budgetMessage, "Not\tenough blocks in partition %d on DUT%d \n");
    EXPECT_STREQ(f.inPlaceBudget, "Not\tenough good\tblocks in partition\t%d on DUT%d\t\n");
    EXPECT_STREQ(f.wrongBlock, "Wrong Block # Passed\tIn");
    EXPECT_STREQ(f.marks.widthMessage, "device\tdata width specified nither\t16 nor 8!?");
    EXPECT_STREQ(f.marks.offsetSetting, "Bad Block\tMarker Offset");
    EXPECT_STREQ(f.marks.masksSetting, "Bad Block\tMark Masks");
    EXPECT_STREQ(f.traceHeading, "Skt P\tStartB EndB\tSize BB");
    EXPECT_STREQ(f.mappedLine, "SKT:%d, Blocks\tmapped %d --> %d");
    EXPECT_STREQ(f.notUsedLine, "SKT:%d, Blocks mapped %d\t-->\tNot\tused");
    EXPECT_EQ(f.inPlaceFound, nullptr);
    EXPECT_EQ(r.timingLine, nullptr);
    EXPECT_EQ(r.texts.dbbtPageLine, nullptr);
    EXPECT_EQ(r.texts.deviceBadIgnored, nullptr);
}

// A job giving the mark settings under the file's names takes them; the
// model's names are not read.
TEST_F(ImxD3, MarkSettingsUnderTheirTabNames) {
    more = [](sim::Host& hst) {
        hst.setValue("Special BB Mark Valid", 1);
        hst.setValue("Bad Block\tMarker Offset", 7);
        hst.setValue("Bad Block\tMark Masks", 2);
        hst.setValue("Bad Block Marker Offset", 9);
    };
    built(geo(16));
    mpftest::expectDescriptor(scheme(), 64, {{0, 5}, {7, 5}});
    const auto& q = host.settingQueries();
    EXPECT_NE(std::find(q.begin(), q.end(), "Bad Block\tMarker Offset"), q.end());
    EXPECT_EQ(std::find(q.begin(), q.end(), "Bad Block Marker Offset"), q.end());
    EXPECT_NE(std::find(q.begin(), q.end(), "iMX ETFS Partition - Scan"), q.end());
}

TEST_F(ImxD3, RefusalsWithTheirTexts) {
    struct Case {
        const char* name;
        std::function<void(sim::Host&)> set;
        std::vector<Part> parts;
        const char* message;
        const char* line;  // posted before the raise (nullptr: no "Partition" line at all)
    } cases[] = {
        {"End at the device, later settings missing",
         [](sim::Host& hst) { hst.removeSetting("QMP Partition 3 Start"); },
         {{0, 15, 16}, {16, 64, 16}},
         "Partition End Address exceeds device size.",
         nullptr},
        {"End before Start",
         {},
         {{0, 15, 16}, {20, 18, 1}},
         "Partition Start\taddress\texceeds\tend\taddress.",
         "Partition Table Error:\tPartition Start\taddress\texceeds\tend\taddress\t1\t64 20 18"},
        {"Length above Size",
         {},
         {{0, 15, 17}},
         "Partition length exceeds partition size.",
         "Partition\tTable Error: Partition length exceeds partition\tsize 0\t 64\t0 15"},
        {"overlap", {}, {{0, 15, 16}, {15, 20, 4}}, "Partition\toverlap.", nullptr},
        {"ChipID-Sector at the device",
         [](sim::Host& hst) {
             hst.setValue("ChipID-Programming", 1);
             hst.setValue("ChipID-Sector", 64);
         },
         kParts, "ChipID-Sector 64 lies beyond the device's 64 blocks.", nullptr},
        {"template without DBBT", {}, kParts, "Image:\tDBBT signature incorrect", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearEventLog();
        more = c.set;
        edit = [&c](UL block, std::vector<u8>& bytes) {
            if (block == imxd3::kFcbCopies && std::string(c.name) == "template without DBBT") bytes[19] = 'X';
        };
        built(geo(), c.parts, false);
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
        EXPECT_EQ(host.errors().back().file, kFile);
        if (c.line) {
            EXPECT_TRUE(host.logContains(c.line)) << c.line;
        } else {
            EXPECT_FALSE(host.logContains("Partition Table Error"));
        }
        h.reset();
        host.setValue("ChipID-Programming", 0);
        host.setValue("QMP Partition 3 Start", kNone);
    }
    // A block beyond the device in translation.
    more = nullptr;
    edit = nullptr;
    built();
    UL phys[4];
    EXPECT_FALSE(host.callVoid([&] { scheme().BlockNumTranslate(64, phys); }));
    EXPECT_EQ(host.errors().back().code, 552u);
    EXPECT_EQ(host.errors().back().message, "Wrong Block # Passed\tIn");
}

// Every failed allocation at set-up raises 553 with the file's text, and returns what was held.
TEST_F(ImxD3, AllocationFailuresAtSetUp) {
    std::vector<std::string> got;
    for (u64 k = 1; k < 40; ++k) {
        SchemeHarness::setActive(0xF);
        imxd3::rowSettings(host, geo());
        SchemeHarness& hh = harness(geo());
        useRowImage(hh, imxd3::row());
        host.failAllocAt(k);
        const bool ok = hh.build(kScheme);
        host.failAllocAt(0);
        if (ok) break;
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        got.push_back(host.errors().back().message);
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u) << got.back();
    }
    // The 12 page buffers, the template, the information array, the maps, the
    // descriptor and the ETFS marker page last.
    ASSERT_EQ(got.size(), 20u);
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i],
                  i == 18 ? "Not enough memory for the bad block mark descriptor" : "Malloc\tis not successful.")
            << i;
}

// No CHIP-ID page, even with "ChipID-Programming" on and a verified FCB.
TEST_F(ImxD3, NoChipIdPage) {
    std::vector<u8> sig(32, 0x5C);
    more = [&sig](sim::Host& hst) {
        hst.setValue("ChipID-Programming", 1);
        hst.setValue("ChipID-Sector", 30);
        hst.setData("SIGNATURE", sig);
    };
    SchemeHarness& hh = built();
    EXPECT_EQ(scheme().m_ChipIdProgramming, 2u);
    EXPECT_TRUE(host.logContains("iMX28\t- Enabled CHIP_ID Block: 30"));
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    EXPECT_EQ(scheme().m_FcbVerified, 1u);
    EXPECT_TRUE(host.logContains("FCB\tBlk:0 P:0\tS:840 ECC-SED: recalculated & Verified with image."));
    for (int s = 0; s < 4; ++s) {
        const Layout::BlockWrite* w = wrote(L, s, 30);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->pages[0].kind, PageSource::Image);
    }
    EXPECT_FALSE(host.logContains("CHIP-ID"));
    host.removeSetting("SIGNATURE");
}

TEST_F(ImxD3, DestructorReturnsEveryBuffer) {
    SchemeHarness& hh = built();
    hh.bad = {{{3}, {}, {}, {}}};
    ASSERT_EQ(hh.powerUp(), 0);
    hh.program();
    host.clearEventLog();
    hh.destroy();
    EXPECT_TRUE(host.logContains("IMX6 dtor 0"));
    EXPECT_EQ(host.liveAllocations(), 0u);
}
