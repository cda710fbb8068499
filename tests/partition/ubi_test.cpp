// The image-header UBI schemes: "GRAVLIN UBI Style" (0xfa), "T7XX UBIFS Style"
// (0x104) and "UBIFS Multiple Partition Style" (0x11a), through the harness
// with the partition table in the image's first block.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "BrcmBch.h"
#include "MpfTestKit.h"
#include "RefBch.h"
#include "UbiImage.h"
#include "BchEncoder.h"
#include "partition/BBMgr_UbiImageHeader.h"
#include "partition/BBMgr_VX4410E_MICRON_UBI.h"

using namespace testkit;
using ubitest::Rec;

namespace {

constexpr UL kGravlin = 0xfa, kT7xx = 0x104, kUbifs = 0x11a, kVx = 0xfd;
constexpr UL kNone = 0xFFFFFFFFu;
const char* fileOf(UL id) {
    return id == kGravlin ? "..\\BBMgr_GRAVLIN_UBI"
           : id == kT7xx  ? "..\\BBMgr_T7XX_UBIFS"
           : id == kVx    ? "..\\BBMgr_VX4410E_MICRON_UBI"
                          : "..\\BBMgr_UBIFS";
}

// The two-record header of the examples: a UBI partition of 10 image blocks
// in device 0..19, a plain one of 30 in device 20..59.
const std::vector<Rec> kTwo = {{0, 10, 0, 20, 1}, {10, 30, 20, 40, 0}};

Geometry geo(UL dev, UL img, UL pages = 4, UC width = 8) {
    Geometry g;
    g.devBlocks = dev;
    g.imgBlocks = img;
    g.pagesPerBlk = pages;
    g.maxBadBlks = 6;
    g.mainWords = width == 8 ? 2048 : 1024;
    g.spareWords = width == 8 ? 64 : 32;
    g.dataWidth = width;
    return g;
}

std::string hex(const std::vector<u8>& b) {
    std::string s;
    char t[4];
    for (u8 x : b) std::snprintf(t, sizeof t, "%02x", x), s += t;
    return s;
}

class Ubi : public SchemeFixture {
protected:
    // The harness's pattern with the header block, erased free blocks and
    // `edit`, handed to the host (header reads) and to the walks' windows.
    SchemeHarness& image(const Geometry& g, const std::vector<Rec>& recs, UL id, long count = -1,
                         std::function<void(UL, std::vector<u8>&)> edit = {}) {
        SchemeHarness& hh = harness(g);
        hh.editImage = [=](UL b, std::vector<u8>& bytes) {
            if (b == 0) {
                std::fill(bytes.begin(), bytes.end(), u8(0xFF));
                ubitest::writeHeaderPages(bytes, ubitest::headerStride(id, g));
                ubitest::writeTable(bytes, recs, g.dataWidth == 16, count);
            } else if (b >= ubitest::realBlocks(recs) && b < ubitest::realBlocks(recs) + ubitest::freeBlocks(recs)) {
                std::fill(bytes.begin(), bytes.end(), u8(0xFF));
            }
            if (edit) edit(b, bytes);
        };
        host.setImage(hh.editedImage());
        return hh;
    }
    ubi::UbiLayout& layout() {
        BadBlockMgr* s = h->scheme();
        if (auto* g = dynamic_cast<BBMgr_GRAVLINUBI*>(s)) return g->m_ubi;
        if (auto* t = dynamic_cast<BBMgr_T7XX_UBIFS*>(s)) return t->m_ubi;
        if (auto* v = dynamic_cast<BBMgr_VX4415E_MICRON_UBI*>(s)) return v->m_ubi;
        return dynamic_cast<BBMgr_UBIFSMPF*>(s)->m_ubi;
    }
    std::string lastError() const { return host.errors().empty() ? "" : host.errors().back().message; }
    // The raise of building scheme id: code, line, file, message.
    void expectRaise(SchemeHarness& hh, UL id, UL code, UL line, const std::string& message) {
        EXPECT_FALSE(hh.build(id));
        ASSERT_FALSE(host.errors().empty());
        const auto& e = host.errors().back();
        EXPECT_EQ(e.code, code);
        if (line) {
            EXPECT_EQ(e.line, line);
        }
        EXPECT_EQ(e.file, fileOf(id));
        EXPECT_EQ(e.message, message);
    }
    // The pages socket s got for logical `block` (null: none written).
    static const Layout::BlockWrite* written(const Layout& L, int s, UL block) {
        auto t = L.translation.find(block);
        if (t == L.translation.end()) return nullptr;
        auto p = L.phys[s].find(t->second[s]);
        if (p == L.phys[s].end()) return nullptr;
        for (auto& w : p->second)
            if (w.logical == block && w.written()) return &w;
        return nullptr;
    }
};

// Rank j good block from `from` over a bad set.
UL good(const std::set<UL>& bad, UL from, UL j) { return mpftest::goodBlock(bad, from, j, 1u << 20); }

}  // namespace

TEST_F(Ubi, RegistryRowsAndDestructorTexts) {
    struct Case {
        UL id;
        const char *name, *dtor;
    } cases[] = {{kGravlin, "GRAVLIN UBI Style", "BBMgr_GRAVLINUBI: dtor\n"},
                 {kT7xx, "T7XX UBIFS Style", "BBMgr_T7XX_UBIFS: dtor\n"},
                 {kUbifs, "UBIFS Multiple Partition Style", "BBMgr_UBIFSMPF: dtor\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mpftest::expectRegistryRow(c.id, c.name, fileOf(c.id));
        SchemeHarness& hh = image(geo(128, 100), kTwo, c.id);
        ASSERT_TRUE(hh.build(c.id)) << lastError();
        EXPECT_NE(dynamic_cast<BBMgr_Qualcomm*>(hh.scheme()), nullptr);
        EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 100u);
        mpftest::expectDestroyed(hh, c.dtor);
    }
}

// The two-record layout with m_img_blocks 100, and with device 5 bad on socket index 1.
TEST_F(Ubi, TwoRecordLayoutAndABadBlockInTheUbiPartition) {
    for (UL id : {kGravlin, kT7xx, kUbifs}) {
        SCOPED_TRACE(id);
        SchemeHarness& hh = image(geo(128, 100), kTwo, id);
        ASSERT_TRUE(hh.build(id)) << lastError();
        for (UL b = 0; b < 100; ++b) EXPECT_EQ(host.selected(1, b), b >= 1 && b <= 50) << b;
        hh.bad[1] = {5};
        ASSERT_EQ(hh.powerUp(), 0);
        for (UL l = 1; l <= 50; ++l) {
            const auto t = *hh.translate(l);
            // Partition 1's data on devices 20..49, free blocks 41..50 on devices 10..19.
            const UL other = l <= 10 ? l - 1 : l <= 40 ? l + 9 : l - 31;
            for (int s : {0, 2, 3}) EXPECT_EQ(t[s], other) << l;
            const UL one = l <= 5 ? l - 1 : l <= 10 ? l : l <= 40 ? l + 9 : l <= 49 ? l - 30 : kNone;
            EXPECT_EQ(t[1], one) << l;
        }
        EXPECT_EQ(hh.failedMask(), 0);
        // The plain partition's data and the free blocks land; block 50 stays off socket index 1.
        const Layout L = hh.program();
        EXPECT_EQ(written(L, 1, 50), nullptr);
        ASSERT_NE(written(L, 0, 50), nullptr);
        ASSERT_NE(written(L, 1, 49), nullptr);
        EXPECT_EQ(written(L, 1, 49)->pages[0].kind, PageSource::Generated);
        for (UL p = 1; p < 4; ++p) EXPECT_EQ(written(L, 1, 49)->pages[p].kind, PageSource::None);
        EXPECT_EQ(written(L, 2, 30)->pages[3].kind, PageSource::Image);
        EXPECT_TRUE(checkLayout(hh, L, ubitest::row(id)).empty());
    }
}

// Bad blocks on each boundary, one socket short of good blocks in the UBI
// partition: its last free blocks are left out, nothing else moves.
TEST_F(Ubi, LayoutCheckerAtTheBoundariesWithASocketShort) {
    for (UL id : {kGravlin, kT7xx, kUbifs}) {
        SCOPED_TRACE(id);
        SchemeHarness& hh = image(geo(128, 100), kTwo, id);
        ASSERT_TRUE(hh.build(id)) << lastError();
        hh.bad = {{{0, 19, 20, 59}, {19, 20}, {60}, {2, 3, 4, 5, 6, 7}}};
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        const auto faults = checkLayout(hh, L, ubitest::row(id));
        for (const auto& f : faults) ADD_FAILURE() << f;
        for (int s = 0; s < 4; ++s) {
            for (UL l = 1; l <= 40; ++l)
                EXPECT_EQ((*hh.translate(l))[s], good(hh.bad[s], l <= 10 ? 0 : 20, l <= 10 ? l - 1 : l - 11));
            for (UL k = 0; k < 10; ++k) {
                const UL q = good(hh.bad[s], 0, 10 + k);
                EXPECT_EQ((*hh.translate(41 + k))[s], q < 20 ? q : kNone) << s << " " << k;
            }
        }
        // Six bad blocks in device 0..19: only four free blocks remain on socket index 3.
        EXPECT_EQ((*hh.translate(44))[3], 19u);
        EXPECT_EQ((*hh.translate(45))[3], kNone);
    }
}

TEST_F(Ubi, PartitionBudgetFailsTheSocket) {
    SchemeHarness& hh = image(geo(128, 100), kTwo, kGravlin);
    ASSERT_TRUE(hh.build(kGravlin));
    hh.bad[2] = {20, 21, 22, 23, 24, 25};  // 6 bad in 20..59: the plain partition's 10 reserve holds
    hh.bad[0] = {1, 2, 3, 4, 5, 6};        // 6 bad in 0..19: the UBI partition's 10 reserve holds
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0);
    Geometry g = geo(128, 100);
    g.maxBadBlks = 20;
    SchemeHarness& h2 = image(g, kTwo, kGravlin);
    ASSERT_TRUE(h2.build(kGravlin));
    for (UL b = 0; b < 11; ++b) h2.bad[2].insert(b);
    ASSERT_EQ(h2.powerUp(), 0);
    EXPECT_EQ(h2.failedMask(), 0x4);
    EXPECT_TRUE(host.logContains("Not enough blocks in partition 0 on SKT 2 \n"));
}

// An empty data block of a UBI partition: the header page at page 0, nothing
// after it, even where the image holds data; the plain partition and the
// UBIFS member write such pages as image data.
TEST_F(Ubi, EmptyDataBlock) {
    for (UL id : {kGravlin, kT7xx, kUbifs}) {
        SCOPED_TRACE(id);
        const UL pageBytes = geo(128, 100).pageBytes();
        SchemeHarness& hh = image(geo(128, 100), kTwo, id, -1, [&](UL b, std::vector<u8>& bytes) {
            if (b == 3 || b == 20) std::fill(bytes.begin(), bytes.begin() + pageBytes, u8(0xFF));
        });
        ASSERT_TRUE(hh.build(id));
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        const auto* w = written(L, 0, 3);
        ASSERT_NE(w, nullptr);
        if (id == kUbifs) {
            for (UL p = 0; p < 4; ++p) EXPECT_EQ(w->pages[p].kind, PageSource::Image) << p;
        } else {
            EXPECT_EQ(w->pages[0].kind, PageSource::Generated);
            EXPECT_EQ(w->pages[0].bytes, written(L, 0, 41)->pages[0].bytes) << "the partition's header page";
            for (UL p = 1; p < 4; ++p) EXPECT_EQ(w->pages[p].kind, PageSource::None) << p;
        }
        // The next block is written whole again.
        for (UL p = 0; p < 4; ++p) EXPECT_EQ(written(L, 0, 4)->pages[p].kind, PageSource::Image);
        for (UL p = 0; p < 4; ++p) EXPECT_EQ(written(L, 0, 20)->pages[p].kind, PageSource::Image) << "plain";
    }
}

// A free block whose image page 0 is not blank gets nothing from GRAVLIN and
// T7XX; UBIFS writes its header page regardless.
TEST_F(Ubi, FreeBlockWithImageData) {
    for (UL id : {kGravlin, kT7xx, kUbifs}) {
        SCOPED_TRACE(id);
        SchemeHarness& hh = image(geo(128, 100), kTwo, id, -1, [](UL b, std::vector<u8>& bytes) {
            if (b == 45) bytes[7] = 0;
        });
        ASSERT_TRUE(hh.build(id));
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        const auto* w = written(L, 0, 45);
        if (id == kUbifs) {
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->pages[0].kind, PageSource::Generated);
        } else {
            EXPECT_EQ(w, nullptr);
        }
    }
}

// A record with LSize 0 before the last: it and the records after it are left out.
TEST_F(Ubi, RecordWithoutImageBlocksEndsTheTable) {
    const std::vector<Rec> recs = {{0, 10, 0, 20, 1}, {10, 0, 20, 40, 1}, {10, 30, 60, 40, 1}};
    SchemeHarness& hh = image(geo(128, 100), recs, kGravlin);
    ASSERT_TRUE(hh.build(kGravlin)) << lastError();
    EXPECT_EQ(layout().Records(), 1u);
    EXPECT_EQ(layout().m_tot_real_img_blks, 11u);
    EXPECT_EQ(layout().m_tot_img_blks, 21u);
    for (UL b = 0; b < 100; ++b) EXPECT_EQ(host.selected(1, b), b >= 1 && b <= 20) << b;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ((*hh.translate(11))[0], 10u);
    EXPECT_EQ((*hh.translate(21))[0], kNone);
}

// Byte pairs of the records exchanged on a 16-bit bus: the same layout; the
// finished header page pair-swapped.
TEST_F(Ubi, SixteenBitBus) {
    for (UL id : {kGravlin, kT7xx, kUbifs}) {
        SCOPED_TRACE(id);
        SchemeHarness& h8 = image(geo(128, 100), kTwo, id);
        ASSERT_TRUE(h8.build(id)) << lastError();
        h8.bad[1] = {5};
        ASSERT_EQ(h8.powerUp(), 0);
        std::vector<std::array<UL, 4>> t8;
        for (UL l = 0; l < 100; ++l) t8.push_back(*h8.translate(l));
        const std::vector<u8> page8 = written(h8.program(), 0, 41)->pages[0].bytes;

        SchemeHarness& hh = image(geo(128, 100, 4, 16), kTwo, id);
        ASSERT_TRUE(hh.build(id)) << lastError();
        hh.bad[1] = {5};
        ASSERT_EQ(hh.powerUp(), 0);
        for (UL l = 0; l < 100; ++l) EXPECT_EQ(*hh.translate(l), t8[l]) << l;
        const Layout L = hh.program();
        EXPECT_TRUE(checkLayout(hh, L, ubitest::row(id)).empty());
        if (id != kGravlin) continue;
        std::vector<u8> page16 = written(L, 0, 41)->pages[0].bytes;
        for (std::size_t i = 0; i + 1 < page16.size(); i += 2) std::swap(page16[i], page16[i + 1]);
        EXPECT_EQ(hex(page16), hex(page8)) << "the 8-bit page, pair-swapped";
    }
}

// The header pages of the copying members: T7XX at a 2112-byte stride also on
// this part's 4320-byte pages, UBIFS at a page stride.
TEST_F(Ubi, CopiedHeaderPages) {
    const std::vector<Rec> recs = {{0, 4, 0, 8, 0}, {4, 4, 8, 8, 1}};
    for (UL id : {kT7xx, kUbifs}) {
        SCOPED_TRACE(id);
        Geometry g = mpftest::part4096(40);
        g.pagesPerBlk = 4;  // UBIFS takes partition 1's page from page 2 of the header block
        SchemeHarness& hh = image(g, recs, id);
        ASSERT_TRUE(hh.build(id)) << lastError();
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        const auto* w = written(L, 0, 9);  // the first free block
        ASSERT_NE(w, nullptr);
        const u64 at = u64(id == kT7xx ? 2112 : g.pageBytes()) * 2;  // partition 1's place
        const auto& img = host.image();
        EXPECT_EQ(hex(w->pages[0].bytes), hex(std::vector<u8>(img.begin() + std::ptrdiff_t(at),
                                                              img.begin() + std::ptrdiff_t(at + g.pageBytes()))));
        EXPECT_EQ(w->pages[0].bytes[4], 1) << "the page of partition 1";
        EXPECT_TRUE(checkLayout(hh, L, ubitest::row(id)).empty());
    }
}

// UBIFS: free blocks running past the logical blocks end at the last; logical
// block 0 takes one more on the device's last block of a socket without bad
// blocks, with the header page of the partition holding the last logical block.
TEST_F(Ubi, UbifsLastBlock) {
    const std::vector<Rec> recs = {{0, 10, 0, 50, 1}};  // free blocks 11..50 of 48 logical
    SchemeHarness& hh = image(geo(64, 48), recs, kUbifs);
    ASSERT_TRUE(hh.build(kUbifs)) << lastError();
    EXPECT_EQ(layout().m_UseLastBlock, 1);
    EXPECT_EQ(layout().m_Blank_info[0].dwEnd, 48u);
    for (UL b = 0; b < 48; ++b) EXPECT_TRUE(host.selected(1, b)) << b;
    hh.bad[2] = {60};
    ASSERT_EQ(hh.powerUp(), 0);
    const auto t0 = *hh.translate(0);
    EXPECT_EQ(t0, (std::array<UL, 4>{63, 63, kNone, 63}));
    const Layout L = hh.program();
    const auto* w = written(L, 0, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->pages[0].bytes, written(L, 0, 47)->pages[0].bytes);
    for (UL p = 1; p < 4; ++p) EXPECT_EQ(w->pages[p].kind, PageSource::None);
    EXPECT_EQ(written(L, 2, 0), nullptr);
    EXPECT_TRUE(checkLayout(hh, L, ubitest::row(kUbifs)).empty());

    // A partition's block on the last device block keeps it: logical 0 is left out there.
    SchemeHarness& full = image(geo(64, 48), {{0, 5, 59, 5, 0}, {5, 10, 0, 50, 1}}, kUbifs);
    ASSERT_TRUE(full.build(kUbifs)) << lastError();
    EXPECT_EQ(layout().m_UseLastBlock, 1);
    ASSERT_EQ(full.powerUp(), 0);
    EXPECT_EQ((*full.translate(5))[0], 63u);
    EXPECT_EQ(*full.translate(0), (std::array<UL, 4>{kNone, kNone, kNone, kNone}));
    for (const auto& f : checkLayout(full, full.program(), ubitest::row(kUbifs))) ADD_FAILURE() << f;

    // GRAVLIN and T7XX refuse it.
    for (UL id : {kGravlin, kT7xx}) {
        SchemeHarness& h2 = image(geo(64, 48), recs, id);
        expectRaise(h2, id, 32, id == kGravlin ? 362 : 301, "assert failed: dwEnd < m_img_blocks");
    }
}

TEST_F(Ubi, Refusals) {
    struct Case {
        const char* what;
        std::vector<Rec> recs;
        long count;
        UL code;
        std::string message;
    } cases[] = {
        {"count 0", kTwo, 0, 553, "Image Error: Number of Partitions set to 0."},
        {"count 16", kTwo, 16, 552, "Image Error: Number of Partitions 16 exceeds 15."},
        {"gap in the data",
         {{0, 10, 0, 20, 1}, {11, 30, 20, 40, 0}},
         -1,
         552,
         "Image Error: partition 1 data start at image block 11, not at 10 after the data before it."},
        {"data before the end of the last",
         {{0, 10, 0, 20, 1}, {5, 30, 20, 40, 0}},
         -1,
         552,
         "Image Error: partition 1 data start at image block 5, not at 10 after the data before it."},
        {"first not at 0",
         {{2, 10, 0, 20, 1}},
         -1,
         552,
         "Image Error: partition 0 data start at image block 2, not at 0 after the data before it."},
        {"more data than device blocks",
         {{0, 21, 0, 20, 1}},
         -1,
         552,
         "Image Error: partition 0 holds 21 image blocks in 20 device blocks."},
        {"beyond the device",
         {{0, 10, 0, 20, 1}, {10, 30, 100, 30, 0}},
         -1,
         552,
         "Image Error: partition 1 (device blocks 100, 30 blocks) reaches beyond the device (128 blocks)."},
        {"wrapping device range",
         {{0, 10, 0xFFFFFFF0u, 0x20, 1}},
         -1,
         552,
         "Image Error: partition 0 (device blocks 4294967280, 32 blocks) reaches beyond the device (128 blocks)."},
        {"beyond the maps",
         {{0, 10, 0, 20, 1}, {10, 90, 20, 100, 0}},
         -1,
         552,
         "Image Error: partition 1 (image blocks 11, 90 blocks) reaches beyond the 100 image blocks."},
        {"free blocks from the last", {{0, 99, 0, 100, 1}}, -1, 32, "assert failed: dwSt < m_img_blocks"},
    };
    for (UL id : {kGravlin, kT7xx, kUbifs}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(id) + " " + c.what);
            SchemeHarness& hh = image(geo(128, 100), c.recs, id, c.count);
            const UL line = c.code == 553  ? (id == kGravlin ? 331
                                              : id == kT7xx  ? 270
                                                             : 263)
                            : c.code == 32 ? (id == kGravlin ? 361
                                              : id == kT7xx  ? 300
                                                             : 299)
                                           : 0;
            expectRaise(hh, id, c.code, line, c.message);
        }
    }
}

// Fewer image bytes than a read asks for: the header, and a partition's first
// data page for the image sequence.
TEST_F(Ubi, ShortImageIsRefused) {
    std::vector<u8> img(800, 0xFF);
    ubitest::writeTable(img, kTwo, false);
    img.resize(700);
    host.setImage(img);
    SchemeHarness& hh = harness(geo(128, 100));
    expectRaise(hh, kGravlin, 552, 0, "Image Error: the image holds 188 of the 240 bytes at offset 512.");

    std::vector<u8> head(8448, 0xFF);  // the header block only
    ubitest::writeTable(head, kTwo, false);
    host.setImage(head);
    SchemeHarness& h2 = harness(geo(128, 100));
    expectRaise(h2, kGravlin, 552, 0, "Image Error: the image holds 0 of the 4 bytes at offset 8472.");
    h2.destroy();
    EXPECT_EQ(host.liveAllocations(), 0u);
}

// Every host allocation of Initialize: the four maps, the header page, the
// comparison page. A failure is refused and nothing is left behind.
TEST_F(Ubi, FailedAllocationsAreRefused) {
    for (u64 n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        SchemeHarness& hh = image(geo(128, 100), kTwo, kGravlin);
        host.failAllocAt(n);
        expectRaise(hh, kGravlin, 553, 0, "Malloc is not successful.");
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
    host.failAllocAt(0);
}

// A data range ending at the device's end: the map builder's assertion at power-up.
TEST_F(Ubi, DataRangeAtTheDeviceEndAsserts) {
    for (UL id : {kGravlin, kT7xx, kUbifs}) {
        SCOPED_TRACE(id);
        SchemeHarness& hh = image(geo(64, 64), {{0, 63, 0, 64, 0}}, id);
        ASSERT_TRUE(hh.build(id)) << lastError();
        EXPECT_FALSE(hh.powerUp().has_value());
        const auto& e = host.errors().back();
        EXPECT_EQ(e.code, 32u);
        EXPECT_EQ(e.line, id == kGravlin ? 657u : id == kT7xx ? 520u : 511u);
        EXPECT_EQ(e.message, "assert failed: endPart<m_dev_blocks");
        SchemeHarness& ok = image(geo(64, 64), {{0, 62, 0, 63, 0}}, id);
        ASSERT_TRUE(ok.build(id));
        EXPECT_EQ(ok.powerUp(), 0);
    }
}

// ---- GRAVLIN's header page against independent builds ----

namespace {

// The 64-byte erase-counter header that mtd-utils' ubinize writes for a
// 128 KiB block, 2048-byte pages and sub-pages, VID header at 2048 (so data
// at 4096), erase counter 0 and image sequence `seq`.
std::vector<u8> ubinizeHeader(u32 seq) {
    const std::string dir = "/tmp/ubi_test_" + std::to_string(getpid());
    const std::string mk = "mkdir -p " + dir;
    EXPECT_EQ(std::system(mk.c_str()), 0);
    { std::ofstream(dir + "/vol.bin", std::ios::binary) << std::string(4096, '\0'); }
    {
        std::ofstream ini(dir + "/u.ini");
        ini << "[v]\nmode=ubi\nimage=" << dir << "/vol.bin\nvol_id=0\nvol_size=1MiB\nvol_type=static\nvol_name=v\n";
    }
    const std::string cmd = "PATH=$PATH:/usr/sbin ubinize -o " + dir +
                            "/out.ubi -p 128KiB -m 2048 -s 2048 -O 2048 -e 0 -Q " + std::to_string(seq) + " " + dir +
                            "/u.ini >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "ubinize (mtd-utils) is needed: " << cmd;
    std::ifstream in(dir + "/out.ubi", std::ios::binary);
    std::vector<u8> h(64);
    in.read(reinterpret_cast<char*>(h.data()), 64);
    EXPECT_EQ(in.gcount(), 64);
    const std::string rm = "rm -rf " + dir;
    EXPECT_EQ(std::system(rm.c_str()), 0);
    return h;
}

std::vector<u8> reversedGroups(std::vector<u8> b) {
    for (std::size_t i = 0; i + 4 <= b.size(); i += 4)
        std::reverse(b.begin() + std::ptrdiff_t(i), b.begin() + std::ptrdiff_t(i + 4));
    return b;
}

// Sector i of a 2048 + 64 page as a BCH-4 codeword over GF(2^14): the 512
// bytes, nine 0xFF bytes and the seven parity bytes, the first bit the
// highest coefficient.
refbch::Word sectorWord(const std::vector<u8>& page, std::size_t i) {
    std::vector<u8> bytes(page.begin() + std::ptrdiff_t(512 * i), page.begin() + std::ptrdiff_t(512 * (i + 1)));
    bytes.insert(bytes.end(), 9, u8(0xFF));
    const auto parity = page.begin() + std::ptrdiff_t(2048 + 16 * i + 9);
    for (std::size_t k = 0; k < 9; ++k) EXPECT_EQ(page[2048 + 16 * i + k], 0xFF) << "spare bytes before the parity";
    bytes.insert(bytes.end(), parity, parity + 7);
    refbch::Word w(bytes.size() * 8);
    for (std::size_t b = 0; b < w.size(); ++b) w[w.size() - 1 - b] = (bytes[b / 8] >> (7 - b % 8)) & 1;
    return w;
}

}  // namespace

class GravlinPage : public Ubi {
protected:
    // The header page of partition 0 whose first data page holds `seqBytes` at 24.
    std::vector<u8> page(const u8 seqBytes[4]) {
        SchemeHarness& hh = image(geo(128, 100), kTwo, kGravlin, -1, [&](UL b, std::vector<u8>& bytes) {
            if (b == 1) std::copy(seqBytes, seqBytes + 4, bytes.begin() + 24);
        });
        EXPECT_TRUE(hh.build(kGravlin)) << lastError();
        const UC* p = layout().m_TemplatePage[0];
        return std::vector<u8>(p, p + geo(128, 100).pageBytes());
    }
};

TEST_F(GravlinPage, HeaderAsUbinizeWritesItInReversedGroups) {
    const u32 seq = 0x12345678;
    const u8 stored[4] = {0x78, 0x56, 0x34, 0x12};  // the image keeps its headers in reversed groups
    const std::vector<u8> pg = page(stored);
    const std::vector<u8> want = reversedGroups(ubinizeHeader(seq));
    EXPECT_EQ(hex(std::vector<u8>(pg.begin(), pg.begin() + 64)), hex(want));
    EXPECT_EQ(hex(std::vector<u8>(want.begin(), want.begin() + 24)),
              "234942550000000100000000000000000008000000100000");
    for (std::size_t i = 64; i < 2048; ++i) ASSERT_EQ(pg[i], 0xFF) << i;
}

TEST_F(GravlinPage, CrcByZlibForSequenceZero) {
    const u8 zero[4] = {0, 0, 0, 0};
    const std::vector<u8> pg = page(zero);
    std::vector<u8> standard(60, 0);
    const u8 head[] = {0x55, 0x42, 0x49, 0x23, 1};
    std::copy(head, head + 5, standard.begin());
    standard[18] = 0x08;                                  // VID header offset 2048
    standard[22] = 0x10;                                  // data offset 4096
    const u32 crc = u32(~crc32(0, standard.data(), 60));  // initial value all ones, no final inversion
    EXPECT_EQ(u32(pg[60]) | u32(pg[61]) << 8 | u32(pg[62]) << 16 | u32(pg[63]) << 24, crc);
    EXPECT_EQ(hex(std::vector<u8>(pg.begin(), pg.begin() + 60)), hex(reversedGroups(standard)));
}

TEST_F(GravlinPage, SpareParityIsBch4OverEachSector) {
    const u8 stored[4] = {1, 2, 3, 4};
    const std::vector<u8> pg = page(stored);
    // The generator written out in the scheme: gtx14_4.
    u64 g = 0;
    for (std::size_t j = 0; j < gtx14_4.size(); ++j) g |= u64(gtx14_4[j] & 1) << j;
    EXPECT_EQ(g, 0x1B98B3A06375B75u);
    const refbch::Field f(14, 0x5803);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        refbch::Word w = sectorWord(pg, i);
        EXPECT_TRUE(refbch::isCodeword(f, w, 4));
        w[3000] ^= 1;
        const auto at = refbch::locateErrors(f, w, 4);
        ASSERT_TRUE(at.has_value());
        EXPECT_EQ(*at, std::vector<std::size_t>{3000});
    }
    // The blank sectors' parity is not 0xFF: the page is not mistaken for an erased one.
    EXPECT_NE(hex(std::vector<u8>(pg.begin() + 2048 + 25, pg.begin() + 2048 + 32)), "ffffffffffffff");
}

// ---- "GRAVLIN VX4415E Ubi Style" (0xfd): 2048 + 64-byte pages, 64 pages a block ----

namespace {

Geometry vxGeo(UL dev = 128, UL img = 100, UC width = 8) { return geo(dev, img, 64, width); }

// Partitions 1 and 2 start at device blocks 10 and 50.
const std::vector<Rec> kVxRecs = {{0, 4, 1, 9, 1}, {4, 10, 10, 40, 0}, {14, 5, 50, 20, 1}};

// The sector parity as the target's own routine divides: the sector reversed
// into a 512-byte register shifted right 4096 times, the 13 constant bytes
// folded into its last 13 bytes for every one bit that drops out.
std::vector<u8> bitSerialParity(const u8* sector) {
    static const u8 kConst[13] = {0xC4, 0xDF, 0x23, 0xA3, 0x82, 0xE1, 0xC8, 0x30, 0xDE, 0x07, 0x28, 0x9F, 0xA8};
    std::vector<u8> R(sector, sector + 512);
    std::reverse(R.begin(), R.end());
    for (int n = 0; n < 4096; ++n) {
        const bool out = R[511] & 1;
        for (int j = 511; j > 0; --j) R[j] = u8((R[j] >> 1) | (R[j - 1] << 7));
        R[0] >>= 1;
        if (out)
            for (int k = 0; k < 13; ++k) R[499 + k] ^= kConst[k];
    }
    return std::vector<u8>(R.rbegin(), R.rbegin() + 13);
}

// A sector and its 13 parity bytes as a codeword over GF(2^13): the data
// bits from byte 0 bit 0 (the highest coefficient), then the parity from
// x^103 in bit 0 of its first byte down.
refbch::Word vxWord(const u8* sector, const u8* parity) {
    refbch::Word w(4096 + 104);
    for (std::size_t j = 0; j < 4096; ++j) w[104 + 4095 - j] = (sector[j / 8] >> (j % 8)) & 1;
    for (std::size_t j = 0; j < 104; ++j) w[103 - j] = (parity[j / 8] >> (j % 8)) & 1;
    return w;
}

}  // namespace

class Vx : public Ubi {
protected:
    BBMgr_VX4415E_MICRON_UBI& vx() { return *static_cast<BBMgr_VX4415E_MICRON_UBI*>(h->scheme()); }
    static u32 word(const UC* r, std::size_t at) {
        return u32(r[at]) | u32(r[at + 1]) << 8 | u32(r[at + 2]) << 16 | u32(r[at + 3]) << 24;
    }
};

TEST_F(Vx, RegistryRowAndDestructorText) {
    mpftest::expectRegistryRow(kVx, "GRAVLIN VX4415E Ubi Style", "..\\BBMgr_VX4410E_MICRON_UBI");
    SchemeHarness& hh = image(vxGeo(), kVxRecs, kVx);
    ASSERT_TRUE(hh.build(kVx)) << lastError();
    EXPECT_NE(dynamic_cast<BBMgr_Qualcomm*>(hh.scheme()), nullptr);
    mpftest::expectDestroyed(hh, "BBMgr_VX4415E_MICRON_UBI: dtor\n");
}

// Blocks 0 and 1 out, then the UBI partitions in, then block 0 in again; the
// blocks after the free blocks keep the host's selection.
TEST_F(Vx, Selection) {
    const std::vector<Rec> plainFirst = {{0, 4, 1, 9, 0}, {4, 10, 10, 40, 1}};
    SchemeHarness& hh = image(vxGeo(), plainFirst, kVx);
    ASSERT_TRUE(hh.build(kVx)) << lastError();
    // Free blocks 15..44 of partition 1.
    for (UL b = 0; b < 100; ++b) EXPECT_EQ(host.selected(1, b), b != 1) << b;
    SchemeHarness& h2 = image(vxGeo(), kVxRecs, kVx);
    ASSERT_TRUE(h2.build(kVx));
    for (UL b = 0; b < 100; ++b) EXPECT_TRUE(host.selected(1, b)) << b;
}

TEST_F(Vx, BootRecordWords) {
    struct Case {
        const char* what;
        std::vector<Rec> recs;
        std::set<UL> bad;
        u32 w24, w28;
    } cases[] = {
        {"no bad blocks", kVxRecs, {}, 640, 3200},
        {"bad blocks 3 and 7", kVxRecs, {3, 7}, 768, 3328},
        {"a bad block at partition 1's start counts once it is below", kVxRecs, {3, 10, 49}, 704, 3392},
        {"records 1 and 2 missing: device block 0", {{0, 4, 1, 9, 1}}, {3}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeHarness& hh = image(vxGeo(), c.recs, kVx);
        ASSERT_TRUE(hh.build(kVx)) << lastError();
        hh.bad[2] = c.bad;
        ASSERT_EQ(hh.powerUp(), 0);
        const UC* r = vx().m_BootRecord[2];
        EXPECT_EQ(word(r, 24), c.w24);
        EXPECT_EQ(word(r, 28), c.w28);
        EXPECT_EQ(hex(std::vector<u8>(r, r + 24)), "533435331f0b0e0e0f0e000033000000050303014040"
                                                   "0101");
        EXPECT_EQ(hex(std::vector<u8>(r + 32, r + 60)), std::string(32, 'f') + "00040000" + std::string(16, 'f'));
        const UC* other = vx().m_BootRecord[0];
        const u32 plain24 = c.recs.size() > 1 ? c.recs[1].pstart * 64 : 0;
        EXPECT_EQ(word(other, 24), plain24) << "a socket without bad blocks";
    }
}

// Block 0: page 0 each socket's own boot record page, nothing after it; the
// free block without a good block all ones.
TEST_F(Vx, BlockZeroAndTheLastFreeBlock) {
    SchemeHarness& hh = image(vxGeo(), kVxRecs, kVx);
    ASSERT_TRUE(hh.build(kVx)) << lastError();
    hh.bad[1] = {3, 7};
    hh.bad[3] = {55};  // partition 2: 15 free blocks, 14 good blocks left
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(*hh.translate(0), (std::array<UL, 4>{0, 0, 0, 0}));
    const UL lastFree = ubitest::realBlocks(kVxRecs) + ubitest::freeBlocks(kVxRecs) - 1;
    EXPECT_EQ((*hh.translate(lastFree))[3], kNone);
    EXPECT_EQ((*hh.translate(lastFree))[0], 69u);
    const Layout L = hh.program();
    for (int s = 0; s < 4; ++s) {
        const auto* w = written(L, s, 0);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->pages[0].kind, PageSource::Generated);
        const std::vector<u8>& pg = w->pages[0].bytes;
        EXPECT_TRUE(std::equal(pg.begin(), pg.begin() + 60, vx().m_BootRecord[s]));
        for (std::size_t i = 60; i < 2048 + 12; ++i) ASSERT_EQ(pg[i], 0xFF) << i;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(hex(std::vector<u8>(pg.begin() + 2060 + 13 * i, pg.begin() + 2073 + 13 * i)),
                      hex(bitSerialParity(pg.data() + 512 * i)));
        for (UL p = 1; p < 64; ++p) EXPECT_EQ(w->pages[p].kind, PageSource::None) << p;
    }
    EXPECT_NE(written(L, 1, 0)->pages[0].bytes, written(L, 0, 0)->pages[0].bytes);
    EXPECT_EQ(written(L, 3, lastFree), nullptr);
    for (const auto& f : checkLayout(hh, L, ubitest::row(kVx))) ADD_FAILURE() << f;
    // The boot record follows the bad blocks of the next power-up.
    hh.bad[1] = {};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(word(vx().m_BootRecord[1], 24), 640u);
}

// The target's geometry only; the refusal comes before the header is read.
TEST_F(Vx, OtherGeometriesAreRefused) {
    const std::string msg = "Only parts of 2048 + 64-byte pages and 64 pages a block are supported by this scheme.";
    for (const Geometry& g : {mpftest::part4096(40), geo(128, 100, 32), mpftest::small(256, 8, 8, 64)}) {
        SchemeHarness& hh = image(g, kVxRecs, kVx);
        expectRaise(hh, kVx, 553, 0, msg);
    }
    // 2048 + 64 bytes on a 16-bit bus is the target's page: the same header page, pair-swapped.
    SchemeHarness& x8 = image(vxGeo(), kVxRecs, kVx);
    ASSERT_TRUE(x8.build(kVx)) << lastError();
    const std::vector<u8> p8(layout().m_TemplatePage[0], layout().m_TemplatePage[0] + 2112);
    SchemeHarness& x16 = image(vxGeo(128, 100, 16), kVxRecs, kVx);
    ASSERT_TRUE(x16.build(kVx)) << lastError();
    std::vector<u8> p16(layout().m_TemplatePage[0], layout().m_TemplatePage[0] + 2112);
    for (std::size_t i = 0; i < p16.size(); i += 2) std::swap(p16[i], p16[i + 1]);
    EXPECT_EQ(hex(p16), hex(p8));
}

TEST_F(Vx, Refusals) {
    SchemeHarness& hh = image(vxGeo(), kVxRecs, kVx, 0);
    expectRaise(hh, kVx, 553, 359, "Image Error: Number of Partitions set to 0.");
    SchemeHarness& h2 = image(vxGeo(), {{0, 99, 1, 100, 1}}, kVx);
    expectRaise(h2, kVx, 32, 389, "assert failed: dwSt < m_img_blocks");
    SchemeHarness& h3 = image(vxGeo(), {{0, 50, 1, 100, 1}}, kVx);
    expectRaise(h3, kVx, 32, 390, "assert failed: dwEnd < m_img_blocks");
    SchemeHarness& h4 = image(vxGeo(), {{0, 10, 1, 20, 1}, {11, 3, 21, 5, 0}}, kVx);
    expectRaise(h4, kVx, 552, 0,
                "Image Error: partition 1 data start at image block 11, not at 10 after the data before it.");
    // Device block 0 holds the boot record: a partition there would be written over it.
    for (const std::vector<Rec>& recs : {std::vector<Rec>{{0, 4, 0, 10, 1}, {4, 10, 10, 40, 0}},
                                         std::vector<Rec>{{0, 4, 60, 10, 1}, {4, 10, 0, 40, 0}}}) {
        SchemeHarness& hz = image(vxGeo(), recs, kVx);
        expectRaise(hz, kVx, 552, 0,
                    "Image Error: partition " + std::to_string(recs[0].pstart ? 1 : 0) +
                        " starts at device block 0, which holds the boot record.");
    }
    for (u64 n = 1; n <= 10; ++n) {  // four maps, two header pages, the comparison page, four zero pages
        SCOPED_TRACE(n);
        SchemeHarness& hf = image(vxGeo(), kVxRecs, kVx);
        host.failAllocAt(n);
        expectRaise(hf, kVx, 553, 0, "Malloc is not successful.");
        hf.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
    host.failAllocAt(0);
    SchemeHarness& h5 = image(vxGeo(64, 64), {{0, 63, 1, 63, 0}}, kVx);
    ASSERT_TRUE(h5.build(kVx));
    EXPECT_FALSE(h5.powerUp().has_value());
    EXPECT_EQ(host.errors().back().line, 763u);
    EXPECT_EQ(host.errors().back().message, "assert failed: endPart<m_dev_blocks");
}

// The parity against the target's bit-serial division, the code's constants,
// the all-zero sector and the reference decoder over GF(2^13).
TEST(VxParity, Bch8OverGf8192) {
    // The generator of roots alpha^1 .. alpha^16, and the target's 13 bytes as its
    // lower 104 bits in reversed order.
    const ecc::BinPoly g = ecc::bchGenerator(13, 0x201B, 8);
    ASSERT_EQ(g.size(), 105u);
    const char* kGen = "115F914E07B0C138741C5C4FB23";  // coefficient of x^i in bit i
    std::string hexg;
    for (int nib = 26; nib >= 0; --nib) {
        int v = 0;
        for (int b = 3; b >= 0; --b) v = v * 2 + (4 * nib + b < 105 ? g[std::size_t(4 * nib + b)] : 0);
        hexg += "0123456789ABCDEF"[v];
    }
    EXPECT_EQ(hexg, kGen);
    const u8 kConst[13] = {0xC4, 0xDF, 0x23, 0xA3, 0x82, 0xE1, 0xC8, 0x30, 0xDE, 0x07, 0x28, 0x9F, 0xA8};
    for (int i = 0; i < 104; ++i) EXPECT_EQ(g[std::size_t(i)], (kConst[i / 8] >> (7 - i % 8)) & 1) << i;

    std::vector<u8> page(2112, 0xFF);
    std::fill(page.begin(), page.begin() + 512, u8(0));
    for (std::size_t i = 512; i < 2048; ++i) page[i] = u8(i * 37 + (i >> 7));
    ubi::VxSpareBch8(page.data());
    EXPECT_EQ(hex(std::vector<u8>(page.begin() + 2060, page.begin() + 2073)), std::string(26, '0'));
    EXPECT_EQ(hex(std::vector<u8>(page.begin() + 2048, page.begin() + 2060)), std::string(24, 'f'));
    const refbch::Field f(13, 0x201B);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const u8* parity = page.data() + 2060 + 13 * i;
        EXPECT_EQ(hex(std::vector<u8>(parity, parity + 13)), hex(bitSerialParity(page.data() + 512 * i)));
        refbch::Word w = vxWord(page.data() + 512 * i, parity);
        EXPECT_TRUE(refbch::isCodeword(f, w, 8));
        for (std::size_t k : {5u, 700u, 1400u, 2100u, 2800u, 3500u, 4000u, 4190u}) w[k] ^= 1;
        const auto at = refbch::locateErrors(f, w, 8);
        ASSERT_TRUE(at.has_value());
        EXPECT_EQ(*at, (std::vector<std::size_t>{5, 700, 1400, 2100, 2800, 3500, 4000, 4190}));
    }
}

// The header page in standard order: as ubinize writes it, the image sequence
// from the target's image block of LStart + 1.
TEST_F(Vx, HeaderPageAsUbinizeWritesIt) {
    const u32 seq = 0xA1B2C3D4;
    const u8 stored[4] = {0xA1, 0xB2, 0xC3, 0xD4};
    // Partition 2's data start at image block 15 (LStart 14).
    SchemeHarness& hh = image(vxGeo(), kVxRecs, kVx, -1, [&](UL b, std::vector<u8>& bytes) {
        if (b == 15) std::copy(stored, stored + 4, bytes.begin() + 24);
    });
    ASSERT_TRUE(hh.build(kVx)) << lastError();
    const UC* pg = layout().m_TemplatePage[2];
    EXPECT_EQ(hex(std::vector<u8>(pg, pg + 64)), hex(ubinizeHeader(seq)));
    std::vector<u8> standard(pg, pg + 60);
    const u32 crc = u32(~crc32(0, standard.data(), 60));
    EXPECT_EQ(u32(pg[60]) << 24 | u32(pg[61]) << 16 | u32(pg[62]) << 8 | pg[63], crc);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(hex(std::vector<u8>(pg + 2060 + 13 * i, pg + 2073 + 13 * i)), hex(bitSerialParity(pg + 512 * i)));
    for (std::size_t i = 64; i < 2048 + 12; ++i) ASSERT_EQ(pg[i], 0xFF) << i;
}
