// "Datalight FlashFX Pro 3.3", "FlashFX Pro 3.3 with BCM5892" and "Datalight
// FlashFX Tera": the header page's fields and map (CRC by zlib), the header
// and replacement searches, the reserve left out of programming, and the
// spare tags and codes of the two variants.
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <set>

#include "BadBlockMgr.h"
#include "FlashSoftware.h"
#include "LayoutChecker.h"
#include "ParityCodes.h"
#include "flash_software/BBMgr_Datalight_FlashFX_Tera.h"
#include "flash_software/BBMgr_Datalight_v33.h"

using namespace testkit;
using fsw::bytes;
using fsw::le32;
using fsw::slice;

namespace {

// Device size D of the part in blocks; its top block is 4095 = 0xFFF.
constexpr UL kD = 4096;

// zlib's CRC-32 of the header with its CRC bytes zero.
u32 zlibHeaderCrc(std::vector<u8> h, std::size_t len) {
    // h is a by-value copy, so clearing the field leaves the caller's page as it was. The field
    // has to be zero because the checksum runs over the range it sits in.
    for (int i = 44; i < 48; ++i) h[std::size_t(i)] = 0;
    // The inner call with a null buffer yields zlib's starting value for the running CRC.
    return u32(crc32(crc32(0, nullptr, 0), h.data(), uInt(len)));
}

// The header bytes 0 .. 47 as the format gives them, CRC left zero.
std::vector<u8> headerFields(UL serial, UL ppb, u8 shift, UL reserve, UL dev, UL next) {
    std::vector<u8> h(48, 0);
    const char* sig = "dBBM5.00";
    for (int i = 0; i < 8; ++i) h[std::size_t(i)] = u8(sig[i]);
    // Stores the low n bytes of v, lowest first: 98 with n = 2 becomes 62 00 in hex.
    auto put = [&](std::size_t at, u32 v, int n) {
        for (int i = 0; i < n; ++i) h[at + std::size_t(i)] = u8(v >> (8 * i));
    };
    put(8, serial, 4);
    put(12, 12, 4);
    put(16, ppb, 2);
    h[18] = shift;
    put(20, reserve, 2);
    // The count of blocks below the reserve: 4096 - 98 = 3998 on the part with M = 96.
    put(24, dev - reserve, 4);
    put(28, reserve, 4);
    put(32, 1, 4);
    // Three bytes only; byte 39 keeps the zero of the vector's fill.
    put(36, next, 3);
    return h;
}

// One bad-block pattern and what it should give on socket index 1. next is the block number in the
// header's field at byte 36; header is the physical block that logical block D - 2 is translated
// to.
struct HeaderCase {
    const char* name;
    std::set<UL> bad;  // socket index 1
    UL next, header;
    std::map<UL, u32> entries;  // physical block -> entry; the others 0xFFFFFFFF
    std::map<UL, UL> moves;     // logical -> physical on socket index 1
};

class V33 : public SchemeFixture {};

// Only socket index 1 gets bad blocks. The other three act as the control in each case: they must
// show the clean layout, so a mix-up between per-socket buffers would show.
TEST_F(V33, HeaderPageOnThePartPerBadBlockPattern) {
    const UL M = 96, R = 98;
    std::set<UL> dataBad;  // M bad data blocks: replacements fill the reserve down to D - R
    std::map<UL, u32> dataEntries;
    std::map<UL, UL> dataMoves;
    // Bad data blocks 1, 3, 5 and so on take replacements downward from D - 3, since D - 1 and D -
    // 2 go to the two headers. The last, i = 95, lands on 4096 - 3 - 95 = 3998 = D - R, the lowest
    // block of the reserve, so the reserve is used up exactly.
    for (UL i = 0; i < M; ++i) {
        dataBad.insert(1 + 2 * i);
        dataEntries[kD - 3 - i] = 1 + 2 * i;
        dataMoves[1 + 2 * i] = kD - 3 - i;
    }
    // A header block's entry is its own number with 0x10000000 added: 4095 gives 0x10000FFF.
    dataEntries[kD - 1] = 0x10000FFF;
    dataEntries[kD - 2] = 0x10000FFE;
    // The entries show three forms: a header block has its number with the flag, a bad reserve
    // block its plain number, and a replacement the number of the data block it stands in for.
    // When D - 1 is bad both headers move down by one, to D - 2 and D - 3.
    const HeaderCase cases[] = {
        {"no bad blocks", {}, kD - 1, kD - 2, {{kD - 1, 0x10000FFF}, {kD - 2, 0x10000FFE}}, {}},
        {"last block bad",
         {kD - 1},
         kD - 2,
         kD - 3,
         {{kD - 1, 0x00000FFF}, {kD - 2, 0x10000FFE}, {kD - 3, 0x10000FFD}},
         {}},
        {"data block 100 bad",
         {100},
         kD - 1,
         kD - 2,
         {{kD - 1, 0x10000FFF}, {kD - 2, 0x10000FFE}, {kD - 3, 100}},
         {{100, kD - 3}, {99, 99}}},
        {"M bad data blocks", dataBad, kD - 1, kD - 2, dataEntries, dataMoves},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        host.setValue("Serial Number", 0x12345678);
        SchemeHarness& hh = harness(partGeometry());
        ASSERT_TRUE(hh.build(0xCE));
        hh.bad[1] = c.bad;
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_TRUE(hh.host.verdicts().empty());
        EXPECT_EQ(hh.scheme()->m_BlkBadMax, M);
        fsw::Window w(hh.geo, kD - 2);
        const fsw::Page p = fsw::pageOf(*hh.scheme(), hh.geo, w, kD - 2, 0);
        ASSERT_EQ(p.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        const std::vector<u8> img = hh.imagePage(kD - 2, 0);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            SCOPED_TRACE(s);
            const auto& b = p.bytes[s];
            const bool one = s == 1;
            // A clean socket has its next header at D - 1 and its header at D - 2.
            const UL next = one ? c.next : kD - 1;
            std::vector<u8> head = headerFields(0x12345678, 64, 12, R, kD, next);
            EXPECT_EQ(slice(b, 0, 44), slice(head, 0, 44));
            EXPECT_EQ(slice(b, 40, 4), bytes({0, 0, 0, 0}));
            // Checked against the page itself, so the CRC has to match the map entries of this
            // socket, not just the fixed fields.
            EXPECT_EQ(le32(b, 44), zlibHeaderCrc(b, 440));
            // The map runs from the device top downward, four bytes a block: D - 1 is at byte 48,
            // and D - R = 3998 at 44 + 4 * 98 = 436, which makes the header end at 440.
            for (UL q = kD - R; q < kD; ++q) {
                const auto it = one ? c.entries.find(q) : c.entries.end();
                u32 want = it != c.entries.end() ? it->second : 0xFFFFFFFF;
                if (!one && q >= kD - 2) want = 0x10000000 | q;
                EXPECT_EQ(le32(b, 44 + 4 * (kD - q)), want) << "entry of " << q;
            }
            // The rest of the main area has to be blank; the assertion stops at the first wrong
            // byte instead of reporting thousands.
            for (std::size_t i = 440; i < 4096; ++i) ASSERT_EQ(b[i], 0xFF) << i;
            EXPECT_EQ(slice(b, 4096, 224), slice(img, 4096, 224));  // the image's spare bytes
            EXPECT_EQ(hh.translate(kD - 2)->at(std::size_t(s)), one ? c.header : kD - 2);
        }
        // The same logical block stays in place on socket 0, so a move belongs to one socket
        // alone. The pair {99, 99} checks that the neighbour of a bad block is left where it was.
        for (auto [l, phys] : c.moves) {
            const auto t = hh.translate(l);
            EXPECT_EQ(t->at(1), phys) << l;
            EXPECT_EQ(t->at(0), l) << l;
        }
        // Only page 0 of the header block holds header bytes (440 <= 4096).
        const fsw::Page p1 = fsw::pageOf(*hh.scheme(), hh.geo, w, kD - 2, 1);
        // Gang mode shows that the page is common to the sockets again, as it needs no per-socket
        // header.
        EXPECT_EQ(p1.mode, BadBlockMgr::DATA_MODE_GANG);
        EXPECT_EQ(p1.bytes[0], hh.imagePage(kD - 2, 1));
    }
}

// Two sockets that differ in one bad block must differ in their CRC too. Block 100 is replaced by
// D - 3 = 4093, whose entry is at 44 + 4 * 3 = 56.
TEST_F(V33, CrcFollowsTheMapEntries) {
    SchemeHarness& hh = harness(partGeometry());
    ASSERT_TRUE(hh.build(0xCE));
    hh.bad[0] = {100};
    ASSERT_EQ(hh.powerUp(), 0);
    auto* m = static_cast<BBMgrDatalight_v33*>(hh.scheme());
    std::vector<u8> a(m->m_BmpBuf_p[0].get(), m->m_BmpBuf_p[0].get() + 440);
    std::vector<u8> b(m->m_BmpBuf_p[1].get(), m->m_BmpBuf_p[1].get() + 440);
    EXPECT_EQ(le32(a, 56), 100u);
    EXPECT_NE(le32(a, 44), le32(b, 44));
    EXPECT_EQ(le32(a, 44), zlibHeaderCrc(a, 440));
    EXPECT_EQ(le32(b, 44), zlibHeaderCrc(b, 440));
}

// A pattern that must fail its socket, and the log line expected; the dut number in it is the
// zero-based socket index.
struct FailCase {
    const char* name;
    std::set<UL> bad;
    const char* line;
};

// Power-up itself still returns 0 here: a pattern that does not fit fails its own socket by a
// verdict and a log line, and the other sockets go on.
TEST_F(V33, SocketsWhoseBadBlocksBreakTheReserveFail) {
    const UL M = 96;
    std::set<UL> top, reserveLow;
    // Blocks 4001 to 4095, which leaves D - M = 4000 as the highest good block. This scheme must
    // refuse it as the next header, while the Tera test below accepts a header at D - M.
    for (UL b = kD - M + 1; b < kD; ++b) top.insert(b);  // M - 1 at the top
    for (UL i = 0; i + 1 < M; ++i) reserveLow.insert(1 + 2 * i);
    reserveLow.insert(kD - M);  // M - 1 data blocks and D - M: one replacement too many
    const FailCase cases[] = {
        {"M - 1 bad blocks at the top", top, "FAILED to found m_HeaderPhyBlockNext at dut2"},
        {"replacements past the reserve", reserveLow, "FAILED to found replacement block at dut2"},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a line logged by the previous case could satisfy the check.
        host.clearEventLog();
        SchemeHarness& hh = harness(partGeometry());
        ASSERT_TRUE(hh.build(0xCE));
        hh.bad[2] = c.bad;
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_TRUE(host.logContains(c.line));
        const auto v = host.socketVerdict(2);
        ASSERT_TRUE(v.has_value());
        // Exactly one bit: the failure must not spread to the clean sockets.
        EXPECT_EQ(hh.failedMask(), 1u << 2);
    }
}

// The reserve R is the allowed bad blocks plus two, so a setting of 10 gives 12. No setting, or
// one that is not below the device size, gives the part's 96 and so 98.
TEST_F(V33, SettingsAndTheReserveLeftOutOfProgramming) {
    struct Case {
        UL setting;  // 0: none
        UL imgBlocks, reserve;
    } cases[] = {{0, kD, 98}, {kD, kD, 98}, {kD + 5, kD, 98}, {10, kD, 12}, {0, 4000, 98}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        host.clearEventLog();
        host.clearSettings();
        if (c.setting) host.setValue("BB: max allowed", c.setting);
        Geometry g = partGeometry();
        g.imgBlocks = c.imgBlocks;
        SchemeHarness& hh = harness(g);
        // All blocks start selected, so a block found unselected later was taken out by build().
        for (UL b = 0; b < kD; ++b) host.select(1, b, true);
        ASSERT_TRUE(hh.build(0xCE));
        // The header's logical place follows the image, not the device: a 4000-block image has it
        // at 3998.
        const UL R = c.reserve, header = c.imgBlocks - 2;
        EXPECT_EQ(hh.scheme()->m_BlkBadMax, R - 2);
        EXPECT_TRUE(host.logContains("Please note the blocks from #" + std::to_string(kD - R) + " to #4095 of data"));
        // The notice about a block inside the data file is due only when the image is shorter than
        // the device.
        EXPECT_EQ(host.logContains("the block#" + std::to_string(header) + "th within your data file"),
                  c.imgBlocks < kD);
        // Starts two blocks below the reserve to catch a range that begins too low. With 4000
        // image blocks the reserve starts at 3998, which is also the header, and blocks from 4000
        // up are outside the image, so 3999 alone loses its selection.
        for (UL b = kD - R - 2; b < kD; ++b)
            EXPECT_EQ(host.selected(1, b), b < kD - R || b == header || b >= c.imgBlocks) << b;
        ASSERT_EQ(hh.powerUp(), 0);
        auto* m = static_cast<BBMgrDatalight_v33*>(hh.scheme());
        // 48 bytes of fixed fields, then four a reserve block: 440 for R = 98 and 96 for R = 12.
        EXPECT_EQ(m->m_BmpLen, 48 + 4 * R);
        // Even for the short image, where the logical header is 3998, a clean socket writes it to
        // D - 2.
        EXPECT_EQ(hh.translate(header)->at(3), kD - 2);
    }
}

// On a 16-bit bus the header page is handed out with the bytes of each pair exchanged. Undoing
// that first lets the fields, the CRC and the map be read as on the 8-bit part.
TEST_F(V33, SixteenBitBusSwapsTheHeaderPage) {
    Geometry g;
    g.devBlocks = g.imgBlocks = 64;
    g.mainWords = 1024;
    g.spareWords = 32;
    g.dataWidth = 16;
    host.setValue("BB: max allowed", 6);
    SchemeHarness& hh = harness(g);
    ASSERT_TRUE(hh.build(0xCE));
    // Block 63 is the device top, so both headers move down one, to 62 and 61, and the replacement
    // of block 5 falls to 60.
    hh.bad[0] = {63, 5};
    ASSERT_EQ(hh.powerUp(), 0);
    fsw::Window w(g, 62);
    const fsw::Page p = fsw::pageOf(*hh.scheme(), g, w, 62, 0);
    std::vector<u8> b = slice(p.bytes[0], 0, 2048);
    fsw::swapPairs(b);
    // M = 6 gives R = 8 and a header of 48 + 4 * 8 = 80 bytes, the length the CRC covers. The
    // shift is 11 for 2048-byte pages, against 12 for the part's 4096.
    std::vector<u8> head = headerFields(0, 4, 11, 8, 64, 62);
    EXPECT_EQ(slice(b, 0, 44), slice(head, 0, 44));
    EXPECT_EQ(le32(b, 44), zlibHeaderCrc(b, 80));
    EXPECT_EQ(le32(b, 48), 63u);          // D - 1 bad, itself
    EXPECT_EQ(le32(b, 52), 0x1000003Eu);  // next header
    EXPECT_EQ(le32(b, 56), 0x1000003Du);  // header
    EXPECT_EQ(le32(b, 60), 5u);           // replacement of 5 at 60
    EXPECT_EQ(hh.translate(5)->at(0), 60u);
}

// ---- BCM5892 ----

Geometry smallGeometry(UL mainBytes, UL spareBytes, UC width = 8) {
    Geometry g;
    g.devBlocks = g.imgBlocks = 64;
    g.mainWords = mainBytes / (width / 8);
    g.spareWords = spareBytes / (width / 8);
    g.dataWidth = width;
    return g;
}
// Three code bytes for one 512-byte sector, got from the production routine, so these tests check
// placement and input range, not the code's arithmetic.
std::vector<u8> sectorCode(const u8* d) {
    std::vector<u8> c(3);
    bcm5892::SectorCode(d, c.data());
    return c;
}
// The codes of the main area of page (main bytes) into spare[at ..].
void putCodes(std::vector<u8>& spare, const u8* page, UL main, std::size_t at) {
    // Codes are packed without gaps: 2048 main bytes at 32 put them at 32, 35, 38 and 41, so the
    // first free byte after them is 44.
    for (UL k = 0; k < main / 512; ++k) {
        const auto code = sectorCode(page + 512 * k);
        std::copy(code.begin(), code.end(), spare.begin() + std::ptrdiff_t(at + 3 * k));
    }
}

class Bcm5892 : public SchemeFixture {};

// The tag starts at spare byte 1 on 2048-byte pages and at 0 on 512-byte pages, with the same five
// values in a different order. The two tag code bytes follow directly after the sector codes.
TEST_F(Bcm5892, TagSectorCodesAndTagCodeOnBothPageSizes) {
    struct Case {
        UL main, spare;
        std::size_t tagAt;
        std::vector<u8> tag;
        std::size_t codesAt;
        std::vector<u8> tagCode;  // with the image's other tagged spare bytes 0xFF
    } cases[] = {
        {2048, 64, 1, {0x0F, 0x42, 0x64, 0xD9, 0x12}, 32, {0xC2, 0xC2}},
        {512, 16, 0, {0x42, 0x64, 0xD9, 0x12, 0x0F}, 8, {0xE2, 0xE2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main);
        host.clearSettings();
        host.setValue("BB: max allowed", 6);
        const Geometry g = smallGeometry(c.main, c.spare);
        SchemeHarness& hh = harness(g);
        ASSERT_TRUE(hh.build(0xD0));
        // A bad block on socket 3 alone gives it another header and so other sector codes, which
        // catches codes computed once and shared.
        hh.bad[3] = {7};
        ASSERT_EQ(hh.powerUp(), 0);
        fsw::Window w(g, 62);
        // The tag code depends on the image's own spare bytes, so these are set to 0xFF to make
        // the hand-given pairs in the table valid.
        std::fill(w.bytes.begin() + std::ptrdiff_t(c.main), w.bytes.begin() + std::ptrdiff_t(c.main + c.spare), 0xFF);
        const fsw::Page p = fsw::pageOf(*hh.scheme(), g, w, 62, 0);
        ASSERT_EQ(p.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        auto* m = static_cast<BBMgrDatalight_v33*>(hh.scheme());
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            SCOPED_TRACE(s);
            const auto& b = p.bytes[s];
            EXPECT_TRUE(std::equal(b.begin(), b.begin() + std::ptrdiff_t(m->m_BmpLen), m->m_BmpBuf_p[s].get()));
            std::vector<u8> want(c.spare, 0xFF);
            std::copy(c.tag.begin(), c.tag.end(), want.begin() + std::ptrdiff_t(c.tagAt));
            putCodes(want, b.data(), c.main, c.codesAt);
            // Right after the codes: 32 + 3 * 4 = 44 for 2048 bytes, 8 + 3 = 11 for 512.
            std::copy(c.tagCode.begin(), c.tagCode.end(),
                      want.begin() + std::ptrdiff_t(c.codesAt + 3 * (c.main / 512)));
            EXPECT_EQ(slice(b, c.main, c.spare), want);
        }
        // Pages other than the header pages are the image's.
        EXPECT_EQ(fsw::pageOf(*hh.scheme(), g, w, 62, 1).bytes[0], hh.imagePage(62, 1));
    }
}

// The same layout over spare bytes left as the image has them, so the expected tag code has to be
// computed rather than listed.
TEST_F(Bcm5892, TagCodeCoversTheImageSpareBytesAsWritten) {
    host.setValue("BB: max allowed", 6);
    const Geometry g = smallGeometry(2048, 64);
    SchemeHarness& hh = harness(g);
    ASSERT_TRUE(hh.build(0xD0));
    ASSERT_EQ(hh.powerUp(), 0);
    fsw::Window w(g, 62);
    const auto b = fsw::pageOf(*hh.scheme(), g, w, 62, 0).bytes[0];
    std::vector<u8> want = slice(w.bytes, 2048, 64);
    // The tag must be in place before TagCode runs, as the code is taken over the spare bytes with
    // the tag in them.
    want[1] = 0x0F, want[2] = 0x42, want[3] = 0x64, want[4] = 0xD9, want[5] = 0x12;
    putCodes(want, b.data(), 2048, 32);
    bcm5892::TagCode(want.data(), 32, want.data() + 44);
    EXPECT_EQ(slice(b, 2048, 64), want);
}

// A 2048-byte page needs 12 code bytes and 2 tag code bytes in 64 spare bytes, so 50 is the last
// start that fits: 50 + 14 = 64. Above that the scheme warns and uses 32 instead of refusing to
// build. Zero is taken as given.
TEST_F(Bcm5892, EccStoreFromLeavesRoomForTheTagCode) {
    struct Case {
        UL value, used;
        bool warned;
    } cases[] = {{40, 40, false}, {50, 50, false}, {51, 32, true}, {52, 32, true}, {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        host.clearEventLog();
        host.setValue("ECC store from", c.value);
        SchemeHarness& hh = harness(smallGeometry(2048, 64));
        ASSERT_TRUE(hh.build(0xD0));
        EXPECT_EQ(host.logContains("WARNNING! The value " + std::to_string(c.value) +
                                   " of [ECC store from] is invalid, max #50 allowed\n"),
                  c.warned);
        EXPECT_TRUE(host.logContains("ECC result store from #" + std::to_string(c.used) + " byte of spare area"));
        ASSERT_EQ(hh.powerUp(), 0);
        fsw::Window w(hh.geo, 62);
        const auto b = fsw::pageOf(*hh.scheme(), hh.geo, w, 62, 0).bytes[0];
        // Compares the first sector's code only. For a start of 0 it shows that the sector code
        // wins over the tag, which lies at bytes 1 to 5.
        EXPECT_EQ(slice(b, 2048 + c.used, 3), sectorCode(b.data()));
    }
}

// The page size is refused late: build and power-up succeed, page 1 of the header block is served
// from the image, and the error comes only when page 0 has to be decorated.
TEST_F(Bcm5892, FourKilobytePagesAreRefusedAtTheHeaderPage) {
    SchemeHarness& hh = harness(partGeometry());
    ASSERT_TRUE(hh.build(0xD0));
    ASSERT_EQ(hh.powerUp(), 0);
    fsw::Window w(hh.geo, kD - 2);
    EXPECT_EQ(fsw::pageOf(*hh.scheme(), hh.geo, w, kD - 2, 1).bytes[0], hh.imagePage(kD - 2, 1));
    EXPECT_THROW(fsw::pageOf(*hh.scheme(), hh.geo, w, kD - 2, 0), HostError);
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "Page size note supported yet!\n");
}

// One page size on a 16-bit bus: the tag, its place, the first code byte's
// place and the place of the two bytes after the codes.
struct WideCase {
    // The tail follows the codes, so tailAt is codesAt + 3 * (main / 512): 32 + 12 = 44 and 8 + 3
    // = 11.
    UL main, spare;
    std::vector<u8> tag;
    std::size_t tagAt, codesAt, tailAt;
};

// The tag and codes of this variant are defined on the unswapped page. The expected page is
// therefore built by undoing the swap, decorating, and swapping the whole page again.
TEST_F(Bcm5892, SixteenBitBusCodesTheSwappedPage) {
    const WideCase cases[] = {{2048, 64, {0x0F, 0x42, 0x64, 0xD9, 0x12}, 1, 32, 44},
                              {512, 16, {0x42, 0x64, 0xD9, 0x12, 0x0F}, 0, 8, 11}};
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.main);
        const Geometry g = smallGeometry(c.main, c.spare, 16);
        host.setValue("BB: max allowed", 6);
        SchemeHarness& hh = harness(g);
        ASSERT_TRUE(hh.build(0xD0));
        hh.bad[1] = {9};
        ASSERT_EQ(hh.powerUp(), 0);
        fsw::Window w(g, 62);
        const auto b = fsw::pageOf(*hh.scheme(), g, w, 62, 0).bytes[1];
        // The page of the plain scheme, swapped, decorated, swapped back.
        auto* m = static_cast<BBMgrDatalight_v33*>(hh.scheme());
        // Starts from the image so that spare bytes the scheme does not write are compared too;
        // the two swaps bring them back to where they were.
        std::vector<u8> q = slice(w.bytes, 0, c.main + c.spare);
        std::copy(m->m_BmpBuf_p[1].get(), m->m_BmpBuf_p[1].get() + c.main, q.begin());
        fsw::swapPairs(q);
        std::copy(c.tag.begin(), c.tag.end(), q.begin() + std::ptrdiff_t(c.main + c.tagAt));
        // Has to come after the swap, because a code over bus-ordered bytes would differ, and
        // before TagCode, which completes the spare area.
        putCodes(q, q.data(), c.main, c.main + c.codesAt);
        bcm5892::TagCode(q.data() + c.main, c.main == 512 ? 8 : 32, q.data() + c.main + c.tailAt);
        fsw::swapPairs(q);
        EXPECT_EQ(b, q);
        // The header itself is in the plain scheme's order: swapped pairs.
        std::vector<u8> h = slice(b, 0, c.main);
        // Only the main area is swapped back here, which is enough to read the signature and the
        // 80-byte header.
        fsw::swapPairs(h);
        EXPECT_EQ(std::string(h.begin(), h.begin() + 8), "dBBM5.00");
        EXPECT_EQ(le32(h, 44), zlibHeaderCrc(h, 80));
    }
}

// ---- Tera ----

class Tera : public SchemeFixture {};

// For a row with a failure text the test stops before header and next are compared, so their
// values there do not matter.
struct TeraCase {
    const char* name;
    std::set<UL> bad;
    UL header, next;
    const char* failure;  // nullptr: the socket passes
};

// In this scheme the header is the highest good block and the next header the good block below it,
// the reverse of the v3.3 order. Logical block D - 1 therefore leads to the header.
TEST_F(Tera, HeaderSearchesOnThePart) {
    const UL M = 80;
    std::set<UL> top, belowHeader;
    // Blocks 4017 to 4095 bad: the header falls to 4016 = D - M and the next one to 4015, still
    // inside the reserve, which starts at 4014.
    for (UL b = kD - M + 1; b < kD; ++b) top.insert(b);
    // Blocks 4016 to 4094: D - 1 is good and can be the header, but the first good block below it
    // is 4015, and the socket has to fail.
    for (UL b = kD - M; b <= kD - 2; ++b) belowHeader.insert(b);
    const TeraCase cases[] = {
        {"no bad blocks", {}, kD - 1, kD - 2, nullptr},
        {"D - 1 and D - 2", {kD - 2, kD - 1}, kD - 3, kD - 4, nullptr},
        {"M - 1 at the top", top, kD - M, kD - M - 1, nullptr},
        {"bad block below the header", {kD - 2}, kD - 1, kD - 3, nullptr},
        {"run below the header to D - M", belowHeader, kD - 1, 0, "FAILED to found m_HeaderPhyBlock at dut1"},
    };
    for (const TeraCase& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearEventLog();
        host.setValue("ECC store from", 32);
        SchemeHarness& hh = harness(partGeometry());
        ASSERT_TRUE(hh.build(0x107));
        EXPECT_EQ(hh.scheme()->m_BlkBadMax, M);
        hh.bad[1] = c.bad;
        ASSERT_EQ(hh.powerUp(), 0);
        auto* m = static_cast<BBMgr_Datalight_FlashFX_Tera*>(hh.scheme());
        if (c.failure) {
            EXPECT_TRUE(host.logContains(c.failure));
            EXPECT_EQ(hh.failedMask(), 1u << 1);
            continue;
        }
        EXPECT_EQ(hh.failedMask(), 0u);
        EXPECT_EQ(m->m_HeaderPhyBlock[1], c.header);
        EXPECT_EQ(m->m_HeaderPhyBlockNext[1], c.next);
        EXPECT_EQ(hh.translate(kD - 1)->at(1), c.header);
        std::vector<u8> b(m->m_BmpBuf_p[1].get(), m->m_BmpBuf_p[1].get() + m->m_BmpLen);
        // M = 80 gives R = 82 and 48 + 4 * 82 = 376 bytes. Asserted first because the reads below
        // index into this buffer.
        ASSERT_EQ(b.size(), 376u);
        EXPECT_EQ(slice(b, 0, 44), slice(headerFields(0, 64, 12, 82, kD, c.next), 0, 44));
        EXPECT_EQ(le32(b, 24), 4014u);
        EXPECT_EQ(le32(b, 44), zlibHeaderCrc(b, 376));
        EXPECT_EQ(le32(b, 44 + 4 * (kD - c.header)), 0x10000000 | c.header);
        EXPECT_EQ(le32(b, 44 + 4 * (kD - c.next)), 0x10000000 | c.next);
        // A bad block in the reserve keeps its plain number without the flag; block 4095 has its
        // entry at byte 48.
        for (UL q : c.bad) EXPECT_EQ(le32(b, 44 + 4 * (kD - q)), q) << q;
    }
}

// The two bytes at c2 are fixed and do not move with the setting, unlike the sector codes. All
// other spare bytes stay as the image has them.
TEST_F(Tera, SpareTagAndSectorCodes) {
    struct Case {
        UL main, spare, from;
        std::vector<u8> tag;  // bytes 0 to 5
        std::size_t c2;
    } cases[] = {
        {2048, 64, 32, {0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12}, 44},
        {512, 16, 8, {0x42, 0x64, 0xD9, 0x12, 0x0F, 0xFF}, 11},
        {512, 16, 10, {0x42, 0x64, 0xD9, 0x12, 0x0F, 0xFF}, 11},   // the code wins over C2 C2
        {2048, 64, 52, {0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12}, 44},  // codes end at the spare's last byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.main) + " from " + std::to_string(c.from));
        host.clearSettings();
        host.setValue("BB: max allowed", 6);
        host.setValue("ECC store from", c.from);
        const Geometry g = smallGeometry(c.main, c.spare);
        SchemeHarness& hh = harness(g);
        ASSERT_TRUE(hh.build(0x107));
        ASSERT_EQ(hh.powerUp(), 0);
        fsw::Window w(g, 63);
        const fsw::Page p = fsw::pageOf(*hh.scheme(), g, w, 63, 0);
        ASSERT_EQ(p.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        const auto& b = p.bytes[2];
        std::vector<u8> want = slice(w.bytes, c.main, c.spare);
        std::copy(c.tag.begin(), c.tag.end(), want.begin());
        // Written before the codes on purpose: with 512-byte pages and a start of 10 the code
        // takes bytes 10 to 12 and replaces the pair at 11 and 12.
        want[c.c2] = want[c.c2 + 1] = 0xC2;
        putCodes(want, b.data(), c.main, c.from);
        EXPECT_EQ(slice(b, c.main, c.spare), want);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "dBBM5.00");
    }
}

// Where the BCM5892 variant falls back to 32, this one refuses to build, both when the setting is
// absent and when the codes do not fit: 53 + 12 = 65 is one byte more than the spare area has.
TEST_F(Tera, RefusedSettingsAndPageSizes) {
    SchemeHarness& hh = harness(smallGeometry(2048, 64));
    EXPECT_FALSE(hh.build(0x107));
    EXPECT_EQ(host.errors().back().code, 545u);
    EXPECT_EQ(host.errors().back().message, "<<ECC store from>> missed, check Database !!!");
    host.setValue("ECC store from", 53);  // 53 + 12 passes the 64 spare bytes
    EXPECT_FALSE(harness(smallGeometry(2048, 64)).build(0x107));
    EXPECT_EQ(host.errors().back().code, 545u);

    host.setValue("ECC store from", 32);
    // Pages of 4096 bytes pass build and power-up and are refused only when the header page is
    // asked for.
    SchemeHarness& part = harness(partGeometry());
    ASSERT_TRUE(part.build(0x107));
    ASSERT_EQ(part.powerUp(), 0);
    fsw::Window w(part.geo, kD - 1);
    EXPECT_THROW(fsw::pageOf(*part.scheme(), part.geo, w, kD - 1, 0), HostError);
    EXPECT_EQ(host.errors().back().code, 545u);
    EXPECT_EQ(host.errors().back().message, "");
}

// The order differs from the BCM5892 variant: tag and codes are put on the page while its header
// is still swapped, and one swap of the whole page follows. The header thus leaves in plain order
// and the tag with its pairs exchanged: FF 0F 42 64 goes out as 0F FF 64 42.
TEST_F(Tera, SixteenBitBusSwapsTheDecoratedPage) {
    const WideCase cases[] = {{2048, 64, {0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12}, 0, 32, 44},
                              {512, 16, {0x42, 0x64, 0xD9, 0x12, 0x0F, 0xFF}, 0, 8, 11}};
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.main);
        const Geometry g = smallGeometry(c.main, c.spare, 16);
        host.setValue("BB: max allowed", 6);
        host.setValue("ECC store from", UL(c.codesAt));
        SchemeHarness& hh = harness(g);
        ASSERT_TRUE(hh.build(0x107));
        ASSERT_EQ(hh.powerUp(), 0);
        fsw::Window w(g, 63);
        const auto b = fsw::pageOf(*hh.scheme(), g, w, 63, 0).bytes[0];
        // The header as built (swapped), decorated in place, the whole page swapped.
        auto* m = static_cast<BBMgr_Datalight_FlashFX_Tera*>(hh.scheme());
        std::vector<u8> q = slice(w.bytes, 0, c.main + c.spare);
        std::copy(m->m_BmpBuf_p[0].get(), m->m_BmpBuf_p[0].get() + c.main, q.begin());
        std::copy(c.tag.begin(), c.tag.end(), q.begin() + std::ptrdiff_t(c.main));
        q[c.main + c.tailAt] = q[c.main + c.tailAt + 1] = 0xC2;
        // Taken over the swapped header bytes, so this must run before the final swap.
        putCodes(q, q.data(), c.main, c.main + c.codesAt);
        fsw::swapPairs(q);
        EXPECT_EQ(b, q);
    }
}

// ---- the layout over the reserve's edges ----

struct EdgePattern {
    // Yields the bad blocks for a device of dev blocks with max allowed, so one pattern fits each
    // scheme's own geometry.
    const char* name;
    std::function<std::set<UL>(UL dev, UL max)> bad;
};

// The header maps and the BBFI table against the translation, with bad blocks
// at the top, at D - M and D - R, and with M - 1 and M bad data blocks.
class Edges : public SchemeFixture {};

// Runs the four schemes through each pattern with two image sizes and lets checkLayout compare the
// programmed result. A pattern may be too much for a scheme; the sockets it fails are then left
// out of programming.
TEST_F(Edges, LayoutsAndTablesOverTheReserveEdges) {
    const EdgePattern patterns[] = {
        {"device top",
         [](UL d, UL) {
             return std::set<UL>{d - 1, d - 2, d - 3};
         }},
        {"at D - M",
         [](UL d, UL m) {
             return std::set<UL>{d - m, d - m + 1};
         }},
        {"at D - R",
         [](UL d, UL m) {
             // R is m + 2, so d - m - 2 is the lowest block of the reserve; the pattern spoils its
             // two lowest blocks, and data block 9 asks for a replacement.
             return std::set<UL>{d - m - 2, d - m - 1, 9};
         }},
        {"M - 1 data blocks",
         [](UL, UL m) {
             std::set<UL> s;
             // Every third block from 2 on, which keeps the bad blocks apart: 2, 5, 8 and so on.
             for (UL i = 0; i + 1 < m; ++i) s.insert(2 + 3 * i);
             return s;
         }},
        {"M data blocks",
         [](UL, UL m) {
             std::set<UL> s;
             for (UL i = 0; i < m; ++i) s.insert(2 + 3 * i);
             return s;
         }},
    };
    for (UL id : {0x10u, 0xCEu, 0xD0u, 0x107u}) {
        const SchemeRow* row = findRow(id);
        ASSERT_NE(row, nullptr);
        const std::vector<UL> images = id == 0x10 ? std::vector<UL>{40, row->geo.imgBlocks} : std::vector<UL>{48, 64};
        for (UL img : images) {
            for (const EdgePattern& pat : patterns) {
                SCOPED_TRACE(std::to_string(id) + " image " + std::to_string(img) + " " + pat.name);
                host.clearSettings();
                host.clearVerdicts();
                SchemeRow r = *row;
                // The size is changed in a copy of the row, so that setup and checkLayout see the
                // same image size as the harness.
                r.geo.imgBlocks = img;
                SchemeHarness& hh = harness(r.geo);
                // The selection has to be set before build(), which may take reserve blocks out of
                // it.
                for (UL b = 0; b < r.geo.devBlocks; ++b) host.select(1, b, b < img);
                r.setup(host, r.geo);
                ASSERT_TRUE(hh.build(id));
                for (int s = 0; s < MAX_SOCKET_NUM; ++s) hh.bad[s] = pat.bad(r.geo.devBlocks, r.geo.maxBadBlks);
                // Socket 0 stays without bad blocks, so it must pass whatever the pattern and
                // there is always one socket to program.
                hh.bad[0].clear();
                ASSERT_TRUE(hh.powerUp().has_value());
                // Drops the failed sockets from the active mask before programming; 0xF stands for
                // all four.
                SchemeHarness::setActive(u16(0xF & ~hh.failedMask()));
                const Layout L = hh.program();
                const auto faults = checkLayout(hh, L, r);
                for (const auto& f : faults) ADD_FAILURE() << f;
                // Nothing of the image in the FlashFX reserve but the header block.
                const UL reserveLow = r.geo.devBlocks - r.geo.maxBadBlks - 2;
                // The header's logical block is the image's last for the Tera scheme and the last
                // but one for the two v3.3 schemes.
                const UL header = img - (id == 0x107 ? 1 : 2);
                // Scheme 0x10 has no such reserve and is exempt.
                for (UL b : L.selected) EXPECT_TRUE(id == 0x10 || b < reserveLow || b == header) << b;
                EXPECT_EQ(hh.failedMask() & 1, 0u);
                // The mask is set through the class, not the harness object, so it is put back to
                // all four sockets before the next pattern.
                SchemeHarness::setActive(0xF);
            }
        }
    }
}

}  // namespace
