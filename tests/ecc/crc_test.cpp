// The CRCs of the table formats: their worked values, zlib's CRC-32, and bit-
// serial registers written from each format's definition, on random buffers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "ParityCodes.h"
#include "RefParity.h"
#include "byteorder.h"
#include "Crc.h"

namespace {

using Bytes = std::vector<u8>;

using ref::randomBytes;
Bytes ascii(const char* s) { return Bytes(s, s + std::strlen(s)); }

// The bad-block page CRC as its format states it, one bit at a time.
u32 hccCrcSerial(const u8* d, std::size_t n) {
    u32 reg = 1;
    for (std::size_t i = 0; i < n; ++i)
        for (int b = 0; b < 8; ++b) {
            const u32 bit = (d[i] >> b) & 1;
            reg = bit != (reg & 1) ? (reg >> 1) ^ 0x84088000u : reg >> 1;
        }
    return reg;
}

TEST(Crc, TablesFollowTheirPolynomials) {
    EXPECT_EQ(yqlt::crctab4YQLT[1], 0x04C11DB7u);
    EXPECT_EQ(cedrix::crc32_init()[1], 0x04C11DB7u);
    EXPECT_EQ(datalight_v33::rgulCrc32Table[1], 0x77073096u);
    EXPECT_EQ(datalight_v33::rgulCrc32Table[255], 0x2D02EF8Du);
    EXPECT_EQ(pristane::crctbl[1], 0x1189u);
    for (u32 i = 0; i < 256; ++i) {
        const u8 b = u8(i);
        EXPECT_EQ(yqlt::crctab4YQLT[i], ref::crcBitSerial(&b, 1, 32, 0x04C11DB7, 0, false, 0)) << i;
        EXPECT_EQ(pristane::crctbl[i], ref::crcBitSerial(&b, 1, 16, 0x1021, 0, true, 0)) << i;
    }
}

TEST(Crc, WorkedValues) {
    // Block-head table: version 1, no offsets.
    std::vector<u32> words(32767, 0);
    words[0] = 1;
    EXPECT_EQ(yqlt::WordCrc(words), 0x6EC7E792u);

    const Bytes abc = ascii("abc");
    EXPECT_EQ(kwmz::RecordCrc16(abc.data(), 3), 0x6B11);
    const u8 list[6] = {0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x00};
    EXPECT_EQ(kwmz::RecordCrc16(list, 6), 0xF734);  // stored 34 F7

    const Bytes h = ascii("abcdefgh");
    EXPECT_EQ(cedrix::calc_crc(h.data(), 8), 0x582A5423u);
    EXPECT_EQ(cedrix::calc_crc(h.data(), 4), 0x61626364u);

    const Bytes check = ascii("123456789");
    EXPECT_EQ(datalight_v33::Crc32(check.data(), 9), 0xCBF43926u);
    EXPECT_EQ(pristane::kCrc16Mcrf4xx(check), 0x6F91u);

    // The bad-block pages of the EFFS format: CRC of bytes 8 to 2047 at 4, the
    // position code of bytes 0 to 2047 at 2052.
    struct Page {
        std::vector<u16> bad;
        u32 crc, position;
    };
    const Page pages[] = {{{}, 0x81688C7C, 0x0026FFD9},
                          {{100}, 0x17FC1880, 0x002EFFD1},
                          {{100, 0x1234}, 0xB9FF037A, 0x0076FF89}};
    for (const auto& p : pages) {
        Bytes page(2048 + 64, 0xFF);
        const u8 sig[4] = {0x42, 0x23, 0x1A, 0xBB};
        std::memcpy(page.data(), sig, 4);
        bo::store_le16(page.data() + 8, u16(p.bad.size()));
        for (std::size_t i = 0; i < p.bad.size(); ++i) bo::store_le16(page.data() + 10 + 2 * i, p.bad[i]);
        const u32 crc = hcc_effs::CalculateECC_Page63_CRC32(page.data() + 8, 2040);
        EXPECT_EQ(crc, p.crc) << p.bad.size();
        bo::store_le32(page.data() + 4, crc);
        EXPECT_EQ(hcc_effs::CalculateECC_SpareArea(page.data(), 2048), p.position) << p.bad.size();
    }
}

TEST(Crc, AgreeWithZlibAndBitSerialRegisters) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const Bytes d = randomBytes(1 + seed * 37 % 3000, seed);
        const u32 n = u32(d.size());
        EXPECT_EQ(datalight_v33::Crc32(d.data(), n), u32(crc32(0L, d.data(), uInt(n)))) << seed;
        EXPECT_EQ(kwmz::RecordCrc16(d.data(), n), ref::crcBitSerial(d.data(), n, 16, 0x8005, 0x4F4E, false, 0));
        EXPECT_EQ(hcc_effs::CalculateECC_Page63_CRC32(d.data(), n), hccCrcSerial(d.data(), n)) << seed;
        EXPECT_EQ(pristane::kCrc16Mcrf4xx(d), ref::crcBitSerial(d.data(), n, 16, 0x1021, 0xFFFF, true, 0));

        // calc_crc is the NOT of CRC-32/MPEG-2 of all but the last four bytes
        // XORed with those four read big-endian.
        if (n >= 4) {
            const u32 mpeg2 = ref::crcBitSerial(d.data(), n - 4, 32, 0x04C11DB7, 0xFFFFFFFF, false, 0);
            EXPECT_EQ(cedrix::calc_crc(d.data(), n), ~(mpeg2 ^ bo::load_be32(d.data() + n - 4))) << seed;
        }

        // The word CRC, four table steps of the low byte per word, worked by shifts.
        std::vector<u32> words(1 + seed % 50);
        std::mt19937 rng(seed);
        for (auto& w : words) w = rng();
        u32 reg = ~words[0];
        for (std::size_t i = 1; i < words.size(); ++i) {
            for (int k = 0; k < 4; ++k) {
                const u8 low = u8(reg);
                reg = ref::crcBitSerial(&low, 1, 32, 0x04C11DB7, 0, false, 0) ^ (reg >> 8);
            }
            reg ^= words[i];
        }
        EXPECT_EQ(yqlt::WordCrc(words), ~reg) << seed;
    }
}

TEST(Crc, RbaSectorCrcRunsOverReversedGroups) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        const Bytes d = randomBytes(512, seed);
        Bytes reordered(512);
        for (std::size_t i = 0; i < 512; ++i) reordered[i] = d[(i & ~3u) + 3 - (i & 3)];
        const u32 crc = ref::crcBitSerial(reordered.data(), 512, 16, 0x1021, 0xFFFF, true, 0);
        EXPECT_EQ(pristane::GenerateECCandCRC_512(d.data()).crc, u8(crc)) << seed;
    }
}

}  // namespace
