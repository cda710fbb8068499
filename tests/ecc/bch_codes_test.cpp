// The schemes' BCH codes: each code's worked values and its generator against the
// constant its schemes give, and, independently, the reference decoder of the test
// support over codewords rebuilt here from each code's bit order (swaps and
// inversions included): zero syndromes, and up to t flipped bits located.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "BCH_ECC_iMX.h"
#include "BchCodes.h"
#include "BchHostFaces.h"
#include "BootRomBch.h"
#include "BrcmBch.h"
#include "HostFixture.h"
#include "RefBch.h"
#include "BchEncoder.h"

namespace {

using Bytes = std::vector<u8>;
using refbch::Word;

// Keeps the hex digits and drops all else, so spaced and unspaced strings give the same bytes: "C0
// 9E" and "C09E" both yield 0xC0, 0x9E. An odd digit left over at the end is dropped without
// notice, so a mistyped constant shows up as a shorter vector.
Bytes hex(const std::string& s) {
    Bytes b;
    std::string digits;
    for (char c : s)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        b.push_back(u8(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return b;
}
Bytes filled(std::size_t n, u8 v) { return Bytes(n, v); }
// The generator is a plain mt19937 with a fixed seed, whose sequence the C++ standard prescribes,
// so a failing case repeats exactly. One draw is taken per byte and cut to its low eight bits.
Bytes randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b) v = u8(rng());
    return b;
}
// Copies the text without its terminator and leaves the rest zero. The text must be no longer than
// n; "abc" with n = 3 fills the buffer exactly.
Bytes withText(std::size_t n, const char* text) {
    Bytes b(n, 0);
    std::memcpy(b.data(), text, std::strlen(text));
    return b;
}
// The value wraps at 256, so bytes 256 and 512 are 0 again.
Bytes counting(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = u8(i);
    return b;
}
// Sets one message bit and nothing else, which shows a code's bit order directly: bit 0 of byte 0
// and bit 7 of byte 511 are the two ends of a 512-byte message sent lowest bit first.
Bytes oneBit(std::size_t n, std::size_t byte, int bit) {
    Bytes b(n, 0);
    b[byte] = u8(1 << bit);
    return b;
}

// ---------------- generators ----------------

// A polynomial given as a hexadecimal number, highest coefficient first.
ecc::BinPoly polyFromHex(const std::string& h) {
    ecc::BinPoly p;
    // Walks from the last digit, so index 0 becomes the coefficient of x^0, and each digit adds
    // four coefficients, lowest first. "14523043AB86AB" has 14 digits and gives 56 coefficients;
    // the leading digit 1 leaves three zeros on top, and stripping them gives the 53 entries of a
    // degree 52 polynomial.
    for (auto it = h.rbegin(); it != h.rend(); ++it) {
        const unsigned v = unsigned(std::stoul(std::string(1, *it), nullptr, 16));
        for (int b = 0; b < 4; ++b) p.push_back(u8((v >> b) & 1));
    }
    while (!p.empty() && !p.back()) p.pop_back();
    // The size is now degree + 1. Comparisons with a generator are plain vector comparisons, so a
    // zero left at the top would make equal polynomials differ.
    return p;
}
// Characters '0'/'1', character j = coefficient of x^j.
ecc::BinPoly polyFromText(const std::string& t) {
    ecc::BinPoly p;
    for (char c : t) p.push_back(u8(c - '0'));
    return p;
}
// Bytes holding the coefficients below the leading one, highest first, bit 7 first.
ecc::BinPoly polyFromLowBytes(const Bytes& b, int degree) {
    ecc::BinPoly p(std::size_t(degree) + 1, 0);
    // The leading coefficient is not in the bytes and is set here. With degree 104 and a first
    // byte of 0x15 (00010101), x^103 to x^101 are zero and x^100 is the first one below the top.
    p[std::size_t(degree)] = 1;
    for (int s = 0; s < degree; ++s) p[std::size_t(degree - 1 - s)] = (b[std::size_t(s / 8)] >> (7 - s % 8)) & 1;
    return p;
}
ecc::BinPoly polyFromExponents(std::initializer_list<int> e) {
    // The list must not be empty, since its largest exponent sets the size. The order of the
    // exponents does not matter.
    ecc::BinPoly p(std::size_t(std::max(e)) + 1, 0);
    for (int x : e) p[std::size_t(x)] = 1;
    return p;
}

// Compares one computed generator with the same polynomial in several notations, so each
// notation's bit order is tested too. The size of a generator is its degree plus one, and all the
// sizes here come out at m * t + 1: 53 for t = 4 and 157 for t = 12 over GF(2^13), 253 for t = 18
// over GF(2^14).
TEST(BchCodes, GeneratorsAreTheConstantsTheSchemesGive) {
    const ecc::BinPoly g4 = ecc::bchGenerator(13, 0x201B, 4);
    EXPECT_EQ(g4, polyFromHex("14523043AB86AB"));
    EXPECT_EQ(g4, polyFromText("11010101011000011101010111000010000011000100101000101"));
    EXPECT_EQ(g4, polyFromExponents(
                      {52, 50, 46, 44, 41, 37, 36, 30, 25, 24, 23, 21, 19, 17, 16, 15, 10, 9, 7, 5, 3, 1, 0}));

    // Same field size and t as the code above but another field polynomial, so the generator
    // differs. BCH_4bits_m13 is checked against this polynomial further down; mixing up the two
    // would give parity of the right length and wrong value.
    EXPECT_EQ(ecc::bchGenerator(13, 0x2E91, 4), polyFromHex("1381A10BDA2D8F"));

    const ecc::BinPoly g8 = ecc::bchGenerator(13, 0x201B, 8);
    EXPECT_EQ(g8, polyFromLowBytes(hex("15 F9 14 E0 7B 0C 13 87 41 C5 C4 FB 23"), 104));
    EXPECT_EQ(g8, polyFromHex("115f914e07b0c138741c5c4fb23"));
    EXPECT_EQ(g8, polyFromText("110001001101111100100011101000111000001011100001110010000011000011011110000001110010"
                               "100010011111101010001"));

    EXPECT_EQ(ecc::bchGenerator(13, 0x201B, 12).size(), 157u);

    // ICERA: g(x) and the reflected constant G (bit 51 - i = coefficient of x^i).
    const ecc::BinPoly gi = ecc::bchGenerator(13, 0x25AF, 4);
    EXPECT_EQ(gi, polyFromExponents({52, 34, 33, 28, 27, 25, 24, 20, 19, 16, 15, 14, 13, 9, 7, 6, 5, 3, 0}));
    u64 G = 0;
    // Reflects the 52 coefficients below the leading one, which has no place in the constant. The
    // exponents 0 and 3 go to bits 51 and 48, which make up the digit 9 in 0x0009...
    for (int i = 0; i < 52; ++i) G |= u64(gi[std::size_t(i)]) << (51 - i);
    EXPECT_EQ(G, 0x000974798D860000ull);

    EXPECT_EQ(ecc::bchGenerator(14, 0x7303, 16),
              polyFromHex("1CBBA8CE653229AF0ACEB33C271276FDD32E44132399B847E7C31D337"));

    // BCH-18 over GF(2^14): 253 table entries, 117 of them ones; entries 1 .. 252
    // (x^251 down to x^0) are the ECC of the lowest message coefficient alone.
    const ecc::BinPoly g18 = ecc::bchGenerator(14, 0x402B, 18);
    ASSERT_EQ(g18.size(), 253u);
    EXPECT_EQ(std::count(g18.begin(), g18.end(), 1), 117);
    const Bytes low = hex(
        "1d e6 00 cd bc a8 20 70 d5 e7 d3 97 62 83 44 db ba f0 4a cb 85 60 c1 4c 0c bb a2 00 36 f4 b4 0d");
    // The first byte 0x1d has bits 0, 2, 3 and 4 set, so x^251, x^249, x^248 and x^247 are ones.
    // These 32 bytes are also the expected value of "Bch18 last bit" below: a message holding only
    // its lowest coefficient leaves x^252 mod g, which is g without its leading term.
    for (int s = 0; s < 252; ++s) EXPECT_EQ(g18[std::size_t(251 - s)], (low[std::size_t(s / 8)] >> (s % 8)) & 1) << s;
}

// ---------------- worked values ----------------

struct Vector {
    // One row of the table of worked values. `run` is called only in the loop at the end, so the
    // checks inside the helpers also happen there, and `want` is read by hex().
    const char* what;
    std::function<Bytes()> run;
    const char* want;
};

// The buffers in these helpers mostly start at 0xEE, so a byte the encoder fails to write shows up
// as a mismatch with the expected value. Here the code has 52 bits, and the expected eighth byte
// is 0, so the encoder must write that one as well.
Bytes bch4bits(const Bytes& d) {
    Bytes o(8, 0xEE);
    BlockGroupBch4::BCH_4bits_m13(d.data(), o.data(), int(d.size()), 8);
    return o;
}
// This encoder takes the output pointer first, unlike ecc_caculator below. Only the seven bytes
// that hold the 52 parity bits are returned; the spare eighth byte is cut off unchecked.
Bytes calc7(const Bytes& d) {
    Bytes o(8, 0xEE);
    EXPECT_EQ(Bch4Ecc7::CalculateECC(o.data(), d.data(), int(d.size())), 0);
    o.resize(7);
    return o;
}
Bytes caculator(const Bytes& d) {
    Bytes o(7, 0xEE);
    EXPECT_EQ(Bch4Ecc7::ecc_caculator(d.data(), int(d.size()), o.data()), 0);
    return o;
}
Bytes pocketMory(const Bytes& d) {
    Bytes o(7, 0xEE);
    PocketMoryBchEcc::enc_reg(int(d.size()), d.data(), o.data());
    return o;
}
// The length goes in as bits, not bytes. The encoder fills eight bytes, though 52 bits need only
// seven, and the ninth byte must stay 0xEE to show that it stops there.
Bytes bch4ecc7(const Bytes& d) {
    Bytes o(9, 0xEE);
    EXPECT_TRUE(ImxBch4Page::CalcBCH4ECC7(int(8 * d.size()), d.data(), o.data()));
    EXPECT_EQ(o[8], 0xEE);
    o.resize(8);
    return o;
}
// The encoder works in place, so the sector is taken by value. What comes back is bytes 512 to
// 527: eight bytes that belong to the message, then the parity and the bits left alone after it.
Bytes v31(Bytes s) {
    ImxBch4Page::make_ecc_512_4bit_v31(s.data());
    return Bytes(s.begin() + 512, s.end());
}
Bytes mx51_8(const Bytes& d) {
    Bytes o(8);
    Mx51Bch4Ecc8::ECC_Skip_iMX51_8BYTE(d.data(), o.data());
    return o;
}
Bytes mx51_14(const Bytes& d) {
    Bytes o(14);
    Mx51Bch8Ecc14::ECC_Skip_MX51_14BYTE(d.data(), o.data());
    return o;
}
Bytes spwt(const Bytes& d) {
    Bytes o(13);
    EXPECT_TRUE(SpwtBch13::Ecc_13B_BCH(d.data(), o.data(), int(d.size())));
    return o;
}
// Takes its length in bits. A fourteenth byte guards the end of the 13 bytes (104 bits) of parity.
Bytes bch8m3(const Bytes& d) {
    Bytes o(14, 0xEE);
    EXPECT_EQ(ImxBch8Encoder::CalcBCH8m3ECC(8, int(8 * d.size()), 0, d.data(), o.data()), 0);
    EXPECT_EQ(o[13], 0xEE);
    o.resize(13);
    return o;
}
// With flag 0 the encoder is handed a pointer 10 bytes into the data, because it also covers the
// 10 bytes in front of that pointer; a caller must own those bytes. With a nonzero flag the
// message starts at the pointer. The worked values use nonzero flags, and the codeword test covers
// flag 0.
Bytes bch8bits(const Bytes& d, int flag) {
    Bytes o(13);
    ImxBch8Encoder::BCH_8bits_m13(d.data() + (flag ? 0 : 10), o.data(), flag);
    return o;
}
Bytes icera(const Bytes& d) {
    Bytes o(8, 0xEE);
    EXPECT_EQ(IceraBch4Ecc::CalculateParity(d.data(), u32(d.size()), o.data()), 0);
    return o;
}
Bytes bch16(const Bytes& d) {
    Bytes o(28, 0xEE);
    Bch16Ecc1k::ECC_Calculate(d.data(), o.data());
    return o;
}
// Takes a copy to compare with afterwards: the encoder must leave the caller's data as it was.
Bytes bch18(Bytes d) {
    const Bytes before = d;
    Bytes o(32, 0xEE);
    Bch18Ecc1k::Ecc_bch_1kIn_Out32Byte(d.data(), o.data());
    EXPECT_EQ(d, before);
    return o;
}
Bytes bcm(const Bytes& d) {
    Bytes o(7, 0xEE);
    EXPECT_EQ(BcmReservedBch4::CalculateECC(d.data(), o.data()), 0);
    return o;
}
// A zeroed sector with nine 0xFF bytes behind it. With 512 zeros that is the 521-byte message of
// the BCM code, whose encoder is given no length and relies on the caller to pass that many.
Bytes sparePadded(std::size_t zeros) {
    Bytes b(zeros + 9, 0xFF);
    std::fill(b.begin(), b.begin() + long(zeros), u8(0));
    return b;
}

TEST(BchCodes, WorkedValues) {
    // All-ones data reads the same in either bit order, so it links codes that share a generator.
    // CalculateECC gives D7 EC 33 ... 80 and CalcBCH4ECC7 gives EB 37 CC ... 01, which is the same
    // parity with the bits of each byte mirrored (D7 = 11010111, EB = 11101011). A zero message
    // has zero parity except in the two i.MX51 codes, which invert; there the all-ones message
    // gives all ones.
    const Bytes ff512 = filled(512, 0xFF), z512 = filled(512, 0);
    const Vector vectors[] = {
        {"BCH_4bits_m13 abc", [] { return bch4bits(withText(512, "abc")); }, "C0 9E 4F 41 EE D2 50 00"},
        {"BCH_4bits_m13 zero", [&] { return bch4bits(z512); }, "00 00 00 00 00 00 00 00"},
        {"CalculateECC 512 FF", [&] { return calc7(ff512); }, "D7 EC 33 C6 69 53 80"},
        {"CalculateECC 29 FF", [] { return calc7(filled(29, 0xFF)); }, "13 42 A4 88 A1 01 D0"},
        {"CalculateECC abc", [] { return calc7(withText(512, "abc")); }, "BC 2E EA 96 F2 DE 80"},
        {"ecc_caculator 520 FF", [] { return caculator(filled(520, 0xFF)); }, "64 04 19 D8 E1 76 30"},
        {"ecc_caculator 512 FF", [&] { return caculator(ff512); }, "D7 EC 33 C6 69 53 80"},
        {"ecc_caculator abc", [] { return caculator(withText(3, "abc")); }, "86 94 10 26 25 40 C0"},
        {"ecc_caculator zero", [] { return caculator(filled(520, 0)); }, "00 00 00 00 00 00 00"},
        {"enc_reg zero", [&] { return pocketMory(z512); }, "00 00 00 00 00 00 00"},
        {"enc_reg FF", [&] { return pocketMory(ff512); }, "D7 EC 33 C6 69 53 80"},
        {"CalcBCH4ECC7 512 FF", [&] { return bch4ecc7(ff512); }, "EB 37 CC 63 96 CA 01 00"},
        {"CalcBCH4ECC7 522 FF", [] { return bch4ecc7(filled(522, 0xFF)); }, "1F AD 9C EA EE D8 06 00"},
        {"CalcBCH4ECC7 first bit", [] { return bch4ecc7(oneBit(512, 0, 0)); }, "3C 58 54 A4 BA 5F 02 00"},
        {"CalcBCH4ECC7 last bit", [] { return bch4ecc7(oneBit(512, 511, 7)); }, "A2 C4 20 5C 1D 56 0D 00"},
        {"CalcBCH4ECC7 zero", [] { return bch4ecc7(filled(522, 0)); }, "00 00 00 00 00 00 00 00"},
        {"v31 FF", [] { return v31(filled(528, 0xFF)); }, "FF FF FF FF FF FF FF FF 26 20 98 1B 87 6E FC FF"},
        {"v31 zero", [] { return v31(filled(528, 0)); }, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"v31 last bit", [] { return v31(oneBit(528, 519, 7)); }, "00 00 00 00 00 00 00 80 A2 C4 20 5C 1D 56 0D 00"},
        {"iMX51 8 FF", [] { return mx51_8(filled(520, 0xFF)); }, "FF FF FF FF FF FF FF FF"},
        {"iMX51 8 zero", [] { return mx51_8(filled(520, 0)); }, "FB 9B 27 E6 89 1E FF CF"},
        {"iMX51 8 counting", [] { return mx51_8(counting(520)); }, "0F 24 93 80 14 CC FF 2F"},
        {"MX51 14 FF", [] { return mx51_14(filled(524, 0xFF)); }, "FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
        {"MX51 14 zero", [] { return mx51_14(filled(524, 0)); }, "34 C6 10 DA 92 29 EC 4C 8F FE A0 EC FF 1D"},
        {"MX51 14 counting", [] { return mx51_14(counting(524)); }, "E5 C4 0F 47 B6 19 DE 47 40 E6 E2 E4 FF 3E"},
        {"Ecc_13B_BCH zero", [] { return spwt(filled(515, 0)); }, "00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"Ecc_13B_BCH first byte", [] { return spwt(oneBit(515, 0, 0)); }, "C5 74 2D 4E 6C 48 24 FE A4 D0 98 62 56"},
        {"Ecc_13B_BCH FF", [] { return spwt(filled(515, 0xFF)); }, "C5 27 B4 B1 FF F9 D5 AA 7B F6 F9 83 43"},
        {"CalcBCH8m3ECC 524 FF", [] { return bch8m3(filled(524, 0xFF)); }, "9C D3 A4 F7 6B B6 CD C8 80 0E C8 FA 47"},
        {"CalcBCH8m3ECC 512 FF", [&] { return bch8m3(ff512); }, "08 75 8B 6F 48 36 A6 BC 16 61 58 DB 52"},
        {"BCH_8bits_m13 later FF", [&] { return bch8bits(ff512, 512); }, "08 75 8B 6F 48 36 A6 BC 16 61 58 DB 52"},
        {"BCH_8bits_m13 zero", [&] { return bch8bits(z512, 1); }, "00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"CalculateParity zero", [] { return icera(filled(528, 0)); }, "00 00 00 00 00 00 00 00"},
        {"CalculateParity first bit", [] { return icera(oneBit(528, 0, 0)); }, "08 20 D4 B9 FA 70 06 00"},
        {"CalculateParity 528 FF", [] { return icera(filled(528, 0xFF)); }, "F8 1F 48 9E F8 77 0C 00"},
        {"CalculateParity 520 FF", [] { return icera(filled(520, 0xFF)); }, "B5 1F 3D 12 0A 4C 05 00"},
        {"ECC_Calculate zero", [] { return bch16(filled(1024, 0)); },
         "00000000000000000000000000000000000000000000000000000000"},
        {"ECC_Calculate FF", [] { return bch16(filled(1024, 0xFF)); },
         "FB F8 5F EB 91 84 EB 5B 43 0C 3D 11 AC 95 86 80 36 84 95 C7 BF 1B 42 9A 57 61 C2 7E"},
        {"Bch18 zero", [] { return bch18(filled(1024, 0)); },
         "0000000000000000000000000000000000000000000000000000000000000000"},
        {"Bch18 FF", [] { return bch18(filled(1024, 0xFF)); },
         "4e 58 0c 7d 69 8f 04 46 3c 7c c2 8e 2a 3e e1 ba ef 92 dd ec e5 65 8c c8 8e f1 65 c0 03 33 d9 00"},
        {"Bch18 first bit", [] { return bch18(oneBit(1024, 0, 0)); },
         "d3 e8 14 87 bb 91 0d ca 44 84 46 93 7f 42 23 cf 30 b7 66 35 2e ae 94 59 93 12 ae 40 04 55 6b 01"},
        {"Bch18 last bit", [] { return bch18(oneBit(1024, 1023, 7)); },
         "1d e6 00 cd bc a8 20 70 d5 e7 d3 97 62 83 44 db ba f0 4a cb 85 60 c1 4c 0c bb a2 00 36 f4 b4 0d"},
        {"BCM reserved CalculateECC", [] { return bcm(sparePadded(512)); }, "09 2F 23 D9 17 CE F6"},
    };
    for (const auto& v : vectors) EXPECT_EQ(v.run(), hex(v.want)) << v.what;
}

// Covers the limits of each encoder from both sides: lengths and parameters that must be refused,
// and the largest lengths that must still work. 1100 bytes of data are enough for the longest
// accepted message.
TEST(BchCodes, RefusedArgumentsWriteNothing) {
    const Bytes d = randomBytes(1100, 3);
    Bytes o(16, 0xEE);
    const Bytes untouched = o;
    EXPECT_EQ(Bch4Ecc7::ecc_caculator(d.data(), 521, o.data()), -1);
    EXPECT_EQ(Bch4Ecc7::CalculateECC(o.data(), d.data(), -1), -1);
    // A codeword of length 2^13 - 1 = 8191 takes 8191 - 52 = 8139 message bits:
    // 8136 in whole bytes.
    for (int k : {0, 4095, 8200, -8, 8144, 8192}) EXPECT_FALSE(ImxBch4Page::CalcBCH4ECC7(k, d.data(), o.data())) << k;
    // BCH_4bits_m13 (the same field size and t): 1017 bytes at most.
    BlockGroupBch4::BCH_4bits_m13(d.data(), o.data(), 1018, 8);
    // 515 is the one length used with success in these tests; one byte less or more is refused, as
    // is a very short one.
    for (int len : {2, 514, 516}) EXPECT_FALSE(SpwtBch13::Ecc_13B_BCH(d.data(), o.data(), len)) << len;
    // Each of the three calls has one argument out of line: the first argument 4 in place of 8,
    // the third 1 in place of 0, and a length of 4095 bits that is not a whole number of bytes.
    EXPECT_EQ(ImxBch8Encoder::CalcBCH8m3ECC(4, 4096, 0, d.data(), o.data()), -1);
    EXPECT_EQ(ImxBch8Encoder::CalcBCH8m3ECC(8, 4096, 1, d.data(), o.data()), -1);
    EXPECT_EQ(ImxBch8Encoder::CalcBCH8m3ECC(8, 4095, 0, d.data(), o.data()), -1);
    // CalculateParity: whole words only, at most 8139 data bits.
    for (u32 len : {526u, 1020u, 1024u}) EXPECT_EQ(IceraBch4Ecc::CalculateParity(d.data(), len, o.data()), -1) << len;
    // 1016 bytes are 8128 bits and fit under 8139; the next whole word, 1020 bytes, is 8160 bits
    // and does not.
    EXPECT_EQ(IceraBch4Ecc::CalculateParity(d.data(), 1016, o.data()), 0);
    o = untouched;
    // 8136 bits is 1017 bytes, the same limit as for BCH_4bits_m13 in the next call.
    EXPECT_TRUE(ImxBch4Page::CalcBCH4ECC7(8136, d.data(), o.data()));
    BlockGroupBch4::BCH_4bits_m13(d.data(), o.data(), 1017, 8);
    EXPECT_NE(o, untouched);
    o = untouched;
    Bytes page = randomBytes(2112, 4);
    const Bytes before = page;
    EXPECT_EQ(IceraBch4Ecc::Calculate4bitECC(page.data(), 2100, 2112), -1);
    // Each sector takes 1024 + 32 = 1056 bytes, so two need 2112 and a page of 2111 is one byte
    // short. The page must come through both refusals unchanged, as these two functions write into
    // it.
    EXPECT_FALSE(Bch18Ecc1k::pageImage(page.data(), 2, 2111));
    EXPECT_EQ(page, before);
    EXPECT_EQ(o, untouched);
}

// ---------------- codewords through the reference decoder ----------------

// Bits of bytes in stream order.
Word bitsOf(const Bytes& b, bool lsbFirst) {
    // 0x01 gives a one first when lsbFirst is set and a one last when it is not.
    Word w;
    for (u8 v : b)
        for (int k = 0; k < 8; ++k) w.push_back(u8((v >> (lsbFirst ? k : 7 - k)) & 1));
    return w;
}
// A codeword from its stream: message bits, then r parity bits, highest first.
Word codeword(Word stream) { return Word(stream.rbegin(), stream.rend()); }
// Takes only the first bBits bits of b, which leaves out the padding after the parity: 52 bits of
// an eight-byte field, for example. Padding taken along would shift every power of x and spoil the
// codeword.
Word concat(Word a, const Word& b, std::size_t bBits) {
    a.insert(a.end(), b.begin(), b.begin() + long(bBits));
    return a;
}

// Checks first that the word is a codeword, then flips one bit and after that t bits, and expects
// the decoder to name exactly those positions. A failed ASSERT leaves only this helper; the
// calling test goes on with its next case.
void expectErrorsLocated(const refbch::Field& f, Word w, int t, unsigned seed) {
    ASSERT_TRUE(refbch::isCodeword(f, w, t));
    std::mt19937 rng(seed);
    for (int count : {1, t}) {
        Word e = w;
        std::set<std::size_t> flips;
        while (int(flips.size()) < count) flips.insert(rng() % e.size());
        // Collecting the positions in a set keeps them distinct, since flipping one bit twice
        // would undo the error. The set also holds them in ascending order, the order in which the
        // decoder's answer is compared.
        for (auto p : flips) e[p] ^= 1;
        const auto found = refbch::locateErrors(f, e, t);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(std::vector<std::size_t>(flips.begin(), flips.end()), *found);
    }
}

// Describes one code for the shared codeword test: its field (m and poly), the errors it corrects
// (t) and the message lengths to try. A null `stream` marks the two i.MX51 codes, for which the
// loop builds the codeword itself.
struct StreamCode {
    const char* name;
    int m;
    u32 poly;
    int t;
    std::vector<std::size_t> lengths;
    // Codeword of random data of one length (highest coefficient first as a stream).
    std::function<Word(const Bytes&)> stream;
};

TEST(BchCodes, CodewordsDecodeInEachCodesBitOrder) {
    // Wraps an encoder that sends bit 7 of each byte first; `lsb` below does the same for bit 0
    // first. Both return a closure that copies `enc` and `r`, as it is called after the wrapper
    // has returned.
    const auto msb = [](int r, auto enc) {
        return [r, enc](const Bytes& d) {
            // One byte more than the parity needs: 52 bits fit in seven bytes, but BCH_4bits_m13
            // fills eight.
            Bytes p(std::size_t((r + 7) / 8) + 1);
            enc(d, p);
            return concat(bitsOf(d, false), bitsOf(p, false), std::size_t(r));
        };
    };
    const auto lsb = [](int r, auto enc) {
        return [r, enc](const Bytes& d) {
            // The spare byte matters here as well, because CalcBCH4ECC7 writes eight bytes for its
            // 52 bits.
            Bytes p(std::size_t((r + 7) / 8) + 1);
            enc(d, p);
            return concat(bitsOf(d, true), bitsOf(p, true), std::size_t(r));
        };
    };
    const StreamCode codes[] = {
        {"BCH_4bits_m13",
         13,
         0x2E91,
         4,
         {512},
         msb(52,
             [](const Bytes& d, Bytes& p) { BlockGroupBch4::BCH_4bits_m13(d.data(), p.data(), int(d.size()), 8); })},
        {"CalculateECC",
         13,
         0x201B,
         4,
         {512, 29, 520, 3},
         msb(52, [](const Bytes& d, Bytes& p) { Bch4Ecc7::CalculateECC(p.data(), d.data(), int(d.size())); })},
        {"Bch8Ecc512",
         13,
         0x201B,
         8,
         {512},
         msb(104, [](const Bytes& d, Bytes& p) { Bch8Ecc512::encode(d.data(), p.data()); })},
        {"Bch12Ecc518",
         13,
         0x201B,
         12,
         {518},
         msb(156, [](const Bytes& d, Bytes& p) { Bch12Ecc518::encode(d.data(), p.data()); })},
        {"ECC_Calculate",
         14,
         0x7303,
         16,
         {1024},
         msb(224, [](const Bytes& d, Bytes& p) { Bch16Ecc1k::ECC_Calculate(d.data(), p.data()); })},
        {"CalcBCH4ECC7",
         13,
         0x201B,
         4,
         {512, 522},
         lsb(52, [](const Bytes& d, Bytes& p) { ImxBch4Page::CalcBCH4ECC7(int(8 * d.size()), d.data(), p.data()); })},
        {"CalcBCH8m3ECC",
         13,
         0x201B,
         8,
         {512, 524},
         lsb(104, [](const Bytes& d,
                     Bytes& p) { ImxBch8Encoder::CalcBCH8m3ECC(8, int(8 * d.size()), 0, d.data(), p.data()); })},
        {"BCH_8bits_m13 chunk 0",
         13,
         0x201B,
         8,
         {522},
         lsb(104, [](const Bytes& d, Bytes& p) { ImxBch8Encoder::BCH_8bits_m13(d.data() + 10, p.data(), 0); })},
        {"CalculateParity",
         13,
         0x25AF,
         4,
         {528, 520},
         lsb(52, [](const Bytes& d, Bytes& p) { IceraBch4Ecc::CalculateParity(d.data(), u32(d.size()), p.data()); })},
        {"Ecc_bch_1kIn_Out32Byte",
         14,
         0x402B,
         18,
         {1024},
         lsb(252, [](const Bytes& d, Bytes& p) { Bch18Ecc1k::Ecc_bch_1kIn_Out32Byte(d.data(), p.data()); })},
        {"BcmReservedBch4",
         13,
         0x201B,
         4,
         {521},
         [](const Bytes& d) {
             // Message 521 bytes then four zero bits; the ECC's first four bits are those zeros.
             Bytes p(7);
             BcmReservedBch4::CalculateECC(d.data(), p.data());
             Word s = bitsOf(d, false);
             const Word e = bitsOf(p, false);
             // All 56 bits are appended, not just 52: the first four are the zero bits that end
             // the message, which makes 4168 + 4 + 52 = 4224 bits in the codeword. The worked
             // value starts with 09, whose high half shows those zeros.
             s.insert(s.end(), e.begin(), e.end());
             return s;
         }},
        {"make_ecc_512_4bit_v31",
         13,
         0x201B,
         4,
         {528},
         [](const Bytes& d) {
             Bytes s = d;
             ImxBch4Page::make_ecc_512_4bit_v31(s.data());
             // The parity ends in the middle of byte 526, so the high half of that byte and the
             // whole of byte 527 must keep what the caller had there.
             EXPECT_EQ(s[527], d[527]);
             EXPECT_EQ(s[526] & 0xF0, d[526] & 0xF0);
             Word w = bitsOf(s, true);
             // 520 message bytes are 4160 bits, and 52 parity bits bring the codeword to 4212. The
             // cut drops the 12 bits after it, which are not covered by the code.
             w.resize(4212);
             return w;
         }},
        {"Ecc_13B_BCH",
         13,
         0x201B,
         8,
         {515},
         [](const Bytes& d) {
             Bytes order(d.begin(), d.begin() + 512);
             // Rebuilds the order in which this code reads its message: the 512 data bytes with
             // each pair swapped, then bytes 514, 513 and 512. Any other order yields the wrong
             // remainder.
             for (std::size_t i = 0; i < 512; i += 2) std::swap(order[i], order[i + 1]);
             for (std::size_t i = 514; i >= 512; --i) order.push_back(d[i]);
             Bytes p(13);
             SpwtBch13::Ecc_13B_BCH(d.data(), p.data(), 515);
             const Word par = bitsOf(p, true);  // x^0 first
             Word s = bitsOf(order, true);
             // The parity is stored lowest power first while the stream runs highest first, so it
             // is appended backwards.
             s.insert(s.end(), par.rbegin(), par.rend());
             return s;
         }},
        {"ECC_Skip_iMX51_8BYTE", 13, 0x201B, 4, {520}, nullptr},
        {"ECC_Skip_MX51_14BYTE", 13, 0x201B, 8, {524}, nullptr},
    };
    // i.MX51: 16-bit little-endian words from bit 15, the message inverted, the parity read back un-inverted.
    const auto words16 = [](const Bytes& b) {
        // Takes two bytes at a time, so the length must be even. The first bit out is bit 7 of the
        // second byte: the bytes 01 80 form 0x8001 and start with a one.
        Word w;
        for (std::size_t i = 0; i < b.size(); i += 2) {
            const unsigned v = b[i] | unsigned(b[i + 1]) << 8;
            for (int k = 15; k >= 0; --k) w.push_back(u8((v >> k) & 1));
        }
        return w;
    };
    unsigned seed = 1;
    for (const auto& c : codes) {
        const refbch::Field f(c.m, c.poly);
        for (std::size_t len : c.lengths) {
            // The data and the bit flips each draw a new seed, so no two cases share their random
            // bytes, yet every run repeats the same ones.
            const Bytes d = randomBytes(len, seed++);
            Word s;
            if (c.stream) {
                s = c.stream(d);
            } else {
                Bytes p(c.t == 4 ? 8 : 14);
                if (c.t == 4) Mx51Bch4Ecc8::ECC_Skip_iMX51_8BYTE(d.data(), p.data());
                else Mx51Bch8Ecc14::ECC_Skip_MX51_14BYTE(d.data(), p.data());
                s = words16(d);
                // The code is linear over the inverted message, so both the message and the parity
                // are inverted before they can form a codeword.
                for (auto& b : s) b ^= 1;
                const Word par = words16(p);
                const int r = 13 * c.t;
                for (int i = 0; i < r; ++i) s.push_back(par[std::size_t(i)] ^ 1);
                // The parity fills 52 of 64 bits, or 104 of 112, and the bits left over must be
                // ones. For the zero message the last two bytes are FF CF, the word 0xCFFF: four
                // parity bits (C) followed by twelve ones.
                for (std::size_t i = std::size_t(r); i < par.size(); ++i) EXPECT_EQ(par[i], 1) << "padding";
            }
            SCOPED_TRACE(std::string(c.name) + " length " + std::to_string(len));
            expectErrorsLocated(f, codeword(s), c.t, seed++);
        }
    }
}

// The parity here has 53 bits, one more than the t = 4 generator calls for. The extra factor is x
// + 1, which divides a polynomial exactly when its number of ones is even, so each codeword must
// pass both the t = 4 check and the even count.
TEST(BchCodes, PocketMoryCodewordsAreEvenMultiplesOfTheT4Code) {
    const refbch::Field f(13, 0x201B);
    for (unsigned seed : {1u, 2u, 3u}) {
        const Bytes d = randomBytes(512, seed);
        Bytes p(7);
        PocketMoryBchEcc::enc_reg(512, d.data(), p.data());
        // 53 bits take seven bytes with three left over, and those three low bits stay zero.
        EXPECT_EQ(p[6] & 0x07, 0);
        const Word w = codeword(concat(bitsOf(d, false), bitsOf(p, false), 53));
        EXPECT_TRUE(refbch::isCodeword(f, w, 4));
        EXPECT_EQ(std::count(w.begin(), w.end(), 1) % 2, 0);
    }
    // enc_mult is one byte's remainder: the register step of enc_reg.
    for (unsigned v : {0x01u, 0x80u, 0xA5u}) {
        Bytes a(7), b(7);
        const u8 byte = u8(v);
        PocketMoryBchEcc::enc_mult(byte, a.data());
        PocketMoryBchEcc::enc_reg(1, &byte, b.data());
        EXPECT_EQ(a, b);
    }
}

// ---------------- pages ----------------

TEST(BchCodes, ImxBch4PackedPageIsOneStreamOfCodewords) {
    struct Case {
        std::size_t M, P, x, streamEnd;
    };
    // The stream ends at 4228 + (n - 1) * 4148 bits: raw byte 4158 for 8 chunks, 2084 for 4.
    for (const Case c : {Case{4096, 4320, 4040, 4158}, Case{2048, 2112, 2018, 2084}}) {
        SCOPED_TRACE(c.M);
        const std::size_t M = c.M, P = c.P, x = c.x, n = M / 512, last = 512 * (n - 1);
        Bytes page = randomBytes(P, unsigned(77 + M));
        Bytes out(P, 0xEE);
        ASSERT_TRUE(ImxBch4Page::packPage(page.data(), M, P, x, out.data()));
        // The input page holds the 10 metadata bytes first, so data offset x is page offset x +
        // 10.
        const u8* data = page.data() + 10;
        // As the part holds it: raw byte M reads 0xFF.
        EXPECT_EQ(out[M], 0xFF);
        const Word s = bitsOf(out, true);
        const refbch::Field f(13, 0x201B);
        std::size_t at = 0;
        for (std::size_t k = 0; k < n; ++k) {
            // Chunk 0 has 4228 bits and the rest 4148, each 4 more than a multiple of 8. The start
            // therefore alternates: chunk 1 at bit 4228 lies half a byte in, and chunk 2 at bit
            // 8376 is back on a byte boundary.
            const std::size_t bits = (k ? 4096 : 4176) + 52;
            Word chunk(s.begin() + long(at), s.begin() + long(at + bits));
            // Where the chunk's data bytes start in the stream: byte or half-byte boundaries.
            EXPECT_EQ(at % 8, k % 2 ? 4u : 0u) << k;
            // The data as given, except metadata byte 0 (the marker swap byte) and, in the
            // last chunk, the marker nibbles read as ones.
            Bytes want = k ? Bytes(data + 512 * k, data + 512 * k + 512) : Bytes(page.begin(), page.begin() + 522);
            // The last chunk starts half a byte in, so raw byte M would hold the high half of
            // data[x] and the low half of data[x + 1]. That value is moved to metadata byte 0:
            // with 0xAB and 0xCD it is 0xDA. The metadata byte given by the caller is not kept.
            if (k == 0) want[0] = u8((data[x + 1] << 4) | (data[x] >> 4));
            if (k == n - 1) {
                want[x - last] |= 0xF0;
                want[x - last + 1] |= 0x0F;
            }
            EXPECT_EQ(Word(chunk.begin(), chunk.end() - 52), bitsOf(want, true)) << k;
            SCOPED_TRACE(k);
            // The parity has to be worked after the marker halves became ones and metadata byte 0
            // was replaced. Parity of the data as given would count those changes as errors on
            // reading.
            expectErrorsLocated(f, codeword(chunk), 4, unsigned(k));
            at += bits;
        }
        EXPECT_EQ(at, c.streamEnd * 8);
        // Everything behind the stream is 0xFF: 162 bytes on the 4320-byte page, 28 on the
        // 2112-byte one.
        EXPECT_EQ(Bytes(out.begin() + long(c.streamEnd), out.end()), Bytes(P - c.streamEnd, 0xFF));
        EXPECT_EQ(out[0], u8((data[x + 1] << 4) | (data[x] >> 4)));
        // The marker nibbles as data: raw byte M holds data[x]'s high and data[x + 1]'s low half.
        EXPECT_EQ(s.size(), 8 * P);
    }
}

TEST(BchCodes, ImxBch4PackerRefusesTheOpenLayouts) {
    const Bytes page = randomBytes(8300, 5);
    Bytes out(8300, 0xEE);
    struct Case {
        std::size_t main, raw, marker;
    };
    // Offsets inside the last chunk other than the one on raw byte M give pages
    // that do not read back: refused as the ones outside it are.
    for (const Case c : {Case{1536, 2112, 1100}, Case{0, 64, 0}, Case{8192, 8300, 8000}, Case{4096, 4157, 4040},
                         Case{4096, 4320, 3583}, Case{4096, 4320, 4095}, Case{2048, 2112, 100}, Case{4096, 4320, 4000},
                         Case{4096, 4320, 3584}, Case{4096, 4320, 4039}, Case{4096, 4320, 4041}, Case{2048, 2112, 2046},
                         Case{2048, 2112, 1999}, Case{2048, 2112, 2017}}) {
        EXPECT_FALSE(ImxBch4Page::packPage(page.data(), c.main, c.raw, c.marker, out.data()))
            << c.main << " " << c.marker;
        // Unpacking has to refuse the same layouts as packing, and both share one output buffer
        // that must still be all 0xEE after the loop.
        EXPECT_FALSE(ImxBch4Page::unpackPage(page.data(), c.main, c.raw, c.marker, out.data()))
            << c.main << " " << c.marker;
    }
    EXPECT_EQ(out, Bytes(8300, 0xEE));
    EXPECT_TRUE(ImxBch4Page::packPage(page.data(), 2048, 2112, 2018, out.data()));
    // A raw size of 4158 is exactly the length of the stream and is accepted with no tail; 4157 is
    // among the refused sizes above.
    EXPECT_TRUE(ImxBch4Page::packPage(page.data(), 4096, 4158, 4040, out.data()));
}

// The one offset whose nibbles the stream puts on raw byte M: worked from the
// stream's layout (chunk 0 of 4176 + 52 bits, each further one 4096 + 52; the
// last chunk, odd, starts at bit 4 of a byte).
TEST(BchCodes, ImxBch4MarkerOffsetIsTheOneOnTheFirstSpareByte) {
    // 0 is the answer when a main size has no such offset. With 1536 bytes the last of three
    // chunks starts at bit 8376, on a byte boundary, so no data byte is split over raw byte M in
    // the way the packer needs.
    struct Case {
        std::size_t main, marker;
    };
    // M = 4096: the last chunk starts at bit 8 * 3639 + 4; data byte 456 of it
    // (3584 + 456) has its high half at bit 8 * 4096. M = 2048: bit 8 * 1565 + 4,
    // byte 482. M = 1024: bit 8 * 528 + 4, byte 495.
    for (const Case c : {Case{4096, 4040}, Case{2048, 2018}, Case{1024, 1007}, Case{1536, 0}, Case{0, 0}})
        EXPECT_EQ(ImxBch4Page::markerOnSpare(c.main), c.marker) << c.main;
}

TEST(BchCodes, IceraPageChunksInOrder) {
    for (auto [M, P] : {std::pair{4096u, 4320u}, {2048u, 2112u}}) {
        Bytes page = randomBytes(P, M);
        const Bytes before = page;
        ASSERT_EQ(IceraBch4Ecc::Calculate4bitECC(page.data(), M, P), 0);
        // Whole chunks only: 4320 / 528 gives 8 and leaves 96 bytes that belong to no chunk.
        const u32 n = P / 528;
        Bytes want = before;
        for (u32 j = 0; j < n; ++j) {
            // Each chunk sees the check bytes of the chunks before it.
            const u32 len = j + 1 == n ? 520 : 528;
            const Bytes chunk(want.begin() + 528 * j, want.begin() + 528 * j + len);
            const Bytes e = icera(chunk);
            std::copy(e.begin(), e.end(), want.begin() + M + 8 + 16 * j);
        }
        EXPECT_EQ(page, want);
        // Bytes between the check fields keep what the page held.
        for (u32 j = 0; j < n; ++j)
            for (u32 b = 0; b < 8; ++b) EXPECT_EQ(page[M + 16 * j + b], before[M + 16 * j + b]);
    }
}

TEST(BchCodes, Bch18PageImageForAnyNumberOfSectors) {
    for (auto [sectors, P] : {std::pair{std::size_t(2), std::size_t(2112)}, {4, 4320}, {1, 1056}, {0, 16}}) {
        Bytes page = randomBytes(P, unsigned(P));
        const Bytes before = page;
        // The page is rebuilt in place: sector i moves from 1024 * i to 1056 * i to make room for
        // the ECC. The ECC of sector 0 lands on bytes 1024 to 1055, where sector 1 began, so the
        // results are compared with the saved copy. With no sectors the whole page becomes 0xFF.
        ASSERT_TRUE(Bch18Ecc1k::pageImage(page.data(), sectors, P));
        for (std::size_t i = 0; i < sectors; ++i) {
            const Bytes sector(before.begin() + long(1024 * i), before.begin() + long(1024 * i + 1024));
            EXPECT_EQ(Bytes(page.begin() + long(1056 * i), page.begin() + long(1056 * i + 1024)), sector) << i;
            EXPECT_EQ(Bytes(page.begin() + long(1056 * i + 1024), page.begin() + long(1056 * i + 1056)), bch18(sector));
        }
        EXPECT_EQ(Bytes(page.begin() + long(1056 * sectors), page.end()), Bytes(P - 1056 * sectors, 0xFF));
    }
}

class BchHostFaces : public testkit::HostFixture {};

// Fails each allocation in turn and checks that the page is either fully rebuilt or left alone,
// with nothing still allocated. An encoder that wrote one sector before asking for the storage of
// the next would be caught here.
TEST_F(BchHostFaces, Bch18TakesItsStorageFromTheHostAndWritesNothingWithout) {
    Bytes page = randomBytes(2112, 9);
    const Bytes before = page;
    Bytes want = before;
    ASSERT_TRUE(Bch18Ecc1k::pageImage(want.data(), 2, 2112));

    ASSERT_TRUE(Bch18Ecc1k::GenEccReConstruct(&host, page.data()));
    EXPECT_EQ(page, want);
    EXPECT_EQ(host.liveAllocations(), 0u);

    // Every allocation of the two sectors in turn: the page stays as it was.
    for (int n = 1; n <= 24; ++n) {
        page = before;
        // The count starts anew with this call, so n = 1 fails the first allocation of the next
        // run whatever was allocated before.
        host.failAllocAt(u64(n));
        EXPECT_FALSE(Bch18Ecc1k::GenEccReConstruct(&host, page.data())) << n;
        EXPECT_EQ(page, before) << n;
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
    // The 25th allocation is never reached, so the job makes exactly 24, and the loop above has
    // failed each of them. Setting 0 afterwards turns the failure off.
    host.failAllocAt(25);
    EXPECT_TRUE(Bch18Ecc1k::GenEccReConstruct(&host, page.data()));
    host.failAllocAt(0);
    EXPECT_TRUE(host.memoryErrors().empty());

    Bytes ecc(32, 0xEE);
    host.failAllocAt(1);
    EXPECT_FALSE(Bch18Ecc1k::Ecc_bch_1kIn_Out32Byte(&host, page.data(), ecc.data()));
    EXPECT_EQ(ecc, Bytes(32, 0xEE));
    host.failAllocAt(0);
}

TEST_F(BchHostFaces, EccCaculatorRaisesWithoutStorage) {
    const Bytes d = filled(520, 0xFF);
    Bytes o(7, 0xEE);
    EXPECT_EQ(Bch4Ecc7::ecc_caculator(&host, "..\\Scheme", d.data(), 520, o.data()), 0);
    EXPECT_EQ(o, hex("64 04 19 D8 E1 76 30"));
    EXPECT_EQ(Bch4Ecc7::ecc_caculator(&host, "..\\Scheme", d.data(), 521, o.data()), -1);

    o.assign(7, 0xEE);
    host.failAllocAt(1);
    // callVoid returns false because the encoder raises an error instead of returning a code; a
    // refused length, by contrast, comes back as -1.
    EXPECT_FALSE(host.callVoid([&] { Bch4Ecc7::ecc_caculator(&host, "..\\Scheme", d.data(), 520, o.data()); }));
    host.failAllocAt(0);
    ASSERT_EQ(host.errors().size(), 1u);
    EXPECT_EQ(host.errors()[0].code, 553u);
    EXPECT_EQ(host.errors()[0].message, "Malloc is not successful.");
    // The file name in the error is the one the caller passed in, so the report points to the
    // calling scheme and not to the shared encoder.
    EXPECT_EQ(host.errors()[0].file, "..\\Scheme");
    EXPECT_EQ(o, Bytes(7, 0xEE));
    EXPECT_EQ(host.liveAllocations(), 0u);
}

TEST(BchCodes, BootRomEccStoredReversedInTheSpare) {
    Bytes ecc(30);
    for (int i = 0; i < 30; ++i) ecc[std::size_t(i)] = u8(0x40 + i);
    for (bool bus16 : {false, true}) {
        Bytes spare(64, 0xEE);
        StoreBootRomEcc(ecc.data(), spare.data(), bus16);
        // The 30 bytes take spare bytes 32 to 61; the bytes on either side and at both ends of the
        // spare must stay untouched.
        for (int b : {0, 31, 62, 63}) EXPECT_EQ(spare[std::size_t(b)], 0xEE);
        for (int i = 0; i < 15; ++i) {
            const u8 lo = spare[std::size_t(32 + 2 * i)], hi = spare[std::size_t(33 + 2 * i)];
            // On an 8-bit bus the bytes are fully reversed: spare 32 and 33 get ecc[29] and
            // ecc[28], 0x5D and 0x5C. On a 16-bit bus only the order of the pairs is reversed, so
            // the same two places get 0x5C and 0x5D. The last pair, spare 60 and 61, holds ecc[1]
            // and ecc[0], or ecc[0] and ecc[1].
            EXPECT_EQ(lo, ecc[std::size_t(bus16 ? 28 - 2 * i : 29 - 2 * i)]);
            EXPECT_EQ(hi, ecc[std::size_t(bus16 ? 29 - 2 * i : 28 - 2 * i)]);
        }
    }
}

}  // namespace
