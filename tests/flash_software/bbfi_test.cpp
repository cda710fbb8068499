// "Samsung Windows CE style": the BBFI block (the image's first page, then the
// table pages with their spare copy and code), the table block and replacement
// searches with their count, the one-page shift of the image, a short image.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "BoardHarness.h"
#include "FlashSoftware.h"
#include "HammingEcc.h"
#include "flash_software/BBMgr_SamMS.h"

using namespace testkit;
using fsw::slice;

namespace {

// The host's image: its first `blocks` blocks of the harness pattern.
void imageOf(sim::Host& host, Geometry g, UL blocks) {
    g.imgBlocks = blocks;
    harnessImage(host, g);
}

std::vector<u8> ecc512(const u8* d) {
    make_ecc_512(d);
    return {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
}

struct TableCase {
    const char* name;
    UL max;
    std::set<UL> bad;  // socket index 1
    UL table, count;
    std::map<UL, UL> entries;  // the others 0xFFFF
    bool fails;
};

class SamMS : public SchemeFixture {};

TEST_F(SamMS, TablePerBadBlockPatternOnThePart) {
    const TableCase cases[] = {
        {"no bad blocks", 80, {}, 4095, 0, {}, false},
        {"last two blocks", 80, {4094, 4095}, 4093, 4, {{4094, 4092}, {4095, 4091}}, false},
        {"last two blocks, M = 5", 5, {4094, 4095}, 4093, 4, {{4094, 4092}, {4095, 4091}}, false},
        {"last two blocks, M = 4", 4, {4094, 4095}, 4093, 4, {}, true},
        {"first candidate bad", 80, {100, 4094}, 4095, 3, {{100, 4093}, {4094, 4092}}, false},
        {"count equal to M", 3, {100, 4094}, 4095, 3, {}, true},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearEventLog();
        const Geometry g = partGeometry(c.max);
        imageOf(host, g, 1);
        SchemeHarness& hh = harness(g);
        ASSERT_TRUE(hh.build(0x10));
        EXPECT_EQ(hh.scheme()->GetBadBlockMarkOffset(), 2u);
        hh.bad[1] = c.bad;
        ASSERT_EQ(hh.powerUp(), 0);
        auto* m = static_cast<BBMgr_SamMS*>(hh.scheme());
        EXPECT_EQ(host.logContains("Number of bad blocks exceeds maximum on dut3"), c.fails);
        EXPECT_EQ(hh.failedMask(), c.fails ? 2u : 0u);
        if (c.fails) continue;
        EXPECT_EQ(m->m_Socket[1].m_BBFIBlock, c.table);
        const UL logical = 4096 - c.max - 1;
        EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 4096 - c.max);

        fsw::Window w(g, logical);
        const fsw::Page p0 = fsw::pageOf(*m, g, w, logical, 0);
        ASSERT_EQ(p0.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        EXPECT_EQ(p0.bytes[1], hh.imagePage(0, 0));
        // Table pages 0 and 1 are full (2048 slots of the 4096 main bytes), page 2
        // holds the entry of block 4095 alone.
        std::vector<std::vector<u8>> t;
        for (UL p = 1; p < 64; ++p) t.push_back(fsw::pageOf(*m, g, w, logical, p).bytes[1]);
        auto entry = [&](UL j) {
            const UL slot = j + 1;
            return UL(t[slot / 2048][2 * (slot % 2048)] | t[slot / 2048][2 * (slot % 2048) + 1] << 8);
        };
        EXPECT_EQ(UL(t[0][0] | t[0][1] << 8), c.count);
        for (UL j = 0; j < 4096; ++j) {
            const auto it = c.entries.find(j);
            ASSERT_EQ(entry(j), it == c.entries.end() ? 0xFFFFu : it->second) << j;
        }
        const std::vector<u8> spare = slice(hh.imagePage(0, 0), 4096, 224);
        for (int k = 0; k < 2; ++k) {
            std::vector<u8> want = spare;
            const auto e = ecc512(t[std::size_t(k)].data());
            std::copy(e.begin(), e.end(), want.begin() + 8);
            EXPECT_EQ(slice(t[std::size_t(k)], 4096, 224), want) << "table page " << k;
        }
        for (std::size_t i = 2; i < 4320; ++i) ASSERT_EQ(t[2][i], 0xFF) << i;
        for (std::size_t k = 3; k < t.size(); ++k) EXPECT_EQ(t[k], std::vector<u8>(4320, 0xFF)) << k;
        // Translation: the BBFI block to the table block, bad blocks to their entries.
        EXPECT_EQ(hh.translate(logical)->at(1), c.table);
        EXPECT_EQ(hh.translate(logical)->at(0), 4095u);
        for (auto [j, r] : c.entries) {
            if (j == logical) continue;
            EXPECT_EQ(hh.translate(j)->at(1), r) << j;
        }
        EXPECT_EQ(hh.translate(7)->at(1), 7u);
    }
}

TEST_F(SamMS, SixteenBitPartOfTwoThousandWordPages) {
    Geometry g;
    g.devBlocks = 4096;
    g.imgBlocks = 4096;
    g.pagesPerBlk = 4;
    g.mainWords = 2048;
    g.spareWords = 64;
    g.dataWidth = 16;
    g.maxBadBlks = 80;
    imageOf(host, g, 1);
    SchemeHarness& hh = harness(g);
    ASSERT_TRUE(hh.build(0x10));
    hh.bad[0] = {2046, 2047, 4095};
    ASSERT_EQ(hh.powerUp(), 0);
    const UL logical = 4096 - 80 - 1;
    fsw::Window w(g, logical);
    std::vector<std::vector<u8>> t;
    for (UL p = 1; p < 4; ++p) t.push_back(fsw::pageOf(*hh.scheme(), g, w, logical, p).bytes[0]);
    // T = 4094; 2046 -> 4093, 2047 -> 4092, 4095 -> 4091; count 1 + 3.
    EXPECT_EQ(slice(t[0], 0, 2), (std::vector<u8>{4, 0}));
    EXPECT_EQ(slice(t[0], 2 * 2047, 2), (std::vector<u8>{0xFD, 0x0F}));  // block 2046, the page's last slot
    EXPECT_EQ(slice(t[1], 0, 2), (std::vector<u8>{0xFC, 0x0F}));         // block 2047
    EXPECT_EQ(slice(t[1], 2, 2), (std::vector<u8>{0xFF, 0xFF}));         // block 2048
    EXPECT_EQ(slice(t[2], 0, 2), (std::vector<u8>{0xFB, 0x0F}));         // block 4095
    const std::vector<u8> spare = slice(hh.imagePage(0, 0), 4096, 128);
    for (int k = 0; k < 2; ++k) {
        std::vector<u8> want = spare;
        const auto e = ecc512(t[std::size_t(k)].data());
        std::copy(e.begin(), e.end(), want.begin() + 8);
        EXPECT_EQ(slice(t[std::size_t(k)], 4096, 128), want) << k;
    }
    EXPECT_EQ(slice(t[2], 4096, 128), std::vector<u8>(128, 0xFF));
    EXPECT_EQ(hh.translate(logical)->at(0), 4094u);
    EXPECT_EQ(hh.translate(2047)->at(0), 4092u);
}

TEST_F(SamMS, ImagePagesOnePageLowerAndAShortImage) {
    Geometry g;  // 64 blocks of 4 pages, 6 bad blocks allowed
    g.imgBlocks = 40;
    harnessImage(host, g);
    SchemeHarness& hh = harness(g);
    ASSERT_TRUE(hh.build(0x10));
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 40u);  // the BBFI block (57) is not reached

    fsw::Window one(g, 10);
    for (UL p = 0; p < 3; ++p) {
        const fsw::Page pg = fsw::pageOf(*hh.scheme(), g, one, 10, p);
        EXPECT_EQ(pg.mode, BadBlockMgr::DATA_MODE_GANG);
        EXPECT_EQ(pg.ptr[0], one.bytes.data() + (p + 1) * g.pageBytes());
    }
    // The window's last block: the next block's first page, copied from the host's image.
    const fsw::Page last = fsw::pageOf(*hh.scheme(), g, one, 10, 3);
    EXPECT_EQ(last.bytes[2], hh.imagePage(11, 0));
    const UC* img = host.image().data();
    EXPECT_TRUE(last.ptr[0] < img || last.ptr[0] >= img + host.image().size());
    // Inside a window of two blocks the page comes from the window.
    fsw::Window two(g, 10, 2);
    EXPECT_EQ(fsw::pageOf(*hh.scheme(), g, two, 10, 3).ptr[0], two.bytes.data() + 4 * g.pageBytes());
    // The image's last block: its last page has nothing after it.
    fsw::Window end(g, 39);
    const fsw::Page none = fsw::pageOf(*hh.scheme(), g, end, 39, 3);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) EXPECT_EQ(none.ptr[s], nullptr);
    // The first page is a copy too.
    fsw::Window bbfi(g, 57);
    const fsw::Page first = fsw::pageOf(*hh.scheme(), g, bbfi, 57, 0);
    EXPECT_EQ(first.bytes[3], hh.imagePage(0, 0));
    EXPECT_TRUE(first.ptr[3] < img || first.ptr[3] >= img + host.image().size());
}

// The scheme's mark sits at spare byte 2; the part keeps its factory mark at
// spare byte 0. The power-up scan of the board finds the bad blocks marked at
// either place, so no image block goes to a block the part marks bad.
TEST_F(SamMS, PowerUpFindsTheFactoryMarkAndTheSchemesMark) {
    const SchemeRow& row = *findRow(0x10);
    for (s32 markOffset : {-1, 2}) {
        SCOPED_TRACE(markOffset);
        sim::Host h;
        row.setup(h, row.geo);
        BoardHarness hh(h, row.geo);
        hh.markOffset = markOffset;
        hh.bad[0] = {1, 2, 5};
        hh.bad[3] = {0, 40, row.geo.devBlocks - 1};
        ASSERT_TRUE(hh.start(0x10));
        ASSERT_TRUE(hh.powerUp().has_value());
        EXPECT_EQ(hh.listedBad(), hh.bad);
        Layout L;
        for (const auto& f : hh.walkAndCheck(row, L)) ADD_FAILURE() << f;
    }
}

TEST_F(SamMS, RefusedTablesAndFailedAllocations) {
    Geometry big;
    big.devBlocks = 4096;
    big.pagesPerBlk = 2;  // one table page of 1024 slots
    imageOf(host, big, 1);
    EXPECT_FALSE(harness(big).build(0x10));
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "BBFI table does not fit in one block");

    Geometry g;
    harnessImage(host, g);
    for (u64 n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        host.failAllocAt(n);
        const bool built = harness(g).build(0x10);
        host.failAllocAt(0);
        if (built) break;
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, "Not enough memory for the BBFI buffers");
    }
    h.reset();
    EXPECT_EQ(host.liveAllocations(), 0u);
}

}  // namespace
