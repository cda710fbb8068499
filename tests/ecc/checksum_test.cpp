// The plain sums of the table and header formats.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Checksums.h"
#include "RefParity.h"
#include "byteorder.h"

namespace {

using Bytes = std::vector<u8>;

using ref::randomBytes;

TEST(Checksums, ByteSums) {
    const Bytes d = {0xFF, 0xFF, 0x01, 0x80};
    EXPECT_EQ(jqr::ByteSum(d.data(), 4), 0x27Fu);
    EXPECT_EQ(jqr::ByteSum(d.data(), 0), 0u);
    const Bytes ones(70000, 0xFF);
    EXPECT_EQ(jqr::ByteSum(ones.data(), 70000), 70000u * 255u);
}

TEST(Checksums, IceraChecksumFoldsByOr) {
    const Bytes zero(56, 0);
    EXPECT_EQ(icera::CalculateChecksumI4(zero.data(), 56), 0xFFFFFFFFu);
    for (unsigned seed = 1; seed <= 10; ++seed) {
        const Bytes d = randomBytes(4 * seed + seed % 4, seed);
        u64 sum = 0;
        for (std::size_t g = 0; g + 4 <= d.size(); g += 4) sum += d[g + 2] + 256u * d[g] + 65536u * d[g + 1];
        u32 s = u32(sum);
        while (s >= 65536) s = (s & 0xFFFF) | (s >> 16);
        EXPECT_EQ(icera::CalculateChecksumI4(d.data(), u32(d.size())), ~s) << seed;
        EXPECT_EQ(icera::CalculateChecksumI4(d.data(), u32(d.size())) >> 16, 0xFFFFu);
    }
    // A sum of 0x00030001 folds to 0x0003 | 0x0001 = 0x0003, not 0x0004.
    Bytes three(8, 0);
    three[1] = 0x01, three[2] = 0x01;  // 65536 + 1
    three[5] = 0x02;                   // 131072
    EXPECT_EQ(icera::CalculateChecksumI4(three.data(), 8), ~0x3u);
}

TEST(Checksums, ImxChecksumIsTheInvertedByteSumLittleEndian) {
    const Bytes page = randomBytes(1036, 3);
    u32 sum = 0;
    for (int i = 16; i < 524; ++i) sum += page[std::size_t(i)];
    u8 out28[4], out6[4];
    imx28::ComputeCheckSum_IMX28(page.data(), out28, 16, 508);
    imx6::ComputeCheckSum_IMX6(page.data(), out6, 16, 508);
    EXPECT_EQ(bo::load_le32(out28), ~sum);
    EXPECT_EQ(0, std::memcmp(out28, out6, 4));
}

TEST(Checksums, MovroMapSectorChecksum) {
    // 82 map entries, no bad blocks, sequence 0, page 0.
    Bytes s(512, 0);
    const u8 sig[4] = {0x0E, 0xC7, 0xB3, 0x5D};
    std::memcpy(s.data(), sig, 4);
    for (int e = 0; e < 120; ++e) bo::store_le32(s.data() + 12 + 4 * e, e < 2 ? 0x00FFFFFC : e < 82 ? 0x00FFFFFF : ~0u);
    EXPECT_EQ(movro::calc_checksum(s.data()), 0xAFB3C690u);
    bo::store_le32(s.data() + 4, 1);
    EXPECT_EQ(movro::calc_checksum(s.data()), 0xAFB3C691u);
    bo::store_le32(s.data() + 508, 0xDEADBEEF);  // the checksum field itself is not summed
    EXPECT_EQ(movro::calc_checksum(s.data()), 0xAFB3C691u);
}

}  // namespace
