// Reed-Solomon codes: each generator against its constants, each face against its
// worked vectors, and every face against Debian's libfec (the test forms the
// symbols and the packing itself, bit by bit as each code is defined): libfec's parity
// must equal ours, and libfec's decoder must restore our codeword with nroots / 2
// symbols corrupted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "ImxNfcRsEcc.h"
#include "RbaQtx14Rs.h"
#include "ReedSolomonECC.h"
#include "Rs10Ecc512.h"
#include "Rs9Ecc519.h"
#include "RuskaraRs.h"
#include "GaloisField.h"
#include "RsEncoder.h"

extern "C" {
#include <fec.h>
}

namespace {

using Bytes = std::vector<u8>;
using Syms = std::vector<unsigned>;

// mt19937's output sequence is fixed by the C++ standard, so a seed gives the same bytes on every
// platform and a failing seed can be replayed. Each byte is the low eight bits of one 32-bit draw.
Bytes randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b) v = u8(rng());
    return b;
}

// Reads two hex digits at a time and steps over a space found where a pair should start, so "40
// 03" gives 0x40, 0x03. The bound i + 1 < size stops before a lone last digit, which is dropped
// silently; text that is not hex makes std::stoul throw.
Bytes hex(const std::string& s) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < s.size();) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(u8(std::stoul(s.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

Bytes filled(std::size_t n, u8 v) { return Bytes(n, v); }

// n bytes of fill, the listed places set.
Bytes bytesWith(std::size_t n, u8 fill, std::initializer_list<std::pair<std::size_t, u8>> set = {}) {
    Bytes b(n, fill);
    // Places are written in list order, so a repeated place keeps its last value. Nothing checks
    // the index: each one must be below n.
    for (auto [at, v] : set) b[at] = v;
    return b;
}

// Byte i = i mod 256 for the first `count` bytes of n bytes of fill.
Bytes ramp(std::size_t n, std::size_t count, u8 fill) {
    Bytes b(n, fill);
    // Writes without a bounds check, so count may not exceed n. The cast wraps: byte 255 is 0xFF
    // and byte 256 is 0x00 again.
    for (std::size_t i = 0; i < count; ++i) b[i] = u8(i);
    return b;
}

// Bit 0 is the lowest bit of byte 0, so k = 9 reads bit 1 of byte 1. The 9-bit codes count their
// stream this way.
unsigned bitOf(const Bytes& b, std::size_t k) { return (b[k / 8] >> (k % 8)) & 1; }

// Inverted stream of the first L bits, 9-bit symbols from bit 0.
Syms rs9Symbols(const Bytes& b, std::size_t L) {
    // Rounds up to whole symbols. 4152 bits give (4152 + 8) / 9 = 462 symbols, the last holding
    // only 4152 - 461 * 9 = 3 stream bits with its upper six left at zero; 4158 bits fill the same
    // 462 symbols exactly.
    Syms s((L + 8) / 9, 0);
    // A clear bit sets the symbol bit. Bytes of 0xFF therefore form an all-zero message with zero
    // parity, and since the packing inverts again, an erased sector gets check bytes of 0xFF.
    for (std::size_t k = 0; k < L; ++k)
        if (!bitOf(b, k)) s[k / 9] |= 1u << (k % 9);
    return s;
}

// ---------------- generators ----------------

u32 alphaPow(int m, u32 poly, u32 e) { return ecc::gfPowSlow(2, e, m, poly); }

// Coefficients are compared from x^0 upward. The tables leave out the leading coefficient, which
// is 1 because the generator is a product of monic factors, so it is appended before comparing;
// this also pins the length at nroots + 1.
TEST(RsGenerator, EachCodesGeneratorHasItsListedCoefficients) {
    struct Case {
        const char* name;
        ecc::RsCode code;
        std::vector<u32> g;  // g0 .. g(nroots-1); g(nroots) = 1
    };
    const Case cases[] = {
        {"RS9", Rs9Ecc519::kCode, {0x0C5, 0x0A2, 0x17D, 0x003, 0x09E, 0x13A, 0x1AD, 0x1FE}},
        {"RS10 alpha^1..8", ReedSolomonECC::kCode, {0x344, 0x24B, 0x03A, 0x3A0, 0x297, 0x143, 0x033, 0x1FE}},
        {"Rs10Ecc512", Rs10Ecc512::kCode, {836, 587, 58, 928, 663, 323, 51, 510}},
        {"RbaQtx14", RbaQtx14Rs::kCode, {836, 587, 58, 928, 663, 323, 51, 510}},
        {"Ruskara", RuskaraRs::kCode, {0x120, 0x1C7, 0x011, 0x3EE, 0x326, 0x03F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ecc::RsEncoder* enc = ecc::rsCode(c.code);
        // Must be an ASSERT: the next statements dereference the pointer, and leaving the test
        // here turns a refused code into a failure instead of a crash.
        ASSERT_NE(enc, nullptr);
        std::vector<u32> want = c.g;
        want.push_back(1);
        const auto g = enc->generator();
        EXPECT_EQ(std::vector<u32>(g.begin(), g.end()), want);
    }
    // The same coefficients given as powers of alpha.
    const u32 rs9[] = {36, 427, 227, 130, 112, 121, 209, 400};
    // The first entry of each table can be checked by hand. The constant term is the product of
    // the roots, so its exponent is their sum: 1 + 2 + ... + 8 = 36 for the two eight-root codes,
    // and 0 + 1 + ... + 5 = 15 for the six-root code whose roots start at alpha^0.
    const u32 rs10[] = {36, 567, 403, 407, 607, 398, 385, 540};
    const u32 rusk[] = {15, 976, 308, 603, 303, 966};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ecc::rsCode(Rs9Ecc519::kCode)->generator()[std::size_t(i)], alphaPow(9, 0x211, rs9[i]));
        EXPECT_EQ(ecc::rsCode(Rs10Ecc512::kCode)->generator()[std::size_t(i)], alphaPow(10, 0x409, rs10[i]));
    }
    // This code has six roots, so it cannot share the loop above, which runs to eight.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ecc::rsCode(RuskaraRs::kCode)->generator()[std::size_t(i)], alphaPow(10, 0x409, rusk[i]));
    const auto gx = RbaQtx14Rs::gx;
    const auto g = ecc::rsCode(RbaQtx14Rs::kCode)->generator();
    // The four-iterator form compares lengths as well, so gx must hold the leading 1 and nothing
    // beyond it.
    EXPECT_TRUE(std::equal(gx.begin(), gx.end(), g.begin(), g.end()));
}

// A refused code comes back as a null pointer, so callers have to test the result before using it.
// The second case would leave no room for a message: 15 check symbols already fill the whole
// 15-symbol word of GF(2^4).
TEST(RsGenerator, RefusesCodesWithoutAField) {
    EXPECT_EQ(ecc::rsCode({9, 0x213, 1, 8}), nullptr);  // not primitive
    EXPECT_EQ(ecc::rsCode({4, 0x13, 1, 15}), nullptr);  // nroots = 2^m - 1
    // No roots and 65 roots are both refused, although 65 would still fit in a word of 1023
    // symbols.
    EXPECT_EQ(ecc::rsCode({10, 0x409, 1, 0}), nullptr);
    EXPECT_EQ(ecc::rsCode({10, 0x409, 1, 65}), nullptr);
}

// dec2gf maps an exponent to its field element and gf2dec maps back. The powers are recomputed
// with the slow reference arithmetic, so a wrong table entry shows up at its own index.
TEST(Rs9Tables, Dec2gfAndGf2decAreTheFieldsPowersAndLogs) {
    using Rs9Ecc519::dec2gf;
    using Rs9Ecc519::gf2dec;
    EXPECT_EQ(dec2gf[0], 1u);
    EXPECT_EQ(dec2gf[9], 0x11u);  // x^9 = x^4 + 1
    // alpha has order 511, so the power table wraps: entry 511 repeats entry 0.
    EXPECT_EQ(dec2gf[511], 1u);
    // Zero is no power of alpha and has no logarithm; its entry is just a filler. Code that uses
    // the table has to treat zero separately.
    EXPECT_EQ(gf2dec[0], 0u);
    EXPECT_EQ(gf2dec[1], 511u);
    for (u32 i = 0; i < 511; ++i) {
        EXPECT_EQ(dec2gf[i], alphaPow(9, 0x211, i));
        // Exponent 0 is left out because the element 1 is logged as 511, the other exponent that
        // gives 1, so the round trip from 0 would yield 511.
        if (i) {
            EXPECT_EQ(gf2dec[dec2gf[i]], i);
        }
    }
}

// ---------------- BinaryGaloisField and ReedSolomonECC ----------------

TEST(BinaryGaloisField, MultiplyAlphaFromIndexAndOrder) {
    const BinaryGaloisField f;
    std::mt19937 rng(5);
    for (int i = 0; i < 2000; ++i) {
        // Masking keeps both operands proper 10-bit field elements, where the fast and the slow
        // multiplication have to agree. Zero can be drawn too.
        const u32 a = rng() & 0x3FF, b = rng() & 0x3FF;
        EXPECT_EQ(f.Multiply(a, b), ecc::gfMulSlow(a, b, 10, 0x409));
    }
    // a is taken in its low 16 bits, reduced with the rest: x^10 = x^3 + 1.
    EXPECT_EQ(f.Multiply(0x400, 1), 0x009u);
    // Bit 16 falls away, leaving 2 * 0x200 = x * x^9 = x^10, which reduces to x^3 + 1 = 9.
    EXPECT_EQ(f.Multiply(0x10000 | 0x002, 0x200), 0x009u);
    EXPECT_EQ(f.AlphaFromIndex(0), 1u);
    EXPECT_EQ(f.AlphaFromIndex(10), 0x009u);
    EXPECT_EQ(f.AlphaFromIndex(1023), 1u);
    // Exponents wrap at 1023, the number of non-zero elements: 1023 + 5 gives alpha^5 = 0x20,
    // which needs no reduction yet.
    EXPECT_EQ(f.AlphaFromIndex(1023 + 5), 0x020u);
    struct Case {
        u32 v, order;
    };
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{0x3FF, 9}, Case{0x400, 10},
                   Case{0x80000000u, 31}, Case{0xFFFFFFFFu, 31}}) {
        // The order is the position of the highest set bit, that is, the degree of the polynomial.
        // 0 and 1 both give 0, so the result alone cannot tell the zero polynomial from the
        // constant 1.
        EXPECT_EQ(BinaryGaloisField::Order(c.v), c.order) << c.v;
    }
    const BinaryGaloisField copy(f);
    EXPECT_EQ(copy.Multiply(0x123, 0x321), f.Multiply(0x123, 0x321));
}

TEST(ReedSolomonECC, ParametersAndGeneratorBuiltOneFactorAtATime) {
    const ReedSolomonECC rs;
    EXPECT_EQ(ReedSolomonECC::n, 520);
    EXPECT_EQ(ReedSolomonECC::k, 512);
    EXPECT_EQ(ReedSolomonECC::t, 4);
    // The generator multiplied out one factor at a time through the field's own operations.
    const BinaryGaloisField& f = rs.Field();
    // Only g[0] becomes 1, the rest zero: the empty product from which the factors are multiplied
    // up.
    std::array<u32, 9> g{1};
    u32 sum = 0;
    // After round i, g holds the product of (x + alpha^1) to (x + alpha^i). Round 1 gives {2, 1};
    // round 2 sets g[2] = 1, g[1] = alpha^2 * 1 ^ 2 = 6 and g[0] = alpha^3 = 8.
    for (u32 i = 1; i <= 8; ++i) {
        sum += i;
        g[i] = 1;
        // j has to run downward, since g[j] needs g[j - 1] from the previous round; running upward
        // would mix in values already updated. A zero coefficient adds no product, so it just
        // takes its lower neighbour.
        for (u32 j = i - 1; j >= 1; --j) g[j] = g[j] ? f.Multiply(f.AlphaFromIndex(i), g[j]) ^ g[j - 1] : g[j - 1];
        // The constant term is the product of the roots so far, alpha^(1 + ... + i). It is set
        // after the inner loop because the step for j = 1 still reads the old g[0].
        g[0] = f.AlphaFromIndex(sum);
    }
    EXPECT_EQ(rs.Generator(), g);
    EXPECT_EQ(rs.Generator(), (std::array<u32, 9>{0x344, 0x24B, 0x03A, 0x3A0, 0x297, 0x143, 0x033, 0x1FE, 1}));
}

// ---------------- worked vectors ----------------

struct Vector {
    const char* name;
    Bytes input;
    // Expected check bytes as hex text, decoded by hex() when compared.
    const char* ecc;
};

// The nine-byte sector code: calc_ecc writes spare[7 .. 15] only.
TEST(Rs9Ecc519, WorkedVectors) {
    const Vector cases[] = {
        {"519 x FF", filled(519, 0xFF), "FF FF FF FF FF FF FF FF FF"},
        {"abc then FF", bytesWith(519, 0xFF, {{0, 'a'}, {1, 'b'}, {2, 'c'}}), "CF 69 B3 A3 4B 2E 9A 76 B3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes& in = c.input;
        // The 0x5A fill makes a stray write to the first seven spare bytes visible.
        Bytes spare = filled(16, 0x5A);
        EXPECT_EQ(Rs9Ecc519::calc_ecc(in.data(), spare.data()), 0);
        EXPECT_EQ(Bytes(spare.begin(), spare.begin() + 7), filled(7, 0x5A));
        EXPECT_EQ(Bytes(spare.begin() + 7, spare.end()), hex(c.ecc));
    }
}

// Every bit of bytes 0 to 518 counts (bits 5 to 7 of byte 518 are the last
// symbol); the inputs are exactly 519 bytes, so a read beyond is caught by the
// sanitizer build. The symbol order itself is checked against libfec below.
TEST(Rs9Ecc519, EveryBitOfTheSectorImageCounts) {
    // A flipped bit changes one message symbol. Every non-zero codeword of this code has at least
    // nine non-zero symbols, so the eight check symbols must change; equal output would mean the
    // bit was not read.
    const Bytes base = randomBytes(519, 11);
    Bytes ref(16), out(16);
    Rs9Ecc519::calc_ecc(base.data(), ref.data());
    for (std::size_t at : {0u, 1u, 258u, 517u, 518u})
        for (int bit = 0; bit < 8; ++bit) {
            Bytes b = base;
            b[at] ^= u8(1 << bit);
            Rs9Ecc519::calc_ecc(b.data(), out.data());
            EXPECT_NE(out, ref) << at << " " << bit;
        }
}

TEST(Rs9Ecc519, CalcSparePacksRegistersAndRefusesOtherLengths) {
    // Registers of the "abc" vector (reg[i] the coefficient of x^i), from libfec.
    const Bytes in = bytesWith(519, 0xFF, {{0, 'a'}, {1, 'b'}, {2, 'c'}});
    Syms data = rs9Symbols(in, 4152), parity(8);
    // The last argument is libfec's padding for a shortened code, the zero symbols assumed in
    // front of the message: 511 - 8 - 462 = 41. Data, padding and parity together must make up the
    // full 511 symbols.
    void* rs = init_rs_int(9, 0x211, 1, 1, 8, 511 - 8 - int(data.size()));
    ASSERT_NE(rs, nullptr);
    encode_rs_int(rs, data.data(), parity.data());
    free_rs_int(rs);
    unsigned reg[8];
    // libfec puts the highest coefficient first while the registers are indexed by power, so the
    // order is turned round: reg[7] = parity[0] and reg[0] = parity[7].
    for (int i = 0; i < 8; ++i) reg[i] = parity[std::size_t(7 - i)];
    Bytes sector = filled(528, 0x11);
    EXPECT_EQ(Rs9Ecc519::calc_spare(1, 4, reg, sector.data()), 0);
    EXPECT_EQ(sector, filled(528, 0x11));  // a non-zero flag stores nothing
    EXPECT_EQ(Rs9Ecc519::calc_spare(0, 4, reg, sector.data()), 0);
    EXPECT_EQ(Bytes(sector.begin() + 519, sector.end()), hex("CF 69 B3 A3 4B 2E 9A 76 B3"));
    EXPECT_EQ(Bytes(sector.begin(), sector.begin() + 519), filled(519, 0x11));

    // The second function takes no flag but must pack the same registers into the same nine bytes
    // at offset 519.
    Bytes s2 = filled(528, 0x22);
    EXPECT_EQ(ImxNfcRsEcc::calc_spare(4, reg, s2.data()), 0);
    EXPECT_EQ(Bytes(s2.begin() + 519, s2.end()), hex("CF 69 B3 A3 4B 2E 9A 76 B3"));
}

class Rs9Assert : public testkit::HostFixture {};

// These calls run in two stages whose order matters: before registerHost() a wrong n returns -1
// and leaves a debug message, afterwards the same call throws HostError.
TEST_F(Rs9Assert, CalcSpareWithNOtherThan4RaisesAndStoresNothing) {
    unsigned reg[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The buffer is longer than a 528-byte sector, so a store a little past the check bytes would
    // also show in the final comparison.
    Bytes sector = filled(540, 0x33);
    // Without a host the raise only reaches the debug channel.
    for (int n : {0, 3, 5, 8}) {
        EXPECT_EQ(Rs9Ecc519::calc_spare(0, n, reg, sector.data()), -1) << n;
        EXPECT_EQ(ImxNfcRsEcc::calc_spare(n, reg, sector.data()), -1) << n;
    }
    // The non-zero flag takes precedence over the wrong n: the result is 0, not -1.
    EXPECT_EQ(Rs9Ecc519::calc_spare(1, 5, reg, sector.data()), 0);  // stores nothing anyway
    EXPECT_EQ(sector, filled(540, 0x33));
    EXPECT_NE(debugText().find("assert failed: n==4"), std::string::npos);
    registerHost();
    EXPECT_THROW(Rs9Ecc519::calc_spare(0, 5, reg, sector.data()), HostError);
    EXPECT_THROW(ImxNfcRsEcc::calc_spare(5, reg, sector.data()), HostError);
    // Only the two throwing calls are counted; those made before the host was registered are not
    // recorded there. The ASSERT protects the indexing that follows.
    ASSERT_EQ(host.errors().size(), 2u);
    EXPECT_EQ(host.errors()[0].code, 32u);
    EXPECT_EQ(host.errors()[0].message, "assert failed: n==4");
    EXPECT_EQ(sector, filled(540, 0x33));
}

// The controller's two variants over one 528-byte sector (and the table sectors of
// the NFC table scheme).
struct ImxVector {
    const char* name;
    Bytes sector;
    const char* imx25;
    const char* imx35;
};

// A table sector: bytes 0 to 511 of 0xFF but byte 0, then "Bbt0", 01, FF, FF.
Bytes tableSector(u8 byte0) {
    return bytesWith(528, 0xFF, {{0, byte0}, {512, 0x42}, {513, 0x62}, {514, 0x74}, {515, 0x30}, {516, 0x01}});
}

TEST(ImxNfcRsEcc, WorkedVectorsOfBothVariants) {
    Bytes zeros = filled(528, 0xFF);
    std::fill_n(zeros.begin(), 512, 0);
    // Byte 519 is what separates the variants. The i.MX25 stream is 4152 bits and ends with byte
    // 518; the i.MX35 stream is 4158 bits and takes six bits of byte 519 as well. Where that byte
    // is 0xFF the extra bits invert to zero, so both columns agree; only the row that clears it
    // differs.
    const ImxVector cases[] = {
        {"erased", filled(528, 0xFF), "FF FF FF FF FF FF FF FF FF", "FF FF FF FF FF FF FF FF FF"},
        {"zero data", zeros, "0C E7 1C A0 93 3F 41 13 8F", "0C E7 1C A0 93 3F 41 13 8F"},
        {"ramp data", ramp(528, 512, 0xFF), "2E 67 96 7C 27 30 F7 27 9A", "2E 67 96 7C 27 30 F7 27 9A"},
        {"byte 0 FE", bytesWith(528, 0xFF, {{0, 0xFE}}), "D3 9C 56 54 FE 1B 91 89 CC", "D3 9C 56 54 FE 1B 91 89 CC"},
        {"byte 519 00", bytesWith(528, 0xFF, {{519, 0x00}}), "FF FF FF FF FF FF FF FF FF",
         "D2 D4 C8 45 65 DE 2C D7 D3"},
        {"table, no bad blocks", tableSector(0xFF), "C8 7C A1 AC F5 D9 62 B7 EB", "C8 7C A1 AC F5 D9 62 B7 EB"},
        {"table, bad blocks 1-3", tableSector(0x03), "28 A8 36 05 0B 37 4F 36 2F", "28 A8 36 05 0B 37 4F 36 2F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sector at offset 528 of a page whose other bytes must not count.
        Bytes page = randomBytes(4 * 528, 3);
        std::copy(c.sector.begin(), c.sector.end(), page.begin() + 528);
        // The functions get a writable page, so a copy is kept to prove that they leave it
        // unchanged.
        const Bytes before = page;
        Bytes e25(9), e35(9);
        ImxNfcRsEcc::ComputeNFC_ECC_IMX25(page.data(), e25.data(), 528);
        ImxNfcRsEcc::ComputeNFC_ECC_IMX35(page.data(), e35.data(), 528);
        EXPECT_EQ(e25, hex(c.imx25));
        EXPECT_EQ(e35, hex(c.imx35));
        EXPECT_EQ(page, before);
    }
}

// The longer stream ends at bit 4158 = 519 * 8 + 6, that is, after bit 5 of byte 519. Flipping
// anything from there on must leave the check bytes as they were.
TEST(ImxNfcRsEcc, Bytes520To527NeverCount) {
    Bytes s = randomBytes(528, 9), e(9), f(9);
    ImxNfcRsEcc::ComputeNFC_ECC_IMX35(s.data(), e.data(), 0);
    ImxNfcRsEcc::ComputeNFC_ECC_IMX25(s.data(), f.data(), 0);
    for (int i = 520; i < 528; ++i) s[std::size_t(i)] ^= 0xA5;
    Bytes e2(9), f2(9);
    ImxNfcRsEcc::ComputeNFC_ECC_IMX35(s.data(), e2.data(), 0);
    ImxNfcRsEcc::ComputeNFC_ECC_IMX25(s.data(), f2.data(), 0);
    EXPECT_EQ(e, e2);
    EXPECT_EQ(f, f2);
    // Bits 6 and 7 of byte 519 are beyond the i.MX35 stream too.
    s[519] ^= 0xC0;
    ImxNfcRsEcc::ComputeNFC_ECC_IMX35(s.data(), e2.data(), 0);
    EXPECT_EQ(e, e2);
}

class ImxTrace : public testkit::HostFixture {};

TEST_F(ImxTrace, Imx25TracesItsNineBytesInOneLine) {
    Bytes s = filled(528, 0xFF);
    std::fill_n(s.begin(), 512, 0);
    Bytes e(9);
    ImxNfcRsEcc::ComputeNFC_ECC_IMX25(s.data(), e.data(), 0);
    // The trace pads each byte to two places with a space, not a zero: 0x0C prints as " C", hence
    // the two spaces after the colon.
    EXPECT_EQ(debugText(), "ECC :  C E7 1C A0 93 3F 41 13 8F \n");
    // Cleared so that the next check sees only what the i.MX35 variant writes, which must be
    // nothing.
    ose::DebugChannel::instance().clear();
    ImxNfcRsEcc::ComputeNFC_ECC_IMX35(s.data(), e.data(), 0);
    EXPECT_EQ(debugText(), "");
}

TEST(Rs10Sector, WorkedVectors) {
    const Vector cases[] = {
        {"zeros", filled(512, 0), "00 00 00 00 00 00 00 00 00 00"},
        {"byte 511 = 1", bytesWith(512, 0, {{511, 1}}), "44 2F A9 03 E8 97 0E 35 83 7F"},
        {"FF", filled(512, 0xFF), "3F 27 56 F5 29 D8 61 D9 9D 14"},
        {"byte 0 = 1", bytesWith(512, 0, {{0, 1}}), "5C 5C D9 72 C7 93 07 A1 BD 73"},
    };
    const ReedSolomonECC rs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes& in = c.input;
        // Eight 10-bit check symbols fill exactly 10 bytes. The free function gets two guard bytes
        // more, to show that it stops there.
        Bytes a = filled(12, 0xEE), b(10);
        Compute512_ReedSolomon(in.data(), a.data());
        rs.Encode(in.data(), b.data());
        EXPECT_EQ(Bytes(a.begin(), a.begin() + 10), hex(c.ecc));
        EXPECT_EQ(Bytes(a.begin() + 10, a.end()), filled(2, 0xEE));
        EXPECT_EQ(b, hex(c.ecc));
    }
}

TEST(Rs10Ecc512, AllFFMessagesHaveAllFFParityAndLengthsAreChecked) {
    // 1015 = 1023 - 8 is the longest message the code can carry. Message bytes are complemented on
    // the way in, so 0xFF at any length is a zero message; its zero parity is complemented on the
    // way out and becomes 0xFF.
    for (std::size_t len : {512u, 8u, 1u, 1015u}) {
        const Bytes m = filled(len, 0xFF);
        Bytes p(10, 0);
        EXPECT_TRUE(Rs10Ecc512::Encode(m.data(), len, p.data())) << len;
        EXPECT_EQ(p, filled(10, 0xFF)) << len;
    }
    // One symbol too many and an empty message are both refused, and the output keeps its 0x77
    // fill.
    Bytes m(1016, 0), p = filled(10, 0x77);
    EXPECT_FALSE(Rs10Ecc512::Encode(m.data(), 1016, p.data()));
    EXPECT_FALSE(Rs10Ecc512::Encode(m.data(), 0, p.data()));
    EXPECT_EQ(p, filled(10, 0x77));
}

// RBAQTX14: parity of d[0..511], s[0..5] into s[6..15].
TEST(RbaQtx14Rs, WorkedVectorAndSpareBytesKept) {
    const Bytes d(512, 0);
    Bytes s = filled(16, 0xFF);
    // The spare is input and output at once: its first six bytes are part of the message and must
    // be in place before the call, while the parity goes behind them.
    RbaQtx14Rs::Calculate_ECC(d.data(), s.data());
    EXPECT_EQ(Bytes(s.begin(), s.begin() + 6), filled(6, 0xFF));
    EXPECT_EQ(Bytes(s.begin() + 6, s.end()), hex("83 5D 1B FB F9 E3 C5 0A D1 CA"));
}

TEST(RuskaraRs, WorkedVectors) {
    const Vector cases[] = {
        {"zeros", filled(520, 0), "00 00 00 00 00 00 00 00"},
        {"FF", filled(520, 0xFF), "0A DD C5 F4 61 41 F2 CB"},
        {"ramp", ramp(520, 520, 0), "06 DF 47 63 80 20 F7 41"},
        {"01 first", bytesWith(520, 0, {{0, 1}}), "0A D0 81 D5 D0 98 9E 4D"},
        {"01 last", bytesWith(520, 0, {{519, 1}}), "0F 95 91 F0 AC D0 C7 4B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes& in = c.input;
        // Laid out as 520 message bytes, 8 check bytes and 2 guard bytes.
        Bytes out = filled(530, 0xEE);
        RuskaraRs::shm_gen_ecc520(in.data(), out.data());
        EXPECT_EQ(Bytes(out.begin() + 520, out.begin() + 528), hex(c.ecc));
        EXPECT_EQ(Bytes(out.begin() + 528, out.end()), filled(2, 0xEE));
        for (int w = 0; w < 520; w += 4)
            for (int t = 0; t < 4; ++t) ASSERT_EQ(out[std::size_t(w + t)], in[std::size_t(w + 3 - t)]);
        // In place gives the same bytes.
        Bytes inPlace = in;
        // The message must be given room for its eight check bytes before it is encoded in place.
        // Since each 4-byte group is written back reversed, in-place use works only if a group is
        // read whole before it is stored.
        inPlace.resize(528);
        RuskaraRs::ecc_gen_ecc(inPlace.data(), inPlace.data());
        EXPECT_EQ(inPlace, Bytes(out.begin(), out.begin() + 528));
    }
    const Bytes in = ramp(520, 520, 0);
    Bytes out(528);
    RuskaraRs::shm_gen_ecc520(in.data(), out.data());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), hex("03 02 01 00 07 06 05 04"));
}

// ---------------- the core's adapters ----------------

TEST(RsEncoder, RefusesMessagesItCannotRead) {
    const ecc::RsEncoder& rs9 = *ecc::rsCode(Rs9Ecc519::kCode);
    const ecc::RsEncoder& rs10 = *ecc::rsCode(ReedSolomonECC::kCode);
    const Bytes data(1100, 0);
    // Filled with 7 so that a refused call which had already written to the remainder would be
    // noticed.
    u32 rem[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    struct Case {
        const char* name;
        const ecc::RsEncoder* enc;
        std::size_t bytes;
        ecc::RsSymbols how;
    };
    // Each case breaks one limit. 519 bytes hold 4152 bits, one fewer than asked for; 503 = 511 -
    // 8 symbols is the most a message may have, and one bit more needs a 504th; 518 is no multiple
    // of 4; 516 does divide by 3, so there the group size itself is refused.
    const Case cases[] = {
        {"stream longer than the data", &rs9, 519, ecc::RsSymbols::bitStream(4153, true)},
        {"stream of no bits", &rs9, 519, ecc::RsSymbols::bitStream(0, false)},
        {"stream above 503 symbols", &rs9, 1100, ecc::RsSymbols::bitStream(503 * 9 + 1, false)},
        {"byte symbols, 1016 of them", &rs10, 1016, ecc::RsSymbols::bytes()},
        {"partial 4-byte group", &rs10, 518, ecc::RsSymbols::bytes(0, false, 4)},
        {"group of 3", &rs10, 516, ecc::RsSymbols::bytes(0, false, 3)},
        {"no bytes", &rs10, 0, ecc::RsSymbols::bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.enc->remainder(std::span<const u8>(data.data(), c.bytes), c.how, rem));
        EXPECT_EQ(rem[0], 7u);
    }
    // The largest stream that is accepted: 503 * 9 = 4527 bits, which 566 bytes (4528 bits) just
    // hold.
    EXPECT_TRUE(rs9.remainder(std::span<const u8>(data.data(), 566), ecc::RsSymbols::bitStream(503 * 9, false), rem));
    const ecc::RsEncoder& rs4 = *ecc::rsCode({4, 0x13, 1, 4});
    EXPECT_EQ(rs4.symbolCount(8, ecc::RsSymbols::bytes()), 0u);  // a byte does not fit a 4-bit symbol
}

TEST(RsEncoder, PackingLaysTheStreamAsDescribed) {
    // Two 4-bit check symbols 0x3 (x^0) and 0x4 (x^1) of a GF(2^4) code.
    const ecc::RsEncoder& rs = *ecc::rsCode({4, 0x13, 1, 2});
    // Indexed by power, lowest first, whereas the default packing starts with the highest.
    const u32 rem[2] = {0x3, 0x4};
    struct Case {
        ecc::RsPacking how;
        const char* bytes;
    };
    const Case cases[] = {
        {{}, "34"},                        // stream 0010 1100: x^1 first, each from bit 0, bytes from bit 0
        {{.highFirst = false}, "43"},      // 1100 0010
        {{.symbolMsbFirst = true}, "C2"},  // 0100 0011
        {{.byteMsbFirst = true}, "2C"},    // 0010 1100 from bit 7
        {{.complement = true}, "CB"},
        {{.leadZeroBits = 4}, "40 03"},  // 0000 0010 1100 0000
        {{.leadZeroBits = 4, .le16Words = true}, "03 40"},
    };
    for (const auto& c : cases) {
        // The size follows from the packing: two 4-bit symbols take one byte, and four leading
        // zero bits make it 12 bits and so two bytes, the last four bits being zero. With 16-bit
        // little-endian words the bytes of each pair change places, 40 03 becoming 03 40.
        Bytes out(rs.packedBytes(c.how), 0xEE);
        EXPECT_TRUE(rs.pack(rem, out, c.how));
        EXPECT_EQ(out, hex(c.bytes)) << c.bytes;
    }
    Bytes shortOut(1, 0xEE);
    // Three refusals: 12 bits do not fit into one byte, one check symbol is passed where the code
    // has two, and the count of leading bits is negative. None of them may touch the output.
    EXPECT_FALSE(rs.pack(rem, shortOut, {.leadZeroBits = 4}));
    EXPECT_FALSE(rs.pack(std::span<const u32>(rem, 1), shortOut, {}));
    EXPECT_FALSE(rs.pack(rem, shortOut, {.leadZeroBits = -1}));
    EXPECT_EQ(shortOut, filled(1, 0xEE));
}

// ---------------- libfec as the independent reference ----------------

// A code face as the test sees it: the message symbols its definition forms from
// the bytes, the face's check bytes, and the packing of its definition.
struct Face {
    const char* name;
    int m;
    u32 poly;
    // fcr is the exponent of the first root; the roots are alpha^fcr to alpha^(fcr + nroots - 1).
    int fcr, nroots;
    std::size_t bytes;                          // message bytes the face reads
    std::function<Syms(const Bytes&)> symbols;  // highest coefficient first
    std::function<Bytes(const Bytes&)> encode;  // the face's check bytes
    std::function<Bytes(const Syms&)> pack;     // libfec parity (x^(nroots-1) first) -> bytes
};

// 72-bit stream p7 .. p0, each from bit 0; byte k = stream bits 8k .. 8k+7 from bit 0, inverted.
Bytes rs9Pack(const Syms& p) {
    // p[0] is the x^7 symbol, so the highest coefficient fills the lowest bits. Symbol 1, bit 0 is
    // stream bit 9 and lands in byte 1, bit 1. The 72 bits fill nine bytes exactly, so the
    // inversion at the end touches no padding.
    Bytes e(9, 0);
    for (std::size_t i = 0; i < 8; ++i)
        for (int t = 0; t < 9; ++t) {
            const std::size_t k = i * 9 + std::size_t(t);
            if ((p[i] >> t) & 1) e[k / 8] |= u8(1 << (k % 8));
        }
    for (auto& v : e) v = u8(~v);
    return e;
}

// 80-bit value Q0 + Q1 * 2^10 + ... + Q7 * 2^70, least significant byte first.
Bytes pack80le(const Syms& q) {
    // q[0] takes the lowest bits, so the caller decides the coefficient order by the order it
    // passes. Bit 0 of q[1] is bit 10 of the value: byte 1, bit 2.
    Bytes e(10, 0);
    for (std::size_t i = 0; i < 8; ++i)
        for (int t = 0; t < 10; ++t) {
            const std::size_t k = i * 10 + std::size_t(t);
            if ((q[i] >> t) & 1) e[k / 8] |= u8(1 << (k % 8));
        }
    return e;
}

// Each entry states a code twice: once as symbols and packing written out from its definition,
// once as a call to the real function. Keep the two independent; borrowing the library's own
// helpers here would let a shared mistake pass.
std::vector<Face> faces() {
    std::vector<Face> f;
    f.push_back({"calc_ecc", 9, 0x211, 1, 8, 519, [](const Bytes& b) { return rs9Symbols(b, 4152); },
                 [](const Bytes& b) {
                     Bytes spare(16);
                     Rs9Ecc519::calc_ecc(b.data(), spare.data());
                     return Bytes(spare.begin() + 7, spare.end());
                 },
                 rs9Pack});
    f.push_back({"ComputeNFC_ECC_IMX25", 9, 0x211, 1, 8, 528, [](const Bytes& b) { return rs9Symbols(b, 4152); },
                 [](const Bytes& b) {
                     Bytes s = b, e(9);
                     ImxNfcRsEcc::ComputeNFC_ECC_IMX25(s.data(), e.data(), 0);
                     return e;
                 },
                 rs9Pack});
    // Six bits longer than the entry above, so the low six bits of byte 519 are encoded too. The
    // symbol count stays 462.
    f.push_back({"ComputeNFC_ECC_IMX35", 9, 0x211, 1, 8, 528, [](const Bytes& b) { return rs9Symbols(b, 4158); },
                 [](const Bytes& b) {
                     Bytes s = b, e(9);
                     ImxNfcRsEcc::ComputeNFC_ECC_IMX35(s.data(), e.data(), 0);
                     return e;
                 },
                 rs9Pack});
    f.push_back({"Compute512_ReedSolomon", 10, 0x409, 1, 8, 512,
                 [](const Bytes& b) { return Syms(b.begin(), b.end()); },
                 [](const Bytes& b) {
                     Bytes e(10);
                     Compute512_ReedSolomon(b.data(), e.data());
                     return e;
                 },
                 [](const Syms& p) { return pack80le(Syms(p.rbegin(), p.rend())); }});  // p0 first
    for (std::size_t len : {512u, 8u})
        f.push_back({len == 512 ? "Rs10Ecc512 512" : "Rs10Ecc512 8", 10, 0x409, 1, 8, len,
                     [](const Bytes& b) {
                         Syms s;
                         // Complemented within eight bits only, leaving the top two bits of the
                         // 10-bit symbol zero. The check symbols, by contrast, are complemented
                         // over all ten bits with 0x3FF.
                         for (u8 v : b) s.push_back(v ^ 0xFFu);
                         return s;
                     },
                     [](const Bytes& b) {
                         Bytes e(10);
                         EXPECT_TRUE(Rs10Ecc512::Encode(b.data(), b.size(), e.data()));
                         return e;
                     },
                     [](const Syms& p) {  // x^7 first, each complemented
                         Syms q;
                         for (unsigned v : p) q.push_back(v ^ 0x3FFu);
                         return pack80le(q);
                     }});
    f.push_back({"Calculate_ECC", 10, 0x409, 1, 8, 518,
                 [](const Bytes& b) {
                     Syms s;
                     // The bytes of each pair are swapped: b[1], b[0], b[3], b[2] and so on. The
                     // 518 bytes are even in number, so i + 1 stays in range.
                     for (std::size_t i = 0; i < b.size(); i += 2) {
                         s.push_back(b[i + 1]);
                         s.push_back(b[i]);
                     }
                     return s;
                 },
                 [](const Bytes& b) {
                     // The test message is 512 data bytes followed by the six spare bytes. Those
                     // six move to the front of a 16-byte spare, and the 0xEE behind them is to be
                     // replaced by the parity.
                     Bytes s(b.begin() + 512, b.end());
                     s.resize(16, 0xEE);
                     RbaQtx14Rs::Calculate_ECC(b.data(), s.data());
                     return Bytes(s.begin() + 6, s.end());
                 },
                 [](const Syms& p) {  // R[7] first, each from its top bit; five words, little-endian
                     std::vector<int> bits;
                     for (unsigned v : p)
                         for (int t = 9; t >= 0; --t) bits.push_back((v >> t) & 1);
                     Bytes e;
                     for (int w = 0; w < 5; ++w) {
                         unsigned word = 0;
                         // Earlier stream bits move to the top, so the first of each 16 ends up as
                         // bit 15. The low byte is stored first, which puts the start of the
                         // stream in the second output byte.
                         for (int j = 0; j < 16; ++j) word = (word << 1) | unsigned(bits[std::size_t(16 * w + j)]);
                         e.push_back(u8(word));
                         e.push_back(u8(word >> 8));
                     }
                     return e;
                 }});
    f.push_back({"shm_gen_ecc520", 10, 0x409, 0, 6, 520,
                 [](const Bytes& b) {
                     Syms s;
                     for (std::size_t w = 0; w < b.size(); w += 4)
                         for (int t = 0; t < 4; ++t) {
                             // Walks each 4-byte group from its last byte to its first, the same
                             // reversal the encoder applies to its output.
                             const u8 v = b[w + 3 - std::size_t(t)];
                             unsigned sym = 0;
                             // Mirrors the byte into the top of the symbol: 0x01 becomes 0x200 and
                             // 0x80 becomes 0x004. The two lowest symbol bits stay zero.
                             for (int j = 0; j < 8; ++j)
                                 if ((v >> j) & 1) sym |= 1u << (9 - j);
                             s.push_back(sym);
                         }
                     return s;
                 },
                 [](const Bytes& b) {
                     Bytes out(528);
                     RuskaraRs::shm_gen_ecc520(b.data(), out.data());
                     return Bytes(out.begin() + 520, out.end());
                 },
                 [](const Syms& p) {  // four zero bits, R0 (x^5) first, each from bit 0; bytes from bit 7
                     // Six 10-bit symbols are 60 bits; the four zeros in front bring them to 64,
                     // the eight check bytes.
                     std::vector<int> bits(4, 0);
                     for (unsigned v : p)
                         for (int t = 0; t < 10; ++t) bits.push_back((v >> t) & 1);
                     Bytes e(8, 0);
                     for (std::size_t k = 0; k < 64; ++k)
                         if (bits[k]) e[k / 8] |= u8(0x80 >> (k % 8));
                     return e;
                 }});
    return f;
}

class LibFec : public ::testing::TestWithParam<Face> {};

TEST_P(LibFec, ParityEqualsLibfecAndLibfecRestoresOurCodeword) {
    const Face& face = GetParam();
    // Length of the full code word in symbols: 511 for 9-bit symbols, 1023 for 10-bit ones.
    const int n = (1 << face.m) - 1;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        const Bytes msg = randomBytes(face.bytes, seed);
        Syms data = face.symbols(msg);
        const int k = int(data.size());
        // The padding shortens libfec's code to this message. With 512 symbols over GF(2^10) and
        // eight roots it is 1023 - 8 - 512 = 503.
        void* rs = init_rs_int(face.m, int(face.poly), face.fcr, 1, face.nroots, n - face.nroots - k);
        ASSERT_NE(rs, nullptr);
        Syms parity(std::size_t(face.nroots));
        encode_rs_int(rs, data.data(), parity.data());
        const Bytes ours = face.encode(msg);
        EXPECT_EQ(ours, face.pack(parity));

        // Our bytes are the packing of libfec's parity, so this is our codeword.
        Syms word = data;
        // The code is systematic: a codeword is the message symbols followed by the parity, in the
        // order libfec's decoder expects.
        word.insert(word.end(), parity.begin(), parity.end());
        const Syms clean = word;
        std::mt19937 rng(seed * 7);
        // A set, so the chosen positions are distinct and exactly nroots / 2 symbols are damaged;
        // a repeat would leave fewer errors than the decoder is asked to report.
        std::set<std::size_t> where;
        while (int(where.size()) < face.nroots / 2) where.insert(rng() % word.size());
        // The value is between 1 and n = 2^m - 1, so it is not zero and fits in m bits: each
        // chosen symbol really changes and remains a valid symbol.
        for (auto p : where) word[p] ^= 1u + rng() % unsigned(n);
        // No erasure positions are passed, so the decoder must locate the errors itself. nroots /
        // 2 is the most it can then correct: four symbols, or three for the six-root code. It
        // returns the number corrected.
        const int fixed = decode_rs_int(rs, word.data(), nullptr, 0);
        EXPECT_EQ(fixed, face.nroots / 2);
        EXPECT_EQ(word, clean);
        free_rs_int(rs);
    }
}

INSTANTIATE_TEST_SUITE_P(Faces, LibFec, ::testing::ValuesIn(faces()), [](const auto& info) {
    // GoogleTest requires test names that are unique and made of letters, digits and underscores.
    // "Rs10Ecc512 8" becomes "Rs10Ecc512_8", so face names must still differ after this
    // replacement.
    std::string s = info.param.name;
    for (auto& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return s;
});

TEST(LibFecSymbols, RsEncSymbolsEqualLibfec) {
    const int n = 1023;
    // Padding of 1023 - 8 - 518 = 497 symbols.
    void* rs = init_rs_int(10, 0x409, 1, 1, 8, n - 8 - 518);
    ASSERT_NE(rs, nullptr);
    std::mt19937 rng(4);
    for (int r = 0; r < 10; ++r) {
        // 518 message symbols and eight places for the parity. The 0xDEAD filler is wider than ten
        // bits, so a place left unwritten cannot match a parity symbol by chance.
        std::vector<unsigned> sym(526, 0xDEAD);
        // Uses all ten bits of a symbol, which the byte-based messages above do not reach.
        for (int i = 0; i < 518; ++i) sym[std::size_t(i)] = rng() & 0x3FF;
        Syms parity(8);
        encode_rs_int(rs, sym.data(), parity.data());
        RbaQtx14Rs::rs_enc(sym.data());
        // rs_enc appends its parity to the same array, highest coefficient first as libfec does,
        // so the two compare without reordering.
        EXPECT_EQ(Syms(sym.begin() + 518, sym.end()), parity);
    }
    free_rs_int(rs);
}

}  // namespace
