// The processor-driven hardware compare: plain and counting, against bit
// errors injected into the parts.
#include "BusFixture.h"

namespace bustest {
namespace {

constexpr u32 kRow = 70;
constexpr u32 kPage = 4096 + 224;

class Compare : public BusTest {
protected:
    void SetUp() override {
        build();
        ASSERT_TRUE(init());
        legacyPins();
        data = pattern(kPage, 9);
        for (u32 s = 0; s < 4; ++s) board->part(s).writePage(kRow, data);
    }
    // Flips bit b of byte `byte` on socket s.
    void flip(u32 s, u32 byte, u32 bit = 0) { board->part(s).flipBits(kRow, {byte * 8 + bit}); }
    std::vector<u8> data;
};

struct CountCase {
    const char* name;
    std::vector<std::array<u32, 3>> flips;  // socket, byte, bit
    int allowed;
    u16 mask;
    std::array<int, 4> counts;
    std::array<u32, 4> failAddr;  // kUntouched where the allowance held
};
constexpr u32 kUntouched = 0xDEADBEEF;

TEST_F(Compare, CountingCompareAgainstInjectedErrors) {
    const CountCase cases[] = {
        {"three errors over allowance two; two errors pass",
         {{1, 10, 0}, {1, 20, 3}, {1, 30, 7}, {2, 100, 1}, {2, 4200, 2}},
         2,
         0x2,
         {0, 3, 2, 0},
         {kUntouched, 30 | 0x03000000u, kUntouched, kUntouched}},
        {"allowance zero: the first differing byte with all its bits",
         {{3, 100, 0}, {3, 100, 5}, {3, 200, 1}, {0, 4319, 7}},
         0,
         0x9,
         {1, 0, 0, 2},
         {4319 | 0x01000000u, kUntouched, kUntouched, 100 | 0x02000000u}},
        {"a socket past its allowance is counted no further",
         {{0, 5, 0}, {0, 6, 0}, {0, 6, 1}, {0, 7, 0}},
         1,
         0x1,
         {3, 0, 0, 0},
         {6 | 0x03000000u, kUntouched, kUntouched, kUntouched}},
    };
    std::vector<u8> buf(kPage + 8);
    u8* aligned = buf.data() + (4 - reinterpret_cast<std::uintptr_t>(buf.data()) % 4) % 4;
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (u32 s = 0; s < 4; ++s) board->part(s).clearFlips();
        for (auto& f : c.flips) flip(f[0], f[1], f[2]);
        // The same data aligned (four bytes per load) and one byte off.
        for (u8* p : {aligned, aligned + 1}) {
            std::copy(data.begin(), data.end(), p);
            std::array<u32, 4> failAddr;
            failAddr.fill(kUntouched);
            std::array<int, 4> counts{-1, -1, -1, -1};
            readPages({kRow, kRow, kRow, kRow});
            EXPECT_EQ(api->DataCompareBuff8(p, kPage, c.allowed, failAddr.data(), counts.data()), c.mask);
            EXPECT_EQ(counts, c.counts);
            EXPECT_EQ(failAddr, c.failAddr);
            readPages({kRow, kRow, kRow, kRow});
            u16 differing = 0;
            for (auto& f : c.flips) differing = u16(differing | (1u << f[0]));
            EXPECT_EQ(api->DataCompareBuff8(p, kPage), differing);
        }
    }
}

TEST_F(Compare, PlainCompareFlagsEverySocketWithADifference) {
    flip(2, 4000);
    readPages({kRow, kRow, kRow, kRow});
    EXPECT_EQ(api->DataCompareBuff8(data.data(), kPage), 0x4);
    readPages({kRow, kRow, kRow, kRow});
    EXPECT_EQ(api->DataCompareBuff8(data.data(), 4000), 0);  // stops before the error
    std::array<int, 4> counts{7, 7, 7, 7};
    EXPECT_EQ(api->DataCompareBuff8(data.data(), 0), 0);
    EXPECT_EQ(api->DataCompareBuff8(data.data(), 0, 0, nullptr, counts.data()), 0);
    EXPECT_EQ(counts, (std::array<int, 4>{0, 0, 0, 0}));
}

TEST_F(Compare, FailureAddressCarriesASaturatedCount) {
    // 8 bits wrong in each of bytes 0 to 31 on socket 0: the count passes 250
    // at byte 31 with 256, which an 8-bit field would carry as 0.
    for (u32 b = 0; b < 32; ++b)
        for (u32 bit = 0; bit < 8; ++bit) flip(0, b, bit);
    std::array<u32, 4> failAddr;
    failAddr.fill(kUntouched);
    std::array<int, 4> counts{};
    readPages({kRow, kRow, kRow, kRow});
    EXPECT_EQ(api->DataCompareBuff8(data.data(), kPage, 250, failAddr.data(), counts.data()), 0x1);
    EXPECT_EQ(counts[0], 256);
    EXPECT_EQ(failAddr[0], 31u | 0xFF000000u);
}

TEST_F(Compare, SixteenBitCompareCountsBothBytes) {
    sim::NandGeometry g = small();
    g.busWidth = 16;
    build(0x000C, 0, g);
    ASSERT_TRUE(init());
    legacyPins();
    const u32 words = kPage / 2;
    std::vector<u8> raw = pattern(kPage, 3);  // stored low byte first
    std::vector<u16> expect(words);
    for (u32 i = 0; i < words; ++i) expect[i] = u16(raw[2 * i] | (raw[2 * i + 1] << 8));
    for (u32 s = 0; s < 4; ++s) board->part(s).writePage(kRow, raw);
    // Socket 1: bits 0 and 15 of word 40 (bytes 80 and 81), bit 3 of word 2000.
    board->part(1).flipBits(kRow, {80 * 8, 81 * 8 + 7, 4000 * 8 + 3});
    std::array<u32, 4> failAddr;
    failAddr.fill(kUntouched);
    readPages({kRow, kRow, kRow, kRow});
    EXPECT_EQ(api->DataCompareBuff16(expect.data(), words, 2, failAddr.data()), 0x2);
    EXPECT_EQ(failAddr[1], 2000u | 0x03000000u);
    EXPECT_EQ(failAddr[0], kUntouched);
    readPages({kRow, kRow, kRow, kRow});
    EXPECT_EQ(api->DataCompareBuff16(expect.data(), words), 0x2);
    readPages({kRow, kRow, kRow, kRow});
    EXPECT_EQ(api->DataCompareBuff16(expect.data(), words, 3, nullptr), 0);
}

}  // namespace
}  // namespace bustest
