// The management-page schemes "Quillomar2" (0x33) and "Quillomar2" (0x41,
// language count) through the harness: the code's worked vectors, the
// management page byte for byte against the page worked from the format
// tables, the block map, the patched words and their ECC words, the region
// bound rule and the refusals.
#include <algorithm>
#include <cstring>
#include <string>

#include "ParityCodes.h"
#include "QuillomarRows.h"
#include "SchemeHarness.h"
#include "byteorder.h"

using namespace testkit;
namespace qr = testkit::quillomar_ref;

namespace {

constexpr UL kNone = 0xFFFFFFFFu;

// 2048 + 64 bytes, 4 pages a block, 4096 blocks.
Geometry smallPages(UL maxBad = 8) {
    Geometry g;
    g.devBlocks = 4096;
    g.imgBlocks = 4096;
    g.pagesPerBlk = 4;
    g.maxBadBlks = maxBad;
    return g;
}
u64 blockBytes(const Geometry& g) { return u64(g.pagesPerBlk) * g.pageBytes(); }
UL unit(const Geometry& g) { return g.mainWords * (g.dataWidth / 8) * g.pagesPerBlk; }

class Quillomar : public SchemeFixture {
protected:
    // The host's image (erased but for `edit`) of `blocks` blocks, its size as
    // the user-data image size, and the scheme's work space.
    void hostImage(const Geometry& g, UL blocks, UL wsBlocks, const std::function<void(std::vector<u8>&)>& edit = {}) {
        std::vector<u8> img(blocks * blockBytes(g), 0xFF);
        if (edit) edit(img);
        host.setJobInfo(18, std::to_string(img.size()));
        host.setImage(std::move(img));
        host.setWorkSpaceSize(u32(wsBlocks * blockBytes(g)));
    }
    // Word `w` of image block `b`.
    static void word(const Geometry& g, std::vector<u8>& img, UL b, UL w, u32 v) {
        bo::store_be32(img.data() + b * blockBytes(g) + 4 * w, v);
    }
    // The page PageDataGet hands socket s (empty: none).
    std::vector<u8> page(SchemeHarness& hh, UL block, UL pg, int s, BadBlockMgr::DATA_MODE_E* modeOut = nullptr) {
        const Geometry& g = hh.geo;
        std::vector<u8> win(blockBytes(g));
        SchemeHarness::imageBytes(win.data(), win.size(), block * blockBytes(g));
        ImagePageInfo w{};
        w.beg_data_p = win.data();
        w.end_data_p = win.data() + win.size() - 1;
        w.beg_data_offset = UL(block * blockBytes(g));
        w.beg_sector = block;
        w.num_sectors = 1;
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        UC* buf[MAX_SOCKET_NUM] = {};
        hh.scheme()->PageDataGet(block, pg, mode, buf, w);
        if (modeOut) *modeOut = mode;
        const UC* p = mode == BadBlockMgr::DATA_MODE_GANG ? buf[0] : buf[s];
        return p ? std::vector<u8>(p, p + g.pageBytes()) : std::vector<u8>{};
    }
    // Word `w` of the copy of `block` that socket s gets.
    u32 copyWord(SchemeHarness& hh, UL block, int s, UL w) {
        const UL per = hh.geo.pageBytes() / 4;
        const auto p = page(hh, block, w / per, s);
        return p.empty() ? 0 : bo::load_be32(p.data() + 4 * (w % per));
    }
    std::size_t linesWith(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& l : host.eventLog()) n += l.find(text) != std::string::npos;
        return n;
    }
};

}  // namespace

// The code's worked vectors, for the scheme's routine and the bit-by-bit
// reference alike, and the two against each other on random data.
TEST(QuillomarEcc, WorkedVectorsAndReference) {
    const u8 one[4] = {0, 0, 0, 1}, abcd[4] = {'a', 'b', 'c', 'd'};
    u8 ff[128];
    std::memset(ff, 0xFF, sizeof ff);
    for (auto f : {+[](const u8*d, u32 n) { return quillomar2::tools_calculate_ecc(d, n); }, +qr::parity}) {
        EXPECT_EQ(f(one, 4), 0x0015000Au);
        EXPECT_EQ(f(abcd, 4), 0x00190009u);
        EXPECT_EQ(f(ff, 128), 0u);
    }
    u32 x = 12345;
    u8 d[128];
    for (int round = 0; round < 200; ++round) {
        for (u8& b : d) x = x * 1103515245u + 12345u, b = u8(x >> 16);
        EXPECT_EQ(quillomar2::tools_calculate_ecc(d, 128), qr::parity(d, 128));
        EXPECT_EQ(quillomar2::tools_calculate_ecc(d, 4), qr::parity(d, 4));
    }
}

TEST_F(Quillomar, RegistryEntries) {
    struct Entry {
        UL id;
        const char* file;
    };
    for (const Entry& e : {Entry{0x33, "..\\BBMgr_Quillomar2"}, Entry{0x41, "..\\BBMgr_Quillomar2_1_27"}}) {
        BadBlockMgr::BBQueryFunc q = nullptr;
        ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(int(e.id), &q));
        void* name = nullptr;
        void* file = nullptr;
        ASSERT_TRUE(q(BadBlockMgr::BBQ_NAME, &name));
        ASSERT_TRUE(q(BadBlockMgr::BBQ_FILE_NAME, &file));
        EXPECT_STREQ(static_cast<const char*>(name), "Quillomar2");
        EXPECT_STREQ(static_cast<const char*>(file), e.file);
    }
    // The destructors trace their class and return the four pages to the host.
    for (UL id : {0x33u, 0x41u}) {
        const Geometry g = smallPages();
        host.setValue("Quillomar2 - language cnt", 5);
        hostImage(g, 2, 170);
        SchemeHarness& hh = harness(g);
        ASSERT_TRUE(hh.build(id));
        EXPECT_EQ(host.liveAllocations() >= 4, true);
        hh.destroy();
        EXPECT_NE(debugText().find(id == 0x33 ? "BBMgr_Quillomar2: dtor\n" : "BBMgr_Quillomar2_1: dtor\n"),
                  std::string::npos);
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
}

// This part: the management page without bad blocks and with block 66 bad,
// byte for byte; the worked addresses; page 0 of blocks 0 and 65 only.
TEST_F(Quillomar, ManagementPageOnThisPart) {
    const Geometry g = partGeometry();
    hostImage(g, 0, 100);
    SchemeHarness& hh = harness(g);
    hh.bad[1] = {66};
    ASSERT_TRUE(hh.build(0x33)) << host.errors().back().message;
    EXPECT_TRUE(host.selected(1, 65));
    ASSERT_EQ(hh.powerUp(), 0);
    const std::vector<u8> p0 = page(hh, 0, 0, 0), p1 = page(hh, 0, 0, 1);
    EXPECT_EQ(p0, qr::mgmtPage(0x33, {}, g));
    EXPECT_EQ(p1, qr::mgmtPage(0x33, {66}, g));
    EXPECT_EQ(page(hh, 65, 0, 1), p1);
    // A = 4096 x 64 = 0x40000: index 0 names block 1, index 2 R0 (65, or 67 with 66 bad).
    EXPECT_EQ(bo::load_be32(p0.data() + 10), 0x00040000u);
    EXPECT_EQ(bo::load_be32(p0.data() + 18), 65u * 0x40000u);
    EXPECT_EQ(bo::load_be32(p1.data() + 18), 67u * 0x40000u);
    EXPECT_EQ(bo::load_be32(p1.data() + 22), 69u * 0x40000u);   // R0 + 2
    EXPECT_EQ(bo::load_be32(p1.data() + 256), 66u * 0x40000u);  // the list
    EXPECT_EQ(bo::load_be32(p1.data() + 260), 0xFFFFFFFFu);
    EXPECT_EQ(std::string(p0.begin(), p0.begin() + 10), "Quillomar2");
    EXPECT_EQ(p0[124], 0);
    std::vector<u8> half(p0.begin(), p0.begin() + 128);
    std::fill(half.begin() + 124, half.end(), u8(0xFF));  // coded while its own bytes are erased
    EXPECT_EQ(bo::load_be32(p0.data() + 124), qr::parity(half.data(), 128));
    // Without bad blocks R0..R7 are 65, 67, ..., 79; 66 bad moves them two on.
    for (UL i = 0; i < 8; ++i) {
        EXPECT_EQ(bo::load_be32(p0.data() + 18 + 8 * i), (65 + 2 * i) * 0x40000u);
        EXPECT_EQ(bo::load_be32(p1.data() + 18 + 8 * i), (67 + 2 * i) * 0x40000u);
    }
    EXPECT_EQ(hh.translate(65)->at(1), 67u);
    EXPECT_EQ(hh.translate(66)->at(1), 68u);
    EXPECT_EQ(hh.translate(65)->at(0), 65u);
    // Page 1 of block 0 is image data for every socket.
    BadBlockMgr::DATA_MODE_E mode{};
    EXPECT_EQ(page(hh, 0, 1, 2, &mode), hh.imagePage(0, 1));
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
}

// The block map against the tables, block by block, both layouts, on a
// socket whose bad blocks stay inside every region; 82-192 (128) share a block.
TEST_F(Quillomar, BlockMapAgainstTheTables) {
    for (UL id : {0x33u, 0x41u}) {
        SCOPED_TRACE(id);
        const Geometry g = smallPages(16);
        host.setValue("Quillomar2 - language cnt", 4);
        hostImage(g, 0, 140);
        SchemeHarness& hh = harness(g);
        const std::set<UL> bad = {3, 66, 200, 450, 600, 2505, 2575, 2700, 3900, 4000};
        hh.bad[2] = bad;
        ASSERT_TRUE(hh.build(id));
        ASSERT_EQ(hh.powerUp(), 0);
        for (UL b = 0; b < g.devBlocks; ++b) {
            const auto t = hh.translate(b);
            ASSERT_TRUE(t.has_value()) << b;
            ASSERT_EQ(t->at(2), qr::mapped(id, bad, g.devBlocks, 4, b)) << "block " << b;
            ASSERT_EQ(t->at(0), qr::mapped(id, {}, g.devBlocks, 4, b)) << "block " << b;
        }
        const UL from = id == 0x33 ? 82 : 88, shared = id == 0x33 ? 192 : 128;
        for (UL b = from; b <= shared; ++b) EXPECT_EQ(hh.translate(b)->at(0), shared);
        EXPECT_EQ(page(hh, 0, 0, 2), qr::mgmtPage(id, bad, g, 4));
    }
}

// 0x41 with four languages on 4096 blocks: groups at 2504, 2902, 3300 and
// 3698; the worked run starts; a bad block 82 moves W8 to 83 and W9 to 87.
TEST_F(Quillomar, LanguageCountLayout) {
    const Geometry g = smallPages();
    const UL a = unit(g);
    host.setValue("Quillomar2 - language cnt", 4);
    hostImage(g, 100, 140, [&](std::vector<u8>& img) {
        word(g, img, 80, 0, 81 * a + 5);
        word(g, img, 80, 1, 85 * a);
        word(g, img, 84, 0, 10 * a);
    });
    SchemeHarness& hh = harness(g);
    hh.bad[1] = {82};
    ASSERT_TRUE(hh.build(0x41));
    ASSERT_EQ(hh.powerUp(), 0);
    const qr::Numbers none = qr::numbers(0x41, {}, 4096, 4), b82 = qr::numbers(0x41, {82}, 4096, 4);
    EXPECT_EQ(none.d0, 2504u);
    EXPECT_EQ(none.runs, (std::vector<UL>{65, 66, 68, 70, 72, 74, 76, 78, 80, 84}));
    EXPECT_EQ(b82.runs[8], 83u);
    EXPECT_EQ(b82.runs[9], 87u);
    for (UL b = 66; b <= 87; ++b) EXPECT_EQ(hh.translate(b)->at(0), b);
    EXPECT_EQ(hh.translate(80)->at(1), 83u);
    EXPECT_EQ(hh.translate(84)->at(1), 87u);
    for (UL b : {449u, 1000u, 2503u}) EXPECT_EQ(hh.translate(b)->at(0), b);
    for (UL m = 0; m < 4; ++m) EXPECT_EQ(hh.translate(2504 + 398 * m)->at(0), 2504 + 398 * m);
    const auto p = page(hh, 0, 0, 1);
    EXPECT_EQ(p, qr::mgmtPage(0x41, {82}, g, 4));
    EXPECT_EQ(bo::load_be32(p.data() + 128), 2504u * a);  // F0
    // Block 80's words name W8 + 2: 82 without bad blocks, 85 with 82 bad.
    EXPECT_EQ(copyWord(hh, 80, 0, 0), 82 * a + 5);
    EXPECT_EQ(copyWord(hh, 80, 0, 1), 82 * a);
    EXPECT_EQ(copyWord(hh, 80, 1, 0), 85 * a + 5);
    EXPECT_EQ(copyWord(hh, 80, 1, 1), 85 * a);  // already 85: unchanged
    EXPECT_EQ(copyWord(hh, 80, 1, 2), 0xFFFFFFFFu);
    u8 w[4];
    bo::store_be32(w, 85 * a + 5);
    EXPECT_EQ(copyWord(hh, 81, 1, 0), qr::parity(w, 4));
    EXPECT_EQ(copyWord(hh, 81, 1, 1), 0xFFFFFFFFu);  // the image's word
    EXPECT_EQ(copyWord(hh, 84, 1, 0), 89 * a);       // W9 + 2 = 89
    EXPECT_EQ(copyWord(hh, 84, 0, 0), 86 * a);
}

// Patched words v + A x (ps - b) in the copies of group blocks 0, 1 and 4 with
// their ECC words in the copies of 2, 3 and 5; unpatched words keep the
// image's value and ECC word; block 79's words move to R7 + 2.
TEST_F(Quillomar, PatchedGroupWords) {
    const Geometry g = smallPages();
    const UL a = unit(g), g0 = 4096 - 1524, g2 = g0 + 2 * 398;
    hostImage(g, 4096, 100, [&](std::vector<u8>& img) {
        word(g, img, g0, 0, 20 * a + 3);  // region 1-64
        word(g, img, g0, 1, 100 * a);     // shared: 192 everywhere
        word(g, img, g0 + 2, 0, 0x11223344);
        word(g, img, g0 + 2, 1, 0x55667788);
        word(g, img, g0 + 1, 7, (g0 + 2) * a);  // S0: moves where 2572-2575 hold bad blocks
        word(g, img, g2 + 68, 3, 4000 * a);     // the tail
        word(g, img, 79, 0, 81 * a);
        word(g, img, 79, 1, 0x1234);  // block 0: moved to R7 + 2 as well
    });
    SchemeHarness& hh = harness(g);
    hh.bad[1] = {10, 66, g0 + 1, 3800};
    ASSERT_TRUE(hh.build(0x33));
    ASSERT_EQ(hh.powerUp(), 0);
    auto ecc = [](u32 v) {
        u8 w[4];
        bo::store_be32(w, v);
        return qr::parity(w, 4);
    };
    // Socket 0 (no bad blocks): block 20 stays, so word 0 and its ECC word are the image's.
    EXPECT_EQ(copyWord(hh, g0, 0, 0), 20 * a + 3);
    EXPECT_EQ(copyWord(hh, g0 + 2, 0, 0), 0x11223344u);
    EXPECT_EQ(copyWord(hh, g0, 0, 1), 192 * a);
    EXPECT_EQ(copyWord(hh, g0 + 2, 0, 1), ecc(192 * a));
    // Socket 1: 10 bad moves block 20 to 21; S0 = run of 2 from F0 + 2.
    EXPECT_EQ(copyWord(hh, g0, 1, 0), 21 * a + 3);
    EXPECT_EQ(copyWord(hh, g0 + 2, 1, 0), ecc(21 * a + 3));
    const qr::Numbers n1 = qr::numbers(0x33, hh.bad[1], 4096, 3);
    EXPECT_EQ(n1.groups[0][0], g0 + 2);  // g0 + 1 bad
    EXPECT_EQ(copyWord(hh, g0 + 1, 1, 7), n1.groups[0][1] * a);
    EXPECT_EQ(copyWord(hh, g0 + 3, 1, 7), ecc(n1.groups[0][1] * a));
    EXPECT_EQ(copyWord(hh, g0 + 1, 0, 7), (g0 + 2) * a);
    EXPECT_EQ(copyWord(hh, g0 + 3, 0, 7), 0xFFFFFFFFu);
    // The tail: 3800 bad moves block 4000 to 4001.
    EXPECT_EQ(copyWord(hh, g2 + 68, 1, 3), 4001 * a);
    EXPECT_EQ(copyWord(hh, g2 + 69, 1, 3), ecc(4001 * a));
    EXPECT_EQ(copyWord(hh, g2 + 68, 0, 3), 4000 * a);
    // Block 79: R7 + 2 = 81 without bad blocks (unchanged), 83 with 66 bad.
    EXPECT_EQ(copyWord(hh, 79, 0, 0), 81 * a);
    EXPECT_EQ(copyWord(hh, 80, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(copyWord(hh, 79, 1, 0), 83 * a);
    EXPECT_EQ(copyWord(hh, 80, 1, 0), ecc(83 * a));
    EXPECT_EQ(copyWord(hh, 79, 0, 1), 0x1234u + 81 * a);
    // A second power-up without the bad blocks rebuilds the copies from the image.
    hh.bad[1] = {};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(copyWord(hh, g0, 1, 0), 20 * a + 3);
    EXPECT_EQ(copyWord(hh, 79, 1, 0), 81 * a);
}

// A word naming a block beyond the device is a range error at power-up.
TEST_F(Quillomar, GroupWordBeyondTheDevice) {
    const Geometry g = smallPages();
    const UL g0 = 4096 - 1524;
    hostImage(g, 4096, 100, [&](std::vector<u8>& img) { word(g, img, g0 + 68, 0, 4096 * unit(g)); });
    SchemeHarness& hh = harness(g);
    ASSERT_TRUE(hh.build(0x33));
    EXPECT_FALSE(hh.powerUp().has_value());
    EXPECT_EQ(host.errors().back().code, 40u);
}

// A region's overflowing blocks: no data on that socket; blank, the socket
// passes; with data, the socket fails naming the region.
TEST_F(Quillomar, RegionBoundRule) {
    struct Case {
        const char* name;
        UL block;  // the image block given data (kNone: none)
        bool fails;
    };
    for (const Case& c : {Case{"blank tail", kNone, false}, Case{"data on 64", 64, true},
                          Case{"data on 63 only", 63, false}, Case{"tail of the device", 4095, true}}) {
        SCOPED_TRACE(c.name);
        host.clearEventLog();
        host.clearVerdicts();
        SchemeHarness::setActive(0xF);
        const Geometry g = smallPages();
        hostImage(g, 4096, 100, [&](std::vector<u8>& img) {
            if (c.block != kNone) img[c.block * blockBytes(g) + 5] = 0;
        });
        SchemeHarness& hh = harness(g);
        hh.bad[2] = {10, 3900};
        ASSERT_TRUE(hh.build(0x33));
        for (UL b = 82; b < 192; ++b) host.select(1, b, false);  // they share block 192
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(bool(hh.failedMask() & 0x4), c.fails) << hh.failedMask();
        EXPECT_EQ(hh.failedMask() & ~0x4u, 0u);
        if (c.fails) {
            EXPECT_EQ(host.verdicts().back().op, AlgorithmTypes::READ);
            const std::string want = c.block == 64 ? "Logical block 64 does not fit blocks 1-64 on Skt2"
                                                   : "Logical block 4095 does not fit blocks 3766-4095 on Skt2";
            EXPECT_EQ(linesWith(want), 1u);
            continue;
        }
        EXPECT_EQ(hh.translate(64)->at(2), kNone);
        EXPECT_EQ(hh.translate(63)->at(2), 64u);
        EXPECT_EQ(hh.translate(64)->at(0), 64u);
        BadBlockMgr::DATA_MODE_E mode{};
        EXPECT_TRUE(page(hh, 64, 0, 2, &mode).empty());
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        EXPECT_EQ(page(hh, 64, 0, 0), hh.imagePage(64, 0));
        for (const auto& f : checkLayout(hh, hh.program(), *findRow(0x33))) ADD_FAILURE() << f;
    }
}

// More than 200 listed bad blocks fail that socket; the page keeps 200.
TEST_F(Quillomar, TwoHundredListedBadBlocks) {
    const Geometry g = smallPages(220);
    hostImage(g, 0, 100);
    SchemeHarness& hh = harness(g);
    for (UL b = 1000; b < 1201; ++b) hh.bad[0].insert(b);
    for (UL b = 1000; b < 1200; ++b) hh.bad[3].insert(b);
    ASSERT_TRUE(hh.build(0x33));
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x1);
    EXPECT_EQ(linesWith("201 bad blocks do not fit the management page on Skt4"), 1u);
    EXPECT_EQ(page(hh, 0, 0, 3), qr::mgmtPage(0x33, hh.bad[3], g));
}

// Initialize's refusals: the language count, the work space, the image read,
// a device too small for the regions, the host's memory.
TEST_F(Quillomar, Refusals) {
    const Geometry g = smallPages();
    struct Case {
        const char* name;
        UL id;
        std::function<void(Geometry&)> set;
        UL code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"language cnt 3", 0x41, [&](Geometry&) { host.setValue("Quillomar2 - language cnt", 3); }, 553,
         "Parameter out of range: Quillomar2 - language cnt "},
        {"language cnt 6", 0x41, [&](Geometry&) { host.setValue("Quillomar2 - language cnt", 6); }, 553,
         "Parameter out of range: Quillomar2 - language cnt "},
        {"language cnt missing", 0x41, [&](Geometry&) { host.removeSetting("Quillomar2 - language cnt"); }, 553,
         "Missing parameter: Quillomar2 - language cnt"},
        {"work space one byte short", 0x33, [&](Geometry& gg) { host.setWorkSpaceSize(u32(100 * blockBytes(gg) - 1)); },
         545, "Work Space not large enough, check Database !!!"},
        {"work space one byte short, 5 languages", 0x41,
         [&](Geometry& gg) {
             host.setValue("Quillomar2 - language cnt", 5);
             host.setWorkSpaceSize(u32(170 * blockBytes(gg) - 1));
         },
         545, "Work Space not large enough, check Database !!!"},
        {"image short of its size", 0x33, [&](Geometry&) { host.setJobInfo(18, std::to_string(4096 * blockBytes(g))); },
         552, "ImageBufGet Failed"},
        // An image of 2 blocks ends before the blocks the copies are taken from.
        {"image shorter than the layout", 0x33, [&](Geometry& gg) { gg.imgBlocks = 2; }, 552, "ImageBufGet Failed"},
        {"image shorter than the layout, 4 languages", 0x41, [&](Geometry& gg) { gg.imgBlocks = 2; }, 552,
         "ImageBufGet Failed"},
        {"device too small", 0x33, [&](Geometry& gg) { gg.devBlocks = 1524 + 513; }, 553,
         "Device too small for the management-page layout"},
        {"device too small, 4 languages", 0x41,
         [&](Geometry& gg) {
             host.setValue("Quillomar2 - language cnt", 4);
             gg.devBlocks = 4 * 398 + 449;
         },
         553, "Device too small for the management-page layout"},
        {"no memory", 0x33, [&](Geometry&) { host.failAllocAt(1); }, 553, "Not enough memory for the management pages"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.setValue("Quillomar2 - language cnt", 4);
        Geometry gg = g;
        hostImage(gg, 2, 200);
        c.set(gg);
        SchemeHarness& hh = harness(gg);
        EXPECT_FALSE(hh.build(c.id));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, c.code);
        EXPECT_EQ(host.errors().back().message, c.message);
        if (std::string(c.name).rfind("image shorter", 0) == 0) {
            EXPECT_NE(linesWith("The image holds 2 blocks, the management copies need "), 0u);
        }
        hh.destroy();
        host.failAllocAt(0);
    }
    // The smallest devices that take the layouts.
    for (UL id : {0x33u, 0x41u}) {
        Geometry gg = g;
        gg.devBlocks = id == 0x33 ? 1524 + 514 : 4 * 398 + 450;
        gg.imgBlocks = gg.devBlocks;
        hostImage(gg, 2, 200);
        SchemeHarness& hh = harness(gg);
        EXPECT_TRUE(hh.build(id)) << host.errors().back().message;
    }
}
