// The GBBM v2.2 schemes ("GBBM v2.2 for KLT Image Format", "VEXA GBBM v2.2"):
// six control blocks, the four-sector maps, the "XSRPARTI" and EVEM pages in
// the host work space, and the large pages with the inverted EccGen3 of each
// sector, byte for byte against hand-worked buffers on each page size.
#include <gtest/gtest.h>

#include <cstring>

#include "FlashSoftware.h"
#include "GbbmPages.h"
#include "GbbmRows.h"
#include "flash_software/XsrControlPages.h"

using namespace testkit;
using fsw::slice;

namespace {

using gbbmpages::ecc3;
using gbbmpages::header;

// 0xFF is what erased flash reads as, so this stands for an untouched page or sector and is also
// the base on which the builders below write their fields.
std::vector<u8> allFF(std::size_t n) { return std::vector<u8>(n, 0xFF); }
std::vector<u8> join(std::initializer_list<std::vector<u8>> parts) {
    std::vector<u8> b;
    for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}
// Both writers overwrite bytes already in the buffer and never grow it, so the caller sizes it
// first. This one drops anything above 16 bits.
void le16(std::vector<u8>& b, std::size_t at, UL v) { b[at] = u8(v), b[at + 1] = u8(v >> 8); }
void le32(std::vector<u8>& b, std::size_t at, UL v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = u8(v >> (8 * i));
}
// A four-sector map: entries 127 a sector, each sector with its marker.
std::vector<u8> map4(const std::vector<std::pair<UL, UL>>& entries, UL rbaStart, UL mainBytes) {
    // Each entry pairs a bad block with its replacement, the latter stored relative to rbaStart.
    // {30, 57} with rbaStart 52 becomes 1E 00 05 00. The loop stops at the page size, so a
    // 512-byte page holds one sector of the map and a 1024-byte page two.
    std::vector<u8> b = allFF(mainBytes);
    for (std::size_t k = 0; k < 4 && 512 * (k + 1) <= mainBytes; ++k) {
        const std::size_t at = 512 * k;
        // The marker goes into each sector that fits, even one without entries, so an empty map
        // still differs from an erased page.
        b[at] = 0xFE, b[at + 1] = 0xFC, b[at + 2] = 0x01, b[at + 3] = 0x00;
        // The 4 marker bytes and 127 entries of 4 bytes fill the 512 exactly. Entry 126 ends
        // sector 0 at offset 508, and entry 127 opens sector 1 at offset 516.
        for (std::size_t j = 0; j < 127 && 127 * k + j < entries.size(); ++j) {
            le16(b, at + 4 + 4 * j, entries[127 * k + j].first);
            le16(b, at + 6 + 4 * j, entries[127 * k + j].second - rbaStart);
        }
    }
    return b;
}
// The row settings' two partitions.
std::vector<u8> parti(UL mainBytes, UL count = 2) {
    // count may be 0, 1 or 2, the rows of parts. With 0 the header stays and everything from byte
    // 16 on is 0xFF.
    std::vector<u8> b = allFF(mainBytes);
    std::memcpy(b.data(), "XSRPARTI", 8);
    b[8] = 0x00, b[9] = 0x10, b[10] = 0x01, b[11] = 0x00;
    le32(b, 12, count);
    // These rows have to agree with what gbbm22Settings gives the host. Their last two words run
    // on from each other: 2 + 20 = 22, where the second row begins, and 22 + 28 = 50, the user
    // block count of geo().
    const u32 parts[2][4] = {{0x10, 0x1, 2, 20}, {0x11, 0x0, 22, 28}};
    for (UL i = 0; i < count; ++i)
        for (int f = 0; f < 4; ++f) le32(b, 16 + 16 * i + 4 * size_t(f), parts[i][f]);
    return b;
}
std::vector<u8> evem(UL mainBytes) {
    std::vector<u8> b = allFF(mainBytes);
    // Stored low byte first, this word reads "EVEM" in the page.
    le32(b, 0, 0x4D455645);
    le32(b, 4, 0x200);
    // Two runs of 252 bytes follow the two header words: 8 + 252 = 260 and 260 + 252 = 512, so the
    // information ends with the first sector. The XOR makes the runs differ, so a swapped or
    // repeated run would show up.
    for (int i = 0; i < 252; ++i) b[8 + size_t(i)] = u8(i), b[260 + size_t(i)] = u8(0xA0 ^ i);
    return b;
}
// A large page from four sectors: each sector taken from a page gets the
// large spare with the inverted code of its own bytes; a sector of 0xFF, 0xFF.
std::vector<u8> large(std::initializer_list<std::vector<u8>> sectors, bool swapped) {
    // Main bytes and spares are gathered apart and joined at the end, since the page holds all
    // four sectors first and then the four 16-byte spare chunks: 4 * 512 + 4 * 16 = 2112.
    std::vector<u8> main, spares;
    for (const auto& s : sectors) {
        main.insert(main.end(), s.begin(), s.end());
        std::vector<u8> chunk = allFF(16);
        // An erased sector keeps an erased spare, with neither marker nor code.
        if (s != allFF(512)) {
            chunk[5] = 0xFE;
            // On a swapped bus the marker trades places with its neighbour and lands in byte 4.
            // The code is added after this step, so its three bytes keep their order at 8 to 10.
            if (swapped) std::swap(chunk[4], chunk[5]);
            const auto e = ecc3(s.data(), true);
            std::copy(e.begin(), e.end(), chunk.begin() + 8);
        }
        spares.insert(spares.end(), chunk.begin(), chunk.end());
    }
    return join({main, spares});
}
// For a swapped page the callers swap the whole page before cutting sectors from it, and so leave
// the last argument at its default.
std::vector<u8> sector(const std::vector<u8>& page, int k, bool swapped = false) {
    std::vector<u8> s = slice(page, 512 * size_t(k), 512);
    if (swapped) fsw::swapPairs(s);
    return s;
}

Geometry geo(UL mainWords, UC width, UL pagesPerBlk = 8) {
    Geometry g;  // 64 blocks: UBA 2, RBA 52..63, unlocked from 27, 50 user blocks
    g.imgBlocks = 64;
    g.pagesPerBlk = pagesPerBlk;
    g.mainWords = mainWords;
    // One spare word for 32 main words gives 2048 + 64 = 2112 bytes on 8 bits, and the same 2112
    // bytes for 1024 words on 16 bits.
    g.spareWords = mainWords / 32;
    g.dataWidth = width;
    return g;
}

// The parameter is the identifier of the scheme, so each test runs once for each of the two
// schemes and branches on id() where they differ.
class Gbbm22 : public SchemeFixture, public ::testing::WithParamInterface<UL> {
protected:
    // Image, settings and job option are in place before the harness is made, but the scheme is
    // built later by the test. A test can therefore still change a setting between start() and
    // build(). Option 0 on a 16-bit bus selects swapped bytes, and the default of 1 leaves them in
    // order.
    SchemeHarness& start(const Geometry& g, u32 option = 1) {
        harnessImage(host, g);
        gbbm22Settings(host, g);
        host.setJobOption(8, option);
        return harness(g);
    }
    const sim::Host::Error& lastError() const { return host.errors().back(); }
    UL id() const { return GetParam(); }
    // The number of user blocks in the 64-block geometry, hence also the first logical control
    // block: U and U + 1 are the free pair, U + 2 and U + 3 the upper control blocks, U + 4 and U
    // + 5 the lower ones. Tests with a larger device take their numbers from gbbmAreas instead.
    static constexpr UL U = 50;
};

}  // namespace

TEST_P(Gbbm22, RegisteredWithNamesFilesAndTraces) {
    BadBlockMgr::BBQueryFunc f = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(int(id()), &f));
    void* a = nullptr;
    const char* cls = id() == 0x5F ? "BBMgr_GBBM22_KLTImageFormat" : "BBMgr_GBBM22_VEXA";
    ASSERT_TRUE(f(BadBlockMgr::BBQ_NAME, &a));
    EXPECT_STREQ(static_cast<const char*>(a), id() == 0x5F ? "GBBM v2.2 for KLT Image Format" : "VEXA GBBM v2.2");
    ASSERT_TRUE(f(BadBlockMgr::BBQ_FILE_NAME, &a));
    EXPECT_EQ(std::string(static_cast<const char*>(a)), std::string("..\\") + cls);
    SchemeHarness& hh = start(geo(2048, 8));
    ASSERT_TRUE(hh.build(id()));
    EXPECT_NE(debugText().find(std::string(cls) + "::ctor\n"), std::string::npos);
    // The six control blocks are programmed but not read back as user data: 56 against 50.
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), U + 6);
    EXPECT_EQ(hh.scheme()->NumBlocksReadGet(), U);
    // The destructor's trace can be looked for only after the harness has let the scheme go.
    hh.destroy();
    EXPECT_NE(debugText().find(std::string(cls) + ": dtor\n"), std::string::npos);
}

// 2048 words on 8 bits, then 1024 words on 16 bits swapped (the code taken
// over the swapped bytes and stored as it is).
TEST_P(Gbbm22, LargePagesWithTheCodeOfEverySector) {
    struct Case {
        UL mainWords;
        UC width;
        u32 option;
    };
    for (const Case c : {Case{2048, 8, 1}, Case{1024, 16, 0}, Case{1024, 16, 1}}) {
        SCOPED_TRACE(c.mainWords);
        // Swapping needs both a 16-bit bus and option 0, so the 8-bit case and the last case
        // expect plain order.
        const bool sw = c.option == 0 && c.width == 16, w2048 = c.mainWords == 2048;
        const Geometry g = geo(c.mainWords, c.width);
        SchemeHarness& hh = start(g, c.option);
        ASSERT_TRUE(hh.build(id()));
        hh.bad[1] = {5, 30, 52};  // RBA start bad: free 53, 54, UPCB 55, 56; LPCB 63, 62
        ASSERT_EQ(hh.powerUp(), 0);
        // Sockets without bad blocks keep 52 and 53 free and put the upper pair at 54 and 55.
        // Socket 1 loses 52, so its whole row moves up by one, while the lower pair, counted down
        // from 63, stays the same on all four.
        EXPECT_EQ(*hh.translate(U + 2), (std::array<UL, 4>{54, 55, 54, 54}));
        EXPECT_EQ(*hh.translate(U + 5), (std::array<UL, 4>{62, 62, 62, 62}));
        // Logical numbers start at physical block 2, so logical 3 is the bad block 5 and logical
        // 28 the bad block 30.
        EXPECT_EQ(hh.translate(3)->at(1), 61u);   // locked: from below the second LPCB
        EXPECT_EQ(hh.translate(28)->at(1), 57u);  // unlocked: above the second UPCB
        BadBlockMgr& m = *hh.scheme();
        // Whole pages are swapped here, before sector() and large() see them, so that the code is
        // computed over the swapped bytes.
        auto o = [&](std::vector<u8> b) {
            if (sw) fsw::swapPairs(b);
            return b;
        };
        // Each header names the other block of its pair: on socket 1 the one in block 55 carries
        // 56, and the one in 56 carries 55. The same holds for 63 and 62 below.
        const std::vector<u8> upcb = o(header("ULOCKPCH", 56, 2048)), upcb2 = o(header("ULOCKPCH", 55, 2048));
        const std::vector<u8> lpcb = o(header("LOCKPCHD", 62, 2048)), pt = o(parti(2048)), ev = o(evem(2048));
        // Relative to block 52, the replacements 57 and 61 are stored as 5 and 9.
        const std::vector<u8> ubmp = o(map4({{30, 57}}, 52, 2048)), lbmp = o(map4({{5, 61}}, 52, 2048));
        const std::vector<u8> ff = allFF(512);
        fsw::Window w(g, U, 6);
        auto page = [&](UL d, UL p) { return fsw::pageOf(m, g, w, U + d, p); };
        const fsw::Page u0 = page(2, 0);
        EXPECT_EQ(u0.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        if (w2048) {
            // Each 512-byte sector is stored twice in a row, so a 2048-byte page carries two
            // different sectors: here the header and the first sector of the EVEM page.
            EXPECT_EQ(u0.bytes[1], large({sector(upcb, 0), sector(upcb, 0), sector(ev, 0), sector(ev, 0)}, sw));
            EXPECT_EQ(page(3, 0).bytes[1],
                      large({sector(upcb2, 0), sector(upcb2, 0), sector(ev, 0), sector(ev, 0)}, sw));
            EXPECT_EQ(page(3, 1).bytes[1],
                      large({sector(ubmp, 0), sector(ubmp, 0), sector(ubmp, 1), sector(ubmp, 1)}, sw));
        } else {
            // Sectors 2 and 3 stay 0xFF with spares of 0xFF.
            EXPECT_EQ(u0.bytes[1], large({sector(upcb, 0), sector(upcb, 0), ff, ff}, sw));
            // With 1024 words the second upper control block gets no header, so its page 0 is
            // erased.
            EXPECT_EQ(page(3, 0).bytes[1], allFF(2112));
        }
        EXPECT_EQ(page(2, 1).bytes[1], large({sector(ubmp, 0), sector(ubmp, 0), sector(ubmp, 1), sector(ubmp, 1)}, sw));
        EXPECT_EQ(page(4, 0).bytes[1], large({sector(lpcb, 0), sector(lpcb, 0), sector(pt, 0), sector(pt, 0)}, sw));
        EXPECT_EQ(page(4, 1).bytes[1], large({sector(lbmp, 0), sector(lbmp, 0), sector(lbmp, 1), sector(lbmp, 1)}, sw));
        // The map's two stored sectors fit in page 1, so page 2 of these blocks is erased.
        for (UL d : {2u, 3u, 4u}) EXPECT_EQ(page(d, 2).bytes[1], allFF(2112)) << d;
        EXPECT_EQ(page(5, 0).bytes[1], allFF(2112));
        // The two free blocks: the erased page, one buffer for all sockets.
        for (UL d : {0u, 1u}) {
            // In gang mode one buffer serves all sockets, so bytes[0] is the one to compare.
            const fsw::Page p = page(d, 3);
            EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_GANG);
            EXPECT_EQ(p.bytes[0], allFF(2112));
        }
        // The generated page itself carries the large spare: FF FF FF FF FF FE FF FF, then 0xFF.
        const UC* gen = static_cast<XsrControlPages*>(dynamic_cast<XsrControlPages*>(&m))->PageBuf(1, 0);
        // The built page has a single marker and no code, unlike the pages handed out above, which
        // have both for each written sector.
        std::vector<u8> spare = allFF(64);
        spare[5] = 0xFE;
        EXPECT_EQ(std::vector<u8>(gen + 2048, gen + 2112), o(spare));
    }
}

// 512 words: whole pages on 8 bits (the 512-word spare, XSRPARTI without one);
// on 16 bits pages of two sectors, the second a copy of the first, spare bytes
// 5 and 21 0xFE.
TEST_P(Gbbm22, SmallPagesOnBothBusWidths) {
    {
        const Geometry g = geo(512, 8);
        SchemeHarness& hh = start(g);
        ASSERT_TRUE(hh.build(id()));
        hh.bad[0] = {30};
        ASSERT_EQ(hh.powerUp(), 0);
        fsw::Window w(g, U, 6);
        // The spare of a 512-byte page. A field of 0 or more is written low byte first into bytes
        // 0 to 2 and pushes the 13-byte tail to byte 3, which fills the 16 bytes. With -1 the tail
        // starts at 0 and the last three bytes stay 0xFF. For example 52 * 8 = 416 gives A0 01 00.
        // The code is not inverted here, unlike in large().
        auto spare = [](const std::vector<u8>& main, long field) {
            std::vector<u8> s = allFF(16);
            std::size_t at = 0;
            if (field >= 0) s[0] = u8(field), s[1] = u8(field >> 8), s[2] = u8(field >> 16), at = 3;
            const auto e = ecc3(main.data(), false);
            const u8 tail[13] = {0xFE, 0xFF, 0xFF, e[0], e[1], e[2], 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
            std::memcpy(s.data() + at, tail, 13);
            return join({main, s});
        };
        const std::vector<u8> upcb = header("ULOCKPCH", 55, 512), lpcb = header("LOCKPCHD", 62, 512);
        // Blocks 52 and 53 are free and 54 and 55 hold the upper pair, so the bad block 30 gets
        // 56. No locked block is bad, and the lower map is expected with its marker alone.
        const std::vector<u8> ubmp = map4({{30, 56}}, 52, 512), lbmp = map4({}, 52, 512);
        BadBlockMgr& m = *hh.scheme();
        EXPECT_EQ(fsw::pageOf(m, g, w, U + 2, 1).bytes[0], spare(upcb, 52 * 8));
        EXPECT_EQ(fsw::pageOf(m, g, w, U + 2, 2).bytes[0], allFF(528));
        EXPECT_EQ(fsw::pageOf(m, g, w, U + 2, 7).bytes[0], spare(ubmp, 52 * 8 + 2));
        EXPECT_EQ(fsw::pageOf(m, g, w, U + 4, 0).bytes[0], spare(lpcb, 63 * 8));
        // The partition page leaves its spare erased, so it has neither marker nor code.
        EXPECT_EQ(fsw::pageOf(m, g, w, U + 4, 3).bytes[0], join({parti(512), allFF(16)}));
        EXPECT_EQ(fsw::pageOf(m, g, w, U + 4, 4).bytes[0], spare(lbmp, -1));
        EXPECT_EQ(fsw::pageOf(m, g, w, U + 3, 0).bytes[0], allFF(528));
    }
    for (u32 option : {0u, 1u}) {
        SCOPED_TRACE(option);
        const Geometry g = geo(512, 16);
        SchemeHarness& hh = start(g, option);
        ASSERT_TRUE(hh.build(id()));
        ASSERT_EQ(hh.powerUp(), 0);
        fsw::Window w(g, U, 6);
        // One marker for each 16 bytes of spare, and no code. When the bytes are swapped the
        // markers move to 4 and 20.
        std::vector<u8> spare = allFF(32);
        spare[5] = spare[21] = 0xFE;
        auto o = [&](std::vector<u8> b) {
            if (option == 0) fsw::swapPairs(b);
            return b;
        };
        // Of a 1024-byte page only the first sector survives: it is repeated over the second, and
        // the spare follows at 1024. The swap comes before the cut, so both copies and the spare
        // have the same byte order.
        auto copied = [&](const std::vector<u8>& main) {
            const std::vector<u8> b = o(join({main, spare}));
            return join({slice(b, 0, 512), slice(b, 0, 512), slice(b, 1024, 32)});
        };
        BadBlockMgr& m = *hh.scheme();
        EXPECT_EQ(fsw::pageOf(m, g, w, U + 2, 0).bytes[2], copied(header("ULOCKPCH", 55, 1024)));
        EXPECT_EQ(fsw::pageOf(m, g, w, U + 2, 1).bytes[2], allFF(1056));
        EXPECT_EQ(fsw::pageOf(m, g, w, U + 2, 3).bytes[2], copied(map4({}, 52, 1024)));
        EXPECT_EQ(fsw::pageOf(m, g, w, U + 4, 1).bytes[2], copied(parti(1024)));
        // Past its last written page the block falls back to the shared erased buffer, hence the
        // gang mode.
        const fsw::Page last = fsw::pageOf(m, g, w, U + 4, 4);
        EXPECT_EQ(last.mode, BadBlockMgr::DATA_MODE_GANG);
        EXPECT_EQ(last.bytes[0], allFF(1056));
    }
}

// 254 listed blocks of one area: sector 0 of the UBMP holds 127, sector 1 the
// next 127; 255 fail the socket.
TEST_P(Gbbm22, MapsOfTwoSectorsAtTheLimit) {
    for (UL n : {254u, 255u}) {
        SCOPED_TRACE(n);
        // The log check below expects the message to be absent or present for this round alone, so
        // the text of earlier rounds must go.
        host.clearEventLog();
        Geometry g = geo(2048, 8, 2);
        g.devBlocks = g.imgBlocks = 1024;
        // Above 255, so that the map's own limit is what decides the result rather than this
        // setting.
        g.maxBadBlks = 270;
        SchemeHarness& hh = start(g);
        ASSERT_TRUE(hh.build(id()));
        const GbbmAreas a = gbbmAreas(g, 6);
        for (UL i = 0; i < n; ++i) hh.bad[3].insert(a.unlocked + i);
        ASSERT_EQ(hh.powerUp(), 0);
        // Socket 3 has the bad blocks, so its bit is 8, and the message counts sockets from 1 and
        // says DUT4. A full map fails that socket alone: powerUp() still returns 0.
        EXPECT_EQ(hh.failedMask(), n == 254 ? 0u : 8u);
        EXPECT_EQ(host.logContains("Map table is too small for 255 blocks on DUT4 \n"), n == 255);
        if (n == 255) continue;
        fsw::Window w(g, a.user + 2);
        const std::vector<u8> p = fsw::pageOf(*hh.scheme(), g, w, a.user + 2, 1).bytes[3];
        std::vector<std::pair<UL, UL>> e;
        // Replacements start at rbaStart + 4, behind the two free blocks and the two upper control
        // blocks, and rise in step with the bad blocks.
        for (UL i = 0; i < n; ++i) e.push_back({a.unlocked + i, a.rbaStart + 4 + i});
        const std::vector<u8> map = map4(e, a.rbaStart, 2048);
        // Because each sector is stored twice, map sector 0 is at 0 and again at 512, and map
        // sector 1 starts at 1024.
        EXPECT_EQ(slice(p, 0, 512), slice(map, 0, 512));
        EXPECT_EQ(slice(p, 1024, 512), slice(map, 512, 512));
        // The 254th entry is number 126 of sector 1, at 4 + 4 * 126 = 508. Its replacement is
        // stored as 4 + 253 = 257, or 01 01, which also shows that the high byte is kept.
        EXPECT_EQ(slice(p, 1024 + 508, 4), fsw::bytes({int((a.unlocked + 253) & 0xFF), int((a.unlocked + 253) >> 8),
                                                       (4 + 253) & 0xFF, (4 + 253) >> 8}));
        // Page 2 carries sectors 2 and 3 only beyond 254 blocks: erased here.
        EXPECT_EQ(fsw::pageOf(*hh.scheme(), g, w, a.user + 2, 2).bytes[3], allFF(2112));
    }
}

// Mended: on 512-word pages a map is handed out as its first sector alone, so
// more than 127 listed blocks fail the socket instead of losing entries.
TEST_P(Gbbm22, SmallPageMapsHoldOneSector) {
    for (UC width : {UC(8), UC(16)}) {
        for (UL n : {127u, 128u}) {
            SCOPED_TRACE(std::to_string(width) + " bits, " + std::to_string(n));
            host.clearEventLog();
            Geometry g = geo(512, width);
            g.devBlocks = g.imgBlocks = 256;
            g.maxBadBlks = 140;
            SchemeHarness& hh = start(g);
            ASSERT_TRUE(hh.build(id()));
            const GbbmAreas a = gbbmAreas(g, 6);
            // Consecutive blocks from the start of the unlocked area all belong to the upper map,
            // so one map alone reaches its limit.
            for (UL i = 0; i < n; ++i) hh.bad[0].insert(a.unlocked + i);
            ASSERT_EQ(hh.powerUp(), 0);
            // 127 entries fill the one sector exactly, and the 128th sets the bit of socket 0. The
            // limit is the same on both bus widths, although a 16-bit page is 1024 bytes long.
            EXPECT_EQ(hh.failedMask(), n == 127 ? 0u : 1u);
            EXPECT_EQ(host.logContains("Map table is too small for 128 blocks on DUT1 \n"), n == 128);
        }
    }
}

// The partition page with no entries, and the EVEM information from short or
// missing settings (the bytes not supplied stay 0xFF).
TEST_P(Gbbm22, PartitionAndEvemPagesFromTheirSettings) {
    const Geometry g = geo(512, 8);
    SchemeHarness& hh = start(g);
    // The settings are changed after start(), which writes the defaults, and before build(), so
    // that the scheme is built from the changed ones.
    host.setValue("NumOfPartEntry", 0);
    host.setData("EVEMInf1", {1, 2, 3});
    host.removeSetting("EVEMInf2");
    ASSERT_TRUE(hh.build(id()));
    ASSERT_EQ(hh.powerUp(), 0);
    fsw::Window w(g, U, 6);
    EXPECT_EQ(fsw::pageOf(*hh.scheme(), g, w, U + 4, 2).bytes[0], join({parti(512, 0), allFF(16)}));
    auto& x = *dynamic_cast<XsrControlPages*>(hh.scheme());
    // The three bytes of the first setting are in front, and neither its missing rest nor the
    // removed second setting makes the build fail.
    std::vector<u8> info = allFF(512);
    info[0] = 1, info[1] = 2, info[2] = 3;
    EXPECT_EQ(std::vector<u8>(x.m_EvemInfo, x.m_EvemInfo + 512), info);
    // On 512-word pages the EVEM page is at index 6 of the socket's pages. It is read straight
    // from the work space, without a spare.
    const UC* page = x.PageBuf(0, 6);
    std::vector<u8> want = allFF(512);
    le32(want, 0, 0x4D455645);
    le32(want, 4, 0x200);
    // The information follows the two header words, so byte 0 of m_EvemInfo is byte 8 of the page.
    want[8] = 1, want[9] = 2, want[10] = 3;
    EXPECT_EQ(std::vector<u8>(page, page + 512), want);
}

// One refused build: edit spoils a single thing, and the rest is what the host must report. A line
// of 0 means that the reported line is not checked.
struct RefusalCase {
    const char* name;
    std::function<void(sim::Host&, const Geometry&)> edit;
    UL code, line;
    const char* message;
};

// Mended: more than 31 partitions, an RBA below six blocks and a work space
// under 28 pages are refused.
TEST_P(Gbbm22, SettingsAndWorkSpaceRefused) {
    // The bounds are tested one step outside: 32 partitions against 31, 5 blocks against 6, 27
    // pages against 28. Block 53 lies inside the reserve of 52 to 63 that geo() leads to.
    const RefusalCase cases[] = {
        {"32 partitions", [](sim::Host& h, const Geometry&) { h.setValue("NumOfPartEntry", 32); }, 553, 0,
         "NumOfPartEntry is above 31"},
        {"RBA of 5", [](sim::Host& h, const Geometry&) { h.setValue("RBA area: Number of blocks", 5); }, 553, 361,
         "RBA area must hold at least 6 blocks"},
        {"27 pages of work space", [](sim::Host& h, const Geometry& g) { h.setWorkSpaceSize(27 * g.pageBytes()); }, 545,
         0, "Work Space not large enough, check Database !!!"},
        {"partition setting missing", [](sim::Host& h, const Geometry&) { h.removeSetting("Partition 2 Start"); }, 553,
         697, "Missing parameter: Partition 2 Start"},
        {"UBA in the RBA", [](sim::Host& h, const Geometry&) { h.setValue("UBA area: Start block", 53); }, 553, 504,
         "UBA start block is in RBA area."},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Geometry g = geo(2048, 8);
        SchemeHarness& hh = start(g);
        // The edit has to follow start(), which would otherwise write the good settings over it,
        // and precede build(), which is what refuses.
        c.edit(host, g);
        EXPECT_FALSE(hh.build(id()));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(lastError().code, c.code);
        EXPECT_EQ(lastError().message, c.message);
        if (c.line) {
            EXPECT_EQ(lastError().line, c.line);
        }
    }
}

// Mended: the logical control blocks U .. U + 5 are selected, not the RBA's first six.
TEST_P(Gbbm22, SelectsItsLogicalControlBlocks) {
    const Geometry g = geo(2048, 8);
    SchemeHarness& hh = start(g);
    // With both selections off by default, a block that reads as enabled below was enabled by the
    // build.
    host.selectDefault(1, false);
    host.selectDefault(0, false);
    ASSERT_TRUE(hh.build(id()));
    for (UL b = U; b < U + 6; ++b) {
        EXPECT_TRUE(host.BlockEnableGet(1, b)) << b;
        EXPECT_TRUE(host.BlockEnableGet(0, b)) << b;
    }
    // The neighbours on both sides show that exactly the six are selected, and 57 shows that a
    // physical block of the reserve is not.
    for (UL b : {U - 1, U + 6, 57u}) EXPECT_FALSE(host.BlockEnableGet(1, b)) << b;
}

// VEXA builds its pages again at logical block 0, page 0 of every pass; the
// KLT scheme keeps those of the power-up.
TEST_P(Gbbm22, PagesBuiltAgainAtEveryPassOnlyByVexa) {
    const Geometry g = geo(2048, 8);
    SchemeHarness& hh = start(g);
    ASSERT_TRUE(hh.build(id()));
    ASSERT_EQ(hh.powerUp(), 0);
    auto& x = *dynamic_cast<XsrControlPages*>(hh.scheme());
    // The text holds the blocks of socket 0 without bad blocks and is written once each time the
    // pages are built, so counting it counts the builds.
    const std::string trace = " m_first_UPCB_blk[0] = 54 m_first_LPCB_blk[0] = 63\n";
    auto traces = [&] {
        const std::string t = debugText();
        int n = 0;
        for (std::size_t at = t.find(trace); at != std::string::npos; at = t.find(trace, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(traces(), 1);
    // The first byte of the header is the 'U' of "ULOCKPCH". A rebuild restores it, while pages
    // that are kept still show the 0.
    x.PageBuf(2, 0)[0] = 0;  // spoil a header
    for (int pass = 0; pass < 2; ++pass) {
        // Page 1 is asked for as well, to show that it starts no further build: one at power-up
        // and one for each of the two passes make 3.
        fsw::Window w0(g, 0);
        fsw::pageOf(*hh.scheme(), g, w0, 0, 0);
        fsw::pageOf(*hh.scheme(), g, w0, 0, 1);
    }
    const bool vexa = id() == 0x70;
    EXPECT_EQ(traces(), vexa ? 3 : 1);
    EXPECT_EQ(x.PageBuf(2, 0)[0], vexa ? 'U' : 0);
}

TEST_P(Gbbm22, RangeErrors) {
    const Geometry g = geo(2048, 8);
    SchemeHarness& hh = start(g);
    ASSERT_TRUE(hh.build(id()));
    ASSERT_EQ(hh.powerUp(), 0);
    fsw::Window w(g, U);
    UC* buf[4] = {};
    BadBlockMgr::DATA_MODE_E mode;
    UL phys[4];
    struct Case {
        UL block;
        bool translate;
        UL line;
    };
    // The last valid block is U + 5. One block past it and two blocks past it are refused at
    // different lines, in reading as in translating, so both sides of that split are tried.
    for (const Case c :
         {Case{U + 6, false, 1952}, Case{U + 7, false, 1933}, Case{U + 6, true, 2734}, Case{U + 7, true, 2724}}) {
        SCOPED_TRACE(c.line);
        // The scheme is called directly here, not through the host's wrapper, so the error arrives
        // as an exception and is also recorded in the host's list.
        if (c.translate) EXPECT_THROW(hh.scheme()->BlockNumTranslate(c.block, phys), HostError);
        else EXPECT_THROW(hh.scheme()->PageDataGet(c.block, 0, mode, buf, w.info), HostError);
        EXPECT_EQ(lastError().code, 40u);
        EXPECT_EQ(lastError().line, c.line);
    }
}

// The name function calls anything but 0x5F "VEXA", and test names must be unique, so a further
// identifier needs a name of its own here and a look at each id() comparison above.
INSTANTIATE_TEST_SUITE_P(Schemes, Gbbm22, ::testing::Values(0x5Fu, 0x70u),
                         [](const ::testing::TestParamInfo<UL>& i) { return i.param == 0x5F ? "KLT" : "VEXA"; });
