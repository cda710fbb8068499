// The RBA table schemes through the scheme harness: tables, counts, redirect
// index, entries, table blocks and per-socket translation for each scheme's
// edge cases, the layout tests, socket failures and the mended limits.
#include <map>

#include "BoardHarness.h"
#include "RbaKit.h"

namespace {

using namespace rbakit;

// Where each scheme keeps its table on this part with no bad blocks, and how it is written.
struct Form {
    UL table, dup;  // logical table blocks (dup = table: no duplicate)
    bool le, w16, s528;
};
Form form(UL id) {
    switch (id) {
        case 0x113: return {1976, 1977, false, false, false};
        case 0x118: return {3952, 3953, false, false, false};
        case 0x115: return {0, 0, true, false, true};
        case 0xC1: return {3952, 3967, false, false, false};
        default: return {4094, 4095, true, true, false};  // 0xDA
    }
}

// The table stream of a page: the data parts of the 528-byte sectors, or the main area.
std::vector<u8> stream(const std::vector<u8>& page, const Form& f) {
    if (!f.s528) return slice(page, 0, 4096);
    std::vector<u8> t;
    for (int i = 0; i < 8; ++i) {
        auto d = slice(page, std::size_t(528 * i), 512);
        t.insert(t.end(), d.begin(), d.end());
    }
    return t;
}
u32 word(const std::vector<u8>& t, std::size_t at, const Form& f) {
    const std::size_t w = f.w16 ? 2 : 4;
    u32 v = 0;
    for (std::size_t i = 0; i < w; ++i) v |= u32(t[at + i]) << (8 * (f.le ? i : w - 1 - i));
    return v;
}

struct TableCase {
    const char* name;
    UL id;
    std::set<UL> bad;  // socket index 1
    u32 count, redirect;
    std::vector<std::pair<UL, UL>> entries;
    UL table, dup;                              // physical table blocks on socket index 1
    std::vector<std::pair<UL, UL>> translated;  // logical -> physical on socket index 1
};
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class RbaTables : public RbaFixture, public ::testing::WithParamInterface<TableCase> {};

TEST_P(RbaTables, TableEntriesAndTranslation) {
    const TableCase& c = GetParam();
    ASSERT_TRUE(up(c.id, c.bad)) << lastError();
    EXPECT_EQ(host.verdicts().size(), 0u);
    const Form f = form(c.id);
    const std::vector<u8> pg = page(f.table, 0, 1);
    ASSERT_FALSE(pg.empty());
    const std::vector<u8> t = stream(pg, f);
    const std::size_t w = f.w16 ? 2 : 4;
    EXPECT_EQ(word(t, w, f), c.count);
    std::size_t at = 2 * w;
    if (!f.w16) {
        EXPECT_EQ(word(t, at, f), c.redirect);
        at += w;
    }
    for (auto [b, r] : c.entries) {
        EXPECT_EQ(word(t, at, f), b) << at;
        EXPECT_EQ(word(t, at + w, f), r) << at;
        at += 2 * w;
    }
    const u8 fill = f.w16 ? 0xFF : 0x00;
    for (std::size_t i = at; i < t.size(); ++i) ASSERT_EQ(t[i], fill) << "after the entries, byte " << i;
    EXPECT_EQ(phys(f.table, 1), c.table);
    if (f.dup != f.table) {
        EXPECT_EQ(phys(f.dup, 1), c.dup);
        EXPECT_EQ(page(f.dup, 0, 1), pg);
    }
    for (auto [l, p] : c.translated) {
        EXPECT_EQ(phys(l, 1), p) << "logical " << l;
        if (!f.w16 || l < 4094) {
            EXPECT_EQ(phys(l, 0), l) << "another socket, logical " << l;
        }
    }
    // The other sockets carry the table of no bad blocks.
    const std::vector<u8> t0 = stream(page(f.table, 0, 0), f);
    EXPECT_EQ(word(t0, w, f), 0u);
}

const TableCase kTables[] = {
    {"qtx25_none", 0x113, {}, 0, 4095, {}, 1976, 1983, {{0, 0}, {1975, 1975}}},
    {"qtx25_5_17", 0x113, {5, 17}, 2, 4093, {{5, 4095}, {17, 4094}}, 1976, 1983, {{5, 4095}, {17, 4094}, {6, 6}}},
    {"qtx25_5_4095", 0x113, {5, 4095}, 2, 4093, {{5, 4094}}, 1976, 1983, {{5, 4094}}},
    {"qtx25_1976", 0x113, {1976}, 0, 4094, {{1976, 4095}}, 1977, 1983, {}},
    {"qtx25_1983", 0x113, {1983}, 0, 4094, {{1983, 4095}}, 1976, 1982, {}},
    {"qtx25_rba_start", 0x113, {3, 1984}, 1, 4094, {{3, 4095}}, 1976, 1983, {{3, 4095}}},
    {"qtx22_none", 0x118, {}, 0, 4095, {}, 3952, 3967, {{3951, 3951}}},
    {"qtx22_100", 0x118, {100}, 1, 4094, {{100, 4095}}, 3952, 3967, {{100, 4095}}},
    {"qtx14_none", 0x115, {}, 0, 4095, {}, 0, 0, {{1, 1}, {959, 959}}},
    {"qtx14_959_4095", 0x115, {959, 4095}, 2, 4093, {{959, 4094}}, 0, 0, {{959, 4094}, {1, 1}}},
    {"bcm_none", 0xC1, {}, 0, 4095, {}, 3952, 3967, {{3951, 3951}}},
    {"bcm_5_4095", 0xC1, {5, 4095}, 2, 4093, {{5, 4094}}, 3952, 3967, {{5, 4094}}},
    {"bcm_3952", 0xC1, {3952}, 1, 4094, {}, 3953, 3967, {}},
    {"bcm_3967", 0xC1, {3967}, 0, 4095, {}, 3952, 3966, {}},
    {"bcm_rba_start", 0xC1, {7, 3968}, 1, 4094, {{7, 4095}}, 3952, 3967, {{7, 4095}}},
    {"sorveth_none", 0xDA, {}, 0, 0, {}, 4094, 4095, {}},
    {"sorveth_10", 0xDA, {10}, 1, 0, {{10, 4093}}, 4094, 4095, {{10, 4093}}},
    {"sorveth_4050", 0xDA, {4050}, 0, 0, {{4050, 0}}, 4094, 4095, {}},
    {"sorveth_S", 0xDA, {4014}, 1, 0, {{4014, 4093}}, 4094, 4095, {}},
    {"sorveth_pool_top", 0xDA, {9, 4093}, 2, 0, {{9, 4092}, {4093, 0}}, 4094, 4095, {{9, 4092}}},
};
INSTANTIATE_TEST_SUITE_P(EdgeCases, RbaTables, ::testing::ValuesIn(kTables),
                         [](const ::testing::TestParamInfo<TableCase>& i) { return std::string(i.param.name); });

// Head bytes as written on the part.
TEST_F(RbaFixture, HeadBytesOfEachTable) {
    const std::map<UL, std::string> heads = {{0x113, "81 92 A5 A7 00 00 00 00 00 00 0F FF"},
                                             {0x118, "81 92 A5 A7 00 00 00 00 00 00 0F FF"},
                                             {0x115, "A6 A5 92 81 00 00 00 00 FF 0F 00 00"},
                                             {0xC1, "81 92 A5 A7 00 00 00 00 00 00 0F FF"},
                                             {0xDA, "81 7E 00 00 FF FF FF FF FF FF FF FF"}};
    for (auto& [id, head] : heads) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(up(id, {}));
        EXPECT_EQ(slice(page(form(id).table, 0, 2), 0, 12), hex(head));
    }
    ASSERT_TRUE(up(0xDA, {10}));
    EXPECT_EQ(slice(page(4094, 0, 1), 0, 10), hex("81 7E 01 00 0A 00 FD 0F FF FF"));
    ASSERT_TRUE(up(0xDA, {4050}));
    EXPECT_EQ(slice(page(4094, 0, 1), 0, 8), hex("81 7E 00 00 D2 0F 00 00"));
}

// Block 0 bad: both RBAQTX schemes fail the socket with their own line, the
// table is still built; the others leave it to the base check.
TEST_F(RbaFixture, BadBlock0FailsTheSocket) {
    for (UL id : {0x113u, 0x115u}) {
        SCOPED_TRACE(id);
        host.clearEventLog();
        ASSERT_TRUE(up(id, {0}));
        EXPECT_TRUE(host.logContains("0 block is bad block on DUT3 \n"));
        ASSERT_TRUE(host.socketVerdict(1).has_value());
        EXPECT_EQ(host.socketVerdict(1)->op, AlgorithmTypes::READ);
        EXPECT_FALSE(host.socketVerdict(0).has_value());
    }
    // RBAQTX14 (its own check passes block 0 over): the table still targets block 0.
    const std::vector<u8> t = stream(page(0, 0, 1), form(0x115));
    EXPECT_EQ(slice(t, 0, 20), hex("A6 A5 92 81 01 00 00 00 FE 0F 00 00 00 00 00 00 FF 0F 00 00"));
    EXPECT_EQ(phys(0, 1), 0u);
    for (UL id : {0xC1u, 0xDAu}) {
        host.clearEventLog();
        ASSERT_TRUE(up(id, {0}));
        EXPECT_TRUE(host.logContains("Block 0 is bad on Skt3"));
        EXPECT_FALSE(host.logContains("0 block is bad block"));
    }
}

// A second power-up with fewer bad blocks leaves nothing of the first table.
TEST_F(RbaFixture, SecondPowerUpWithFewerBadBlocks) {
    for (UL id : {0x113u, 0x115u, 0xC1u, 0xDAu}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(up(id, {5, 17, 30}));
        const Form f = form(id);
        const std::vector<u8> first = page(f.table, 0, 1);
        h->bad[1] = {5};
        ASSERT_TRUE(h->powerUp().has_value());
        const std::vector<u8> t = stream(page(f.table, 0, 1), f);
        const std::size_t w = f.w16 ? 2 : 4, at = (f.w16 ? 2 : 3) * w;
        EXPECT_EQ(word(t, w, f), 1u);
        EXPECT_EQ(word(t, at, f), 5u);
        for (std::size_t i = at + 2 * w; i < t.size(); ++i) ASSERT_EQ(t[i], f.w16 ? 0xFF : 0x00) << i;
        EXPECT_EQ(phys(17, 1), 17u);
        EXPECT_NE(first, page(f.table, 0, 1));
    }
}

// Blank pages: RBAQTX25 and RBAQTX14 fill their table blocks' other pages
// with it; the BCM and SORVETH table blocks carry the image there.
TEST_F(RbaFixture, OtherPagesOfTheTableBlocks) {
    for (UL id : {0x113u, 0x118u, 0x115u}) {
        ASSERT_TRUE(up(id, {}));
        const std::vector<u8> blank = page(form(id).table, 1, 0);
        ASSERT_FALSE(blank.empty());
        EXPECT_EQ(page(form(id).table, 1, 3), blank);
        for (std::size_t i = 0; i < 512; ++i) ASSERT_EQ(blank[i], 0x00);
    }
    for (UL id : {0xC1u, 0xDAu}) {
        ASSERT_TRUE(up(id, {}));
        EXPECT_TRUE(page(form(id).table, 1, 0).empty()) << "image data expected";
    }
}

// Program selection: the table blocks on; the RBA (and the rest of the table area) off.
TEST_F(RbaFixture, ProgramSelectionAndBlocksWalked) {
    struct Sel {
        UL id, walked;
        std::vector<UL> on, off;
    };
    const Sel sels[] = {
        {0x113, 1978, {0, 1975, 1976, 1977}, {1978, 1983, 1984, 4095}},
        {0x118, 3954, {3951, 3952, 3953}, {3954, 3967, 3968, 4095}},
        {0x115, 960, {0, 1, 959}, {960, 4095}},
        // The BCM table area between its table blocks is off too.
        {0xC1, 3970, {3951, 3952, 3967}, {3953, 3966, 3968, 3969, 4095}},
        {0xDA, 4096, {0, 4013, 4094, 4095}, {4014, 4050, 4093}},
    };
    for (const Sel& s : sels) {
        SCOPED_TRACE(s.id);
        ASSERT_TRUE(up(s.id, {}));
        EXPECT_EQ(h->scheme()->NumBlocksProgGet(), s.walked);
        EXPECT_EQ(h->scheme()->NumBlocksReadGet(), s.walked);
        for (UL b : s.on) EXPECT_TRUE(host.selected(1, b)) << b;
        for (UL b : s.off) EXPECT_FALSE(host.selected(1, b)) << b;
    }
}

// The event-log lines of Initialize.
TEST_F(RbaFixture, InitializeLogLines) {
    const std::pair<UL, const char*> lines[] = {
        {0x113, "Device Total Blocks=4096, Reserved Area Blocks = 2112"},
        {0x118, "Device Total Blocks=4096, Reserved Area Blocks = 128"},
        {0x115, "Device Total Blocks=4096, Reserved Area Blocks = 3136"},
        {0xDA, "Device Total Blocks=4096, Reserved Area Blocks = 80"},
    };
    for (auto [id, line] : lines) {
        host.clearEventLog();
        ASSERT_TRUE(up(id, {}));
        EXPECT_TRUE(host.logContains(line)) << id;
        EXPECT_TRUE(host.logContains("User Block Start=" + std::to_string(id == 0x115 ? 1 : 0))) << id;
    }
    host.clearEventLog();
    ASSERT_TRUE(up(0xC1, {}));
    EXPECT_NE(std::find(host.eventLog().begin(), host.eventLog().end(),
                        std::string("Device Total Blocks=4096, Reserved Area Blocks")),
              host.eventLog().end());
}

// Layout tests of Initialize, the too-small devices and SORVETH's sizes (553).
struct InitCase {
    const char* name;
    UL id, devBlocks, imgBlocks;
    UL line;  // 0: the scheme's own line, not given
    const char* file;
    const char* message;
};
void PrintTo(const InitCase& c, std::ostream* os) { *os << c.name; }
class RbaInit : public RbaFixture, public ::testing::WithParamInterface<InitCase> {};
TEST_P(RbaInit, RefusedWith553) {
    const InitCase& c = GetParam();
    Geometry g = rbaRow(c.id).geo;
    g.devBlocks = c.devBlocks;
    g.imgBlocks = c.imgBlocks;
    EXPECT_FALSE(up(c.id, {}, &g));
    ASSERT_FALSE(host.errors().empty());
    const auto& e = host.errors().back();
    EXPECT_EQ(e.code, 553u);
    if (c.line) {
        EXPECT_EQ(e.line, c.line);
    }
    EXPECT_EQ(e.file, c.file);
    EXPECT_EQ(e.message, c.message);
}
const InitCase kInit[] = {
    {"qtx25_image", 0x113, 4096, 4097, 306, "..\\BBMgr_RBA_QTX25", "Image blks exceed device blks"},
    {"qtx25_small", 0x113, 1984, 1984, 312, "..\\BBMgr_RBA_QTX25", "RBA area exceeds device size."},
    {"qtx25_tiny", 0x113, 1000, 1000, 312, "..\\BBMgr_RBA_QTX25", "RBA area exceeds device size."},
    {"qtx22_image", 0x118, 4096, 4097, 261, "..\\BBMgr_RBA_QTX22", "Image blks exceed device blks"},
    {"qtx22_small", 0x118, 2048, 2048, 267, "..\\BBMgr_RBA_QTX22", "RBA area exceeds device size."},
    {"qtx14_image", 0x115, 4096, 4097, 343, "..\\BBMgr_RBA_QTX14", "Image blks exceed device blks"},
    {"qtx14_small", 0x115, 960, 960, 349, "..\\BBMgr_RBA_QTX14", "RBA area exceeds device size."},
    {"bcm_image", 0xC1, 4096, 4097, 283, "..\\BBMgr_RBA4BCM", "Image blks exceed device blks"},
    {"bcm_small", 0xC1, 1000, 1000, 289, "..\\BBMgr_RBA4BCM", "RBA area exceeds device size."},
    {"sorveth_image", 0xDA, 4096, 4097, 256, "..\\BBMgr_SorvethTelecom", "Image blks exceed device blks"},
    {"sorveth_3072", 0xDA, 3072, 3072, 0, "..\\BBMgr_SorvethTelecom", "Device size of 3072 blocks not supported."},
    {"sorveth_8192", 0xDA, 8192, 8192, 0, "..\\BBMgr_SorvethTelecom", "Device size of 8192 blocks not supported."},
    // Images that end before the table blocks (which are handed out with the image's pages).
    {"qtx25_short_image", 0x113, 4096, 1977, 0, "..\\BBMgr_RBA_QTX25", "Image blks end before the RBA table blocks."},
    {"qtx22_short_image", 0x118, 4096, 16, 0, "..\\BBMgr_RBA_QTX22", "Image blks end before the RBA table blocks."},
    {"bcm_short_image", 0xC1, 4096, 3967, 0, "..\\BBMgr_RBA4BCM", "Image blks end before the RBA table blocks."},
    {"sorveth_short_image", 0xDA, 4096, 4095, 0, "..\\BBMgr_SorvethTelecom",
     "Image blks end before the RBA table blocks."},
};
INSTANTIATE_TEST_SUITE_P(Layouts, RbaInit, ::testing::ValuesIn(kInit),
                         [](const ::testing::TestParamInfo<InitCase>& i) { return std::string(i.param.name); });

// Host allocations are checked; RBAQTX14's blank page with its own line.
TEST_F(RbaFixture, FailedAllocationsRaise553) {
    for (UL id : {0x113u, 0x118u, 0x115u, 0xC1u, 0xDAu}) {
        SCOPED_TRACE(id);
        host.failAllocAt(1);
        EXPECT_FALSE(up(id, {}));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, "No enough space for malloc dwBlockMap.");
        host.failAllocAt(2);  // the first map, then the first table page
        EXPECT_FALSE(up(id, {}));
        EXPECT_EQ(host.errors().back().message, "No enough space for malloc m_BMPBuf.");
        h.reset();
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
    host.failAllocAt(9);  // four maps and four table pages, then the blank page
    EXPECT_FALSE(up(0x115, {}));
    EXPECT_EQ(host.errors().back().line, 372u);
    EXPECT_EQ(host.errors().back().message, "No enough space for malloc m_PBankpage.");
    h.reset();
    EXPECT_EQ(host.liveAllocations(), 0u);
}

// No table block left: RBAQTX25's error, with its file text also for RBAQTX22.
TEST_F(RbaFixture, NoGoodTableBlockRaises615) {
    for (auto [id, from] : {std::pair<UL, UL>{0x113, 1976}, {0x118, 3952}}) {
        std::set<UL> bad;
        for (UL b = from; b < from + 7 + 8 * (id == 0x118); ++b) bad.insert(b);
        Geometry g = rbaRow(id).geo;
        g.maxBadBlks = 20;
        EXPECT_FALSE(up(id, bad, &g));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().line, 615u);
        EXPECT_EQ(host.errors().back().file, "..\\BBMgr_RBA_QTX25");
        EXPECT_EQ(host.errors().back().message, ".");
    }
}

// The allowed bad blocks are clamped to the RBA and to the entries the table holds.
TEST_F(RbaFixture, MaximumClampedToRbaAndTable) {
    const std::pair<UL, UL> clamp[] = {{0x113, 510}, {0x118, 128}, {0x115, 510}, {0xC1, 128}, {0xDA, 80}};
    for (auto [id, max] : clamp) {
        Geometry g = rbaRow(id).geo;
        g.maxBadBlks = 1000;
        ASSERT_TRUE(up(id, {}, &g));
        EXPECT_EQ(h->scheme()->m_BlkBadMax, max) << id;
    }
    // 511 user-area bad blocks on RBAQTX25: the socket fails the base check
    // instead of writing past the table page.
    std::set<UL> bad;
    for (UL b = 1; b <= 511; ++b) bad.insert(b);
    Geometry g = rbaRow(0x113).geo;
    g.maxBadBlks = 1000;
    ASSERT_TRUE(up(0x113, bad, &g));
    EXPECT_TRUE(host.logContains("To many bad blocks on Skt3, need:512 blocks"));
    EXPECT_TRUE(host.socketVerdict(1).has_value());
}

// A pool that runs out fails the socket instead of leaving a bad block in the map.
TEST_F(RbaFixture, PoolUsedUpFailsTheSocket) {
    // SORVETH: 79 candidates (4015 to 4093) for 80 allowed bad blocks.
    std::set<UL> bad;
    for (UL b = 1; b <= 80; ++b) bad.insert(b);
    ASSERT_TRUE(up(0xDA, bad));
    EXPECT_TRUE(host.logContains("Not enough blocks in RBA area for bad block 80 on DUT3 \n"));
    ASSERT_TRUE(host.socketVerdict(1).has_value());
    EXPECT_EQ(host.socketVerdict(1)->op, AlgorithmTypes::READ);
    EXPECT_EQ(phys(79, 1), 4015u);  // the last candidate
    EXPECT_FALSE(host.socketVerdict(0).has_value());
    // BCM: 100 bad RBA blocks leave 27 candidates for 28 user blocks.
    bad.clear();
    for (UL b = 3969; b < 4069; ++b) bad.insert(b);
    for (UL b = 1; b <= 28; ++b) bad.insert(b);
    Geometry g = rbaRow(0xC1).geo;
    g.maxBadBlks = 128;
    ASSERT_TRUE(up(0xC1, bad, &g));
    EXPECT_TRUE(host.logContains("Not enough blocks in RBA area for bad block 28 on DUT3 \n"));
    EXPECT_TRUE(host.socketVerdict(1).has_value());
    EXPECT_EQ(phys(27, 1), 4069u);  // 4095 down to 4069: the 27th and last candidate
}

// BCM: a primary table block at or above the duplicate fails the socket.
TEST_F(RbaFixture, BcmTableAreaUsedUp) {
    std::set<UL> bad;
    for (UL b = 3952; b < 3967; ++b) bad.insert(b);  // the primary moves up to 3967
    Geometry g = rbaRow(0xC1).geo;
    g.maxBadBlks = 20;
    ASSERT_TRUE(up(0xC1, bad, &g));
    EXPECT_TRUE(host.logContains("Not enough blocks for bad block table area 3967 on DUT3 \n"));
    EXPECT_TRUE(host.socketVerdict(1).has_value());
    EXPECT_FALSE(host.socketVerdict(0).has_value());
}

// SORVETH: a bad table block fails the socket; the others are programmed.
TEST_F(RbaFixture, SorvethBadTableBlock) {
    ASSERT_TRUE(up(0xDA, {4094, 4095}));
    EXPECT_TRUE(host.logContains("Not enough blocks for bad block table area 4094 on DUT3 \n"));
    EXPECT_TRUE(host.logContains("Not enough blocks for bad block table area 4095 on DUT3 \n"));
    EXPECT_TRUE(host.socketVerdict(1).has_value());
    const Layout L = h->program();
    EXPECT_TRUE(checkLayout(*h, L, rbaRow(0xDA)).empty());
    EXPECT_FALSE(L.phys[0].empty());
    EXPECT_TRUE(L.phys[1].empty());
}

// The 2048-block part of 2048 + 64 bytes: BCM's and SORVETH's layouts follow the size.
TEST_F(RbaFixture, SmallPagePart) {
    Geometry g;
    g.devBlocks = g.imgBlocks = 2048;
    g.pagesPerBlk = 2;
    g.mainWords = 2048;
    g.spareWords = 64;
    g.maxBadBlks = 40;
    ASSERT_TRUE(up(0xC1, {5, 1952}, &g));
    EXPECT_EQ(h->scheme()->NumBlocksProgGet(), 1986u);
    EXPECT_EQ(phys(5, 1), 2047u);
    EXPECT_EQ(phys(1952, 1), 1953u);
    EXPECT_EQ(phys(1983, 1), 1983u);
    EXPECT_TRUE(host.selected(1, 1952) && host.selected(1, 1983) && !host.selected(1, 1984));
    EXPECT_EQ(slice(page(1952, 0, 1), 0, 20), hex("81 92 A5 A7 00 00 00 02 00 00 07 FD 00 00 00 05 00 00 07 FF"));
    ASSERT_TRUE(up(0xDA, {10}, &g));
    EXPECT_EQ(phys(10, 1), 2045u);
    EXPECT_FALSE(host.selected(1, 2006));
    EXPECT_TRUE(host.selected(1, 2005));
    EXPECT_EQ(slice(page(2046, 0, 1), 0, 8), hex("81 7E 01 00 0A 00 FD 07"));
    EXPECT_EQ(page(2047, 0, 1), page(2046, 0, 1));
    for (UL id : {0xC1u, 0xDAu}) {
        SchemeRow row = rbaRow(id);
        row.geo = g;
        for (const auto& pattern : standardPatterns(g)) {
            SCOPED_TRACE(pattern.name);
            SchemeHarness& hh = fresh(g);
            ASSERT_TRUE(hh.build(id));
            hh.bad = pattern.bad;
            ASSERT_TRUE(hh.powerUp().has_value());
            for (const auto& f : checkLayout(hh, hh.program(), row)) ADD_FAILURE() << f;
        }
    }
}

// The sweep's tables check over patterns in the table area, at the RBA start
// and at the pool's end, on every RBA scheme; and it sees a wrong table.
TEST_F(RbaFixture, TablesCheckOverBoundaryPatterns) {
    for (UL id : {0x113u, 0x118u, 0x115u, 0xC1u, 0xDAu}) {
        SCOPED_TRACE(id);
        const SchemeRow row = rbaRow(id);
        const Form f = form(id);
        const UL rbaStart = id == 0x113 ? 1984 : id == 0x115 ? 960 : id == 0xDA ? 4014 : 3968;
        const UL top = id == 0xDA ? 4093 : 4095;
        const std::vector<BadSets> patterns = {
            {{{f.table + 1, f.dup - 1}, {f.table}, {f.dup, 7}, {rbaStart - 1, rbaStart, rbaStart + 1}}},
            {{{top, top - 1, 3}, {1, top}, {rbaStart, 2}, {}}},
        };
        for (const BadSets& bad : patterns) {
            SchemeHarness& hh = fresh(row.geo);
            ASSERT_TRUE(hh.build(id));
            hh.bad = bad;
            ASSERT_TRUE(hh.powerUp().has_value());
            const Layout L = hh.program();
            // Fixed table blocks (SORVETH's, RBAQTX14's block 0) fail their sockets when bad.
            if (id != 0xDA && id != 0x115) {
                EXPECT_EQ(hh.failedMask(), 0u);
            }
            for (const auto& fault : checkLayout(hh, L, row)) ADD_FAILURE() << fault;
        }
        // A replacement that disagrees with the translation is found.
        SchemeHarness& hh = fresh(row.geo);
        ASSERT_TRUE(hh.build(id));
        hh.bad[0] = {3};
        ASSERT_TRUE(hh.powerUp().has_value());
        Layout L = hh.program();
        L.translation[3][0] = 3;
        EXPECT_FALSE(checkLayout(hh, L, row).empty());
    }
}

}  // namespace

// RBAQTX14 on this part: the blank page's data byte 0x00 lands on byte 4096,
// the factory mark, on every page of block 0. With "bad block detection" 2
// the scheme reads block 0 page 0 first: where it holds its own table, block
// 0's mark is the table's and the part is programmed again as before (a
// factory-bad block 0, or a page 0 that is not exactly its table page, still
// fails its socket); with the
// factory marks alone the part is refused with the block-0 line. The job says
// so at its start, before anything is written.
TEST_F(RbaFixture, Qtx14PartProgrammedIsProgrammedAgain) {
    const char* const line =
        "RBAQTX14 writes 0x00 on the bad-block mark of block 0: power up a part it programmed with \"bad block "
        "detection\" 2, which tells its table from a factory mark\n";
    for (UL detection : {2u, 0u}) {
        SCOPED_TRACE(detection);
        host.setValue("bad block detection", detection);
        Geometry g = rbaRow(0x115).geo;
        g.imgBlocks = 960;
        BoardHarness hh(host, g);
        hh.windowBlocks = 64;
        hh.bad = {{{5}, {}, {959, 4095}, {0}}};
        ASSERT_TRUE(hh.start(0x115)) << lastError();
        EXPECT_TRUE(host.logContains(line));
        ASSERT_TRUE(hh.powerUp().has_value()) << lastError();
        EXPECT_EQ(hh.failedMask(), 0x8);
        EXPECT_TRUE(host.logContains("0 block is bad block on DUT1 \n"));
        Layout first;
        for (const auto& f : hh.walkAndCheck(rbaRow(0x115), first)) ADD_FAILURE() << f;
        EXPECT_EQ(hh.partPage(1, 0, 1)[4096], 0x00);
        // Socket index 2's table page with one parity byte changed is no table of the scheme.
        std::vector<u8> changed = hh.partPage(2, 0, 0);
        changed[520] ^= 0x01;
        hh.board().part(2).writePage(0, changed);
        host.clearEventLog();
        ASSERT_TRUE(hh.powerUp().has_value()) << lastError();
        EXPECT_TRUE(hh.failedMask() & 0x4);
        EXPECT_TRUE(host.logContains("0 block is bad block on DUT2 \n"));
        if (detection == 0) {
            EXPECT_EQ(hh.failedMask() & 0x3, 0x3);
            for (int dut : {3, 4})
                EXPECT_TRUE(host.logContains("0 block is bad block on DUT" + std::to_string(dut) + " \n")) << dut;
            continue;
        }
        EXPECT_EQ(hh.failedMask() & 0x3, 0);
        const BadSets listed = hh.listedBad();
        for (int s = 0; s < 2; ++s) EXPECT_EQ(listed[size_t(s)], hh.bad[size_t(s)]) << s;
        // The next program lands where the first did (walked without writing:
        // the job's erase comes between).
        hh.commit = false;
        Layout again;
        for (const auto& f : hh.walkAndCheck(rbaRow(0x115), again)) ADD_FAILURE() << f;
        hh.commit = true;
        for (const auto& [b, phys] : first.translation)
            for (int s = 0; s < 2; ++s) EXPECT_EQ(again.translation.at(b)[size_t(s)], phys[size_t(s)]) << b;
    }
}
