// "Samsung GBBM2.2 For VEM File" (0x4D) through the harness: the partition
// table read up to the first missing setting and its count, the byte-size
// division, the worked layout of a 4096-block part (control blocks, headers,
// maps, translation), the large pages' map and header assembly with the
// four-byte code, the 16-bit pages and the refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "SchemeHarness.h"
#include "flash_software/BBMgr_GBBM2_VEM_RFS121.h"
#include "flash_software/BBMgr_Samsung_GBBM2_XSR.h"
#include "flash_software/BBMgr_ADI_XSR.h"
#include "ParityCodes.h"

using namespace testkit;

namespace {

using Bytes = std::vector<u8>;
constexpr UL kId = 0x4D;
constexpr UL kMissing = ~UL(0);

UL le16(const Bytes& b, std::size_t at) { return UL(b[at] | b[at + 1] << 8); }
UL le32(const Bytes& b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// The settings of the worked layout: RBA of 64 blocks at D - 64, UBA 0, unlocked from 100.
void areas(sim::Host& host, UL D) {
    host.setValue("Unlocked area: Start block", 100);
    host.setValue("RBA area: Start block", D - 64);
    host.setValue("RBA area: Number of blocks", 64);
    host.setValue("UBA area: Start block", 0);
    host.setValue("Partition Table Format start size", 0);
}
void partitions(sim::Host& host, const std::vector<std::array<UL, 4>>& parts) {
    static const char* const kFields[4] = {"ID", "Attribute", "Start", "Length"};
    for (std::size_t i = 0; i < parts.size(); ++i)
        for (int f = 0; f < 4; ++f)
            if (parts[i][size_t(f)] != kMissing)
                host.setValue("Partition " + std::to_string(i + 1) + " " + kFields[f], parts[i][size_t(f)]);
}

Geometry part(UL blocks = 4096, UL pages = 4, UC width = 8, UL mainWords = 2048) {
    Geometry g;
    g.devBlocks = g.imgBlocks = blocks;
    g.pagesPerBlk = pages;
    g.maxBadBlks = 58;
    g.dataWidth = width;
    g.mainWords = mainWords;
    g.spareWords = mainWords / 32;
    return g;
}

class GbbmVem : public SchemeFixture {
protected:
    // (No default argument for the bad sets: clang leaves its set constructor undefined.)
    SchemeHarness& built(const Geometry& g) { return built(g, BadSets()); }
    SchemeHarness& built(const Geometry& g, const BadSets& bad) {
        for (UL b = g.imgBlocks - 58; b < g.devBlocks; ++b) host.select(1, b, false);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(kId)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        return hh;
    }
    BBMgr_GBBM2_VEM_RFS121& scheme() { return *static_cast<BBMgr_GBBM2_VEM_RFS121*>(h->scheme()); }
    static const PageSource* page(const Layout& L, int s, UL b, UL p) {
        for (const auto& w : L.phys[size_t(s)].at(L.translation.at(b)[size_t(s)]))
            if (w.logical == b && w.pages.size() > p) return &w.pages[p];
        return nullptr;
    }
};

}  // namespace

// Partitions read up to the first missing one; the count is 1 + the starts
// that are not 0; the partition page holds that many entries (places never
// read are 0), at most 31.
TEST_F(GbbmVem, PartitionTableAndCount) {
    struct Case {
        const char* name;
        std::vector<std::array<UL, 4>> parts;
        UL num;
        const char* lines[2];
    };
    std::vector<std::array<UL, 4>> all;
    for (UL i = 0; i < 31; ++i) all.push_back({0x20 + i, 0, 10 * (i + 1), 5});
    const Case cases[] = {
        {"starts 0, 100, 300",
         {{0x10, 1, 0, 100}, {0x11, 0, 100, 200}, {0x12, 0, 300, 50}},
         3,
         {"Partition info number is 3 \n",
          "Last partition info = 3, ID =   12, Attribute =    0, Start =  12C, m_Length =   32, \n"}},
        {"starts 10, 100, 300", {{0x10, 1, 10, 90}, {0x11, 0, 100, 200}, {0x12, 0, 300, 50}}, 4, {nullptr, nullptr}},
        {"31 partitions", all, 31, {nullptr, nullptr}},
        {"partition 1 missing",
         {{kMissing, 0, 0, 0}},
         1,
         {"Partition info number is 0 \n",
          "Last partition info = 0, ID =    0, Attribute =    0, Start =    0, m_Length =    0, \n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearSettings();
        host.clearEventLog();
        areas(host, 512);
        partitions(host, c.parts);
        SchemeHarness& hh = built(part(512));
        EXPECT_EQ(scheme().m_partition_num, c.num);
        for (const char* l : c.lines) {
            if (l) {
                EXPECT_TRUE(host.logContains(l)) << l;
            }
        }
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        const UL U = 512 - 64;
        const Bytes& p0 = page(L, 0, U + 4, 0)->bytes;  // LPCB header and partition page
        const Bytes parti(p0.begin() + 1024, p0.begin() + 1536);
        EXPECT_EQ(std::string(parti.begin(), parti.begin() + 8), "XSRPARTI");
        EXPECT_EQ(le32(parti, 12), c.num);
        for (UL k = 0; k < c.num; ++k) {
            const std::array<UL, 4> want = k < c.parts.size() && c.parts[k][0] != kMissing ? c.parts[k]
                                                                                           : std::array<UL, 4>{};
            for (int f = 0; f < 4; ++f)
                EXPECT_EQ(le32(parti, 16 + 16 * k + 4 * size_t(f)), want[size_t(f)]) << k << "/" << f;
        }
    }
}

// Bytes to blocks: 64 pages of 2048 main bytes a block (131072 bytes).
TEST_F(GbbmVem, StartSizeInBytes) {
    areas(host, 512);
    host.setValue("Partition Table Format start size", 1);
    partitions(host, {{0x10, 0, 262144, 131071}, {0x11, 0, 131072 * 5 - 1, 131072 * 3}});
    SchemeHarness& hh = built(part(512, 64));
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    const Bytes& p0 = page(L, 2, 512 - 64 + 4, 0)->bytes;
    EXPECT_EQ(le32(p0, 1024 + 16 + 8), 2u);
    EXPECT_EQ(le32(p0, 1024 + 16 + 12), 0u);
    EXPECT_EQ(le32(p0, 1024 + 32 + 8), 4u);
    EXPECT_EQ(le32(p0, 1024 + 32 + 12), 3u);
}

// RBA of 64 blocks at 4032, UBA 0, unlocked from 100: control blocks 4032,
// 4033, 4034, 4035, 4095, 4094; U = 4032; the headers name 4035 and 4095.
// Bad blocks 50 and 200 on socket index 1: 4093 and 4036 in the maps.
TEST_F(GbbmVem, WorkedLayout) {
    areas(host, 4096);
    partitions(host, {{0x10, 0, 0, 100}});
    BadSets bad;
    bad[1] = {50, 200};
    SchemeHarness& hh = built(part(), bad);
    EXPECT_EQ(scheme().m_UserBlkCount, 4032u);
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 4038u);
    for (UL b = 4032; b < 4038; ++b) EXPECT_TRUE(host.selected(1, b) && host.selected(0, b)) << b;
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    const UL control[6] = {4032, 4033, 4034, 4035, 4095, 4094};
    for (UL k = 0; k < 6; ++k) EXPECT_EQ(L.translation.at(4032 + k)[0], control[k]) << k;
    EXPECT_EQ(L.translation.at(200)[1], 4036u);
    EXPECT_EQ(L.translation.at(200)[0], 200u);
    EXPECT_EQ(L.translation.at(50)[1], 4093u);
    const Bytes& upcb = page(L, 1, 4034, 0)->bytes;
    EXPECT_EQ(std::string(upcb.begin(), upcb.begin() + 8), "ULOCKPCH");
    EXPECT_EQ(Bytes(&upcb[10], &upcb[12]), (Bytes{0xC3, 0x0F}));
    const Bytes& lpcb = page(L, 1, 4036, 0)->bytes;
    EXPECT_EQ(std::string(lpcb.begin(), lpcb.begin() + 8), "LOCKPCHD");
    EXPECT_EQ(Bytes(&lpcb[10], &lpcb[12]), (Bytes{0xFF, 0x0F}));
    const Bytes& ubmp = page(L, 1, 4034, 1)->bytes;
    const Bytes& lbmp = page(L, 1, 4036, 1)->bytes;
    EXPECT_EQ(Bytes(&ubmp[4], &ubmp[8]), (Bytes{0xC8, 0x00, 0x04, 0x00}));
    EXPECT_EQ(Bytes(&lbmp[4], &lbmp[8]), (Bytes{0x32, 0x00, 0x3D, 0x00}));
    // The large map page: sector 1 repeats sector 0, sectors 2 and 3 hold the
    // marker only, every spare chunk is chunk 0 (with sector 0's code).
    EXPECT_TRUE(std::equal(&ubmp[0], &ubmp[512], &ubmp[512]));
    for (UL c : {2u, 3u}) {
        EXPECT_EQ(Bytes(&ubmp[512 * c], &ubmp[512 * c + 4]), (Bytes{0xFE, 0xFC, 0x01, 0x00}));
        EXPECT_TRUE(std::all_of(&ubmp[512 * c + 4], &ubmp[512 * (c + 1)], [](u8 b) { return b == 0xFF; }));
    }
    Bytes code(4);
    BBMgr_GBBM2_VEM_RFS121::GetECC(ubmp.data(), code.data());
    for (UL c = 0; c < 4; ++c) {
        const Bytes chunk(&ubmp[2048 + 16 * c], &ubmp[2048 + 16 * c + 16]);
        EXPECT_EQ(Bytes(chunk.begin(), chunk.begin() + 8), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF}));
        EXPECT_EQ(Bytes(chunk.begin() + 8, chunk.begin() + 12), code) << c;
    }
    // The header page: sectors 2, 3 and their chunks erased.
    EXPECT_TRUE(std::all_of(&upcb[1024], &upcb[2048], [](u8 b) { return b == 0xFF; }));
    EXPECT_EQ(page(L, 1, 4034, 2)->bytes, Bytes(hh.geo.pageBytes(), 0xFF));
}

// The four-byte code's worked values.
TEST_F(GbbmVem, FourByteCode) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, u8>> set;  // bytes of an all-zero sector
        bool ff;
        Bytes want;
    };
    const Case cases[] = {
        {"all 0xFF", {}, true, {0xFF, 0xFF, 0xFF, 0xF0}},
        {"all zero", {}, false, {0xFF, 0xFF, 0xFF, 0xF0}},
        {"bit 0 of byte 0", {{0, 1}}, false, {0xAA, 0xAA, 0xAA, 0xA0}},
        {"bit 0 of bytes 0 and 1", {{0, 1}, {1, 1}}, false, {0xFC, 0xFF, 0xFF, 0xF0}},
    };
    for (const Case& c : cases) {
        Bytes d(512, c.ff ? 0xFF : 0x00), out(4);
        for (auto [at, v] : c.set) d[at] = v;
        BBMgr_GBBM2_VEM_RFS121::GetECC(d.data(), out.data());
        EXPECT_EQ(out, c.want) << c.name;
    }
}

// A 512-word 16-bit part with job option 8 at 0: the pages byte-swapped after
// their spare (bytes 5 and 21 FE), the first sector copied over bytes 512-1023.
TEST_F(GbbmVem, SixteenBitSmallPages) {
    areas(host, 512);
    partitions(host, {{0x10, 0, 0, 100}});
    Geometry g = part(512, 8, 16, 512);
    SchemeHarness& hh = built(g);
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    Bytes p = page(L, 0, 448 + 2, 0)->bytes;
    for (std::size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
    EXPECT_EQ(std::string(p.begin(), p.begin() + 8), "ULOCKPCH");
    EXPECT_TRUE(std::equal(&p[0], &p[512], &p[512]));
    EXPECT_EQ(p[1024 + 5], 0xFE);
    EXPECT_EQ(p[1024 + 21], 0xFE);
}

TEST_F(GbbmVem, Refusals) {
    struct Case {
        const char* name;
        UL rbaStart, rbaSize;
        UL code;
        const char* message;
    };
    const Case cases[] = {
        {"RBA not at the end", 4096 - 65, 64, 553, "RBA area is not at the end of the device"},
        {"RBA below 6 blocks", 4096 - 5, 5, 553, "RBA area must hold at least 6 blocks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearSettings();
        areas(host, 4096);
        host.setValue("RBA area: Start block", c.rbaStart);
        host.setValue("RBA area: Number of blocks", c.rbaSize);
        SchemeHarness& hh = harness(part());
        EXPECT_FALSE(hh.build(kId));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, c.code);
        EXPECT_EQ(host.errors().back().message, c.message);
    }
    // This part's 4096-byte pages: refused at the first power-up.
    host.clearSettings();
    areas(host, 4096);
    Geometry g = partGeometry(58);
    g.imgBlocks = g.devBlocks;
    SchemeHarness& hh = harness(g);
    ASSERT_TRUE(hh.build(kId));
    EXPECT_FALSE(hh.powerUp().has_value());
    EXPECT_EQ(host.errors().back().message, "Not defined spare area.");
}

// ---- "Samsung GBBM2 XSR" (0x106) ----

namespace {
constexpr UL kXsr = 0x106;

// RBA of 32 blocks at D - 32, UBA 0, unlocked from 100.
void xsrAreas(sim::Host& host, UL D) {
    host.setValue("Unlocked area: Start block", 100);
    host.setValue("RBA area: Start block", D - 32);
    host.setValue("RBA area: Number of blocks", 32);
    host.setValue("UBA area: Start block", 0);
    host.setValue("Partition Table Format start size", 0);
}
Geometry wide1024(UL blocks = 4096) { return part(blocks, 4, 16, 1024); }
Bytes unswapped(Bytes p) {
    for (std::size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
    return p;
}

class GbbmXsr : public GbbmVem {
protected:
    // (No default argument for the bad sets: clang leaves its set constructor undefined.)
    SchemeHarness& builtXsr(const Geometry& g) { return builtXsr(g, BadSets()); }
    SchemeHarness& builtXsr(const Geometry& g, const BadSets& bad) {
        for (UL b = g.imgBlocks - 29; b < g.devBlocks; ++b) host.select(1, b, false);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(kXsr)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        return hh;
    }
};
}  // namespace

// RBA of 32 blocks at 4064: UPCB 4064 and 4065, LPCB 4095; U = 4064; the
// headers name 4065 and 4095; with 4064 bad on socket index 2 its UPCB blocks
// are 4065 and 4066 and the unlocked replacements start at 4067. The PARTI
// page: header, entries, then 0x00; empty maps FE FC 01 00 / FE FC 00 00.
TEST_F(GbbmXsr, WorkedLayoutAndPages) {
    xsrAreas(host, 4096);
    partitions(host, {{0x10, 1, 0, 100}, {0x11, 0, 100, 3964}});
    BadSets bad;
    bad[2] = {4064, 300};
    SchemeHarness& hh = builtXsr(wide1024(), bad);
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 4067u);
    EXPECT_EQ(hh.scheme()->NumBlocksReadGet(), 4064u);
    for (UL b = 4064; b < 4067; ++b) EXPECT_TRUE(host.selected(1, b) && host.selected(0, b)) << b;
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    EXPECT_EQ(L.translation.at(4064)[0], 4064u);
    EXPECT_EQ(L.translation.at(4065)[0], 4065u);
    EXPECT_EQ(L.translation.at(4066)[0], 4095u);
    EXPECT_EQ(L.translation.at(4064)[2], 4065u);
    EXPECT_EQ(L.translation.at(4065)[2], 4066u);
    EXPECT_EQ(L.translation.at(300)[2], 4067u);
    const Bytes upcb = unswapped(page(L, 0, 4064, 0)->bytes), lpcb = unswapped(page(L, 0, 4066, 0)->bytes);
    EXPECT_EQ(Bytes(&upcb[10], &upcb[12]), (Bytes{0xE1, 0x0F}));
    EXPECT_EQ(Bytes(&lpcb[10], &lpcb[12]), (Bytes{0xFF, 0x0F}));
    // The UPCB page's filler sectors and chunks, assembled as handed out (after
    // the generated pages' byte exchange).
    const Bytes& raw = page(L, 0, 4064, 0)->bytes;
    for (UL c : {2u, 3u}) {
        EXPECT_EQ(Bytes(&raw[512 * c + 4], &raw[512 * c + 8]), (Bytes{0x01, 0xF8, 0x00, 0x00})) << c;
        EXPECT_EQ(raw[2048 + 16 * c + 4], 0xFE) << c;
    }
    const Bytes parti(&lpcb[1024], &lpcb[1536]);
    EXPECT_EQ(Bytes(&parti[0], &parti[16]),
              (Bytes{0x50, 0x41, 0x52, 0x54, 0x49, 0, 0, 0, 0x00, 0x10, 0x01, 0x00, 2, 0, 0, 0}));
    EXPECT_EQ(le32(parti, 16), 0x10u);
    EXPECT_EQ(le32(parti, 40), 100u);
    EXPECT_TRUE(std::all_of(&parti[48], &parti[512], [](u8 b) { return b == 0; }));
    const Bytes ubmp = unswapped(page(L, 0, 4064, 1)->bytes), lbmp = unswapped(page(L, 0, 4066, 1)->bytes);
    EXPECT_EQ(Bytes(&ubmp[0], &ubmp[6]), (Bytes{0xFE, 0xFC, 0x01, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(&lbmp[0], &lbmp[6]), (Bytes{0xFE, 0xFC, 0x00, 0x00, 0xFF, 0xFF}));
    const Bytes ubmp2 = unswapped(page(L, 2, 4064, 1)->bytes);
    EXPECT_EQ(Bytes(&ubmp2[4], &ubmp2[8]), (Bytes{0x2C, 0x01, 0x03, 0x00}));  // 300 on 4067 = 4064 + 3
}

// The hand-out code of a 1024-word page, worked: a sector whose only one bit
// is bit 0 of its first 16-bit word (byte 1 = 01) gives AA AA FF AA in chunk
// bytes 8-11; an erased sector keeps FF FF FF FF.
TEST_F(GbbmXsr, SectorCodeWorked) {
    Bytes page(2112, 0xFF);
    std::fill(page.begin(), page.begin() + 512, 0x00);
    page[1] = 0x01;
    BBMgr_Samsung_GBBM2_XSR::SectorCodes(page.data());
    EXPECT_EQ(Bytes(&page[2048 + 8], &page[2048 + 12]), (Bytes{0xAA, 0xAA, 0xFF, 0xAA}));
    EXPECT_EQ(Bytes(&page[2048 + 16 + 8], &page[2048 + 16 + 12]), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

// 2048-word pages are refused when the first control page is handed out;
// partitions are traced as they are read.
TEST_F(GbbmXsr, LargeEightBitRefusedAtHandOut) {
    xsrAreas(host, 512);
    partitions(host, {{0x10, 1, 0, 100}});
    SchemeHarness& hh = builtXsr(part(512));
    EXPECT_NE(debugText().find("m_Partition = 0, m_dwDevicePartitionID =   10, m_dwDevicePartitionAttribute =    1, "
                               "m_dwDevicePartitionStart =    0, m_dwDevicePartitionLength =   64, \n"),
              std::string::npos);
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().message, "Under development.");
}

// ---- "XSR with ADI solution" (0xAC) ----

namespace {
constexpr UL kAdi = 0xAC;

void adiSettings(sim::Host& host, UL D, UL boot, UL unlocked = 100) {
    host.setValue("Unlocked area: Start block", unlocked);
    host.setValue("RBA area: Start block", D - 64);
    host.setValue("RBA area: Number of blocks", 64);
    host.setValue("BootCode SizeBlock", boot);
    host.setValue("Partition Table Format start size", 0);
}

class AdiXsr : public GbbmVem {
protected:
    // (No default argument for the bad sets: clang leaves its set constructor undefined.)
    SchemeHarness& builtAdi(const Geometry& g) { return builtAdi(g, BadSets()); }
    SchemeHarness& builtAdi(const Geometry& g, const BadSets& bad) {
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(kAdi)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        return hh;
    }
};
}  // namespace

// "BootCode SizeBlock" 3 with bad blocks 1 and 5 on socket index 0: logical
// 0, 1, 2 on blocks 0, 2, 3; blocks 3-7 not selected. 6 with 2, 4 and 6 bad:
// the socket fails, the line showing the 2 padding blocks. Two partitions
// read: two entries whatever their starts. The LPCB header (block 4095)
// names 4094.
TEST_F(AdiXsr, BootAreaAndLayout) {
    adiSettings(host, 4096, 3);
    partitions(host, {{0x10, 0, 0, 8}, {0x11, 0, 0, 100}});
    BadSets bad;
    bad[0] = {1, 5};
    bad[3] = {2, 4, 6};  // three below 8: allowed 5
    SchemeHarness& hh = builtAdi(part(), bad);
    EXPECT_EQ(static_cast<BBMgr_ADI_XSR*>(hh.scheme())->m_partition_num, 2);
    for (UL b = 3; b < 8; ++b) EXPECT_FALSE(host.selected(1, b)) << b;
    for (UL b = 4032; b < 4038; ++b) EXPECT_TRUE(host.selected(1, b)) << b;
    EXPECT_FALSE(host.selected(1, 4038));
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0);
    const Layout L = hh.program();
    EXPECT_EQ(L.translation.at(0)[0], 0u);
    EXPECT_EQ(L.translation.at(1)[0], 2u);
    EXPECT_EQ(L.translation.at(2)[0], 3u);
    EXPECT_EQ(L.translation.at(2)[3], 3u);
    const Bytes& lpcb = page(L, 1, 4036, 0)->bytes;
    EXPECT_EQ(L.translation.at(4036)[1], 4095u);
    EXPECT_EQ(std::string(lpcb.begin(), lpcb.begin() + 8), "LOCKPCHD");
    EXPECT_EQ(Bytes(&lpcb[10], &lpcb[12]), (Bytes{0xFE, 0x0F}));
    EXPECT_EQ(le32(lpcb, 1024 + 12), 2u);

    // The map page: sectors 2 and 3 the empty map, each chunk its own sector's code.
    const Bytes& ubmp = page(L, 1, 4034, 1)->bytes;
    for (UL c = 0; c < 4; ++c) {
        Bytes code(3);
        adi_xsr::GetECC(&ubmp[512 * c], code.data(), 1);
        EXPECT_EQ(Bytes(&ubmp[2048 + 16 * c + 8], &ubmp[2048 + 16 * c + 11]), code) << c;
    }
    EXPECT_EQ(Bytes(&ubmp[1024], &ubmp[1030]), (Bytes{0xFE, 0xFC, 0x01, 0x00, 0xFF, 0xFF}));

    host.clearEventLog();
    adiSettings(host, 4096, 6);
    SchemeHarness::setActive(0xF);
    SchemeHarness& h6 = builtAdi(part(), bad);
    ASSERT_EQ(h6.powerUp(), 0);
    EXPECT_EQ(h6.failedMask(), 0x8);
    EXPECT_TRUE(host.logContains(
        "There are too many bad blocks in BootLoader Area on the device need:2 blocks of padding on DUT1 \n"));
}

TEST_F(AdiXsr, CodeAndRefusals) {
    for (UL width : {1u, 2u}) {
        Bytes d(512, 0x00), out(3);
        d[0] = 1;
        adi_xsr::GetECC(d.data(), out.data(), width);
        EXPECT_EQ(out, (Bytes{0xAA, 0xAA, 0xAA})) << width;
        Bytes ff(512, 0xFF);
        adi_xsr::GetECC(ff.data(), out.data(), width);
        EXPECT_EQ(out, (Bytes{0xFF, 0xFF, 0xFF})) << width;
    }
    struct Case {
        const char* name;
        UL boot, unlocked, rbaStart;
        const char* message;
    };
    const Case cases[] = {
        {"boot code of 8", 8, 100, 4032, "bootloader block size overlaps with XSR area"},
        {"unlocked at 7", 3, 7, 4032, "Start of second partition is below UBA start"},
        {"RBA not at the end", 3, 100, 4031, "RBA area is not at the end of the device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearSettings();
        adiSettings(host, 4096, c.boot, c.unlocked);
        host.setValue("RBA area: Start block", c.rbaStart);
        SchemeHarness& hh = harness(part());
        EXPECT_FALSE(hh.build(kAdi));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
    }
}
