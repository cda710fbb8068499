// "Skip With Block0 BBT" through the harness: the placement past blocks 1 to
// 4, the table stream in block 0's sectors against pages worked from the
// format, the sectors' BCH-8 parity as codewords of the reference decoder,
// the erased-sector values, and the sockets that leave the job at power-up.
#include <algorithm>
#include <string>

#include "../block0/BlockZero.h"
#include "LayoutChecker.h"
#include "SkipTableRows.h"
#include "skip_table/BBMgr_Skip_With_Block0_BBT.h"

using namespace testkit;

namespace {

constexpr UL kId = 0x133;

Geometry geo(UL dev, UL img, UL maxBad = 6, UL main = 2048, UL spare = 64, UL pages = 4) {
    return tableGeometry(dev, img, maxBad, pages, main, spare);
}

std::vector<u8> bytesAt(const std::vector<u8>& v, std::size_t at, std::size_t n) {
    return {v.begin() + std::ptrdiff_t(at), v.begin() + std::ptrdiff_t(at + n)};
}

// The stream byte `at` of page `page` (main bytes B per page) in the boot format.
u8 streamByte(const std::vector<u8>& page, UL at, UL B, UL pageNo) {
    const UL i = at - pageNo * B;
    return page[12 + 525 * (i / 512) + i % 512];
}

}  // namespace

using Block0Bbt = SchemeFixture;

// D = 2048, B = 2048: two table pages; page 0 holds the count and 2020 table
// bytes, page 1 the last 28 at its stream start; later pages are image data.
TEST_F(Block0Bbt, TwoTablePagesOnAPartOf2048Blocks) {
    SchemeHarness& hh = harness(geo(2048, 16, 20));
    ASSERT_TRUE(hh.build(kId));
    ASSERT_EQ(hh.powerUp(), 0);
    blk0::Window w(hh.geo, 0);
    BadBlockMgr& m = *hh.scheme();
    BadBlockMgr::DATA_MODE_E mode{};
    const auto p0 = blk0::pageFor(m, hh.geo, w, 0, 0, 1, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    const auto image0 = hh.imagePage(0, 0);
    EXPECT_EQ(block0BbtData(p0, 2048), block0BbtData(block0BbtPage(image0, {}, 2048, 2048, 0), 2048));
    for (UL i = 0; i < 24; ++i) EXPECT_EQ(streamByte(p0, i, 2048, 0), image0[12 + i]) << i;
    for (UL i = 24; i < 28; ++i) EXPECT_EQ(streamByte(p0, i, 2048, 0), 0) << i;
    for (UL i = 28; i < 2048; ++i) ASSERT_EQ(streamByte(p0, i, 2048, 0), 0xFF) << i;
    EXPECT_TRUE(block0BbtBadSectors(p0, 2048).empty());
    const auto p1 = blk0::pageFor(m, hh.geo, w, 0, 1, 1, &mode);
    const auto image1 = hh.imagePage(0, 1);
    for (UL i = 2048; i < 2048 + 28; ++i) EXPECT_EQ(streamByte(p1, i, 2048, 1), 0xFF) << i;
    for (UL i = 2048 + 28; i < 4096; ++i) ASSERT_EQ(streamByte(p1, i, 2048, 1), streamByte(image1, i, 2048, 1)) << i;
    EXPECT_TRUE(block0BbtBadSectors(p1, 2048).empty());
    for (UL page : {2u, 3u}) {
        EXPECT_EQ(blk0::pageFor(m, hh.geo, w, 0, page, 1, &mode), hh.imagePage(0, page));
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    }
}

// Block 7 bad on one socket: its stream byte 35 is 0xA5 and its count 1, and
// logical 1, 2, 3 land on 5, 6, 8; the other sockets are untouched by it.
TEST_F(Block0Bbt, ABadBlockInTheTableAndThePlacement) {
    SchemeHarness& hh = harness(geo(64, 16));
    ASSERT_TRUE(hh.build(kId));
    hh.bad[2] = {7};
    ASSERT_EQ(hh.powerUp(), 0);
    const auto t1 = *hh.translate(1), t2 = *hh.translate(2), t3 = *hh.translate(3);
    EXPECT_EQ(t1[2], 5u);
    EXPECT_EQ(t2[2], 6u);
    EXPECT_EQ(t3[2], 8u);
    EXPECT_EQ(t3[0], 7u);
    EXPECT_EQ(hh.translate(0)->at(2), 0u);
    EXPECT_NE(debugText().find("Logic 1 => 0x5, 0x5, 0x5, 0x5"), std::string::npos);
    blk0::Window w(hh.geo, 0);
    const auto p = blk0::pageFor(*hh.scheme(), hh.geo, w, 0, 0, 2);
    EXPECT_EQ(streamByte(p, 35, 2048, 0), 0xA5);
    EXPECT_EQ(bytesAt(p, 12 + 24, 4), (std::vector<u8>{1, 0, 0, 0}));
    const auto q = blk0::pageFor(*hh.scheme(), hh.geo, w, 0, 0, 0);
    EXPECT_EQ(streamByte(q, 35, 2048, 0), 0xFF);
    EXPECT_EQ(bytesAt(q, 12 + 24, 4), (std::vector<u8>{0, 0, 0, 0}));
    EXPECT_TRUE(block0BbtBadSectors(p, 2048).empty());
}

// On this part's pages (4096 + 224, eight sectors from offset 12) with 4096
// blocks: two table pages, and bytes 4212 to 4319 keep the image's values.
TEST_F(Block0Bbt, ThisPartsPagesKeepTheBytesAfterTheLastSector) {
    SchemeHarness& hh = harness(geo(4096, 16, 80, 4096, 224, 4));
    ASSERT_TRUE(hh.build(kId));
    hh.bad[0] = {9, 4000};
    ASSERT_EQ(hh.powerUp(), 0);
    blk0::Window w(hh.geo, 0);
    for (UL page : {0u, 1u}) {
        const auto p = blk0::pageFor(*hh.scheme(), hh.geo, w, 0, page, 0);
        const auto img = hh.imagePage(0, page);
        EXPECT_EQ(bytesAt(p, 4212, 108), bytesAt(img, 4212, 108));
        EXPECT_EQ(block0BbtData(p, 4096), block0BbtData(block0BbtPage(img, {9, 4000}, 4096, 4096, page), 4096));
        EXPECT_TRUE(block0BbtBadSectors(p, 4096).empty()) << page;
    }
    EXPECT_EQ(streamByte(blk0::pageFor(*hh.scheme(), hh.geo, w, 0, 0, 0), 4000 + 28, 4096, 0), 0xA5);
}

// A sector whose data bytes are all 0xFF gets the erased-sector parity, as
// computed: 08 75 8B 6F 48 36 A6 BC 16 61 58 DB 52 (and sector 0 of an erased
// page with the stream of a socket without bad blocks is a codeword too).
TEST_F(Block0Bbt, ErasedSectorParity) {
    SchemeHarness& hh = harness(geo(64, 16));
    ASSERT_TRUE(hh.build(kId));
    ASSERT_EQ(hh.powerUp(), 0);
    blk0::Window w(hh.geo, 0, [](u64) { return u8(0xFF); });
    const auto p = blk0::pageFor(*hh.scheme(), hh.geo, w, 0, 0, 3);
    const std::vector<u8> ff512 = {0x08, 0x75, 0x8B, 0x6F, 0x48, 0x36, 0xA6, 0xBC, 0x16, 0x61, 0x58, 0xDB, 0x52};
    for (UL j = 1; j < 4; ++j) EXPECT_EQ(bytesAt(p, 524 + 525 * j, 13), ff512) << j;
    EXPECT_TRUE(block0BbtBadSectors(p, 2048).empty());
    // A whole erased page: sector 0's 524 bytes give the other erased value.
    std::vector<u8> erased(2112, 0xFF);
    static_cast<BBMgr_Skip_With_Block0_BBT&>(*hh.scheme()).GenECC4WholePage(erased.data());
    EXPECT_EQ(bytesAt(erased, 524, 13),
              (std::vector<u8>{0x9C, 0xD3, 0xA4, 0xF7, 0x6B, 0xB6, 0xCD, 0xC8, 0x80, 0x0E, 0xC8, 0xFA, 0x47}));
    for (UL j = 1; j < 4; ++j) EXPECT_EQ(bytesAt(erased, 524 + 525 * j, 13), ff512) << j;
    EXPECT_TRUE(block0BbtBadSectors(erased, 2048).empty());
}

// Blocks 1 to 4 all bad fail the socket (no message); 1, 2 and 4 keep it.
TEST_F(Block0Bbt, BlocksOneToFourAllBadFailTheSocket) {
    SchemeHarness& hh = harness(geo(64, 16));
    ASSERT_TRUE(hh.build(kId));
    hh.bad[1] = {1, 2, 3, 4};
    hh.bad[3] = {1, 2, 4};
    ASSERT_TRUE(hh.powerUp().has_value());
    EXPECT_EQ(hh.failedMask(), 0x2);
    const auto v = host.socketVerdict(1);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->op, AlgorithmTypes::READ);
    Layout L = hh.program();
    for (const auto& f : checkLayout(hh, L, *findRow(kId))) ADD_FAILURE() << f;
}

// An image of D - M blocks (all the scheme programs) can push a socket's last
// image block past the part: that socket is failed at power-up with a line
// naming it, and the program walk raises nothing.
TEST_F(Block0Bbt, ALastImageBlockPastThePartFailsAtPowerUp) {
    SchemeHarness& hh = harness(geo(64, 58));
    ASSERT_TRUE(hh.build(kId));
    hh.bad[0] = {10, 11, 12};  // 57 + 4 + 3 = 64
    hh.bad[1] = {10, 11};      // 57 + 4 + 2 = 63: fits
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x1);
    EXPECT_TRUE(host.logContains("Image block 57 lands beyond the device on Skt4"));
    Layout L = hh.program();
    EXPECT_TRUE(L.errors.empty()) << L.errors.front();
    for (const auto& f : checkLayout(hh, L, *findRow(kId))) ADD_FAILURE() << f;
    EXPECT_EQ(L.translation.at(57)[1], 63u);
}

// The layout must fit the page: a 512 + 16-byte page cannot hold a 12-byte
// prefix and one 525-byte sector.
TEST_F(Block0Bbt, APageTooSmallForTheSectorsIsRefused) {
    SchemeHarness& hh = harness(geo(64, 16, 6, 512, 16));
    EXPECT_FALSE(hh.build(kId));
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "The block-0 table does not fit this page or block size.");
}

// Every socket's table agrees with its bad blocks through the layout checker
// and the row's table check, with different bad blocks per socket.
TEST_F(Block0Bbt, LayoutWithDifferentBadBlocksPerSocket) {
    SchemeHarness& hh = harness(geo(64, 40));
    ASSERT_TRUE(hh.build(kId));
    hh.bad = {{{}, {5, 6}, {1, 2, 3, 30}, {63}}};
    ASSERT_EQ(hh.powerUp(), 0);
    Layout L = hh.program();
    const auto faults = checkLayout(hh, L, *findRow(kId));
    for (const auto& f : faults) ADD_FAILURE() << f;
    EXPECT_EQ(L.translation.at(1)[1], 7u);
    EXPECT_EQ(L.translation.at(1)[2], 5u);
}
