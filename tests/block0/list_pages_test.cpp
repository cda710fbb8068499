// The block-0 list and table schemes and the top-block header patch:
// "Marlowen Mode4 style" and "Marlowen Mode5 style", "Skip Cedrix", "Skip with
// HKT" and "Skip BBT" through the harness, against pages worked from their
// formats.
#include <algorithm>
#include <cstdio>
#include <string>

#include "BlockZero.h"
#include "Crcmod.h"
#include "LayoutChecker.h"
#include "ListPageRows.h"

using namespace testkit;

namespace {

const PageSource* pageOn(const Layout& L, int s, UL phys, UL logical, UL page) {
    auto it = L.phys[s].find(phys);
    if (it == L.phys[s].end()) return nullptr;
    for (auto& w : it->second)
        if (w.logical == logical && w.pages.size() > page) return &w.pages[page];
    return nullptr;
}

}  // namespace

using ListPages = SchemeFixture;

namespace {
Geometry listGeometry(UL dev = 1024, UL img = 16, UL maxBad = 20) {
    Geometry g;
    g.devBlocks = dev;
    g.imgBlocks = img;
    g.maxBadBlks = maxBad;
    return g;
}
std::vector<u8> bytesAt(const std::vector<u8>& v, std::size_t at, std::size_t n) {
    return {v.begin() + std::ptrdiff_t(at), v.begin() + std::ptrdiff_t(at + n)};
}
std::vector<u8> le32(u32 v) { return {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)}; }
// The event-log lines naming `text`.
std::size_t linesWith(const sim::Host& host, const std::string& text) {
    std::size_t n = 0;
    for (const auto& l : host.eventLog()) n += l.find(text) != std::string::npos;
    return n;
}
}  // namespace

// The list page on every page of the extra block, per socket, both styles:
// the worked example and a socket without bad blocks.
TEST_F(ListPages, ModeListPagesPerSocketOnEveryPageOfBlockZero) {
    for (UL id : {0x35u, 0x48u}) {
        SCOPED_TRACE(id);
        host.clearEventLog();
        host.clearVerdicts();
        SchemeHarness& hh = harness(listGeometry());
        ASSERT_TRUE(hh.build(id));
        hh.bad[0] = {5, 300};
        hh.bad[2] = {1, 2, 3};
        ASSERT_EQ(hh.powerUp(), 0);
        BadBlockMgr& m = *hh.scheme();
        // Mode4: the image and the list block after it; Mode5 (image smaller
        // than D): the list block in place of the image's last.
        const UL list = id == 0x35 ? 16 : 15;
        EXPECT_EQ(m.NumBlocksProgGet(), list + 1);
        EXPECT_EQ(m.NumBlocksReadGet(), 16u);
        EXPECT_EQ(hh.translate(list)->at(0), 0u);
        EXPECT_EQ(hh.translate(0)->at(2), 4u);  // block 1 on, past the bad ones
        EXPECT_EQ(hh.translate(4)->at(0), 6u);
        blk0::Window w(hh.geo, 0);
        BadBlockMgr::DATA_MODE_E mode{};
        for (UL page : {0u, 3u}) {
            const auto s0 = blk0::pageFor(m, hh.geo, w, list, page, 0, &mode);
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
            if (id == 0x35) {
                EXPECT_EQ(bytesAt(s0, 0, 23),
                          (std::vector<u8>{'N', 'A', 'N',  'D',  '1', '2', '8', 'M',  'M',  'O',  'D', 'E',
                                           '4', 0,   0xFF, 0xFF, 3,   0,   0,   0x05, 0x00, 0x2C, 0x01}));
                EXPECT_EQ(s0[23], 0xFF);
            } else {
                EXPECT_EQ(bytesAt(s0, 13, 11), (std::vector<u8>{0, 0xFF, 0xFF, 3, 0, 0, 0, 0x05, 0x00, 0x2C, 0x01}));
                EXPECT_EQ(s0[24], 0xFF);
            }
            const auto s1 = blk0::pageFor(m, hh.geo, w, list, page, 1);
            const UL first = id == 0x35 ? 19 : 20;
            EXPECT_EQ(s1[16], 1);
            EXPECT_TRUE(std::all_of(s1.begin() + first, s1.end(), [](u8 b) { return b == 0xFF; }));
            EXPECT_EQ(s1, modeListPage(id == 0x35 ? 4 : 5, {}, hh.geo.pageBytes()));
            EXPECT_EQ(blk0::pageFor(m, hh.geo, w, list, page, 2),
                      modeListPage(id == 0x35 ? 4 : 5, {1, 2, 3}, hh.geo.pageBytes()));
        }
        // An image page is one page for every socket.
        blk0::Window w3(hh.geo, 3);
        EXPECT_EQ(blk0::pageFor(m, hh.geo, w3, 3, 1, 2, &mode), hh.imagePage(3, 1));
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
        EXPECT_FALSE(host.callVoid([&] { blk0::pageFor(m, hh.geo, w, list + 2, 0, 0); }));  // past the blocks
        EXPECT_EQ(host.errors().back().code, 40u);
    }
}

// "device blocks offset": the image moves up by the offset, there is no list
// page and the last block is an image block. Mode5 selects its list block;
// with an image smaller than D the list page takes the image's last block.
TEST_F(ListPages, ModeOffsetAndModeFiveSelection) {
    host.setValue("device blocks offset", 2);
    SchemeHarness& off = harness(listGeometry());
    ASSERT_TRUE(off.build(0x35));
    ASSERT_EQ(off.powerUp(), 0);
    EXPECT_EQ(off.scheme()->NumBlocksProgGet(), 16u);
    EXPECT_EQ(off.translate(0)->at(0), 3u);
    EXPECT_EQ(off.translate(15)->at(0), 18u);
    const Layout L = off.program();
    EXPECT_FALSE(L.phys[0].count(0));
    for (const auto& f : checkLayout(off, L, *findRow(0x35))) ADD_FAILURE() << f;

    host.removeSetting("device blocks offset");
    SchemeHarness& m5 = harness(listGeometry());
    ASSERT_TRUE(m5.build(0x48));
    EXPECT_EQ(m5.scheme()->NumBlocksProgGet(), 16u);  // image smaller than D
    EXPECT_TRUE(host.selected(1, 15));
    EXPECT_TRUE(host.selected(0, 15));
    ASSERT_EQ(m5.powerUp(), 0);
    EXPECT_EQ(m5.translate(15)->at(0), 0u);
    EXPECT_EQ(m5.translate(14)->at(0), 15u);
    const Layout L5 = m5.program();
    for (const auto& f : checkLayout(m5, L5, *findRow(0x48))) ADD_FAILURE() << f;
    ASSERT_TRUE(L5.phys[0].count(0));
    EXPECT_EQ(L5.phys[0].at(0).at(0).logical, 15u);
}

// Mended: a socket whose last image block would land past the part, a list
// that does not fit the page, and Mode4's 8-bit count are failed at power-up
// (operation 6, a line naming them); the other sockets go on.
TEST_F(ListPages, ModeSocketsThatCannotHoldTheLayoutFailAtPowerUp) {
    {
        Geometry g = listGeometry(64, 58, 6);  // U = D = 58
        SchemeHarness& hh = harness(g);
        ASSERT_TRUE(hh.build(0x35));
        hh.bad[1] = {3, 4, 5, 6, 7, 8};  // the maximum, all below the last image block
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), 0x2);
        EXPECT_EQ(linesWith(host, "Image block 57 lands beyond the device on Skt3"), 1u);
        EXPECT_TRUE(hh.translate(57).has_value()) << "no raise for the failed socket";
        EXPECT_EQ(hh.translate(57)->at(0), 58u);
        const Layout L = hh.program();
        for (const auto& f : checkLayout(hh, L, *findRow(0x35))) ADD_FAILURE() << f;
    }
    host.clearEventLog();
    host.clearVerdicts();
    {
        Geometry g = listGeometry(1024, 16, 300);
        SchemeHarness& hh = harness(g);
        ASSERT_TRUE(hh.build(0x35));
        for (UL b = 100; b < 100 + 255; ++b) hh.bad[2].insert(b);
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), 0x4);
        EXPECT_EQ(linesWith(host, "255 bad blocks exceed the list page's 8-bit count on Skt2"), 1u);
    }
    host.clearEventLog();
    host.clearVerdicts();
    {
        Geometry g = listGeometry(1024, 16, 300);
        g.mainWords = 512, g.spareWords = 16;  // 528 bytes: 254 entries from byte 20
        SchemeHarness& hh = harness(g);
        ASSERT_TRUE(hh.build(0x48));
        for (UL b = 100; b < 100 + 255; ++b) hh.bad[3].insert(b);
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), 0x8);
        EXPECT_EQ(linesWith(host, "255 bad blocks do not fit the list page on Skt1"), 1u);
    }
}

// Page 15 of block 0: the worked bytes, the CRC place by main-area size, and
// the CRC against Debian's crcmod (CRC-32/MPEG-2) through its stated relation.
TEST_F(ListPages, CedrixListPageAndItsCrc) {
    struct Case {
        UL mainWords, spareWords;
        UL crcAt;
    } cases[] = {{2048, 64, 2048}, {4096, 224, 4097}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mainWords);
        host.clearEventLog();
        host.clearVerdicts();
        Geometry g = listGeometry();
        g.pagesPerBlk = 16, g.mainWords = c.mainWords, g.spareWords = c.spareWords;
        SchemeHarness& hh = harness(g);
        ASSERT_TRUE(hh.build(0x27));
        EXPECT_EQ(hh.scheme()->GetBadBlockMarkOffset(), c.mainWords == 2048 ? 0u : 5u);
        hh.bad[0] = {7, 258};
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        for (const auto& f : checkLayout(hh, L, *findRow(0x27))) ADD_FAILURE() << f;
        const PageSource* p0 = pageOn(L, 0, 0, 0, 15);
        const PageSource* p1 = pageOn(L, 1, 0, 0, 15);
        ASSERT_TRUE(p0 && p1);
        ASSERT_EQ(p0->kind, PageSource::Generated);
        EXPECT_EQ(bytesAt(p0->bytes, 0, 24),
                  (std::vector<u8>{0xCE, 0xFA, 0xAD, 0xBA, 2,    0,    0,    0,    7,    0,    0,    0,
                                   2,    1,    0,    0,    0xAF, 0xDE, 0xFE, 0xCA, 0xFF, 0xFF, 0xFF, 0xFF}));
        EXPECT_EQ(bytesAt(p1->bytes, 0, 13),
                  (std::vector<u8>{0xCE, 0xFA, 0xAD, 0xBA, 0, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA, 0xFF}));
        // The CRC from crcmod's CRC-32/MPEG-2 of all but the last four main bytes.
        const std::vector<u8>& b = p0->bytes;
        const UL m = c.mainWords;
        // CRC-32/MPEG-2: 0x04C11DB7, register all ones, not reflected, no final XOR.
        const u32 mpeg2 = u32(
            crcmod(0x104C11DB7ull, 0xFFFFFFFFu, false, 0, std::vector<u8>(b.begin(), b.begin() + (m - 4))));
        const u32 tail = u32(b[m - 4]) << 24 | u32(b[m - 3]) << 16 | u32(b[m - 2]) << 8 | b[m - 1];
        EXPECT_EQ(bytesAt(b, c.crcAt, 4), le32(~(mpeg2 ^ tail)));
        if (c.crcAt != m) {
            EXPECT_EQ(b[m], 0xFF);
        }
        // Other pages of block 0 are the image's.
        EXPECT_EQ(pageOn(L, 0, 0, 0, 14)->kind, PageSource::Image);
    }
}

// Early bad blocks: the third and fourth below block 4 post the line and fail
// the socket; a list beyond the main area fails its socket (mended).
TEST_F(ListPages, CedrixEarlyBadBlocksAndAListBeyondTheMainArea) {
    Geometry g = listGeometry();
    g.pagesPerBlk = 16;
    SchemeHarness& hh = harness(g);
    ASSERT_TRUE(hh.build(0x27));
    hh.bad[0] = {1, 2, 3};
    hh.bad[1] = {0, 1, 2, 3};
    hh.bad[2] = {1, 2};
    hh.powerUp();
    EXPECT_EQ(hh.failedMask(), 0x3);
    EXPECT_EQ(linesWith(host, "Too many early bad blocks on Skt4"), 1u);
    EXPECT_EQ(linesWith(host, "Too many early bad blocks on Skt3"), 2u);
    EXPECT_EQ(linesWith(host, "Block 0 is bad on Skt3"), 1u);
    EXPECT_EQ(linesWith(host, "Skt2"), linesWith(host, "Skt2 bad blocks"));

    host.clearEventLog();
    host.clearVerdicts();
    Geometry small = listGeometry(1024, 16, 200);
    small.pagesPerBlk = 16, small.mainWords = 512, small.spareWords = 16;  // 125 entries
    SchemeHarness& s2 = harness(small);
    ASSERT_TRUE(s2.build(0x27));
    for (UL b = 10; b < 136; ++b) s2.bad[3].insert(b);
    ASSERT_EQ(s2.powerUp(), 0);
    EXPECT_EQ(s2.failedMask(), 0x8);
    EXPECT_EQ(linesWith(host, "126 bad blocks do not fit the list page on Skt1"), 1u);
    const Layout L = s2.program();
    for (const auto& f : checkLayout(s2, L, *findRow(0x27))) ADD_FAILURE() << f;
}

// The top four blocks and their header pages: the worked patch, the K rule,
// the top entry, the sector codes, and the highest good blocks.
TEST_F(ListPages, HktHeaderPatchAndTopBlocks) {
    Geometry g = listGeometry(4096, 16, 20);
    SchemeHarness& hh = harness(g);
    hh.editImage = [g](UL block, std::vector<u8>& bytes) {
        if (block < 12) return;
        auto put = [&](std::size_t at, u32 v) { std::copy_n(le32(v).begin(), 4, bytes.begin() + std::ptrdiff_t(at)); };
        put(52, 15);
        put(68, 0xAAAAAAAA);
        const u32 t[4] = {5, 12, 30, 7};
        for (UL j = 0; j < 4; ++j) put(104 + 48 * j, t[j]);
        put(840, 4095);
        (void)g;
    };
    ASSERT_TRUE(hh.build(0x54));
    hh.bad[0] = {10, 20};
    hh.bad[1] = {4095};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.scheme()->NumBlocksReadGet(), 12u);
    EXPECT_EQ(hh.translate(15)->at(1), 4094u);
    EXPECT_EQ(hh.translate(14)->at(1), 4093u);
    EXPECT_EQ(hh.translate(12)->at(0), 4092u);
    EXPECT_EQ(hh.translate(11)->at(0), 12u);  // past bad block 10
    const Layout L = hh.program();
    for (const auto& f : checkLayout(hh, L, *findRow(0x54))) ADD_FAILURE() << f;
    const PageSource* s0 = pageOn(L, 0, 4095, 15, 0);
    const PageSource* s1 = pageOn(L, 1, 4094, 15, 0);
    ASSERT_TRUE(s0 && s1);
    ASSERT_EQ(s0->kind, PageSource::Generated);
    EXPECT_EQ(bytesAt(s0->bytes, 52, 4), le32(16));
    EXPECT_EQ(bytesAt(s0->bytes, 68, 4), le32(2));
    for (auto [j, v] : std::vector<std::pair<UL, u32>>{{0, 5}, {1, 13}, {2, 32}, {3, 7}})
        EXPECT_EQ(bytesAt(s0->bytes, 104 + 48 * j, 4), le32(v)) << j;
    EXPECT_EQ(bytesAt(s0->bytes, 840, 4), le32(4095));  // no bad block at or above it
    EXPECT_EQ(bytesAt(s1->bytes, 840, 4), le32(4094));
    EXPECT_EQ(bytesAt(s1->bytes, 68, 4), le32(1));
    // Other pages of the top blocks are image data.
    EXPECT_EQ(pageOn(L, 0, 4095, 15, 1)->kind, PageSource::Image);
    // The factory mark at spare bytes 0 and 53.
    const US* d = hh.scheme()->GetSpecialBBmark();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(hh.scheme()->HasSpecialBBmark(), 1);
    for (UL i = 0; i < 56; ++i) EXPECT_EQ(d[i], i == 0 || i == 53 ? 3 : i == 54 ? 15 : 0) << i;
}

// Refused: 16-bit parts (no mark descriptor is given for them) and a host
// without the memory for the descriptor or the header pages.
TEST_F(ListPages, HktRefusals) {
    Geometry wide = listGeometry();
    wide.dataWidth = 16;
    SchemeHarness& w = harness(wide);
    EXPECT_FALSE(w.build(0x54));
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "Skip with HKT supports 8-bit devices only.");
    for (u64 n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        host.clearEventLog();
        host.clearVerdicts();
        SchemeHarness& hh = harness(listGeometry());
        host.failAllocAt(n);
        if (hh.build(0x54)) continue;  // the allocation was another one's
        EXPECT_EQ(host.errors().back().code, 553u);
    }
}

// Block 0's table: entries per socket, the last m left 0xFFFF, an N that fills
// whole pages, and "Special partition end block".
TEST_F(ListPages, SkipBbtTablePages) {
    {
        SchemeHarness& hh = harness(listGeometry(1024, 16, 20));
        ASSERT_TRUE(hh.build(0xF7));
        hh.bad[1] = {3};
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        for (const auto& f : checkLayout(hh, L, *findRow(0xF7))) ADD_FAILURE() << f;
        const auto& p0 = pageOn(L, 0, 0, 0, 0)->bytes;
        const auto& p1 = pageOn(L, 1, 0, 0, 0)->bytes;
        EXPECT_EQ(bytesAt(p0, 0, 6), (std::vector<u8>{0, 0, 0, 1, 0, 2}));
        EXPECT_EQ(bytesAt(p0, 2 * 1003, 2), (std::vector<u8>{0x03, 0xEB}));  // entry N - 1 = 1003
        EXPECT_EQ(bytesAt(p1, 0, 10), (std::vector<u8>{0, 0, 0, 1, 0, 2, 0, 4, 0, 5}));
        EXPECT_EQ(bytesAt(p1, 2 * 1002, 4), (std::vector<u8>{0x03, 0xEB, 0xFF, 0xFF}));
        EXPECT_EQ(pageOn(L, 0, 0, 0, 1)->bytes, std::vector<u8>(hh.geo.pageBytes(), 0xFF));
    }
    host.clearEventLog();
    host.clearVerdicts();
    {
        // N = 1024, one whole page of entries (2048-byte main areas): page 1
        // holds none and page 0 loses its last m.
        SchemeHarness& hh = harness(listGeometry(1030, 16, 6));
        ASSERT_TRUE(hh.build(0xF7));
        hh.bad[2] = {7, 9};
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        const auto& p0 = pageOn(L, 2, 0, 0, 0)->bytes;
        EXPECT_EQ(bytesAt(p0, 2 * 1021, 6), (std::vector<u8>{0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));  // 1021 on 1023
        EXPECT_EQ(pageOn(L, 2, 0, 0, 1)->bytes, std::vector<u8>(hh.geo.pageBytes(), 0xFF));
    }
    host.clearEventLog();
    host.clearVerdicts();
    host.setValue("Special partition end block", 10);
    SchemeHarness& end = harness(listGeometry(1024, 16, 20));
    ASSERT_TRUE(end.build(0xF7));
    EXPECT_TRUE(host.selected(1, 9));
    EXPECT_FALSE(host.selected(1, 10));
    EXPECT_FALSE(host.selected(1, 1023));
    EXPECT_TRUE(host.selected(1, 0));
}
