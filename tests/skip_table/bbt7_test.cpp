// "Skip BBT With 7ByteECC" through the harness: the boot pages patched per
// socket, the list pages with the partner block and the entries, the
// seven-byte BCH-4 code against its worked vectors and as codewords of the
// reference decoder, the read-back of parts programmed by a first walk
// through the harness's table scan, and the sockets the layout cannot take.
#include <algorithm>
#include <string>

#include "../block0/BlockZero.h"
#include "LayoutChecker.h"
#include "SkipTableRows.h"
#include "skip_table/BBMgr_Skip_BBT_with_7ByteECC.h"

using namespace testkit;

namespace {

constexpr UL kId = 0x131;

Geometry geo(UL dev = 64, UL img = 16, UL maxBad = 6, UL pages = 16) { return tableGeometry(dev, img, maxBad, pages); }

std::vector<u8> bytesAt(const std::vector<u8>& v, std::size_t at, std::size_t n) {
    return {v.begin() + std::ptrdiff_t(at), v.begin() + std::ptrdiff_t(at + n)};
}

// The image of the scheme's job: boot and list marks, blank list entries.
void useImage(SchemeHarness& hh) {
    const Geometry g = hh.geo;
    bbt7Selection(hh.host, g);
    hh.editImage = [g](UL b, std::vector<u8>& bytes) { bbt7Image(b, g.pagesPerBlk, g.pageBytes(), bytes); };
}

// The page socket s gets of block `block`, from a window with the scheme's image.
std::vector<u8> pageOf(SchemeHarness& hh, UL block, UL page, int s, BadBlockMgr::DATA_MODE_E* mode = nullptr) {
    const Geometry g = hh.geo;
    blk0::Window w(g, block);
    const std::size_t bb = std::size_t(g.pagesPerBlk) * g.pageBytes();
    const std::vector<u8> img = hh.editedImage();
    std::copy_n(img.begin() + std::ptrdiff_t(block * bb), bb, w.bytes.begin());
    return blk0::pageFor(*hh.scheme(), g, w, block, page, s, mode);
}
std::vector<u8> imageOf(SchemeHarness& hh, UL block, UL page) {
    const std::size_t pb = hh.geo.pageBytes();
    const std::vector<u8> img = hh.editedImage();
    const auto at = img.begin() + std::ptrdiff_t((block * hh.geo.pagesPerBlk + page) * pb);
    return {at, at + std::ptrdiff_t(pb)};
}

}  // namespace

using Bbt7 = SchemeFixture;

// The code's worked vectors through the scheme's member.
TEST_F(Bbt7, CodeVectors) {
    SchemeHarness& hh = harness(geo());
    ASSERT_TRUE(hh.build(kId));
    auto& m = static_cast<BBMgr_SkipWithBBT7ByteECC&>(*hh.scheme());
    struct Case {
        std::vector<u8> data;
        std::vector<u8> want;
    };
    const Case cases[] = {{std::vector<u8>(520, 0xFF), {0x64, 0x04, 0x19, 0xD8, 0xE1, 0x76, 0x30}},
                          {std::vector<u8>(512, 0xFF), {0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}},
                          {{'a', 'b', 'c'}, {0x86, 0x94, 0x10, 0x26, 0x25, 0x40, 0xC0}},
                          {std::vector<u8>(520, 0), std::vector<u8>(7, 0)}};
    for (const Case& c : cases) {
        std::vector<u8> e(7, 0x5A);
        EXPECT_EQ(m.ecc_caculator(c.data.data(), int(c.data.size()), e.data()), 0);
        EXPECT_EQ(e, c.want);
    }
    std::vector<u8> big(521), e(7, 0x5A);
    EXPECT_EQ(m.ecc_caculator(big.data(), 521, e.data()), -1);
    EXPECT_EQ(e, std::vector<u8>(7, 0x5A));
}

// No bad blocks: boot pages 0 to 7 get 40 00 00, 02, 03; pages 8 on only 517
// and 518; the list pages get the partner block and no entries.
TEST_F(Bbt7, NoBadBlocks) {
    SchemeHarness& hh = harness(geo());
    useImage(hh);
    ASSERT_TRUE(hh.build(kId));
    ASSERT_EQ(hh.powerUp(), 0);
    BadBlockMgr::DATA_MODE_E mode{};
    for (UL block : {0u, 1u})
        for (UL page : {0u, 7u, 8u, 15u}) {
            const auto p = pageOf(hh, block, page, 2, &mode), img = imageOf(hh, block, page);
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
            if (page < 8) EXPECT_EQ(bytesAt(p, 514, 5), (std::vector<u8>{0x40, 0x00, 0x00, 0x02, 0x03}));
            else EXPECT_EQ(bytesAt(p, 514, 5), (std::vector<u8>{img[514], img[515], img[516], 0x02, 0x03}));
            EXPECT_TRUE(bbt7Coded(p, 0, 520, 520));
            EXPECT_EQ(bytesAt(p, 527, p.size() - 527), bytesAt(img, 527, img.size() - 527));
        }
    const auto l2 = pageOf(hh, 2, 0, 0), l3 = pageOf(hh, 3, 0, 0);
    EXPECT_EQ(bytesAt(l2, 514, 2), (std::vector<u8>{0x03, 0x00}));
    EXPECT_EQ(bytesAt(l3, 514, 2), (std::vector<u8>{0x02, 0x00}));
    EXPECT_EQ(bytesAt(l2, 0, 2), (std::vector<u8>{0xFF, 0xFF}));
    EXPECT_TRUE(bbt7Coded(l2, 0, 520, 520));
    // Other pages of the list blocks, and later blocks, are the image's.
    EXPECT_EQ(pageOf(hh, 2, 1, 0, &mode), imageOf(hh, 2, 1));
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(pageOf(hh, 4, 0, 0, &mode), imageOf(hh, 4, 0));
}

// Block 1 bad: logical 1, 2, 3 on 2, 3, 4; bytes 514-516 read 80 00 00, 517
// 03, 518 04; the list page of logical 2 starts with 01 00.
TEST_F(Bbt7, BlockOneBad) {
    SchemeHarness& hh = harness(geo());
    useImage(hh);
    ASSERT_TRUE(hh.build(kId));
    hh.bad[1] = {1};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.translate(1)->at(1), 2u);
    EXPECT_EQ(hh.translate(3)->at(1), 4u);
    const auto boot = pageOf(hh, 0, 0, 1);
    EXPECT_EQ(bytesAt(boot, 514, 5), (std::vector<u8>{0x80, 0x00, 0x00, 0x03, 0x04}));
    const auto list = pageOf(hh, 2, 0, 1);
    EXPECT_EQ(bytesAt(list, 0, 4), (std::vector<u8>{0x01, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(bytesAt(list, 514, 2), (std::vector<u8>{0x04, 0x00}));
    EXPECT_EQ(list, [&] {
        auto want = bbt7ListPage(imageOf(hh, 2, 0), {1}, 4);
        std::copy_n(list.begin() + 520, 7, want.begin() + 520);
        return want;
    }());
    EXPECT_TRUE(bbt7Coded(list, 0, 520, 520));
}

// A boot page whose image already holds the socket's values is served as it
// is, parity included, while the other sockets get their own pages.
TEST_F(Bbt7, AnUnchangedBootPageIsTheImagePage) {
    SchemeHarness& hh = harness(geo());
    const Geometry g = hh.geo;
    hh.editImage = [g](UL b, std::vector<u8>& bytes) {
        bbt7Image(b, g.pagesPerBlk, g.pageBytes(), bytes);
        if (b == 0) bytes[514] = 0x40, bytes[515] = 0, bytes[516] = 0, bytes[517] = 2, bytes[518] = 3;
    };
    ASSERT_TRUE(hh.build(kId));
    hh.bad[3] = {2};
    ASSERT_EQ(hh.powerUp(), 0);
    blk0::Window w(g, 0);
    const std::vector<u8> img = hh.editedImage();
    std::copy_n(img.begin(), w.bytes.size(), w.bytes.begin());
    BadBlockMgr::DATA_MODE_E mode{};
    UC* buf[MAX_SOCKET_NUM] = {};
    hh.scheme()->PageDataGet(0, 0, mode, buf, w.info);
    EXPECT_EQ(buf[0], w.bytes.data());
    EXPECT_EQ(buf[2], w.bytes.data());
    EXPECT_NE(buf[3], w.bytes.data());  // socket 3: logical 2 on 3, 3 on 4
    EXPECT_EQ(std::vector<u8>(buf[3] + 517, buf[3] + 519), (std::vector<u8>{3, 4}));
}

// 300 listed bad blocks: entries 0 to 255 in bytes 0-511, 256 to 299 in
// 528-615, and both sectors coded.
TEST_F(Bbt7, ThreeHundredEntriesRunIntoTheSecondSector) {
    SchemeHarness& hh = harness(geo(1024, 16, 310, 4));
    useImage(hh);
    ASSERT_TRUE(hh.build(kId));
    std::set<UL> bad;
    for (UL b = 0; b < 300; ++b) bad.insert(100 + 2 * b);
    hh.bad[0] = bad;
    ASSERT_EQ(hh.powerUp(), 0);
    const auto list = pageOf(hh, 2, 0, 0);
    EXPECT_EQ(bytesAt(list, 0, 2), (std::vector<u8>{100, 0}));
    EXPECT_EQ(bytesAt(list, 510, 2), (std::vector<u8>{u8(610), u8(610 >> 8)}));
    EXPECT_EQ(bytesAt(list, 528, 2), (std::vector<u8>{u8(612), u8(612 >> 8)}));
    EXPECT_EQ(bytesAt(list, 614, 4), (std::vector<u8>{u8(698), u8(698 >> 8), 0xFF, 0xFF}));
    EXPECT_TRUE(bbt7Coded(list, 0, 520, 520));
    EXPECT_TRUE(bbt7Coded(list, 528, 512, 1041));
    auto want = bbt7ListPage(imageOf(hh, 2, 0), bad, 3);
    std::copy_n(list.begin() + 520, 7, want.begin() + 520);
    std::copy_n(list.begin() + 1041, 7, want.begin() + 1041);
    EXPECT_EQ(list, want);
}

// More entries than a list page holds: that socket leaves the job at power-up.
TEST_F(Bbt7, MoreThan512EntriesFailTheSocket) {
    SchemeHarness& hh = harness(geo(2048, 16, 600, 4));
    ASSERT_TRUE(hh.build(kId));
    for (UL b = 0; b < 513; ++b) hh.bad[2].insert(1000 + b);
    for (UL b = 0; b < 512; ++b) hh.bad[1].insert(1000 + b);
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x4);
    EXPECT_TRUE(host.logContains("513 bad blocks do not fit the list page on Skt2"));
}

// Every block of the part is programmed: with the image as large as the part a
// socket with a bad block would push its last block past it. It leaves the
// job at power-up; the program walk raises nothing.
TEST_F(Bbt7, ALastImageBlockPastThePartFailsAtPowerUp) {
    SchemeHarness& hh = harness(geo(64, 64, 6, 4));
    useImage(hh);
    ASSERT_TRUE(hh.build(kId));
    hh.bad[3] = {20};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x8);
    EXPECT_TRUE(host.logContains("Image block 63 lands beyond the device on Skt1"));
    Layout L = hh.program();
    EXPECT_TRUE(L.errors.empty()) << L.errors.front();
    for (const auto& f : checkLayout(hh, L, *findRow(kId))) ADD_FAILURE() << f;
}

// This part's pages and 16-bit parts are refused.
TEST_F(Bbt7, OtherGeometriesAreRefused) {
    Geometry g = geo();
    g.mainWords = 4096, g.spareWords = 224;
    EXPECT_FALSE(harness(g).build(kId));
    EXPECT_EQ(host.errors().back().message, "Current only support 2048+64 8bit.");
    g = geo();
    g.mainWords = 1024, g.spareWords = 32, g.dataWidth = 16;
    EXPECT_FALSE(harness(g).build(kId));
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "Current only support 8 bit device.");
}

// Parts programmed by a first walk are read back through the table scan: the
// lists become the bad-block information, the boot page names each socket's
// list block, and a socket whose boot page lacks 0xC9 is read from block 2.
TEST_F(Bbt7, ReadBackOfProgrammedParts) {
    SchemeHarness& hh = harness(geo(64, 16, 6, 4));
    useImage(hh);
    ASSERT_TRUE(hh.build(kId));
    hh.bad = {{{}, {2, 40}, {1, 7, 9}, {3, 33, 63}}};
    hh.keepParts = true;
    ASSERT_EQ(hh.powerUp(), 0);
    Layout L = hh.program();
    for (const auto& f : checkLayout(hh, L, *findRow(kId))) ADD_FAILURE() << f;
    const BadSets first = hh.listedBad();
    hh.detection = 1;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.listedBad(), first);
    EXPECT_EQ(hh.failedMask(), 0);
    ASSERT_EQ(hh.tableQueries.size(), 5u);
    EXPECT_EQ(hh.tableQueries[0][1], 0);
    EXPECT_EQ(hh.tableQueries[1][1], 2);  // socket index 0: logical 2 on 2
    EXPECT_EQ(hh.tableQueries[2][1], 3);  // socket index 1: past the bad 2
    EXPECT_EQ(hh.tableQueries[3][1], 3);  // socket index 2: past the bad 1
    EXPECT_EQ(hh.tableQueries[4][1], 2);
    // Programmed again over the same layout.
    EXPECT_EQ(hh.program().translation, L.translation);
    // Socket index 2's boot page without its mark: its list is looked for in
    // block 2, which holds its second boot copy, so the job mixes sockets with
    // and without a list.
    auto boot = hh.partPage(2, 0, 0);
    boot[512] = 0x00;
    hh.parts[2][{0, 0}] = boot;
    EXPECT_FALSE(hh.powerUp().has_value());
    ASSERT_EQ(hh.tableQueries.size(), 5u);
    EXPECT_EQ(hh.tableQueries[3][1], 2);
    EXPECT_EQ(host.errors().back().message, "Can not put new device and programmed device together!\n");
}

// One socket with a valid list page and one blank: the scan refuses the mix.
TEST_F(Bbt7, MixedProgrammedAndBlankParts) {
    SchemeHarness& hh = harness(geo(64, 16, 6, 4));
    useImage(hh);
    ASSERT_TRUE(hh.build(kId));
    SchemeHarness::setActive(0x3);
    hh.keepParts = true;
    ASSERT_EQ(hh.powerUp(), 0);
    hh.program();
    hh.erasePart(1);
    hh.detection = 1;
    EXPECT_FALSE(hh.powerUp().has_value());
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "Can not put new device and programmed device together!\n");
    EXPECT_TRUE(host.logContains("Can not put new device and programmed device together!"));
}
