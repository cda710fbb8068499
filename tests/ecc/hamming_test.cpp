// The shared Hamming codes: worked vectors, a bit-by-bit re-derivation of every
// parity from its definition, and single-bit error location from the syndrome.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "HammingEcc.h"
#include "RefParity.h"
#include "TestReset.h"
#include "LineColumnParity.h"

namespace {

using Block = std::array<u8, 512>;
using Ecc3 = std::array<u8, 3>;

Block randomBlock(unsigned seed) {
    std::mt19937 rng(seed);
    Block b;
    for (auto& v : b) v = u8(rng());
    return b;
}

Ecc3 eccGen3(const Block& d, bool invert) {
    EccGen3(d.data(), invert);
    return {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
}
Ecc3 makeEcc512(const Block& d) {
    make_ecc_512(d.data());
    return {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
}

// LP(i) and CP(i) straight from their definitions, one data bit at a time.
struct RefParity {
    int lp[18] = {};
    int cp[6] = {};
};
RefParity refParity(const u8* d, int n) {
    RefParity r;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < 8; ++j) {
            const int bit = (d[i] >> j) & 1;
            for (int k = 0; (1 << k) < n; ++k) r.lp[2 * k + ((i >> k) & 1)] ^= bit;
            for (int q = 0; q < 3; ++q) r.cp[2 * q + ((j >> q) & 1)] ^= bit;
        }
    return r;
}
// Bytes from a bit-7-first list of names ("LP7", "CP0", ...).
Ecc3 packNames(const RefParity& p, const char* names[3][8], bool invert) {
    Ecc3 e{};
    for (int b = 0; b < 3; ++b)
        for (int k = 0; k < 8; ++k) {
            const std::string nm = names[b][k];
            const int idx = std::stoi(nm.substr(2));
            const int v = nm[0] == 'L' ? p.lp[idx] : p.cp[idx];
            e[b] |= u8((v ^ invert) << (7 - k));
        }
    return e;
}
const char* kLayoutL[3][8] = {{"LP7", "LP6", "LP5", "LP4", "LP3", "LP2", "LP1", "LP0"},
                              {"LP15", "LP14", "LP13", "LP12", "LP11", "LP10", "LP9", "LP8"},
                              {"CP5", "CP4", "CP3", "CP2", "CP1", "CP0", "LP17", "LP16"}};
const char* kLayoutWord[3][8] = {{"LP7", "LP6", "LP5", "LP4", "LP2", "LP3", "LP0", "LP1"},
                                 {"LP15", "LP14", "LP13", "LP12", "LP11", "LP10", "LP9", "LP8"},
                                 {"CP5", "CP4", "CP3", "CP2", "CP1", "CP0", "LP17", "LP16"}};

// Locates a single flipped bit from the XOR of two codes in the given layout:
// every LP/CP pair must differ in exactly one member; the odd members spell the
// byte index and the bit number.
bool locate(const Ecc3& a, const Ecc3& b, const char* names[3][8], int& byte, int& bit) {
    int lp[18] = {}, cp[6] = {};
    for (int q = 0; q < 3; ++q)
        for (int k = 0; k < 8; ++k) {
            const std::string nm = names[q][k];
            const int idx = std::stoi(nm.substr(2));
            const int v = ((a[q] ^ b[q]) >> (7 - k)) & 1;
            (nm[0] == 'L' ? lp : cp)[idx] = v;
        }
    byte = bit = 0;
    for (int k = 0; k < 9; ++k) {
        if (lp[2 * k] == lp[2 * k + 1]) return false;
        byte |= lp[2 * k + 1] << k;
    }
    for (int q = 0; q < 3; ++q) {
        if (cp[2 * q] == cp[2 * q + 1]) return false;
        bit |= cp[2 * q + 1] << q;
    }
    return true;
}

class HammingEcc : public ::testing::Test {
protected:
    HammingEcc() { testreset::resetAll(); }
};

TEST_F(HammingEcc, WorkedVectors) {
    struct Case {
        const char* what;
        int byte, bit;  // the one set bit; byte -1 = all zero, -2 = all 0xFF
        bool invert;
        Ecc3 eccGen3;
    };
    const Case cases[] = {
        {"all zero, inverted", -1, 0, true, {0xFF, 0xFF, 0xFF}},
        {"all 0xFF, inverted", -2, 0, true, {0xFF, 0xFF, 0xFF}},
        {"all zero", -1, 0, false, {0x00, 0x00, 0x00}},
        {"all 0xFF", -2, 0, false, {0x00, 0x00, 0x00}},
        {"byte 0 bit 0", 0, 0, false, {0x55, 0x55, 0x55}},
        {"byte 1 bit 0", 1, 0, false, {0x56, 0x55, 0x55}},
        {"byte 256 bit 0", 256, 0, false, {0x55, 0x55, 0x56}},
        {"byte 0 bit 7", 0, 7, false, {0x55, 0x55, 0xA9}},
    };
    for (const auto& c : cases) {
        Block d{};
        if (c.byte == -2) d.fill(0xFF);
        if (c.byte >= 0) d[std::size_t(c.byte)] = u8(1 << c.bit);
        EXPECT_EQ(eccGen3(d, c.invert), c.eccGen3) << c.what;
    }

    const struct {
        int byte;
        Ecc3 word;
    } words[] = {{0, {0x5A, 0x55, 0x55}}, {1, {0x59, 0x55, 0x55}}, {2, {0x56, 0x55, 0x55}}};
    for (const auto& w : words) {
        Block d{};
        d[std::size_t(w.byte)] = 1;
        EXPECT_EQ(makeEcc512(d), w.word) << "make_ecc_512, byte " << w.byte;
    }

    u8 zero[256] = {}, out[16];
    yaffs_ECCCalculate(zero, zero, out);
    const u8 want[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(out, want, 16));
}

// Values other formats give for the shared code.
TEST_F(HammingEcc, ValuesOtherFormatsGive) {
    struct Pin {
        const char* what;
        std::vector<std::pair<int, u8>> bytes;  // over a fill
        u8 fill;
        bool invert;
        Ecc3 want;
    };
    const Pin pins[] = {
        {"abc, plain", {{0, 'a'}, {1, 'b'}, {2, 'c'}}, 0x00, false, {0x03, 0x00, 0x3C}},
        {"zero sector, complemented", {}, 0x00, true, {0xFF, 0xFF, 0xFF}},
        {"0xFF sector, complemented", {}, 0xFF, true, {0xFF, 0xFF, 0xFF}},
        {"byte 0 bit 0, complemented", {{0, 0x01}}, 0x00, true, {0xAA, 0xAA, 0xAA}},
        {"bytes 0 and 1 bit 0, complemented", {{0, 0x01}, {1, 0x01}}, 0x00, true, {0xFC, 0xFF, 0xFF}},
        {"NR table, no bad blocks", {{0, 0x81}, {1, 0x7E}, {2, 0x00}, {3, 0x00}}, 0xFF, true, {0xFF, 0xFF, 0xFF}},
        {"NR table, block 10 bad",
         {{0, 0x81}, {1, 0x7E}, {2, 0x01}, {3, 0x00}, {4, 0x0A}, {5, 0x00}, {6, 0xFD}, {7, 0x0F}},
         0xFF,
         true,
         {0xCF, 0xFF, 0xC3}},
    };
    for (const auto& p : pins) {
        Block d;
        d.fill(p.fill);
        for (auto [i, v] : p.bytes) d[std::size_t(i)] = v;
        EXPECT_EQ(eccGen3(d, p.invert), p.want) << p.what;
        if (p.invert) {
            Ecc3 s{};
            EccGen_S(d.data(), s.data());
            EXPECT_EQ(s, p.want) << p.what;
        }
    }
}

TEST_F(HammingEcc, EveryFormMatchesTheParitiesWorkedBitByBit) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        Block d = randomBlock(seed);
        if (seed == 12) d.fill(0xA5);
        const RefParity p = refParity(d.data(), 512);
        EXPECT_EQ(eccGen3(d, false), packNames(p, kLayoutL, false)) << seed;
        EXPECT_EQ(eccGen3(d, true), packNames(p, kLayoutL, true)) << seed;
        EXPECT_EQ(makeEcc512(d), packNames(p, kLayoutWord, false)) << seed;

        // EccGen_S is the inverted code and leaves ecc_gen alone.
        const Ecc3 before = makeEcc512(d);
        Ecc3 s{};
        EccGen_S(d.data(), s.data());
        EXPECT_EQ(s, packNames(p, kLayoutL, true)) << seed;
        EXPECT_EQ(Ecc3({ecc_gen[0], ecc_gen[1], ecc_gen[2]}), before);
    }
}

TEST_F(HammingEcc, SingleBitErrorIsLocatedFromTheSyndrome) {
    const Block d = randomBlock(99);
    std::mt19937 rng(5);
    std::vector<std::pair<int, int>> flips = {{0, 0}, {0, 7}, {511, 0}, {511, 7}, {256, 3}, {255, 4}};
    for (int i = 0; i < 20; ++i) flips.push_back({int(rng() % 512), int(rng() % 8)});
    for (auto [byte, bit] : flips) {
        Block e = d;
        e[std::size_t(byte)] ^= u8(1 << bit);
        for (bool invert : {false, true}) {
            int gotByte, gotBit;
            ASSERT_TRUE(locate(eccGen3(d, invert), eccGen3(e, invert), kLayoutL, gotByte, gotBit));
            EXPECT_EQ(gotByte, byte);
            EXPECT_EQ(gotBit, bit);
        }
        int gotByte, gotBit;
        ASSERT_TRUE(locate(makeEcc512(d), makeEcc512(e), kLayoutWord, gotByte, gotBit));
        EXPECT_EQ(gotByte, byte);
        EXPECT_EQ(gotBit, bit);
    }
}

// ---- the 16-bit part code ----

// The column parity table from its definition, bit by bit.
u8 refColumn(u8 v) {
    auto par = [v](std::initializer_list<int> bits) {
        int p = 0;
        for (int b : bits) p ^= (v >> b) & 1;
        return p;
    };
    return u8(par({7, 6, 5, 4}) << 7 | par({3, 2, 1, 0}) << 6 | par({7, 6, 3, 2}) << 5 | par({5, 4, 1, 0}) << 4 |
              par({7, 5, 3, 1}) << 3 | par({6, 4, 2, 0}) << 2 | par({7, 6, 5, 4, 3, 2, 1, 0}));
}

// The six code bytes, bit 7 first: field+stream "." bit.
const char* kYaffsLayout[6] = {
    "lpp1.4 lpp2.4 lpp1.3 lpp2.3 lpp1.2 lpp2.2 lpp1.1 lpp2.1",
    "lpp1.0 lpp2.0 col1.6 col2.6 col1.4 col2.4 col1.2 col2.2",
    "lp1.1 lp2.1 lp1.0 lp2.0 col1.7 col2.7 col1.5 col2.5",
    "col1.3 col2.3 lpp1.7 lpp2.7 lpp1.6 lpp2.6 lpp1.5 lpp2.5",
    "0 0 0 0 lp1.7 lp2.7 lp1.6 lp2.6",
    "lp1.5 lp2.5 lp1.4 lp2.4 lp1.3 lp2.3 lp1.2 lp2.2",
};
struct YaffsFields {
    int lp[2] = {}, lpp[2] = {}, col[2] = {};
    int& field(const std::string& name, int stream) {
        return name == "lp" ? lp[stream] : name == "lpp" ? lpp[stream] : col[stream];
    }
};
template <class F>
void forEachLayoutBit(F f) {
    for (int b = 0; b < 6; ++b) {
        std::istringstream in(kYaffsLayout[b]);
        std::string tok;
        for (int k = 7; in >> tok; --k) {
            if (tok == "0") {
                f(b, k, std::string(), 0, -1);
                continue;
            }
            const auto dot = tok.find('.');
            f(b, k, tok.substr(0, dot - 1), tok[dot - 1] - '1', std::stoi(tok.substr(dot + 1)));
        }
    }
}

// The general engine on every unit width and byte order, partial last units
// included, against parities worked bit by bit.
TEST_F(HammingEcc, UnitParityOfEveryWidthAndOrder) {
    std::mt19937 rng(21);
    for (unsigned unitBytes : {1u, 2u, 4u})
        for (bool big : {false, true})
            for (int round = 0; round < 20; ++round) {
                const std::size_t n = round == 0 ? 0 : 1 + rng() % 1100;
                std::vector<u8> d(n);
                for (auto& v : d) v = u8(rng());
                const auto u = ecc::unitParity(d, 8 * unitBytes, big ? ecc::ByteOrder::Big : ecc::ByteOrder::Little);
                const ref::BlockParity r = ref::blockParity(d.data(), n, int(unitBytes), big);
                std::vector<ecc::AddrBit> address;
                for (unsigned k = 0; k < 12; ++k) address.push_back(ecc::ix(k));
                for (unsigned k = 0; k < 5; ++k) address.push_back(ecc::bt(k));
                const ecc::PairParity p = ecc::pairParity(u, address);
                ASSERT_EQ(p.parity, bool(r.total)) << n;
                for (unsigned a = 0; a < address.size(); ++a) {
                    const bool index = a < 12;
                    const unsigned k = index ? a : a - 12;
                    const int want1 = index ? r.lp[1][k] : r.cp[1][k];
                    const int want0 = index ? r.lp[0][k] : r.cp[0][k];
                    ASSERT_EQ((p.p1 >> a) & 1, u32(want1)) << unitBytes << big << " n " << n << " a " << a;
                    ASSERT_EQ((p.p0 >> a) & 1, u32(want0)) << unitBytes << big << " n " << n << " a " << a;
                }
                u32 addr = 0;
                for (int a = 0; a < 32; ++a) addr |= u32(r.ap[1][std::size_t(a)]) << a;
                EXPECT_EQ(ecc::setBitAddressXor(u), addr) << unitBytes << big << " n " << n;
                const auto pair = ecc::interleavedPairs(p, unsigned(address.size()));
                for (unsigned a = 0; a < address.size(); ++a) {
                    EXPECT_EQ((pair >> (2 * a)) & 1, (p.p0 >> a) & 1);
                    EXPECT_EQ((pair >> (2 * a + 1)) & 1, (p.p1 >> a) & 1);
                }
            }
}

TEST_F(HammingEcc, YaffsColumnTableFollowsItsRule) {
    const u8 head[8] = {0x00, 0x55, 0x59, 0x0C, 0x65, 0x30, 0x3C, 0x69};
    for (int v = 0; v < 8; ++v) EXPECT_EQ(ecc::kYaffsColumnParity[std::size_t(v)], head[v]);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(ecc::kYaffsColumnParity[std::size_t(v)], refColumn(u8(v))) << v;
}

TEST_F(HammingEcc, StreamSplitTakesOddAndEvenBitsOfTheSwappedWord) {
    u8 page[512] = {};
    page[0] = 0x01;  // b0
    page[1] = 0x80;  // b15
    page[2] = 0x02;  // word 1: b1
    page[3] = 0x40;  // word 1: b14
    US words[256];
    std::memcpy(words, page, 512);
    u8 s1[256], s2[256];
    stream_split(words, s1, s2);
    EXPECT_EQ(s1[0], 0x80);
    EXPECT_EQ(s2[0], 0x01);
    EXPECT_EQ(s1[1], 0x01);
    EXPECT_EQ(s2[1], 0x80);
    for (int i = 2; i < 256; ++i) EXPECT_EQ(s1[i] | s2[i], 0);

    // Words whose first byte is the high one.
    stream_split(words, s1, s2, ecc::ByteOrder::Big);
    EXPECT_EQ(s1[0], 0x08);  // word 0x0180: b7
    EXPECT_EQ(s2[0], 0x10);  // b8
    EXPECT_EQ(s1[1], 0x10);  // word 0x0240: b9
    EXPECT_EQ(s2[1], 0x08);  // b6
}

TEST_F(HammingEcc, YaffsCodeMatchesItsDefinitionAndLocatesAFlippedBit) {
    std::mt19937 rng(7);
    auto reference = [](const u8* page, u8 out[16]) {
        // Split bit by bit, then sums as the definition states them.
        u8 s[2][256] = {};
        for (int i = 0; i < 256; ++i) {
            const unsigned b = unsigned(page[2 * i + 1]) << 8 | page[2 * i];
            for (int k = 0; k < 8; ++k) {
                s[0][i] |= u8(((b >> (2 * k + 1)) & 1) << k);
                s[1][i] |= u8(((b >> (2 * k)) & 1) << k);
            }
        }
        YaffsFields f;
        for (int x = 0; x < 2; ++x)
            for (int i = 0; i < 256; ++i) {
                const u8 t = refColumn(s[x][i]);
                f.col[x] ^= t;
                if (t & 1) {
                    f.lp[x] ^= i;
                    f.lpp[x] ^= ~i & 0xFF;
                }
            }
        std::memset(out, 0xFF, 16);
        std::memset(out + 8, 0, 6);
        forEachLayoutBit([&](int b, int k, const std::string& name, int stream, int bit) {
            if (bit >= 0) out[8 + b] |= u8(((f.field(name, stream) >> bit) & 1) << k);
        });
        return f;
    };
    auto unpack = [](const u8 out[16]) {
        YaffsFields f;
        forEachLayoutBit([&](int b, int k, const std::string& name, int stream, int bit) {
            if (bit >= 0) f.field(name, stream) |= ((out[8 + b] >> k) & 1) << bit;
        });
        return f;
    };

    for (int round = 0; round < 16; ++round) {
        u8 page[512];
        for (auto& v : page) v = u8(rng());
        US words[256];
        std::memcpy(words, page, 512);
        u8 got[16], want[16];
        EccGen_QEV6B(words, got);
        reference(page, want);
        ASSERT_EQ(0, std::memcmp(got, want, 16)) << round;

        // Flip one page bit; the syndrome names stream, byte and bit.
        const int byte = int(rng() % 512), bit = int(rng() % 8);
        page[byte] ^= u8(1 << bit);
        std::memcpy(words, page, 512);
        u8 flipped[16];
        EccGen_QEV6B(words, flipped);
        const YaffsFields a = unpack(got), b = unpack(flipped);
        int stream = -1;
        for (int x = 0; x < 2; ++x)
            if (a.col[x] != b.col[x]) {
                ASSERT_EQ(stream, -1);
                stream = x;
            }
        ASSERT_NE(stream, -1);
        const int idx = a.lp[stream] ^ b.lp[stream];
        ASSERT_EQ(a.lpp[stream] ^ b.lpp[stream], ~idx & 0xFF);
        const int colDiff = a.col[stream] ^ b.col[stream];
        int k = 0;
        while (k < 8 && (refColumn(u8(1 << k)) & 0xFC) != colDiff) ++k;  // bits 1, 0 are not stored
        ASSERT_LT(k, 8);
        const int wordBit = 2 * k + (stream == 0 ? 1 : 0);
        EXPECT_EQ(2 * idx + (wordBit >= 8 ? 1 : 0), byte);
        EXPECT_EQ(wordBit % 8, bit);
    }
}

}  // namespace
