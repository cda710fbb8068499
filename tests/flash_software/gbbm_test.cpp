// The GBBM control pages and "Samsung GBBM2": the replacement assignment, the
// generated pages byte for byte against hand-worked buffers (their EccGen3
// fields re-derived bit by bit), the hand-out by page size and bus width, the
// layout checks and the range errors.
#include <gtest/gtest.h>

#include <cstring>

#include "FlashSoftware.h"
#include "GbbmPages.h"
#include "GbbmRows.h"
#include "flash_software/BBMgr_GBBM2.h"
#include "flash_software/BBMgr_GBBM2_UPCB.h"
#include "flash_software/XsrControlPages.h"

using namespace testkit;
using fsw::slice;

namespace gbbm {

using gbbmpages::ecc3;
using gbbmpages::header;

// A one-sector map's main area: the marker, then (bad, replacement - RBA start).
std::vector<u8> map(std::initializer_list<std::pair<UL, UL>> entries, UL rbaStart, UL mainBytes) {
    std::vector<u8> b(mainBytes, 0xFF);
    b[0] = 0xFE, b[1] = 0xFC, b[2] = 0x01, b[3] = 0x00;
    size_t at = 4;
    for (auto [bad, repl] : entries) {
        const UL off = repl - rbaStart;
        b[at] = u8(bad), b[at + 1] = u8(bad >> 8), b[at + 2] = u8(off), b[at + 3] = u8(off >> 8);
        at += 4;
    }
    return b;
}
// The 512-word 8-bit spare: the 24-bit page field (none: -1), then FE FF FF,
// the plain EccGen3 of the first 512 bytes, 00 00, FF x 5.
std::vector<u8> spare512(const std::vector<u8>& main, long field) {
    std::vector<u8> s(16, 0xFF);
    size_t at = 0;
    if (field >= 0) {
        s[0] = u8(field), s[1] = u8(field >> 8), s[2] = u8(field >> 16);
        at = 3;
    }
    const std::vector<u8> e = ecc3(main.data(), false);
    const u8 tail[13] = {0xFE, 0xFF, 0xFF, e[0], e[1], e[2], 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::memcpy(s.data() + at, tail, 13);
    return s;
}
std::vector<u8> cat(std::vector<u8> a, const std::vector<u8>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Geometry geo512() {
    Geometry g;
    g.devBlocks = 64;
    g.imgBlocks = 64;
    g.pagesPerBlk = 8;
    g.mainWords = 512;
    g.spareWords = 16;
    g.maxBadBlks = 6;
    return g;
}
Geometry geoWide(UL mainWords) {
    Geometry g = geo512();
    g.dataWidth = 16;
    g.mainWords = mainWords;
    g.spareWords = mainWords / 32;
    return g;
}

}  // namespace gbbm

using namespace gbbm;

// ---- the replacement assignment, as a pure function ----

struct AssignCase {
    const char* name;
    int controls;
    std::vector<UL> listed;  // list order
    xsr::ControlBlocks control;
    std::vector<UL> replacement;
    bool overflow;
};

TEST(XsrAssignment, ControlBlocksAndReplacementsFromBothEnds) {
    using xsr::kNone;
    // 64 blocks, RBA 55..63, unlocked area from 28.
    const AssignCase cases[] = {
        {"no bad blocks", 3, {}, {kNone, kNone, 55, 56, 63, kNone}, {}, false},
        {"no bad blocks, six", 6, {}, {55, 56, 57, 58, 63, 62}, {}, false},
        {"bad RBA start and last block", 3, {55, 63}, {kNone, kNone, 56, 57, 62, kNone}, {55, 63}, false},
        {"bad RBA start and last block, six", 6, {55, 63}, {56, 57, 58, 59, 62, 61}, {55, 63}, false},
        // Locked ones from the top down, unlocked ones from the bottom up, in list order.
        {"both areas", 3, {5, 10, 30, 40}, {kNone, kNone, 55, 56, 63, kNone}, {62, 61, 57, 58}, false},
        {"both areas past listed RBA blocks",
         3,
         {5, 30, 57, 61},
         {kNone, kNone, 55, 56, 63, kNone},
         {62, 58, 57, 61},
         false},
        {"both areas, six", 6, {5, 30}, {55, 56, 57, 58, 63, 62}, {61, 59}, false},
        // Nine RBA blocks: three control blocks and six replacements fill it.
        {"full", 3, {1, 2, 3, 30, 31, 32}, {kNone, kNone, 55, 56, 63, kNone}, {62, 61, 60, 57, 58, 59}, false},
        {"one more crosses",
         3,
         {1, 2, 3, 30, 31, 32, 33},
         {kNone, kNone, 55, 56, 63, kNone},
         {62, 61, 60, 57, 58, 59, 60},
         true},
        {"six, crossed", 6, {1, 2, 30, 31}, {55, 56, 57, 58, 63, 62}, {61, 60, 59, 60}, true},
    };
    for (const AssignCase& c : cases) {
        SCOPED_TRACE(c.name);
        const xsr::Assignment a = xsr::AssignReplacements(c.listed, 64, 55, 28, c.controls);
        EXPECT_EQ(a.control.free1, c.control.free1);
        EXPECT_EQ(a.control.free2, c.control.free2);
        EXPECT_EQ(a.control.firstUPCB, c.control.firstUPCB);
        EXPECT_EQ(a.control.secondUPCB, c.control.secondUPCB);
        EXPECT_EQ(a.control.firstLPCB, c.control.firstLPCB);
        EXPECT_EQ(a.control.secondLPCB, c.control.secondLPCB);
        EXPECT_EQ(a.replacement, c.replacement);
        EXPECT_EQ(a.overflow, c.overflow);
    }
}

// ---- "Samsung GBBM2" ----

class Gbbm2 : public SchemeFixture {
protected:
    SchemeHarness& start(const Geometry& g, std::function<void(sim::Host&)> edit = nullptr) {
        harnessImage(host, g);
        gbbmSettings(host, g, 3);
        if (edit) edit(host);
        return harness(g);
    }
    const sim::Host::Error& lastError() const { return host.errors().back(); }
};

TEST_F(Gbbm2, RegisteredWithItsNameAndFile) {
    BadBlockMgr::BBQueryFunc f = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0x21, &f));
    void* a = nullptr;
    ASSERT_TRUE(f(BadBlockMgr::BBQ_NAME, &a));
    EXPECT_STREQ(static_cast<const char*>(a), "Samsung GBBM2");
    ASSERT_TRUE(f(BadBlockMgr::BBQ_FILE_NAME, &a));
    EXPECT_STREQ(static_cast<const char*>(a), "..\\BBMgr_GBBM2");
}

// 512 + 16 bytes: every control page byte for byte.
TEST_F(Gbbm2, SmallPagesByteForByte) {
    const Geometry g = geo512();  // UBA 2, RBA 55..63, unlocked from 28
    SchemeHarness& hh = start(g);
    ASSERT_TRUE(hh.build(0x21));
    EXPECT_TRUE(host.logContains("m_usRBAStartNo=55, m_usRBABlkAmount=9"));
    EXPECT_TRUE(host.logContains("m_usUBAStartNo=2"));
    EXPECT_TRUE(host.logContains("m_UnlockedAreaStartBlk=28"));
    hh.bad[0] = {5, 30, 55, 63};
    ASSERT_EQ(hh.powerUp(), 0);
    BadBlockMgr& m = *hh.scheme();
    const UL U = 64 - 2 - 9;
    EXPECT_EQ(m.NumBlocksProgGet(), U + 3);
    EXPECT_EQ(m.NumBlocksReadGet(), U);
    // Socket 0: LPCB 62, UPCB 56 and 57; 5 -> 61, 30 -> 58. The others: 63, 55 and 56.
    EXPECT_EQ(*hh.translate(U), (std::array<UL, 4>{56, 55, 55, 55}));
    EXPECT_EQ(*hh.translate(U + 1), (std::array<UL, 4>{57, 56, 56, 56}));
    EXPECT_EQ(*hh.translate(U + 2), (std::array<UL, 4>{62, 63, 63, 63}));
    EXPECT_EQ(*hh.translate(3), (std::array<UL, 4>{61, 5, 5, 5}));
    EXPECT_EQ(*hh.translate(28), (std::array<UL, 4>{58, 30, 30, 30}));
    EXPECT_EQ(*hh.translate(0), (std::array<UL, 4>{2, 2, 2, 2}));

    const std::vector<u8> upcb = header("ULOCKPCH", 57, 512), lpcb = header("LOCKPCHD", 62, 512);
    const std::vector<u8> ubmp = map({{30, 58}}, 55, 512), lbmp = map({{5, 61}}, 55, 512);
    // The page fields name the RBA start and the last block, not the blocks taken.
    const std::vector<u8> want[3][8] = {
        {cat(upcb, spare512(upcb, 55 * 8)), {}, {}, {}, cat(ubmp, spare512(ubmp, 55 * 8 + 2))},
        {},
        {cat(lpcb, spare512(lpcb, 63 * 8)), {}, {}, {}, cat(lbmp, spare512(lbmp, -1))},
    };
    const std::vector<u8> erased(528, 0xFF);
    for (UL d = 0; d < 3; ++d) {
        fsw::Window w(g, U + d);
        for (UL p = 0; p < 8; ++p) {
            SCOPED_TRACE("control " + std::to_string(d) + " page " + std::to_string(p));
            const fsw::Page got = fsw::pageOf(m, g, w, U + d, p);
            if (d == 2 && (p == 2 || p == 3)) {
                EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_GANG);
                EXPECT_EQ(got.bytes[0], hh.imagePage(U + 2, p));
                continue;
            }
            const std::vector<u8>& exp = d == 1 || p == 2 || p == 3 ? erased : want[d][p < 2 ? 0 : 4];
            EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
            EXPECT_EQ(got.bytes[0], exp);
        }
    }
    // A socket without bad blocks: the maps hold only their marker.
    fsw::Window w(g, U);
    const std::vector<u8> empty = map({}, 55, 512);
    EXPECT_EQ(fsw::pageOf(m, g, w, U, 4).bytes[1], cat(empty, spare512(empty, 55 * 8 + 2)));
    const std::vector<u8> other = header("ULOCKPCH", 56, 512);
    EXPECT_EQ(fsw::pageOf(m, g, w, U, 0).bytes[1], cat(other, spare512(other, 55 * 8)));
    // Control blocks are programmed with their spare whatever the flag.
    m.m_bProgSpare = 0;
    EXPECT_EQ(m.NumWordsProgPerPageGet(U, 0), 528u);
    EXPECT_EQ(m.NumWordsProgPerPageGet(U - 1, 0), 512u);
    EXPECT_EQ(m.NumWordsReadPerPageGet(U, 0), 512u);
}

// 127 listed blocks in one map pass; one more fails the socket.
TEST_F(Gbbm2, MapAtItsLimitAndOneMore) {
    for (UL n : {127u, 128u}) {
        SCOPED_TRACE(n);
        host.clearEventLog();
        Geometry g = geo512();
        g.devBlocks = g.imgBlocks = 512;
        g.pagesPerBlk = 8;
        g.maxBadBlks = 140;  // RBA 369..511
        SchemeHarness& hh = start(g);
        ASSERT_TRUE(hh.build(0x21));
        const GbbmAreas a = gbbmAreas(g, 3);
        for (UL i = 0; i < n; ++i) hh.bad[2].insert(a.unlocked + i);
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), n == 127 ? 0u : 4u);
        EXPECT_EQ(host.logContains("Map table is too small for 128 blocks on DUT3 \n"), n == 128);
        if (n == 128) continue;
        fsw::Window w(g, a.user);
        const std::vector<u8> page = fsw::pageOf(*hh.scheme(), g, w, a.user, 4).bytes[2];
        // The last entry fills the sector: the unlocked area's 127th block -> the 127th after the UPCB blocks.
        EXPECT_EQ(slice(page, 508, 4),
                  (fsw::bytes({int((a.unlocked + 126) & 0xFF), int((a.unlocked + 126) >> 8), 2 + 126, 0})));
    }
}

// 512 words on 16 bits: whole pages, the spare all 0xFF, swapped in pairs
// unless option 8 is set.
TEST_F(Gbbm2, SixteenBitSmallPagesBothByteOrders) {
    for (u32 option : {0u, 1u}) {
        SCOPED_TRACE(option);
        const Geometry g = geoWide(512);
        SchemeHarness& hh = start(g, [&](sim::Host& h) { h.setJobOption(8, option); });
        ASSERT_TRUE(hh.build(0x21));
        hh.bad[1] = {30};
        ASSERT_EQ(hh.powerUp(), 0);
        const UL U = 53;
        fsw::Window w(g, U);
        std::vector<u8> hdr = cat(header("ULOCKPCH", 56, 1024), std::vector<u8>(32, 0xFF));
        std::vector<u8> ubmp = cat(map({{30, 57}}, 55, 1024), std::vector<u8>(32, 0xFF));
        if (option == 0) fsw::swapPairs(hdr), fsw::swapPairs(ubmp);
        const std::vector<u8> got = fsw::pageOf(*hh.scheme(), g, w, U, 0).bytes[1];
        EXPECT_EQ(got, hdr);
        EXPECT_EQ(fsw::pageOf(*hh.scheme(), g, w, U, 5).bytes[1], ubmp);
        if (option == 0) {
            EXPECT_EQ(got[0], 'L');   // the signature's second character
            EXPECT_EQ(got[8], 0x00);  // the version's high byte
        }
    }
}

// 1024 words on 16 bits: four sectors and four spare chunks composed per page.
TEST_F(Gbbm2, LargePagesComposedBySector) {
    for (u32 option : {0u, 1u}) {
        SCOPED_TRACE(option);
        const Geometry g = geoWide(1024);  // 2048 + 64 bytes
        SchemeHarness& hh = start(g, [&](sim::Host& h) { h.setJobOption(8, option); });
        ASSERT_TRUE(hh.build(0x21));
        hh.bad[0] = {5, 30};
        ASSERT_EQ(hh.powerUp(), 0);
        BadBlockMgr& m = *hh.scheme();
        const UL U = 53;
        auto order = [&](std::vector<u8> b) {
            if (option == 0) fsw::swapPairs(b);
            return b;
        };
        std::vector<u8> spare(16, 0xFF);
        spare[5] = 0xFE;
        spare = order(spare);
        const std::vector<u8> ff(512, 0xFF), ff16(16, 0xFF);
        const std::vector<u8> upcb = order(header("ULOCKPCH", 56, 512));
        const std::vector<u8> ubmp = order(map({{30, 57}}, 55, 512)), lbmp = order(map({{5, 62}}, 55, 512));
        std::vector<u8> mark = ff;
        std::copy(ubmp.begin(), ubmp.begin() + 4, mark.begin());
        auto page = [](std::initializer_list<std::vector<u8>> parts) {
            std::vector<u8> b;
            for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
            return b;
        };
        fsw::Window w0(g, U), w2(g, U + 2);
        EXPECT_EQ(fsw::pageOf(m, g, w0, U, 0).bytes[0], page({upcb, upcb, ff, ff, spare, spare, ff16, ff16}));
        EXPECT_EQ(fsw::pageOf(m, g, w0, U, 1).bytes[0], page({ubmp, ubmp, mark, mark, spare, spare, spare, spare}));
        EXPECT_EQ(fsw::pageOf(m, g, w0, U, 2).bytes[0], std::vector<u8>(2112, 0xFF));
        // The LPCB block's page 0 is its image page with the header laid over sectors 0 and 1.
        const std::vector<u8> img = hh.imagePage(U + 2, 0);
        const std::vector<u8> lpcb = order(header("LOCKPCHD", 63, 512));
        std::vector<u8> want = img;
        std::copy(lpcb.begin(), lpcb.end(), want.begin());
        std::copy(lpcb.begin(), lpcb.end(), want.begin() + 512);
        std::copy(spare.begin(), spare.end(), want.begin() + 2048);
        std::copy(spare.begin(), spare.end(), want.begin() + 2064);
        const fsw::Page l0 = fsw::pageOf(m, g, w2, U + 2, 0);
        EXPECT_EQ(l0.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        EXPECT_EQ(l0.bytes[0], want);
        std::vector<u8> lmark = ff;
        std::copy(lbmp.begin(), lbmp.begin() + 4, lmark.begin());
        EXPECT_EQ(fsw::pageOf(m, g, w2, U + 2, 1).bytes[0],
                  page({lbmp, lbmp, lmark, lmark, spare, spare, spare, spare}));
        fsw::Window w1(g, U + 1);
        EXPECT_EQ(fsw::pageOf(m, g, w1, U + 1, 0).bytes[0], std::vector<u8>(2112, 0xFF));
    }
}

struct GeometryCase {
    const char* name;
    UL mainWords, spareWords;
    UC width;
    bool powerUpRaises;  // else the first control page raises
    UL line;
    const char* message;
};

TEST_F(Gbbm2, PageSizesOutsideTheLayoutAreRefused) {
    const GeometryCase cases[] = {
        {"2048 words, 8 bits", 2048, 64, 8, false, 1678, "Under development."},
        {"1024 words, 8 bits", 1024, 32, 8, true, 0, "Not defined spare area."},
        {"256 words", 256, 8, 8, true, 0, "Under development."},
        {"this part", 4096, 224, 8, true, 0, "Not defined spare area."},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry g = geo512();
        g.mainWords = c.mainWords, g.spareWords = c.spareWords, g.dataWidth = c.width;
        SchemeHarness& hh = start(g);
        ASSERT_TRUE(hh.build(0x21));
        if (c.powerUpRaises) {
            EXPECT_FALSE(hh.powerUp().has_value());
        } else {
            ASSERT_EQ(hh.powerUp(), 0);
            fsw::Window w(g, 53);
            UC* buf[4] = {};
            BadBlockMgr::DATA_MODE_E mode;
            EXPECT_THROW(hh.scheme()->PageDataGet(53, 0, mode, buf, w.info), HostError);
        }
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(lastError().code, 552u);
        EXPECT_EQ(lastError().message, c.message);
        EXPECT_EQ(lastError().file, "..\\BBMgr_GBBM2");
        if (c.line) {
            EXPECT_EQ(lastError().line, c.line);
        }
    }
}

struct SettingCase {
    const char* name;
    std::function<void(sim::Host&)> edit;
    UL imgBlocks;
    UL line;
    const char* message;
};

TEST_F(Gbbm2, LayoutChecksInOrder) {
    auto set = [](const char* n, u32 v) { return [=](sim::Host& h) { h.setValue(n, v); }; };
    const SettingCase cases[] = {
        {"image beyond the part", nullptr, 65, 423, "Image blks exceed device blks"},
        {"UBA beyond the part", set("UBA area: Start block", 64), 64, 426, "UBA area exceeds device size."},
        {"RBA beyond the part", [](sim::Host& h) { h.setValue("RBA area: Start block", 56); }, 64, 429,
         "RBA area exceeds device size."},
        {"RBA not at the end", [](sim::Host& h) { h.setValue("RBA area: Start block", 54); }, 64, 440,
         "RBA area is not at the end of the device"},
        {"UBA in the RBA", set("UBA area: Start block", 60), 64, 444, "UBA start block is in RBA area."},
        {"unlocked below UBA", set("Unlocked area: Start block", 1), 64, 447,
         "Start of second partition is below UBA start"},
        {"unlocked in the RBA", set("Unlocked area: Start block", 55), 64, 450,
         "Start of second partition overlaps with RBA area"},
        {"missing OS start", [](sim::Host& h) { h.removeSetting("OS: Start block"); }, 64, 408,
         "Missing parameter: OS: Start block"},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry g = geo512();
        g.imgBlocks = c.imgBlocks;
        SchemeHarness& hh = start(g, c.edit);
        EXPECT_FALSE(hh.build(0x21));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(lastError().code, 553u);
        EXPECT_EQ(lastError().line, c.line);
        EXPECT_EQ(lastError().message, c.message);
    }
}

// Mended: an RBA below three blocks, or beyond the part, would size the lists
// from a wrapped count; an image shorter than UBA + RBA would wrap the user
// block count. All three are refused with 553.
TEST_F(Gbbm2, RbaAndImageSizesThatWouldWrap) {
    const SettingCase cases[] = {
        {"RBA of 2", [](sim::Host& h) { h.setValue("RBA area: Number of blocks", 2); }, 64, 337,
         "RBA area must hold at least 3 blocks"},
        {"RBA of 0", [](sim::Host& h) { h.setValue("RBA area: Number of blocks", 0); }, 64, 337,
         "RBA area must hold at least 3 blocks"},
        {"RBA larger than the part", [](sim::Host& h) { h.setValue("RBA area: Number of blocks", 0xFFFFFFFF); }, 64,
         337, "RBA area exceeds device size."},
        {"image shorter than UBA + RBA", nullptr, 10, 0, "Image blks below UBA and RBA blks"},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry g = geo512();
        g.imgBlocks = c.imgBlocks;
        harnessImage(host, g);
        gbbmSettings(host, geo512(), 3);
        if (c.edit) c.edit(host);
        SchemeHarness& hh = harness(g);
        EXPECT_FALSE(hh.build(0x21));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(lastError().code, 553u);
        if (c.line) {
            EXPECT_EQ(lastError().line, c.line);
        }
        EXPECT_EQ(lastError().message, c.message);
    }
}

TEST_F(Gbbm2, RangeErrorsAndSelection) {
    const Geometry g = geo512();
    SchemeHarness& hh = start(g);
    ASSERT_TRUE(hh.build(0x21));
    const UL U = 53;
    // The three control blocks are selected for programming and erasing.
    for (UL b = U; b < U + 3; ++b) {
        EXPECT_TRUE(host.BlockEnableGet(1, b));
        EXPECT_TRUE(host.BlockEnableGet(0, b));
    }
    ASSERT_EQ(hh.powerUp(), 0);
    BadBlockMgr& m = *hh.scheme();
    fsw::Window w(g, U);
    UC* buf[4] = {};
    BadBlockMgr::DATA_MODE_E mode;
    UL phys[4];
    struct Case {
        UL block, page;
        bool translate;
        UL line;
    };
    const Case cases[] = {
        {U + 3, 0, false, 1484}, {U + 4, 0, false, 1468}, {U, 9, false, 1468},
        {U + 3, 0, true, 1725},  {U + 4, 0, true, 1715},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        if (c.translate) EXPECT_THROW(m.BlockNumTranslate(c.block, phys), HostError);
        else EXPECT_THROW(m.PageDataGet(c.block, c.page, mode, buf, w.info), HostError);
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(lastError().code, 40u);
        EXPECT_EQ(lastError().line, c.line);
    }
}

// ---- "Samsung GBBM2_UPCB" ----

class Gbbm2Upcb : public Gbbm2 {
protected:
    SchemeHarness& startUpcb(const Geometry& g, u32 location, u32 option = 1) {
        return start(g, [&](sim::Host& h) {
            h.setValue("LPCB location in image file", location);
            h.setJobOption(8, option);
        });
    }
};

TEST_F(Gbbm2Upcb, RegisteredAndReadsItsControlBlocks) {
    BadBlockMgr::BBQueryFunc f = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0x1C, &f));
    void* a = nullptr;
    ASSERT_TRUE(f(BadBlockMgr::BBQ_NAME, &a));
    EXPECT_STREQ(static_cast<const char*>(a), "Samsung GBBM2_UPCB");
    ASSERT_TRUE(f(BadBlockMgr::BBQ_FILE_NAME, &a));
    EXPECT_STREQ(static_cast<const char*>(a), "..\\BBMgr_GBBM2_UPCB");
    SchemeHarness& hh = startUpcb(geo512(), 0);
    ASSERT_TRUE(hh.build(0x1C));
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 56u);
    EXPECT_EQ(hh.scheme()->NumBlocksReadGet(), 56u);
}

// 512 words on 16 bits take the 8-bit spare rule: the page field and the
// tail with the code of the first 512 bytes, then the pair swap.
TEST_F(Gbbm2Upcb, SixteenBitSmallPagesCarryTheEightBitSpare) {
    for (u32 option : {0u, 1u}) {
        SCOPED_TRACE(option);
        const Geometry g = geoWide(512);
        SchemeHarness& hh = startUpcb(g, 0, option);
        ASSERT_TRUE(hh.build(0x1C));
        hh.bad[3] = {4};
        ASSERT_EQ(hh.powerUp(), 0);
        fsw::Window w(g, 53, 3);
        const std::vector<u8> hdr = header("ULOCKPCH", 56, 1024), lbmp = map({{4, 62}}, 55, 1024);
        auto page = [](const std::vector<u8>& main, const std::vector<u8>& spare16) {
            std::vector<u8> b = cat(main, spare16);
            b.resize(1056, 0xFF);
            return b;
        };
        std::vector<u8> want0 = page(hdr, spare512(hdr, 55 * 8)), want4 = page(lbmp, spare512(lbmp, -1));
        if (option == 0) fsw::swapPairs(want0), fsw::swapPairs(want4);
        EXPECT_EQ(fsw::pageOf(*hh.scheme(), g, w, 53, 1).bytes[3], want0);
        EXPECT_EQ(fsw::pageOf(*hh.scheme(), g, w, 55, 4).bytes[3], want4);
        // The LPCB block's pages 2 and 3 are its own image pages whatever the location.
        EXPECT_EQ(fsw::pageOf(*hh.scheme(), g, w, 55, 2).bytes[3], hh.imagePage(55, 2));
    }
}

struct LocationCase {
    u32 setting;
    UL used;  // the location taken
    const char* line;
    UL lpcbImageBlock;  // image block whose page 0 lies under the LPCB header
};

// 2048 words on 8 bits: each control block's page 0 is its image page under
// the header; the LPCB block's comes from the image's last block unless the
// location is 0 (a value above 2 is reported and taken as 0).
TEST_F(Gbbm2Upcb, LargePagesOverTheImageByLocation) {
    const LocationCase cases[] = {
        {0, 0, "m_LPCB_Location=0, Next block after UPCB#2", 55},
        {1, 1, "m_LPCB_Location=1, Last block of device image", 63},
        {2, 2, "m_LPCB_Location=2, Last block of device image (DLL handle)", 63},
        {5, 0, "Error: m_LPCB_Location = 5 is larger than 2", 55},
    };
    for (const LocationCase& c : cases) {
        SCOPED_TRACE(c.line);
        host.clearEventLog();
        Geometry g = geo512();
        g.mainWords = 2048, g.spareWords = 64, g.pagesPerBlk = 4;
        SchemeHarness& hh = startUpcb(g, c.setting);
        ASSERT_TRUE(hh.build(0x1C));
        EXPECT_TRUE(host.logContains(c.line));
        EXPECT_EQ(static_cast<BBMgr_GBBM2_UPCB*>(hh.scheme())->m_LPCB_Location, c.used);
        hh.bad[0] = {56};  // the RBA's second block: UPCB 55 and 57
        ASSERT_EQ(hh.powerUp(), 0);
        BadBlockMgr& m = *hh.scheme();
        fsw::Window w(g, 53, 3);  // the last block lies outside it: fetched from the host
        std::vector<u8> spare(16, 0xFF);
        spare[5] = 0xFE;
        auto over = [&](std::vector<u8> img, const std::vector<u8>& hdr) {
            for (int k = 0; k < 2; ++k) {
                std::copy(hdr.begin(), hdr.end(), img.begin() + 512 * k);
                std::copy(spare.begin(), spare.end(), img.begin() + 2048 + 16 * k);
            }
            return img;
        };
        // Each UPCB header names the other UPCB block.
        EXPECT_EQ(fsw::pageOf(m, g, w, 53, 0).bytes[0], over(hh.imagePage(53, 0), header("ULOCKPCH", 57, 512)));
        EXPECT_EQ(fsw::pageOf(m, g, w, 54, 0).bytes[0], over(hh.imagePage(54, 0), header("ULOCKPCH", 55, 512)));
        EXPECT_EQ(fsw::pageOf(m, g, w, 53, 0).bytes[1], over(hh.imagePage(53, 0), header("ULOCKPCH", 56, 512)));
        EXPECT_EQ(fsw::pageOf(m, g, w, 54, 0).bytes[1], over(hh.imagePage(54, 0), header("ULOCKPCH", 55, 512)));
        EXPECT_EQ(fsw::pageOf(m, g, w, 55, 0).bytes[0],
                  over(hh.imagePage(c.lpcbImageBlock, 0), header("LOCKPCHD", 63, 512)));
        const std::vector<u8> ubmp = map({}, 55, 512);
        std::vector<u8> mark(512, 0xFF);
        std::copy(ubmp.begin(), ubmp.begin() + 4, mark.begin());
        const std::vector<u8> mapPage = cat(cat(cat(cat(ubmp, ubmp), mark), mark),
                                            cat(cat(spare, spare), cat(spare, spare)));
        EXPECT_EQ(fsw::pageOf(m, g, w, 54, 1).bytes[0], mapPage);
        EXPECT_EQ(fsw::pageOf(m, g, w, 55, 2).bytes[0], std::vector<u8>(2112, 0xFF));
    }
}

// On 16 bits with option 8 = 0 the second UPCB header's block field is swapped
// like the rest of the header.
TEST_F(Gbbm2Upcb, SwappedBlockFieldOfTheSecondHeader) {
    const Geometry g = geoWide(1024);
    SchemeHarness& hh = startUpcb(g, 0, 0);
    ASSERT_TRUE(hh.build(0x1C));
    ASSERT_EQ(hh.powerUp(), 0);
    fsw::Window w(g, 54);
    const std::vector<u8> p = fsw::pageOf(*hh.scheme(), g, w, 54, 0).bytes[2];
    std::vector<u8> hdr = header("ULOCKPCH", 55, 512);
    fsw::swapPairs(hdr);
    EXPECT_EQ(slice(p, 0, 512), hdr);
    EXPECT_EQ(slice(p, 512, 512), hdr);
    EXPECT_EQ(slice(p, 10, 2), fsw::bytes({0x00, 55}));
    EXPECT_EQ(slice(p, 1024, 1024), slice(hh.imagePage(54, 0), 1024, 1024));
}

// Reading back: with location 1 the LPCB block goes to the image's last block,
// otherwise to its own place. Mended: when the last block lies outside the
// read window the read is refused (40) instead of landing in a copy.
TEST_F(Gbbm2Upcb, ReadBackPlacementByLocation) {
    for (u32 location : {0u, 1u, 2u}) {
        SCOPED_TRACE(location);
        Geometry g = geo512();
        g.mainWords = 2048, g.spareWords = 64, g.pagesPerBlk = 4;
        SchemeHarness& hh = startUpcb(g, location);
        ASSERT_TRUE(hh.build(0x1C));
        ASSERT_EQ(hh.powerUp(), 0);
        BadBlockMgr& m = *hh.scheme();
        fsw::Window all(g, 0, 64);
        const UL P = g.pageBytes();
        for (UL page : {0u, 3u}) {
            UC* dest = nullptr;
            m.PageDataGetRead(55, page, dest, all.info);
            const UL block = location == 1 ? 63 : 55;
            EXPECT_EQ(dest, all.bytes.data() + (block * 4 + page) * P);
            m.PageDataGetRead(54, page, dest, all.info);
            EXPECT_EQ(dest, all.bytes.data() + (54 * 4 + page) * P);
        }
        fsw::Window near(g, 53, 3);
        UC* dest = nullptr;
        if (location == 1) {
            EXPECT_THROW(m.PageDataGetRead(55, 0, dest, near.info), HostError);
            EXPECT_EQ(lastError().code, 40u);
            EXPECT_TRUE(host.logContains("The LPCB block reads back into image block 63, outside the read window\n"));
        } else {
            m.PageDataGetRead(55, 0, dest, near.info);
            EXPECT_EQ(dest, near.bytes.data() + 2 * 4 * P);
        }
    }
}

TEST_F(Gbbm2Upcb, ExtraPagesFromTheWindowOrTheHost) {
    Geometry g = geo512();
    g.mainWords = 2048, g.spareWords = 64, g.pagesPerBlk = 4;
    SchemeHarness& hh = startUpcb(g, 1);
    ASSERT_TRUE(hh.build(0x1C));
    ASSERT_EQ(hh.powerUp(), 0);
    auto& m = *static_cast<BBMgr_GBBM2_UPCB*>(hh.scheme());
    fsw::Window w(g, 10, 2);
    UC* buf[4] = {};
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    m.PageDataGetExtra(11, 2, mode, buf, w.info);  // in the window
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(buf[0], w.bytes.data() + (4 + 2) * g.pageBytes());
    EXPECT_EQ(buf[3], buf[0]);
    // Before the window and after it: copies from the host's image.
    for (UL block : {9u, 40u}) {
        m.PageDataGetExtra(block, 1, mode, buf, w.info);
        EXPECT_EQ(std::vector<u8>(buf[0], buf[0] + g.pageBytes()), hh.imagePage(block, 1));
        EXPECT_FALSE(buf[0] >= w.bytes.data() && buf[0] < w.bytes.data() + w.bytes.size());
    }
    EXPECT_THROW(m.PageDataGetExtra(64, 0, mode, buf, w.info), HostError);
    EXPECT_EQ(lastError().line, 1759u);
    // The host's image ends before the scheme's image blocks do.
    Geometry shortImage = g;
    shortImage.imgBlocks = 30;
    harnessImage(host, shortImage);
    EXPECT_THROW(m.PageDataGetExtra(40, 0, mode, buf, w.info), HostError);
    EXPECT_EQ(lastError().code, 40u);
    EXPECT_EQ(lastError().line, 1773u);
}
