// "ZNQ NAND Training" (0x94) through the scheme harness: the reserved area
// and its replacements, the table blocks on the two highest good blocks, the
// header, bit-mask and bad-block table pages byte for byte with their spare
// code recomputed here bit by bit, the socket failures and refusals.
#include <gtest/gtest.h>

#include "LayoutChecker.h"
#include "MtkLayout.h"
#include "mtk/BBMgr_MTK_ZNQ.h"

using namespace testkit;
using namespace testkit::mtkrows;
using Bytes = std::vector<u8>;

namespace {

// Word counts, not bytes, set the page size: an x16 part reaches the default 2048 + 64 bytes with
// 1024 and 32.
Geometry geo(UL blocks = 64, UL mainWords = 2048, UL spareWords = 64, UC width = 8) {
    Geometry g;
    g.devBlocks = g.imgBlocks = blocks;
    g.pagesPerBlk = 8;
    g.maxBadBlks = 16;
    g.mainWords = mainWords;
    g.spareWords = spareWords;
    g.dataWidth = width;
    return g;
}

std::pair<u16, u16> refCode(const u8* chunk) { return znqRefCode(chunk); }
void refSpare(Bytes& page, UL main) { znqRefSpare(page, main); }

class Znq : public SchemeFixture {
protected:
    // The table sizes and the active sockets have to be in place before h->build(), which fails
    // without the sizes. bbt and mask are in bytes: 16 holds eight two-byte entries, and 8 covers
    // 64 blocks at one bit each. The image can be left out where a test looks only at translation
    // or at a refusal.
    bool build(const Geometry& g = geo(), UL bbt = 16, UL mask = 8, bool image = true) {
        znqSettings(host, bbt, mask);
        SchemeHarness::setActive(0xF);
        harness(g);
        if (image) host.setImage(h->editedImage());
        return h->build(0x94);
    }
    // The cast is unchecked, so this may be used only after build() has succeeded.
    BBMgr_MTK_ZNQ* znq() { return static_cast<BBMgr_MTK_ZNQ*>(h->scheme()); }
    std::string lastError() const { return host.errors().empty() ? "no error" : host.errors().back().message; }
    // Takes the last write to the physical block. An unwritten block and a page that was not
    // generated both give an empty result, so a comparison with expected bytes fails instead of
    // reading a missing entry.
    Bytes page(const Layout& L, int s, UL block, UL p) {
        const auto it = L.phys[size_t(s)].find(block);
        if (it == L.phys[size_t(s)].end() || it->second.empty()) return {};
        const PageSource& src = it->second.back().pages[p];
        return src.kind == PageSource::Generated ? src.bytes : Bytes();
    }
};

TEST_F(Znq, TheCodeOfAnErasedChunkIsZeroAndTheReferenceAgreesWithAWorkedChunk) {
    // With all 2048 bits set, each of the eleven position bits is set in 1024 positions and clear
    // in the other 1024, so both XORs cancel.
    const Bytes ff(256, 0xFF);
    EXPECT_EQ(refCode(ff.data()), (std::pair<u16, u16>{0, 0}));
    Bytes one(256, 0);
    one[3] = 0x04;  // bit x = 26 = 0b11010: first value 0x01A, second 0x7E5
    EXPECT_EQ(refCode(one.data()), (std::pair<u16, u16>{0x01A, 0x7E5}));
}

TEST_F(Znq, TheReservedAreaAndTheTableBlocksOfALargePart) {
    ASSERT_TRUE(build(geo(4096), 64, 512, false)) << lastError();
    // The reserved area starts at 4096 - 64 - 2 = 4030 and ends at 4093; its neighbours on both
    // sides stay selected.
    for (UL b : {4029u, 4030u, 4093u, 4094u, 4095u}) EXPECT_EQ(host.selected(1, b), b != 4030 && b != 4093) << b;
    for (UL b = 4030; b <= 4093; ++b) EXPECT_FALSE(host.selected(1, b));
    h->bad = BadSets{{{100, 4030}, {}, {}, {4095}}};
    ASSERT_EQ(h->powerUp(), 0) << lastError();
    // 4030 would be the first replacement but is bad on socket index 0, so block 100 goes to 4031
    // and the next free block is 4032. Index 1 has nothing to replace and still points at the
    // start of the area.
    const auto t = h->translate(100).value();
    EXPECT_EQ(t[0], 4031u);
    EXPECT_EQ(t[1], 100u);
    EXPECT_EQ(znq()->m_nextRsv[0], 4032u);
    EXPECT_EQ(znq()->m_nextRsv[1], 4030u);
    // 100 / 8 = 12 and 100 % 8 = 4, so bit 4 of byte 12 is cleared.
    EXPECT_EQ(znq()->m_bitMask[0][12], 0xEF);
    // An entry is two bytes, low byte first. Block 4030 lies in the reserved area and gets no
    // entry, so byte 2 is still erased.
    EXPECT_EQ(znq()->m_bbTable[0][0], 0x64);
    EXPECT_EQ(znq()->m_bbTable[0][1], 0x00);
    EXPECT_EQ(znq()->m_bbTable[0][2], 0xFF);
    for (UL i = 0; i < 64; ++i) EXPECT_EQ(znq()->m_bbTable[1][i], 0xFF);
    // Index 3 loses its last block, so its two table blocks slide down to 4094 and 4093, the
    // latter being the end of the reserved area.
    EXPECT_EQ(h->translate(4095).value(), (std::array<UL, 4>{4095, 4095, 4095, 4094}));
    EXPECT_EQ(h->translate(4094).value(), (std::array<UL, 4>{4094, 4094, 4094, 4093}));
    EXPECT_FALSE(h->translate(4096));
    EXPECT_EQ(host.errors().back().code, 40u);
}

TEST_F(Znq, TheTablePagesByteForByte) {
    // 2048 + 64 x8, 4096 + 224 x8, 2048 + 64 x16.
    const Geometry gs[] = {geo(), geo(64, 4096, 224), geo(64, 1024, 32, 16)};
    for (const Geometry& g : gs) {
        SCOPED_TRACE(std::to_string(g.mainWords) + " words x" + std::to_string(g.dataWidth));
        ASSERT_TRUE(build(g)) << lastError();
        // Each bad block moves something else: 5 needs a replacement, 46 is the first candidate
        // for it, and 63 would have held the first table copy.
        h->bad = BadSets{{{5, 46, 63}, {}, {}, {}}};
        ASSERT_EQ(h->powerUp(), 0) << lastError();
        const Layout L = h->program();
        const UL main = g.mainWords * (g.dataWidth / 8);
        // Lays the given bytes over the image page and recomputes the code. A page of an x16 part
        // has the two bytes of each word swapped, so it is turned into table order before the
        // fields and the code go in, and turned back afterwards.
        auto expect = [&](UL block, UL p, const std::vector<std::pair<UL, u8>>& fields) {
            Bytes want = h->imagePage(block, p);
            if (g.dataWidth == 16)
                for (UL i = 0; i < want.size(); i += 2) std::swap(want[i], want[i + 1]);
            for (auto [at, v] : fields) want[at] = v;
            refSpare(want, main);
            if (g.dataWidth == 16)
                for (UL i = 0; i < want.size(); i += 2) std::swap(want[i], want[i + 1]);
            return want;
        };
        // Socket index 0: 5 replaced by 47 (46 is bad), next free 48; tables on 62 and 61.
        for (UL blk : {62u, 61u}) {
            // The highest good block carries logical block 63 and the next one 62, so the bytes
            // outside the fields come from different image blocks.
            const UL logical = blk == 62 ? 63 : 62;
            EXPECT_EQ(page(L, 0, blk, 0), expect(logical, 0, {{12, 48}, {13, 0}})) << blk;
            std::vector<std::pair<UL, u8>> mask;
            // Block 5 clears bit 5 of byte 0: 0xFF & ~0x20 = 0xDF.
            for (UL i = 0; i < 8; ++i) mask.push_back({i, u8(i == 0 ? 0xDF : 0xFF)});
            EXPECT_EQ(page(L, 0, blk, 3), expect(logical, 3, mask)) << blk;
            // 46 and 63 are not below the start of the reserved area, so 5 is the only entry.
            std::vector<std::pair<UL, u8>> table{{0, 5}, {1, 0}};
            for (UL i = 2; i < 16; ++i) table.push_back({i, 0xFF});
            EXPECT_EQ(page(L, 0, blk, 4), expect(logical, 4, table)) << blk;
            EXPECT_TRUE(page(L, 0, blk, 1).empty());  // the image's own page
            EXPECT_TRUE(page(L, 0, blk, 5).empty());
        }
        // With no bad blocks the next free one is the start of the area, 64 - 16 - 2 = 46.
        EXPECT_EQ(page(L, 1, 63, 0), expect(63, 0, {{12, 46}, {13, 0}}));
        EXPECT_EQ(L.translation.at(5), (std::array<UL, 4>{47, 5, 5, 5}));
    }
}

TEST_F(Znq, OnLargePagesTheCodeLandsOnlyInItsSpareBytes) {
    const Geometry g = geo(64, 4096, 224);
    ASSERT_TRUE(build(g)) << lastError();
    ASSERT_EQ(h->powerUp(), 0) << lastError();
    const Layout L = h->program();
    const Bytes got = page(L, 0, 63, 3), image = h->imagePage(63, 3);
    ASSERT_EQ(got.size(), image.size());
    for (UL i = 4096; i < got.size(); ++i) {
        const UL k = i - 4096;
        // Eight chunks with four code bytes each fill the upper half of the first four 16-byte
        // groups; spare bytes 64 to 223 must equal the image.
        const bool code = k < 64 && (k % 16) >= 8;
        if (!code) {
            EXPECT_EQ(got[i], image[i]) << "spare byte " << k;
        }
    }
    for (UL i = 8; i < 4096; ++i) EXPECT_EQ(got[i], image[i]) << i;  // the mask is 8 bytes
}

struct Overflow {
    const char* name;
    UL bbt, mask;
    std::set<UL> bad;
    const char* line;
};

TEST_F(Znq, SocketsWhoseReplacementsDoNotFitFailAndTheOthersAreServed) {
    // In the second case the single entry fits the table, but two mask bytes reach only blocks 0
    // to 15 and block 20 would need byte 2.
    const Overflow cases[] = {
        // 16 table bytes hold eight entries.
        {"more replacements than the table holds",
         16,
         8,
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         "Bad block Table overflow : 9 bad blocks on DUT2 \n"},
        {"a replaced block beyond the bit mask", 16, 2, {20}, "Bad block Table overflow : 1 bad blocks on DUT2 \n"},
    };
    for (const Overflow& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry g = geo();
        g.maxBadBlks = c.bbt;
        ASSERT_TRUE(build(g, c.bbt, c.mask)) << lastError();
        h->bad = BadSets{{{}, c.bad, {}, {}}};
        h->powerUp();
        // Bit 1 is socket index 1, which the log line calls DUT2.
        EXPECT_EQ(h->failedMask(), 0x2);
        EXPECT_TRUE(host.logContains(c.line)) << c.line;
        EXPECT_EQ(host.socketVerdict(1)->op, AlgorithmTypes::READ);
        // Keeps the log lines and verdicts of one case from being found by the next.
        host.clearEventLog();
        host.clearVerdicts();
    }
}

struct Refusal {
    const char* name;
    Geometry g;
    UL bbt;
    const char* message;
};

TEST_F(Znq, Refusals) {
    Geometry small = geo(64, 512, 16), shortImage = geo(), over = geo(), deep = geo();
    shortImage.imgBlocks = 63;
    over.imgBlocks = 65;
    deep.pagesPerBlk = 5;
    // With 64 blocks the area starts at 64 - size - 2: a size of 62 puts it at block 0 and leaves
    // no user blocks, and 63 would put it below zero.
    const Refusal cases[] = {
        {"main areas below 2048 bytes", small, 16, "Only devices with 2048+64 bytes pages or larger are supported."},
        {"image longer than the device", over, 16, "Image blks exceed device blks"},
        {"reserved area larger than the device", geo(), 63, "RBA area exceeds device size."},
        {"reserved area the whole device", geo(), 62, "UBA start block is in RBA area."},
        {"image shorter than the device", shortImage, 16, "Image blks fewer than device blks"},
        {"reserved area far beyond the device", deep, 2049, "RBA area exceeds device size."},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(build(c.g, c.bbt, 8, false));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
    }
    // Same table size and pages per block as deep above, but here the area fits the device, so the
    // page check is reached. In deep the device size is reported first.
    Geometry big = geo(4096);
    big.pagesPerBlk = 5;
    EXPECT_FALSE(build(big, 2049, 8, false));  // two table pages: 4 + 2 > 5
    EXPECT_EQ(host.errors().back().message, "Bad Block Table Size exceeds the block.");
}

TEST_F(Znq, MissingSettingsAreRefused) {
    SchemeHarness::setActive(0xF);
    harness(geo());
    EXPECT_FALSE(h->build(0x94));
    EXPECT_EQ(host.errors().back().message, "Missing parameter: Bad Block Table Size");
}

}  // namespace
