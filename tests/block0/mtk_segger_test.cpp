// "Skip MTK8636" (the page-check scan of two main-area mark bytes) and "Skip
// with Segger StorageLayer" (the 256-byte-unit ECC in block 0's spare area):
// both take 2048-byte pages only.
#include <random>

#include "BBMgr_Segger_StorageLayer.h"
#include "BlockZero.h"
#include "LayoutChecker.h"

using namespace testkit;

using PageOnly = SchemeFixture;

TEST_F(PageOnly, OtherPagesAreRefusedWithTheirMessages) {
    struct Case {
        UL id;
        Geometry geo;
        const char* message;
    };
    Geometry wide;
    wide.dataWidth = 16;
    wide.mainWords = 1024;
    const Case cases[] = {
        {0x122, partGeometry(), "Current only support 2048+64 8bit."},
        {0x122, wide, "Current only support 8 bit device."},
        {0x136, partGeometry(), "Current only support 2048 bytes devices."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SchemeHarness& hh = harness(c.geo);
        EXPECT_FALSE(hh.build(c.id));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
    }
}

// The scan of "Skip MTK8636" as the device algorithm runs it: for pages 0 and
// 1 the scheme names the page and the expected words and masks; the compare
// gives per word the sockets whose unmasked bits differ. The part's factory
// mark (spare byte 0, page byte 2048) reading 0x00 marks the block as well.
TEST_F(PageOnly, Mtk8636MarksBlocksWhoseMarkByteReadsZero) {
    struct Case {
        const char* name;
        u16 active;
        UL page, byte;
        u8 value[4];  // per socket
        UC want;
    } cases[] = {
        {"zero at 1025 of page 1 on socket 2", 0xF, 1, 1025, {0xFF, 0xFF, 0x00, 0xFF}, 0x4},
        {"zero at 1024 of page 0 on sockets 0 and 3", 0xF, 0, 1024, {0x00, 0xFF, 0xFF, 0x00}, 0x9},
        {"other values are good", 0xF, 0, 1024, {0xFF, 0x01, 0x80, 0xFE}, 0},
        {"an inactive socket gets no bit", 0x7, 1, 1024, {0x00, 0x00, 0xFF, 0x00}, 0x3},
        {"factory mark on socket 1", 0xF, 0, 2048, {0xFF, 0x00, 0x01, 0xFF}, 0x2},
        {"factory mark at page 1 on sockets 0 and 2", 0xF, 1, 2048, {0x00, 0xFF, 0x00, 0x80}, 0x5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeHarness::setActive(c.active);
        SchemeHarness& hh = harness();
        ASSERT_TRUE(hh.build(0x122));
        BadBlockMgr& m = *hh.scheme();
        ASSERT_EQ(m.BB_QueryStyle(), BBMARK_PAGECHECK);
        EXPECT_EQ(m.BB_InitialHandleBBMark(), 1);
        const int block = 7;
        ASSERT_EQ(m.BB_MarkGetNumPages(block), 2);
        for (int i = 0; i < 2; ++i) {
            std::vector<US> data(2112, 0x1234), mask(2112, 0), result(2112, 0);
            int page = -1;
            m.BB_MarkQueryPage(i, block, page, data.data(), mask.data());
            EXPECT_EQ(page, i);
            for (UL k = 0; k < 2112; ++k) {
                if (k == 1024 || k == 1025 || k == 2048) {
                    ASSERT_EQ(mask[k], 0xFF00);
                    ASSERT_EQ(data[k], 0);
                } else {
                    ASSERT_EQ(mask[k], 0xFFFF) << k;
                }
            }
            for (UL k : {1024u, 1025u, 2048u})
                for (int s = 0; s < 4; ++s) {
                    const u16 read = (UL(i) == c.page && k == c.byte) ? c.value[s] : 0xFF;
                    if ((read ^ data[k]) & ~mask[k]) result[k] = u16(result[k] | (1u << s));
                }
            EXPECT_EQ(m.BB_MarkAnalyzePageResult(i, block, result.data()), 0);
        }
        std::vector<UC> info(64, 0xEE);
        EXPECT_EQ(m.BB_GetBadBlockInfo(info.data()), 1);
        for (UL b = 0; b < 64; ++b) EXPECT_EQ(info[b], b == UL(block) ? c.want : 0) << b;
    }
}

namespace {
// The storage layer's ECC of a 256-byte unit from its definition: bit i of
// byte b has word index j = b / 4 and bit index k = 8 (3 - b % 4) + i; for
// each of the 11 address bits P1 is the parity of the bits whose address bit
// is 1, P0 of the others; placed, inverted and stored as S0 S1 S2.
std::array<u8, 3> referenceEcc(const u8* unit) {
    u32 p1[11] = {}, p0[11] = {};
    for (u32 b = 0; b < 256; ++b)
        for (u32 i = 0; i < 8; ++i) {
            if (!((unit[b] >> i) & 1)) continue;
            const u32 j = b / 4, k = 8 * (3 - b % 4) + i;
            const u32 addr = k | (j << 5);  // k bits 0-4, then j bits 0-5
            for (int a = 0; a < 11; ++a) ((addr >> a) & 1 ? p1 : p0)[a] ^= 1;
        }
    const int at[11] = {18, 20, 22, 0, 2, 4, 6, 8, 10, 12, 14};  // P0 position; P1 one above
    u32 e = 0;
    for (int a = 0; a < 11; ++a) e |= p1[a] << (at[a] + 1) | p0[a] << at[a];
    e ^= 0xFCFFFF;
    return {u8(e >> 8), u8(e), u8((e >> 16) | 3)};
}
}  // namespace

TEST_F(PageOnly, SeggerUnitEccAgainstItsDefinition) {
    u8 unit[256] = {};
    u8 out[3];
    BBMgr_Segger_StorageLayer::FS__ECC256_Store(out, BBMgr_Segger_StorageLayer::FS__ECC256_Calc(unit));
    EXPECT_EQ(std::vector<u8>(out, out + 3), (std::vector<u8>{0xFF, 0xFF, 0xFF}));
    std::memset(unit, 0xFF, sizeof unit);
    BBMgr_Segger_StorageLayer::FS__ECC256_Store(out, BBMgr_Segger_StorageLayer::FS__ECC256_Calc(unit));
    EXPECT_EQ(std::vector<u8>(out, out + 3), (std::vector<u8>{0xFF, 0xFF, 0xFF}));

    std::mt19937 rng(11);
    for (int n = 0; n < 20; ++n) {
        for (auto& b : unit) b = u8(rng());
        const u32 e = BBMgr_Segger_StorageLayer::FS__ECC256_Calc(unit);
        BBMgr_Segger_StorageLayer::FS__ECC256_Store(out, e);
        const auto want = referenceEcc(unit);
        ASSERT_EQ(std::vector<u8>(out, out + 3), std::vector<u8>(want.begin(), want.end()));
        // One flipped data bit flips exactly one bit of each of the eleven pairs.
        const u32 bit = rng() % 2048;
        unit[bit / 8] ^= u8(1u << (bit % 8));
        const u32 d = e ^ BBMgr_Segger_StorageLayer::FS__ECC256_Calc(unit);
        EXPECT_EQ(d & 0x30000u, 0u);
        for (int p = 0; p < 12; ++p) {
            if (p == 8) continue;  // bits 16 and 17 hold no parity
            EXPECT_EQ(std::popcount((d >> (2 * p)) & 3u), 1) << "pair at bit " << 2 * p;
        }
    }
}

TEST_F(PageOnly, SeggerBlock0SpareFieldsAndOnDieEcc) {
    SchemeHarness& hh = harness();
    ASSERT_TRUE(hh.build(0x136));
    hh.bad[2] = {3};
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    for (const auto& f : checkLayout(hh, L, *findRow(0x136))) ADD_FAILURE() << f;
    const UL spareAt[8] = {13, 8, 29, 24, 45, 40, 61, 56};
    for (UL pg = 0; pg < 4; ++pg) {
        const auto& src = L.phys[0].at(0).at(0).pages[pg];
        ASSERT_EQ(src.kind, PageSource::Generated);
        const auto img = hh.imagePage(0, pg);
        std::vector<u8> want = img;
        u8* spare = want.data() + 2048;
        for (int u = 0; u < 8; ++u) {
            const auto s = referenceEcc(img.data() + 256 * u);
            const UL o = spareAt[u];
            if (o % 2) {
                const u8 before = spare[o - 1];
                spare[o - 1] = s[0], spare[o] = before, spare[o + 1] = s[2], spare[o + 2] = s[1];
            } else {
                const u8 after = spare[o + 3];
                spare[o] = s[1], spare[o + 1] = s[0], spare[o + 2] = after, spare[o + 3] = s[2];
            }
        }
        EXPECT_EQ(src.bytes, want) << "page " << pg;
    }
    // Other blocks: the image, with on-die ECC on for all sockets.
    EXPECT_EQ(L.phys[2].at(5).at(0).logical, 4u);
    EXPECT_EQ(L.phys[2].at(5).at(0).pages[0].kind, PageSource::Image);
    EXPECT_EQ(hh.scheme()->QueryExpOnChipECCState(0), 0);
    EXPECT_EQ(hh.scheme()->QueryExpOnChipECCState(4), 15);
}
