// The spare-area codes of the pages the RBA table schemes build: the worked
// values as golden rows, and every sector of a filled table page checked apart
// from the code under test: BCH by zero syndromes at alpha^1 .. alpha^8 of the
// codeword in its defined bit order, Reed-Solomon against Debian's libfec,
// the Hamming code from line and column parities worked bit by bit.
#include <algorithm>

#include "RbaKit.h"
#include "RefBch.h"
#include "RefParity.h"

extern "C" {
#include <fec.h>
}

namespace {

using namespace rbakit;

constexpr std::size_t kMain = 4096;

// The worked values: one code per sector of an all-zero sector.
TEST_F(RbaFixture, GoldenRowsOfBlankSectors) {
    // RBAQTX25's blank page: nine 0xFF bytes, then the parity, in each 16-byte chunk.
    ASSERT_TRUE(up(0x113, {}));
    std::vector<u8> blank = page(1976, 1, 0);
    for (std::size_t i = 0; i < kMain; ++i) ASSERT_EQ(blank[i], 0x00) << i;
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(slice(blank, kMain + 16 * i, 16), hex("FF FF FF FF FF FF FF FF FF EE 94 23 4B A3 78 19")) << i;
    for (std::size_t i = kMain + 128; i < blank.size(); ++i) ASSERT_EQ(blank[i], 0xFF) << i;
    // RBAQTX14's blank page: 528-byte sectors, the bytes after them zero.
    ASSERT_TRUE(up(0x115, {}));
    blank = page(0, 1, 0);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(slice(blank, 528 * i + 512, 16), hex("FF FF FF FF FF FF 83 5D 1B FB F9 E3 C5 0A D1 CA")) << i;
        for (std::size_t j = 528 * i; j < 528 * i + 512; ++j) ASSERT_EQ(blank[j], 0x00) << j;
    }
    for (std::size_t i = 4224; i < blank.size(); ++i) ASSERT_EQ(blank[i], 0x00) << i;
    // BCM: the table's zero sectors 1 to 7.
    ASSERT_TRUE(up(0xC1, {}));
    const std::vector<u8> t = page(3952, 0, 0);
    for (std::size_t i = 1; i < 8; ++i)
        EXPECT_EQ(slice(t, kMain + 16 * i, 16), hex("FF FF FF FF FF FF FF FF FF 09 2F 23 D9 17 CE F6")) << i;
    // SORVETH: no bad blocks, and block 10 bad.
    ASSERT_TRUE(up(0xDA, {}));
    EXPECT_EQ(slice(page(4094, 0, 0), kMain, 12), hex("FF FF FF FF FF FF FF FF FF FF FF FF"));
    ASSERT_TRUE(up(0xDA, {10}));
    EXPECT_EQ(slice(page(4094, 0, 1), kMain, 12), hex("FF FF FF FF FF FF CF FF C3 FF FF FF"));
}

// Bad blocks whose entries fill more than the first sector of the table.
std::set<UL> manyBad(UL from, UL count, UL step) {
    std::set<UL> s;
    for (UL i = 0; i < count; ++i) s.insert(from + i * step);
    return s;
}

// The codeword of a sector, bits[i] = coefficient of x^i: the 521 message bytes
// and the seven code bytes, most significant bit first, from x^4223 down.
refbch::Word bchWord(const std::vector<u8>& pg, std::size_t i) {
    std::vector<u8> bytes = slice(pg, 512 * i, 512);
    const std::vector<u8> chunk = slice(pg, kMain + 16 * i, 16);
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    refbch::Word w(bytes.size() * 8);
    for (std::size_t b = 0; b < bytes.size() * 8; ++b) w[w.size() - 1 - b] = (bytes[b / 8] >> (7 - b % 8)) & 1;
    return w;
}

TEST_F(RbaFixture, BchSectorsAreCodewords) {
    struct Case {
        UL id, table;
        int m;
        u32 poly;
    };
    const Case cases[] = {{0x113, 1976, 14, 0x5803}, {0x118, 3952, 14, 0x5803}, {0xC1, 3952, 13, 0x201B}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Geometry g = rbaRow(c.id).geo;
        g.maxBadBlks = 120;
        ASSERT_TRUE(up(c.id, manyBad(3, 100, 7), &g));
        const refbch::Field f(c.m, c.poly);
        const std::vector<u8> pg = page(c.table, 0, 1);
        ASSERT_TRUE(std::any_of(pg.begin() + 512, pg.begin() + 1024, [](u8 b) { return b != 0; }))
            << "the entries reach the second sector";
        for (std::size_t i = 0; i < 8; ++i) {
            refbch::Word w = bchWord(pg, i);
            EXPECT_TRUE(refbch::isCodeword(f, w, 4)) << "sector " << i;
            w[1000] ^= 1;
            w[4000] ^= 1;
            const auto at = refbch::locateErrors(f, w, 4);
            ASSERT_TRUE(at.has_value());
            EXPECT_EQ(*at, (std::vector<std::size_t>{1000, 4000}));
        }
        // BCM: the four pad bits above the parity are zero.
        if (c.m == 13) {
            for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(pg[kMain + 16 * i + 9] & 0xF0, 0) << i;
        }
    }
}

TEST_F(RbaFixture, ReedSolomonSectorsEqualLibfec) {
    Geometry g = rbaRow(0x115).geo;
    g.maxBadBlks = 120;
    ASSERT_TRUE(up(0x115, manyBad(2, 100, 9), &g));
    const std::vector<u8> pg = page(0, 0, 1);
    ASSERT_TRUE(std::any_of(pg.begin() + 528, pg.begin() + 1040, [](u8 b) { return b != 0; }))
        << "the entries reach the second sector";
    void* rs = init_rs_int(10, 0x409, 1, 1, 8, 1023 - 8 - 518);
    ASSERT_NE(rs, nullptr);
    for (std::size_t i = 0; i < 8; ++i) {
        const u8* d = pg.data() + 528 * i;
        const u8* s = d + 512;
        // 16-bit little-endian words, high byte first: d[1], d[0], ..., s[5], s[4].
        std::vector<unsigned> sym;
        for (int k = 0; k < 512; k += 2) sym.insert(sym.end(), {unsigned(d[k + 1]), unsigned(d[k])});
        for (int k = 0; k < 6; k += 2) sym.insert(sym.end(), {unsigned(s[k + 1]), unsigned(s[k])});
        std::vector<unsigned> parity(8);
        encode_rs_int(rs, sym.data(), parity.data());
        // The eight 10-bit symbols, the highest first, as five little-endian 16-bit words.
        std::vector<u32> bits;
        for (unsigned p : parity)
            for (int b = 9; b >= 0; --b) bits.push_back((p >> b) & 1);
        std::vector<u8> want(6, 0xFF);
        for (int wd = 0; wd < 5; ++wd) {
            u32 v = 0;
            for (int b = 0; b < 16; ++b) v = v << 1 | bits[std::size_t(16 * wd + b)];
            want.push_back(u8(v));
            want.push_back(u8(v >> 8));
        }
        EXPECT_EQ(slice(pg, 528 * i + 512, 16), want) << "sector " << i;
    }
    free_rs_int(rs);
}

TEST_F(RbaFixture, SorvethHammingFromParities) {
    for (const std::set<UL>& bad : {std::set<UL>{}, std::set<UL>{10}, manyBad(1, 60, 37), std::set<UL>{4014, 4050}}) {
        ASSERT_TRUE(up(0xDA, bad));
        const std::vector<u8> pg = page(4094, 0, 1);
        const ref::BlockParity p = ref::blockParity(pg.data(), 512, 1, false);
        const std::vector<u8> want = ref::pack(p, {"~LP7 ~LP6 ~LP5 ~LP4 ~LP3 ~LP2 ~LP1 ~LP0",
                                                   "~LP15 ~LP14 ~LP13 ~LP12 ~LP11 ~LP10 ~LP9 ~LP8",
                                                   "~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0 ~LP17 ~LP16"});
        EXPECT_EQ(slice(pg, kMain + 6, 3), want);
        for (std::size_t i = kMain + 9; i < pg.size(); ++i) ASSERT_EQ(pg[i], 0xFF) << i;
    }
}

}  // namespace
