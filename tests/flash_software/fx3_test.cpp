// The FlashFX 3 block-map schemes: "Datalight FlashFX Pro 3.0" (0x4C), "FlashFX
// Pro 3.0 with MarvelECC" (0x8E), "TI X-Loader and FFX3.0" (0x8D), "Datalight
// FlashFX Pro 4.1" (0xD2) and "FlashFX Pro 4.1 with OMAP" (0xD4): the map page's
// header bytes worked by hand, the map fills per bad-block pattern, the socket
// checks, the settings and their lines, the spare-area fields on both bus
// widths, and 0xD2 driven through the registry as a composite drives it.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "BadBlockMgr.h"
#include "BoardHarness.h"
#include "FlashSoftware.h"
#include "Fx3Rows.h"
#include "LayoutChecker.h"
#include "ParityCodes.h"
#include "flash_software/BBMgr_Datalight_v41_OMAP.h"
#include "flash_software/BBMgr_TI_XL_FFX3.h"

using namespace testkit;
using fsw::bytes;
using fsw::le32;
using fsw::slice;

namespace {

constexpr UL kN = 4096;
constexpr u32 kCopy = 0x7FFFFFFF, kBad = 0x7FFFFFFE, kAllOnes = 0xFFFFFFFF;

// This part with an image as large as the device.
Geometry part() {
    Geometry g = partGeometry();
    g.imgBlocks = kN;
    return g;
}

// The page a scheme hands for (block, page), socket by socket, in natural byte order.
fsw::Page pageAt(SchemeHarness& h, UL block, UL page) {
    fsw::Window w(h.geo, block);
    fsw::Page p = fsw::pageOf(*h.scheme(), h.geo, w, block, page);
    if (h.geo.dataWidth == 16)
        for (auto& b : p.bytes) fsw::swapPairs(b);
    return p;
}


std::set<UL> range(UL from, UL count, UL step = 1) {
    std::set<UL> s;
    for (UL i = 0; i < count; ++i) s.insert(from + i * step);
    return s;
}

class Fx3 : public SchemeFixture {
protected:
    // Builds `id` on `g`, puts `bad` on socket index 1 and powers up.
    SchemeHarness& up(UL id, const Geometry& g, const std::set<UL>& bad = {}) {
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(id)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad[1] = bad;
        EXPECT_TRUE(hh.powerUp().has_value());
        return hh;
    }
    std::string refusal(UL id, const Geometry& g) {
        SchemeHarness& hh = harness(g);
        EXPECT_FALSE(hh.build(id));
        return host.errors().empty() ? ""
                                     : std::to_string(host.errors().back().code) + " " + host.errors().back().message;
    }
};

// ---- the map page ----

TEST_F(Fx3, HeaderBytesOnThisPart) {
    for (UL id : {0x4Cu, 0x8Eu, 0xD2u, 0xD4u}) {
        SCOPED_TRACE(id);
        SchemeHarness& hh = up(id, part());
        EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 4002u);
        EXPECT_EQ(hh.scheme()->NumBlocksReadGet(), 4000u);
        EXPECT_EQ(hh.scheme()->m_BlkBadMax, 96u);
        for (UL copy = 0; copy < 2; ++copy) {
            const fsw::Page p = pageAt(hh, 4000 + copy, 0);
            ASSERT_EQ(p.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
            const u8 marker = copy ? 0xFF : 0x00;
            EXPECT_EQ(slice(p.bytes[2], 0, 32),
                      bytes({0xDB, 0xC0, 0x95, 0x77,   0x7A,   0x5C, 0xF7, 0x2C, 0xA0, 0x0F, 0x00,
                             0x80, 0x12, 0x80, marker, marker, 0xA0, 0x0F, 0x00, 0x80, 0x12, 0x80,
                             0x00, 0x08, 0xFF, 0xFF,   0x60,   0x80, 0x60, 0x80, 0xFF, 0xFF}));
            // Page 1 of a map block: the blank page for every socket.
            const fsw::Page blank = pageAt(hh, 4000 + copy, 1);
            EXPECT_EQ(blank.mode, BadBlockMgr::DATA_MODE_GANG);
            EXPECT_EQ(blank.bytes[0], std::vector<u8>(hh.geo.pageBytes(), 0xFF));
        }
    }
}

TEST_F(Fx3, HeaderOnOtherPagesAndBlockSizes) {
    // Block sizes outside the code table keep the byte count: 16 KiB = 0x4000 (one
    // one: bit 15 stays clear); 32 KiB = code 15 (four ones: 0x800F); 128 KiB =
    // code 17 (two ones: 0x8011).
    struct Case {
        UL main, pages;
        std::vector<u8> size, pageField;
    } cases[] = {{512, 32, bytes({0x00, 0x40}), bytes({0x00, 0x02})},
                 {512, 64, bytes({0x0F, 0x80}), bytes({0x00, 0x02})},
                 {2048, 64, bytes({0x11, 0x80}), bytes({0x00, 0x08})}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main * c.pages);
        Geometry g = fx3Geometry(c.main);
        g.pagesPerBlk = c.pages;
        SchemeHarness& hh = up(0x4C, g);
        const fsw::Page p = pageAt(hh, 10, 0);
        EXPECT_EQ(slice(p.bytes[0], 12, 2), c.size);
        EXPECT_EQ(slice(p.bytes[0], 20, 2), c.size);
        EXPECT_EQ(slice(p.bytes[0], 22, 2), c.pageField);
        // 250 = 0xFA (six ones): FA 00 00 80; R = 6 (two ones): 06 80.
        EXPECT_EQ(slice(p.bytes[0], 8, 4), bytes({0xFA, 0x00, 0x00, 0x80}));
        EXPECT_EQ(slice(p.bytes[0], 26, 4), bytes({0x06, 0x80, 0x06, 0x80}));
    }
}

// One socket's map after power-up, as the scheme's worked cases give it.
struct MapCase {
    const char* name;
    UL id;
    std::set<UL> bad;            // socket index 1
    UL copy0;                    // 0: the socket fails
    std::map<UL, u32> entries;   // the others free
    std::map<UL, UL> moves;      // logical -> physical
    const char* line = nullptr;  // an event-log line it posts
};

std::map<UL, u32> entriesOf(std::initializer_list<std::pair<const UL, u32>> l) { return std::map<UL, u32>(l); }

std::vector<MapCase> mapCases() {
    std::vector<MapCase> v;
    const std::map<UL, u32> pair01 = entriesOf({{0, kCopy}, {1, kCopy}});
    for (UL id : {0x4Cu, 0x8Eu}) {
        v.push_back({"no bad blocks", id, {}, 4094, pair01, {}});
        v.push_back({"blocks 10 and 20",
                     id,
                     {10, 20},
                     4094,
                     entriesOf({{0, kCopy}, {1, kCopy}, {2, 0x8000000A}, {3, 0x80000014}}),
                     {{10, 4093}, {20, 4092}, {11, 11}}});
        // R - 2 data-area bad blocks: the last takes the lowest reserved block.
        std::map<UL, u32> full = pair01;
        std::map<UL, UL> moves;
        for (UL b = 1; b <= 94; ++b) full[b + 1] = 0x80000000 + b, moves[b] = 4094 - b;
        v.push_back({"R - 2 data-area bad blocks", id, range(1, 94), 4094, full, moves});
        v.push_back({"R - 1 data-area bad blocks",
                     id,
                     range(1, 95),
                     0,
                     {},
                     {},
                     "Reserved block array too small, need:95 blocks on DUT2 \n"});
    }
    // Only 0x4C records every reserved bad block and takes the highest free pair.
    v.push_back({"last block bad",
                 0x4C,
                 {10, 4095},
                 4093,
                 entriesOf({{0, kBad}, {1, kCopy}, {2, kCopy}, {3, 0x8000000A}}),
                 {{10, 4092}},
                 "RBA area bad blocks - Skt:1 Index:0"});
    v.push_back({"reserved bad block in the middle",
                 0x4C,
                 {10, 4050},
                 4094,
                 entriesOf({{0, kCopy}, {1, kCopy}, {2, 0x8000000A}, {45, kBad}}),
                 {{10, 4093}},
                 "RBA area bad blocks - Skt:1 Index:2D"});
    // Every other reserved block bad: no free pair among the pairs examined.
    v.push_back({"no free adjacent pair",
                 0x4C,
                 range(4001, 48, 2),
                 0,
                 {},
                 {},
                 "Reserved block array too small, need:48 blocks on DUT2 \n"});
    v.push_back({"4095 bad", 0x8E, {4095}, 4093, entriesOf({{0, kBad}, {1, kCopy}, {2, kCopy}}), {}});
    v.push_back(
        {"4094 bad: 4095 given up", 0x8E, {4094}, 4092, entriesOf({{0, kBad}, {1, kBad}, {2, kCopy}, {3, kCopy}}), {}});
    v.push_back({"10, 20, 4092 and 4093",
                 0x8E,
                 {10, 20, 4092, 4093},
                 4094,
                 entriesOf({{0, kCopy}, {1, kCopy}, {2, kBad}, {3, kBad}, {4, 0x8000000A}, {5, 0x80000014}}),
                 {{10, 4091}, {20, 4090}}});
    v.push_back({"10 and 4000: 4000 stays free",
                 0x8E,
                 {10, 4000},
                 4094,
                 entriesOf({{0, kCopy}, {1, kCopy}, {2, 0x8000000A}}),
                 {{10, 4093}}});
    // Alternating top blocks cost two entries each: 48 of them fill the reserve.
    v.push_back({"alternating top blocks leave the reserve",
                 0x8E,
                 range(4000, 48, 2),
                 0,
                 {},
                 {},
                 "Reserved block array too small, need:48 blocks on DUT2 \n"});
    std::map<UL, u32> alt;
    for (UL k = 0; k < 46; ++k) alt[k] = kBad;
    alt[46] = alt[47] = kCopy;
    alt[48] = 0x80000005;
    v.push_back({"alternating top blocks within the reserve",
                 0x8E,
                 [] {
                     std::set<UL> s = range(4050, 23, 2);
                     s.insert(5);
                     return s;
                 }(),
                 4048,
                 alt,
                 {{5, 4047}}});
    return v;
}

TEST_F(Fx3, MapFillsPerBadBlockPattern) {
    for (const MapCase& c : mapCases()) {
        SCOPED_TRACE(std::string(c.name) + " scheme " + std::to_string(c.id));
        host.clearEventLog();
        SchemeHarness& hh = up(c.id, part(), c.bad);
        const auto d = hh.translate(4000), d1 = hh.translate(4001);
        EXPECT_EQ(d->at(0), 4094u);
        EXPECT_EQ(d1->at(0), 4095u);
        const fsw::Page p = pageAt(hh, 4000, 0);
        if (c.line) {
            EXPECT_TRUE(host.logContains(c.line)) << c.line;
        }
        EXPECT_FALSE(host.logContains("BlockMapGenerate found too many blocks!"));
        if (!c.copy0) {
            // Failed: no map, no map blocks, no replacements; the others go on.
            EXPECT_EQ(hh.failedMask(), 0x2);
            EXPECT_EQ(p.ptr[1], nullptr);
            EXPECT_EQ(d->at(1), kAllOnes);
            EXPECT_NE(p.ptr[0], nullptr);
            continue;
        }
        EXPECT_EQ(hh.failedMask(), 0);
        EXPECT_EQ(d->at(1), c.copy0);
        EXPECT_EQ(d1->at(1), c.copy0 + 1);
        for (UL k = 0; k < (4096 - 32) / 4; ++k) {
            const auto e = c.entries.find(k);
            ASSERT_EQ(le32(p.bytes[1], 32 + 4 * k), e == c.entries.end() ? kAllOnes : e->second) << "entry " << k;
        }
        for (auto [l, phys] : c.moves) {
            const auto t = hh.translate(l);
            EXPECT_EQ(t->at(1), phys) << l;
            EXPECT_EQ(t->at(0), l) << l;
        }
    }
}

TEST_F(Fx3, SixteenBitBusSwapsThePageAndUsesTheMarkDescriptor) {
    for (UL id : {0x4Cu, 0x8Eu}) {
        SchemeHarness& hh = up(id, fx3Geometry(2048, 16), {5});
        ASSERT_EQ(hh.scheme()->HasSpecialBBmark(), 1);
        const US* d = hh.scheme()->GetSpecialBBmark();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(std::vector<US>(d, d + 7), (std::vector<US>{3, 0, 3, 0, 0, 0, 15}));
        fsw::Window w(hh.geo, 10);
        const fsw::Page raw = fsw::pageOf(*hh.scheme(), hh.geo, w, 10, 0);
        EXPECT_EQ(slice(raw.bytes[1], 0, 8), bytes({0xC0, 0xDB, 0x77, 0x95, 0x5C, 0x7A, 0x2C, 0xF7}));
        // 250 - 2 = 248: block 5 on 253 (entry 2).
        const fsw::Page p = pageAt(hh, 10, 0);
        EXPECT_EQ(le32(p.bytes[1], 32 + 8), 0x80000005u);
        EXPECT_EQ(hh.translate(5)->at(1), 253u);
    }
    SchemeHarness& h8 = up(0x4C, fx3Geometry());
    EXPECT_EQ(h8.scheme()->HasSpecialBBmark(), 0);
    EXPECT_EQ(h8.scheme()->GetSpecialBBmark(), nullptr);
}

TEST_F(Fx3, RefusalsAtInitialize) {
    Geometry bigger = part();
    bigger.imgBlocks = kN + 1;
    Geometry small = part();
    small.imgBlocks = 95;
    Geometry reserveBeyondMap = fx3Geometry(512);  // 8192 blocks: R = 192 > 120 entries
    reserveBeyondMap.devBlocks = reserveBeyondMap.imgBlocks = 8192;
    for (UL id : {0x4Cu, 0x8Eu, 0xD2u, 0xD4u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(refusal(id, bigger), "553 Image blks exceed device blks");
        EXPECT_EQ(refusal(id, small), "553 Image blks below reserved area blks");
        if (id != 0x8E) {
            EXPECT_EQ(refusal(id, reserveBeyondMap), "553 Reserved area exceeds the block map page");
        }
    }
    // The Monahans codes need 40 + 6 x 1 bytes of spare on a 512-byte page.
    EXPECT_EQ(refusal(0x8E, fx3Geometry(512)), "553 Spare area too small for the sector ECC of the map page");
    // Exactly R blocks of image: no data blocks, the map copies at 0 and 1.
    Geometry exact = part();
    exact.imgBlocks = 96;
    SchemeHarness& hh = up(0x4C, exact);
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 2u);
    EXPECT_EQ(hh.translate(1)->at(3), 4095u);
}

TEST_F(Fx3, SelectionAndUserDataLine) {
    SchemeHarness& hh = up(0x4C, part());
    EXPECT_TRUE(host.BlockEnableGet(1, 4000));
    EXPECT_TRUE(host.BlockEnableGet(1, 4001));
    // (4096 + 224) x 4000 x 64 bytes.
    EXPECT_TRUE(host.logContains("Max user data size = 1105920000 bytes"));
    // The map blocks take their spare words; data blocks only with the spare area programmed.
    EXPECT_EQ(hh.scheme()->NumWordsProgPerPageGet(4000, 0), 4320u);
    EXPECT_EQ(hh.scheme()->NumWordsProgPerPageGet(3, 0), 4320u);
    EXPECT_EQ(hh.scheme()->NumWordsReadPerPageGet(3, 0), 4320u);
    hh.scheme()->m_bProgSpare = 0;
    EXPECT_EQ(hh.scheme()->NumWordsProgPerPageGet(3, 0), 4096u);
    EXPECT_EQ(hh.scheme()->NumWordsProgPerPageGet(4001, 0), 4320u);
    EXPECT_EQ(hh.scheme()->NumWordsReadPerPageGet(4001, 0), 4096u);
}

TEST_F(Fx3, ScratchMapAllocationFailureIsRefused) {
    SchemeHarness& hh = harness(part());
    ASSERT_TRUE(hh.build(0x4C));
    host.failAllocAt(1);
    EXPECT_FALSE(hh.powerUp().has_value());
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().message, "Malloc is not successful.");
    EXPECT_EQ(host.errors().back().file, "..\\BBMgr_Datalight_v3");
}

// ---- MarvelECC spare codes ----

TEST_F(Fx3, MonahansCodesAtTheirSpareOffsetsOnBothBusWidths) {
    struct Case {
        Geometry g;
        UL sectors;
    } cases[] = {{part(), 8}, {fx3Geometry(2048, 8), 4}, {fx3Geometry(2048, 16), 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.g.dataWidth));
        SchemeHarness& hh = up(0x8E, c.g, {7});
        const UL D = hh.scheme()->NumBlocksReadGet(), M = c.sectors * 512;
        for (UL copy = 0; copy < 2; ++copy) {
            const fsw::Page p = pageAt(hh, D + copy, 0);
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
                const std::vector<u8>& b = p.bytes[s];
                std::vector<u8> spare(b.begin() + std::ptrdiff_t(M), b.end());
                for (UL j = 0; j < c.sectors; ++j) {
                    u8 e[6];
                    monahans::ECC_Monahans_6BYTE(&b[512 * j], e, 1);  // the natural order's words
                    EXPECT_EQ(slice(spare, 40 + 6 * j, 6), std::vector<u8>(e, e + 6)) << j;
                    std::fill(spare.begin() + std::ptrdiff_t(40 + 6 * j), spare.begin() + std::ptrdiff_t(46 + 6 * j),
                              0xFF);
                }
                EXPECT_EQ(spare, std::vector<u8>(spare.size(), 0xFF));
            }
        }
    }
    // A map page's first sector with the header and two entries is not all ones: its code is not zero.
    SchemeHarness& hh = up(0x8E, part());
    const fsw::Page p = pageAt(hh, 4000, 0);
    EXPECT_NE(slice(p.bytes[0], 4096 + 40, 6), bytes({0, 0, 0, 0, 0, 0}));
}

// ---- TI X-Loader ----

TEST_F(Fx3, TiDefaultsOnThisPart) {
    SchemeHarness& hh = up(0x8D, part());
    auto* m = static_cast<BBMgr_TI_XL_FFX3*>(hh.scheme());
    EXPECT_EQ(m->m_Img1Pad, 1u);
    EXPECT_EQ(m->m_Img2Pad, 56u);
    EXPECT_EQ(m->m_RbaBlocks, 92u);  // Rt = 3 x 3931 / 128
    EXPECT_EQ(m->m_RbaStart, 4004u);
    EXPECT_EQ(m->NumBlocksProgGet(), 4006u);
    for (const char* line : {"1st ptn, start at blk #0, total #52 blks\n",
                             "2nd ptn, start at blk #53, total #56 blks\n", "FFX ptn, start at blk #165\n"})
        EXPECT_TRUE(host.logContains(line)) << line;
    EXPECT_FALSE(host.BlockEnableGet(1, 52));
    EXPECT_FALSE(host.BlockEnableGet(1, 109));
    EXPECT_FALSE(host.BlockEnableGet(1, 164));
    EXPECT_TRUE(host.BlockEnableGet(1, 108));
    EXPECT_TRUE(host.BlockEnableGet(1, 165));
    const fsw::Page p = pageAt(hh, 4004, 0);
    // 3839 = 0xEFF (eleven ones): bit 31 clear; 262144 words per block: low 16 bits 0, bit 15 set; 92 = 0x5C (four
    // ones): 0x805C.
    EXPECT_EQ(slice(p.bytes[0], 8, 24),
              bytes({0xFF, 0x0E, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x0E, 0x00, 0x00,
                     0x00, 0x80, 0x00, 0x08, 0xFF, 0xFF, 0x5C, 0x80, 0x5C, 0x80, 0xFF, 0xFF}));
}

struct TiCase {
    const char* name;
    std::set<UL> bad;            // socket index 1
    std::map<UL, UL> moves;      // logical -> physical on socket index 1
    std::map<UL, u32> entries;   // map entries besides the pair
    const char* line = nullptr;  // the socket fails with it
    std::vector<std::pair<const char*, UL>> settings = {};
};

TEST_F(Fx3, TiPlacementPerBadBlockPattern) {
    const TiCase cases[] = {
        {"one bad block in image 1", {10}, {{9, 9}, {10, 11}, {51, 52}, {53, 53}}, {}},
        {"two bad blocks below 53",
         {10, 30},
         {},
         {},
         "There are too many bad blocks in Image 1 on the device need:2 blocks of padding on DUT3 \n"},
        {"padding 1 and image 2", {52, 60}, {{51, 51}, {59, 59}, {60, 61}, {108, 109}}, {}},
        {"block 53", {53}, {{53, 54}, {108, 109}}, {}},
        {"file-system block 200", {200}, {{200, 4093}, {199, 199}}, {{2, 0x00000023}}},
        {"file-system blocks 200 and 4093", {200, 4093}, {{200, 4092}}, {{2, kBad}, {3, 0x00000023}}},
        {"bad block before image 1",
         {1},
         {},
         {},
         "There are 1 bad blocks before Image 1 on the device on DUT3 \n",
         {{"TI Parition: 1st Image Start Block", 4}, {"TI Partition: 1st Image Code Size (blocks)", 40}}},
        {"region before image 1 without bad blocks",
         {60},
         {{1, 1}, {3, 3}, {4, 4}, {60, 61}},
         {},
         nullptr,
         {{"TI Parition: 1st Image Start Block", 4}, {"TI Partition: 1st Image Code Size (blocks)", 40}}},
    };
    for (const TiCase& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearEventLog();
        for (auto [n, v] : c.settings) host.setValue(n, v);
        SchemeHarness& hh = up(0x8D, part(), c.bad);
        for (auto [n, v] : c.settings) host.removeSetting(n);
        if (c.line) {
            EXPECT_TRUE(host.logContains(c.line)) << c.line;
            EXPECT_EQ(hh.failedMask(), 0x2);
            continue;
        }
        EXPECT_EQ(hh.failedMask(), 0);
        for (auto [l, phys] : c.moves) {
            EXPECT_EQ(hh.translate(l)->at(1), phys) << l;
            EXPECT_EQ(hh.translate(l)->at(0), l) << l;
        }
        const fsw::Page p = pageAt(hh, 4004, 0);
        for (UL k = 0; k < 1016; ++k) {
            const auto e = c.entries.find(k);
            const u32 want = k < 2 ? kCopy : e == c.entries.end() ? kAllOnes : e->second;
            ASSERT_EQ(le32(p.bytes[1], 32 + 4 * k), want) << k;
        }
    }
}

TEST_F(Fx3, TiRefusalsAndChecks) {
    struct Case {
        std::vector<std::pair<const char*, UL>> settings;
        const char* message;
    } cases[] = {
        {{{"TI Partition: 2nd Image Start Block", 200}}, "553 Image 1 followed by 2 then File System"},
        {{{"TI Partition: 1st Image Code Size (blocks)", 54}}, "553 Image 1 followed by 2 then File System"},
        {{{"TI Partition: 2nd Image Code Size (blocks)", 113}}, "553 Image 1 followed by 2 then File System"},
        {{{"TI Partition: 2nd Image Code Size (blocks)", 0xFFFFFFF0}}, "553 Image 1 followed by 2 then File System"},
        {{{"TI Partition: FS Image Start Block", 4096}}, "553 FS Image Start Block lies outside the device"},
    };
    for (const Case& c : cases) {
        for (auto [n, v] : c.settings) host.setValue(n, v);
        EXPECT_EQ(refusal(0x8D, part()), c.message);
        for (auto [n, v] : c.settings) host.removeSetting(n);
    }
    // The four X-Loader maps come from the host.
    SchemeHarness& hh = harness(part());
    host.failAllocAt(3);
    EXPECT_FALSE(hh.build(0x8D));
    EXPECT_EQ(host.errors().back().message, "Malloc is not successful.");
}

TEST_F(Fx3, TiReserveChecksFailOnlyThatSocket) {
    Geometry g = part();
    g.maxBadBlks = 96;
    // Rt - 2 = 90 file-system bad blocks pass, 91 fail the socket with the reserve line.
    SchemeHarness& a = up(0x8D, g, range(200, 90));
    EXPECT_EQ(a.failedMask(), 0);
    EXPECT_EQ(a.translate(289)->at(1), 4004u);
    host.clearEventLog();
    SchemeHarness& b = up(0x8D, g, range(200, 91));
    EXPECT_EQ(b.failedMask(), 0x2);
    EXPECT_TRUE(host.logContains("Reserved block array too small, need:91 blocks on DUT2 \n"));
    EXPECT_EQ(b.translate(4004)->at(1), kAllOnes);
    EXPECT_EQ(b.translate(4004)->at(0), 4094u);
}

// ---- FlashFX Pro 4.1 ----

struct V41Case {
    const char* name;
    std::vector<std::pair<const char*, UL>> settings;
    int status;              // spare offset of 0x0F, -1 none
    UL ecc1, ecc2, sectors;  // ECC copies of sectors 0 .. sectors - 1
    std::vector<const char*> lines;
};

TEST_F(Fx3, V41SpareFieldsPerSetting) {
    const V41Case cases[] = {
        {"defaults",
         {},
         7,
         12,
         8,
         1,
         {"Two copies of ECC result stored from #12 and #8 of spare area, 0 based.",
          "Block Status is stored at #7th byte of spare area, 0 based. will be updated"}},
        {"hardware ECC",
         {{"Hardware ECC", 1}},
         3,
         0,
         0,
         0,
         {"HW ECC will be used for the header.", "Block Status is stored at #3th byte"}},
        {"header ECC off", {{"FlashFX: Header ECC", 0}}, -1, 0, 0, 0, {}},
        {"ECC1 222 ignored", {{"ECC1 store from", 222}}, 7, 12, 8, 1, {"stored from #12 and #8"}},
        {"ECC1 221 taken", {{"ECC1 store from", 221}}, 7, 221, 8, 8, {"stored from #221 and #8"}},
        {"distance 0", {{"ECC1 store from", 8}, {"ECC2 store from", 8}}, 7, 8, 8, 0, {}},
        {"all eight sectors",
         {{"ECC1 store from", 40}, {"ECC2 store from", 16}},
         15,
         40,
         16,
         8,
         {"Block Status is stored at #15th byte"}},
        {"status beyond the spare", {{"Block Status Position", 224}}, -1, 12, 8, 1, {"!Block Status is stored"}},
        // Copies that do not overlap for more sectors than the page has: its eight only.
        {"wide distance", {{"ECC1 store from", 120}, {"ECC2 store from", 8}}, 7, 120, 8, 8, {}},
    };
    for (const V41Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearEventLog();
        for (auto [n, v] : c.settings) host.setValue(n, v);
        SchemeHarness& hh = up(0xD2, part(), {300});
        for (auto [n, v] : c.settings) host.removeSetting(n);
        for (const char* l : c.lines) EXPECT_EQ(host.logContains(l[0] == '!' ? l + 1 : l), l[0] != '!') << l;
        for (UL copy = 0; copy < 2; ++copy) {
            const fsw::Page p = pageAt(hh, 4000 + copy, 0);
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
                const std::vector<u8>& b = p.bytes[s];
                std::vector<u8> want(224, 0xFF);
                if (c.status >= 0) want[std::size_t(c.status)] = 0x0F;
                for (UL j = 0; j < c.sectors; ++j) {
                    const std::vector<u8> e = fx3V41Code(&b[512 * j]);
                    for (UL i = 0; i < 3; ++i) {
                        if (c.ecc1 + 3 * j + 3 <= 224) want[c.ecc1 + 3 * j + i] = e[i];
                        want[c.ecc2 + 3 * j + i] = e[i];
                    }
                }
                ASSERT_EQ(slice(b, 4096, 224), want) << "socket " << s << " copy " << copy;
            }
            // A second hand-out gives the same page.
            EXPECT_EQ(pageAt(hh, 4000 + copy, 0).bytes[2], p.bytes[2]);
        }
        // Data pages stay the image's.
        EXPECT_EQ(pageAt(hh, 3, 0).bytes[0], hh.imagePage(3, 0));
    }
}

TEST_F(Fx3, V41HeaderEccOffGivesTheFlashFx30Pages) {
    SchemeHarness& a = up(0x4C, part(), {10, 4095});
    const fsw::Page p30 = pageAt(a, 4000, 0);
    host.setValue("FlashFX: Header ECC", 0);
    SchemeHarness& b = up(0xD2, part(), {10, 4095});
    EXPECT_EQ(pageAt(b, 4000, 0).bytes[1], p30.bytes[1]);
}

TEST_F(Fx3, V41FieldsOnTheSixteenBitBus) {
    // The ECC lands at its offsets in the part's order; the status byte, set in
    // the bus's order, on the other byte of its 16-bit word.
    Geometry g = fx3Geometry(2048, 16);
    host.setValue("ECC1 store from", 20);
    host.setValue("ECC2 store from", 8);
    SchemeHarness& hh = up(0xD2, g);
    const fsw::Page p = pageAt(hh, 10, 0);
    const std::vector<u8>& b = p.bytes[0];
    std::vector<u8> want(64, 0xFF);
    want[6] = 0x0F;
    for (UL j = 0; j < 4; ++j) {
        const std::vector<u8> e = fx3V41Code(&b[512 * j]);
        for (UL i = 0; i < 3; ++i) want[20 + 3 * j + i] = want[8 + 3 * j + i] = e[i];
    }
    EXPECT_EQ(slice(b, 2048, 64), want);
    EXPECT_EQ(slice(b, 0, 8), bytes({0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C}));
}

TEST_F(Fx3, OmapOnDieEccRangeAndSpareByte) {
    SchemeHarness& hh = up(0xD4, part());
    EXPECT_TRUE(host.logContains("OMAP ECC result store from #2 byte of spare area, 0 based.\n"));
    BadBlockMgr* m = hh.scheme();
    for (int b : {0, 3}) EXPECT_EQ(m->QueryExpOnChipECCState(b), 0) << b;
    for (int b : {4, 4000, 4001}) EXPECT_EQ(m->QueryExpOnChipECCState(b), 15) << b;
    EXPECT_EQ(m->QueryExpOnChipECCState(-1), 0);
    for (UL copy = 0; copy < 2; ++copy) {
        std::vector<u8> want(224, 0xFF);
        want[3] = 0;
        EXPECT_EQ(slice(pageAt(hh, 4000 + copy, 0).bytes[3], 4096, 224), want);
    }
    struct Case {
        UL value, kept;
        const char* warning;
    } cases[] = {{200, 2, "WARNNING! The value 200 of [ECC store from] is invalid, max #199 allowed\n"},
                 {199, 199, nullptr}};
    for (const Case& c : cases) {
        host.clearEventLog();
        host.setValue("ECC store from", c.value);
        host.setValue("OMAP ECC Block Cnt", 10);
        SchemeHarness& h2 = up(0xD4, part());
        auto* o = static_cast<BBMgrDatalight_v41_OMAP*>(h2.scheme());
        EXPECT_EQ(o->m_OmapEccPos, c.kept);
        EXPECT_EQ(o->QueryExpOnChipECCState(9), 0);
        EXPECT_EQ(o->QueryExpOnChipECCState(10), 15);
        if (c.warning) {
            EXPECT_TRUE(host.logContains(c.warning));
        } else {
            EXPECT_FALSE(host.logContains("WARNNING"));
        }
    }
    // 16-bit bus: byte 3 in the part's order.
    host.removeSetting("ECC store from");
    SchemeHarness& h16 = up(0xD4, fx3Geometry(2048, 16));
    std::vector<u8> want(64, 0xFF);
    want[3] = 0;
    EXPECT_EQ(slice(pageAt(h16, 10, 0).bytes[0], 2048, 64), want);
}

// 0xD2 as a composite builds and drives it: by identifier from the registry,
// with the block counts of the FlashFX area beginning at device block A.
TEST_F(Fx3, V41DrivenAsAnInnerScheme) {
    const UL A = 1024, N = kN - A;  // inner R = 3072 x 24 / 1024 = 72, D = 3000
    BadBlockMgr::BBQueryFunc q = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0xD2, &q));
    const char* name = nullptr;
    ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(q, &name));
    EXPECT_STREQ(name, "Datalight FlashFX Pro 4.1");
    Geometry g = part();
    g.devBlocks = g.imgBlocks = N;
    BadBlockMgr::BB_SCHEME_PARAMS params = g.params(&host);
    BadBlockMgr* inner = nullptr;
    ASSERT_TRUE(host.callVoid([&] {
        ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(q, &params, &inner));
        inner->Initialize();
        inner->NewImageDataNotify();
    }));
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(host.BlockEnableGet(1, 3000));
    EXPECT_TRUE(host.BlockEnableGet(1, 3001));
    // The area's bad blocks in inner numbers: outer 1100 and 4095 on socket index 2.
    int result = -1;
    ASSERT_TRUE(host.callVoid([&] {
        inner->NewDevicesNotify();
        inner->ReportBadBlock(0x4, 1100 - A);
        inner->ReportBadBlock(0x4, 4095 - A);
        result = inner->BadBlocksReadNotify();
    }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(inner->NumBlocksProgGet(), 3002u);
    UL phys[4];
    inner->BlockNumTranslate(3000, phys);
    EXPECT_EQ(phys[2] + A, 4093u);
    EXPECT_EQ(phys[0] + A, 4094u);
    inner->BlockNumTranslate(1100 - A, phys);
    EXPECT_EQ(phys[2] + A, 4092u);
    EXPECT_EQ(phys[1] + A, 1100u);
    // Page 0 of map copy 0: the four buffers with the 4.1 fields, which the composite then overwrites.
    fsw::Window w(g, 3000);
    UC* buf[4] = {};
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    inner->PageDataGet(3000, 0, mode, buf, w.info);
    ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (UC* b : buf) {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b[4096 + 7], 0x0F);
        std::fill(b + 4096, b + 4096 + 8, 0x00);
    }
    EXPECT_EQ(le32(std::vector<u8>(buf[2], buf[2] + 64), 32 + 4 * 3), 0x80000000u + 1100 - A);
    inner->DeleteObj();
    EXPECT_EQ(host.liveAllocations(), 0u);
}

}  // namespace

// ---- on the board, other geometries ----

namespace {

struct EdgeCase {
    const char* name;
    bool fails;  // socket index 1 fails
    std::function<std::set<UL>(UL dev, UL reserve, UL dataFrom)> bad;
};

class Fx3Edges : public HostFixture {};

// Each scheme's row on 512 + 16 and 2048 + 64 parts, 8- and 16-bit, through the
// board: layout, parts, read-back and the map pages decoded, with bad blocks at
// the reserve's top, alternating top blocks, and R - 2 and R - 1 bad data blocks.
TEST_F(Fx3Edges, MapsOnSmallAndLargePagesOnBothBusWidths) {
    const EdgeCase cases[] = {
        {"reserve top", false,
         [](UL d, UL, UL) {
             return std::set<UL>{d - 1, d - 2, d - 3};
         }},
        {"bad block below the top block", false,
         [](UL d, UL, UL from) {
             return std::set<UL>{d - 2, from + 1};
         }},
        // Two pairs of a good block above a bad one use up a reserve of six before the map pair.
        {"alternating top blocks", true,
         [](UL d, UL, UL from) {
             return std::set<UL>{d - 2, d - 4, from + 1};
         }},
        {"R - 2 data blocks", false, [](UL, UL r, UL from) { return range(from + 1, r - 2); }},
        {"R - 1 data blocks", true, [](UL, UL r, UL from) { return range(from + 1, r - 1); }},
    };
    for (UL id : {0x4Cu, 0x8Eu, 0x8Du, 0xD2u, 0xD4u}) {
        const SchemeRow* row = findRow(id);
        ASSERT_NE(row, nullptr);
        for (UL main : {512u, 2048u})
            for (UC width : {UC(8), UC(16)}) {
                if (id == 0x8E && main == 512) continue;  // refused: no room for the Monahans codes
                Geometry g = fx3Geometry(main, width);
                g.imgBlocks = row->geo.imgBlocks;
                const UL reserve = id == 0x8D ? 3 * (g.devBlocks - 12) / 128 : g.devBlocks * 24 / 1024;
                for (const EdgeCase& c : cases) {
                    SCOPED_TRACE(std::to_string(id) + " " + std::to_string(main) + "/" + std::to_string(width) + " " +
                                 c.name);
                    sim::Host h;
                    row->setup(h, g);
                    BoardHarness hh(h, g);
                    hh.bad[1] = c.bad(g.devBlocks, reserve, id == 0x8D ? 12 : 0);
                    ASSERT_TRUE(hh.start(id)) << (h.errors().empty() ? "" : h.errors().back().message);
                    ASSERT_TRUE(hh.powerUp().has_value());
                    EXPECT_EQ(hh.failedMask(), c.fails ? 0x2 : 0x0);
                    SchemeRow r = *row;
                    r.geo = g;
                    Layout L;
                    for (const auto& f : hh.walkAndCheck(r, L)) ADD_FAILURE() << f;
                    EXPECT_TRUE(h.memoryErrors().empty());
                }
            }
    }
}

}  // namespace
