// The spare areas of the MTK generated pages: both layouts on both main-area
// columns, against the codes' worked vectors and the spare sum worked here.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MtkLayout.h"
#include "mtk/MtkSpare.h"

using namespace testkit::mtkrows;
using Bytes = std::vector<u8>;

namespace {

// A page whose 512-byte sectors are all zeros, 0xFF, or "abc" then zeros.
enum Fill { ZERO, ONES, ABC };
Bytes page(UL mainBytes, UL spareBytes, std::vector<Fill> sectors, u8 spareFill = 0xFF) {
    Bytes p(mainBytes + spareBytes, spareFill);
    for (UL k = 0; k < mainBytes / 512; ++k) {
        const Fill f = k < sectors.size() ? sectors[k] : ZERO;
        std::memset(&p[512 * k], f == ONES ? 0xFF : 0, 512);
        if (f == ABC) std::memcpy(&p[512 * k], "abc", 3);
    }
    return p;
}
void put(Bytes& b, UL at, std::vector<u8> v) { std::memcpy(&b[at], v.data(), v.size()); }
void putSum(Bytes& b, UL mainBytes, UL spareBytes, u16 sum) {
    put(b, mainBytes + spareBytes - 2, {u8(sum), u8(sum >> 8)});
}

const std::vector<u8> kZero4{0, 0, 0, 0}, kAbc4{0x0B, 0x00, 0x0B, 0x00};
const std::vector<u8> kZero3{0x7F, 0xF7, 0xFF}, kAbc3{0x7F, 0x47, 0xF4};

mtk::SpareLayout layout(UL mainBytes, UL spareBytes) {
    mtk::SpareLayout l;
    l.mainBytes = mainBytes;
    l.spareBytes = spareBytes;
    l.fourSectors = mainBytes == 2048;
    return l;
}

}  // namespace

TEST(MtkSpare, FirstLayoutCodePages) {
    // 2048 main bytes: the codes of four sectors at 44 .. 56, then the sum.
    Bytes got = page(2048, 64, {ZERO, ABC, ONES, ABC});
    Bytes want = got;
    ASSERT_TRUE(mtk::SetSpareAreaValues(got, layout(2048, 64), false, 0));
    put(want, 2048 + 44, kZero4);
    put(want, 2048 + 48, kAbc4);
    put(want, 2048 + 52, kZero4);
    put(want, 2048 + 56, kAbc4);
    // Words 0-21 and 30 are 0xFFFF; 22-29 hold 0, 0, 0x000B, 0x000B, 0, 0, 0x000B, 0x000B.
    const u16 sum = u16(23 * 0xFFFF + 4 * 0x000B);
    EXPECT_EQ(refSpareSum(&want[2048], 64), sum);
    putSum(want, 2048, 64, sum);
    EXPECT_EQ(got, want);

    // This part's 4096 main bytes: sector 0's code at 8, the sum over 111 words.
    got = page(4096, 224, {ABC, ABC});
    want = got;
    ASSERT_TRUE(mtk::SetSpareAreaValues(got, layout(4096, 224), false, 0));
    put(want, 4096 + 8, kAbc4);
    putSum(want, 4096, 224, u16(109 * 0xFFFF + 2 * 0x000B));
    EXPECT_EQ(got, want);
}

TEST(MtkSpare, FirstLayoutFileSystemPages) {
    // 2048: the value at 4, sectors 0 and 1 at 8 and 24, no sum.
    Bytes got = page(2048, 64, {ABC, ZERO, ABC, ABC});
    Bytes want = got;
    ASSERT_TRUE(mtk::SetSpareAreaValues(got, layout(2048, 64), true, 14));
    put32(want, 2048 + 4, 14);
    put(want, 2048 + 8, kAbc4);
    put(want, 2048 + 24, kZero4);
    EXPECT_EQ(got, want);
    // 4096: the code at 0 (the spare's first byte), the value at 12.
    got = page(4096, 224, {ABC});
    want = got;
    ASSERT_TRUE(mtk::SetSpareAreaValues(got, layout(4096, 224), true, 0x01020304));
    put(want, 4096 + 0, kAbc4);
    put32(want, 4096 + 12, 0x01020304);
    EXPECT_EQ(got, want);
}

TEST(MtkSpare, SecondLayout) {
    // Code page, 2048: per sector the two halves' codes at 16i + 8 and + 11.
    Bytes got = page(2048, 64, {ABC, ONES, ZERO, ABC});
    Bytes want = got;
    ASSERT_TRUE(mtk::SetSpareAreaValues_Ver2(got, layout(2048, 64), false));
    for (UL i = 0; i < 4; ++i) {
        put(want, 2048 + 16 * i + 8, (i == 0 || i == 3) ? kAbc3 : kZero3);
        put(want, 2048 + 16 * i + 11, kZero3);
    }
    EXPECT_EQ(got, want);
    // File-system page, 2048: sectors 0 and 1, and the 8-byte code of spare
    // bytes 16i .. 16i + 7 at 16i + 14 (zeros: 7F 7F; "abc": 74 74).
    got = page(2048, 64, {ZERO, ABC}, 0x00);
    std::memcpy(&got[2048 + 16], "abc", 3);
    want = got;
    ASSERT_TRUE(mtk::SetSpareAreaValues_Ver2(got, layout(2048, 64), true));
    put(want, 2048 + 8, kZero3), put(want, 2048 + 11, kZero3), put(want, 2048 + 14, {0x7F, 0x7F});
    put(want, 2048 + 24, kAbc3), put(want, 2048 + 27, kZero3), put(want, 2048 + 30, {0x74, 0x74});
    EXPECT_EQ(got, want);
    // 4096: sector 0 only, at 8 and 11 (and 14 on file-system pages).
    got = page(4096, 224, {ABC, ABC}, 0x00);
    want = got;
    ASSERT_TRUE(mtk::SetSpareAreaValues_Ver2(got, layout(4096, 224), true));
    put(want, 4096 + 8, kAbc3), put(want, 4096 + 11, kZero3), put(want, 4096 + 14, {0x7F, 0x7F});
    EXPECT_EQ(got, want);
}

TEST(MtkSpare, TooSmallPagesAreLeftAlone) {
    Bytes p(256 + 8, 0x5A);
    const Bytes before = p;
    EXPECT_FALSE(mtk::SetSpareAreaValues(p, layout(256, 8), false, 0));
    EXPECT_FALSE(mtk::SetSpareAreaValues_Ver2(p, layout(256, 8), true));
    EXPECT_EQ(p, before);
}
