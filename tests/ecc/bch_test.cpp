// BCH engines: generators and encoders checked against worked values, a bit-serial
// division written here, and the reference decoder of the test support (syndromes,
// Berlekamp-Massey, Chien search), which must see codewords and find injected errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "BCH_ECC_iMX.h"
#include "BootRomBch.h"
#include "BrcmBch.h"
#include "HostFixture.h"
#include "RefBch.h"
#include "SimHost.h"
#include "BchEncoder.h"
#include "GaloisField.h"

namespace {

using Bytes = std::vector<u8>;
using refbch::Word;

// The engine is seeded from the argument and nothing else, so a failing case gets the same bytes
// again on the next run; callers vary the seed to get different data.
Bytes randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b) v = u8(rng());
    return b;
}

// Flips `count` distinct random bits of w and checks that the reference decoder
// finds exactly them.
void expectErrorsLocated(const refbch::Field& f, Word w, int t, int count, unsigned seed) {
    std::mt19937 rng(seed);
    // The set drops repeated positions and keeps the rest sorted, which the comparison below
    // relies on: the located positions must come back in ascending order. count may not exceed
    // w.size(), or the loop that fills the set would not end.
    std::set<std::size_t> flips;
    while (int(flips.size()) < count) flips.insert(rng() % w.size());
    // w was passed by value, so the caller's codeword stays intact and can be used again with
    // another count or seed.
    for (auto p : flips) w[p] ^= 1;
    const auto found = refbch::locateErrors(f, w, t);
    // A failed ASSERT leaves this helper alone, not the calling test, which goes on; the check
    // must still stand before *found is read.
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(std::vector<std::size_t>(flips.begin(), flips.end()), *found);
}

// ---------------- field and generators ----------------

TEST(BchField, TablesFollowThePolynomial) {
    const ecc::GaloisField gf(15, 0x8003);
    ASSERT_TRUE(gf.valid());
    EXPECT_EQ(gf.exp(0), 1u);
    EXPECT_EQ(gf.exp(14), 0x4000u);
    EXPECT_EQ(gf.exp(15), 3u);  // x^15 = x + 1
    // The powers of x repeat after 2^15 - 1 = 32767 steps, so this exponent is back at 1.
    EXPECT_EQ(gf.exp(32767), 1u);

    const ecc::GaloisField g13(13, 0x201B);
    const refbch::Field ref(13, 0x201B);
    std::mt19937 rng(3);
    for (int i = 0; i < 2000; ++i) {
        // Setting bit 0 keeps b nonzero, as div and inv need; a may be zero. Both stay below 2^13,
        // the range of field elements.
        const u32 a = rng() & 0x1FFF, b = (rng() & 0x1FFF) | 1;
        EXPECT_EQ(g13.mul(a, b), ref.mul(a, b));
        EXPECT_EQ(g13.mul(a, b), ecc::gfMulSlow(a, b, 13, 0x201B));
        EXPECT_EQ(g13.mul(g13.div(a, b), b), a);
        EXPECT_EQ(g13.mul(b, g13.inv(b)), 1u);
    }

    // Not primitive: irreducible of order 5, reducible, wrong degree.
    EXPECT_FALSE(ecc::GaloisField(4, 0x1F).valid());
    // 0x2001 is x^13 + 1, which vanishes at 1 and therefore has the factor x + 1.
    EXPECT_FALSE(ecc::GaloisField(13, 0x2001).valid());
    // 0x403 is x^10 + x + 1: its top bit is 10 where degree 13 is asked for.
    EXPECT_FALSE(ecc::GaloisField(13, 0x403).valid());
    // A bad polynomial is reported as an empty generator, so callers can test for that before
    // using the result.
    EXPECT_TRUE(ecc::bchGenerator(4, 0x1F, 1).empty());
}

// Coefficient j becomes bit j. This holds for at most 64 coefficients, since a larger shift of a
// u64 is undefined; the longest table passed here, m = 14 and t = 4, has 14 * 4 + 1 = 57.
u64 asNumber(std::span<const int> g) {
    u64 v = 0;
    for (std::size_t j = 0; j < g.size(); ++j) v |= u64(g[j] & 1) << j;
    return v;
}

TEST(BchGenerator, TablesArePinnedAndVanishAtTheirRoots) {
    // With t = 1 the generator is the minimal polynomial of alpha, which is the field polynomial
    // itself, for m = 13 and m = 14 alike.
    EXPECT_EQ(asNumber(gtx13_1), 0x201Bu);
    EXPECT_EQ(asNumber(gtx14_1), 0x5803u);
    EXPECT_EQ(asNumber(gtx14_4), 0x1B98B3A06375B75u);
    EXPECT_EQ(gtx13_40.size(), 521u);
    EXPECT_EQ(gtx14_40.size(), 561u);
    // A field without tables, or a t outside 1 .. 40, gives an empty span.
    EXPECT_TRUE(gtxTable(12, 4).empty());
    EXPECT_TRUE(gtxTable(13, 41).empty());
    EXPECT_TRUE(gtxTable(14, 0).empty());

    for (int m : {13, 14}) {
        const refbch::Field f(m, m == 13 ? 0x201B : 0x5803);
        for (int t = 1; t <= 40; ++t) {
            const auto g = gtxTable(m, t);
            // Each of the t odd roots 1, 3, ..., 2t - 1 brings a minimal polynomial of degree m,
            // so the degree is m * t and there is one coefficient more.
            ASSERT_EQ(g.size(), std::size_t(m * t + 1));
            EXPECT_EQ(g.back(), 1);
            const std::vector<int> c(g.begin(), g.end());
            // 2t consecutive powers of alpha as roots give a minimum distance of at least 2t + 1,
            // which is what lets t errors be corrected. The generator is built from the odd
            // powers; the even ones follow by squaring and are checked here as well.
            for (int j = 1; j <= 2 * t; ++j) ASSERT_EQ(refbch::evalAt(f, c, u64(j)), 0u) << m << " " << t << " " << j;
        }
    }
}

TEST(BchGenerator, BootRomGeneratorIsTheProductOverItsListedRoots) {
    // Roots: the cosets of 1, 3, ..., 31 modulo 32767.
    std::set<u32> roots;
    // A polynomial with coefficients 0 and 1 that vanishes at alpha^c also vanishes at alpha^(2c),
    // so each starting exponent is doubled 15 times to collect its whole coset. From s = 1 that
    // gives 1, 2, 4, ..., 16384.
    for (u32 s = 1; s <= 31; s += 2)
        for (u32 c = s, k = 0; k < 15; ++k, c = (c * 2) % 32767) roots.insert(c);
    // 16 cosets of 15 exponents each: the total shows that none overlap and none is shorter than
    // 15.
    ASSERT_EQ(roots.size(), 240u);
    std::vector<u32> head(roots.begin(), std::next(roots.begin(), 34));
    std::vector<u32> want;
    // 33 and 35 are missing from the expected list because they belong to cosets whose smallest
    // member is above 31.
    for (u32 r = 1; r <= 32; ++r) want.push_back(r);
    want.push_back(34);
    want.push_back(36);
    EXPECT_EQ(head, want);
    // The largest exponent is 31 * 2^10 = 31744, the five one bits of 31 moved to the top of the
    // 15-bit number.
    EXPECT_EQ(*roots.rbegin(), 31744u);

    const ecc::BinPoly g = ecc::bchGenerator(15, 0x8003, 16);
    // One linear factor for each of the 240 roots gives degree 240, hence 241 coefficients and 30
    // bytes of parity.
    ASSERT_EQ(g.size(), 241u);
    const refbch::Field f(15, 0x8003);
    const std::vector<int> c(g.begin(), g.end());
    for (u32 r : roots) ASSERT_EQ(refbch::evalAt(f, c, r), 0u) << r;
}

// ---------------- the table-driven encoder ----------------

// x^r M(x) mod g by plain long division, one message bit at a time.
std::vector<u8> serialParity(const ecc::BinPoly& g, const Word& msgHighFirst) {
    // r is the degree of g and must be at least 1, since reg[r - 1] is read for each message bit.
    const std::size_t r = g.size() - 1;
    std::vector<u8> reg(r, 0);  // reg[i] = coefficient of x^i
    for (u8 bit : msgHighFirst) {
        // Adding the message bit at the top of the register, not at the bottom, includes the
        // factor x^r, so no r zero bits have to be fed in afterwards. For g = x^13 + x^4 + x^3 + x
        // + 1 and the single bit 1, f is 1 and the register becomes x^4 + x^3 + x + 1.
        const u8 f = reg[r - 1] ^ bit;
        // The index runs downwards so that reg[i - 1] still holds its value from before this step;
        // upwards, one coefficient would be copied through the whole register.
        for (std::size_t i = r - 1; i > 0; --i) reg[i] = reg[i - 1] ^ (f & g[i]);
        reg[0] = f & g[0];
    }
    return reg;
}
// The first element is the coefficient of the highest power. 0x01 gives seven zeros and then 1
// with the high bit first, or 1 and then seven zeros with lsbFirst.
Word messageBits(const Bytes& d, bool lsbFirst) {
    Word w;
    for (u8 b : d)
        for (int k = 0; k < 8; ++k) w.push_back(u8((b >> (lsbFirst ? k : 7 - k)) & 1));
    return w;
}

TEST(BchEncoder, MatchesBitSerialDivisionForEveryOrderAndLength) {
    struct Code {
        int m;
        u32 poly;
        int t;
    };
    // The parity lengths run from 13 bits to 14 * 40 = 560 bits, and none is a multiple of 32, so
    // the last word of the remainder is partly used in each case.
    const Code codes[] = {{13, 0x201B, 1},  {13, 0x201B, 2},  {13, 0x201B, 8},  {14, 0x5803, 5},
                          {15, 0x8003, 16}, {13, 0x201B, 24}, {14, 0x5803, 40}, {5, 0x25, 3}};
    unsigned seed = 1;
    for (const auto& c : codes) {
        const ecc::BchEncoder* enc = ecc::bchCode(c.m, c.poly, c.t);
        ASSERT_NE(enc, nullptr);
        // The last code has codewords of just 31 bits, yet gets up to 131 bytes here: update()
        // does a plain division, whose remainder is defined for any message length. The limit on
        // the length belongs to encode().
        for (std::size_t len : {1u, 2u, 3u, 4u, 5u, 7u, 64u, 131u}) {
            const Bytes d = randomBytes(len, seed++);
            for (bool lsb : {false, true}) {
                Word msg = messageBits(d, lsb);
                // The division has to start from an all-zero remainder, so a fresh one is made for
                // each bit order.
                ecc::BchEncoder::Remainder rem{};
                // Remainder is a buffer of fixed size for any code; the span is cut to the words
                // this code uses.
                const std::span<u32> r(rem.data(), enc->words());
                enc->update(r, d, lsb ? ecc::BitOrder::LsbFirst : ecc::BitOrder::MsbFirst);
                // Trailing zeros multiply the message by x^11. The count is not a multiple of 8,
                // so steps of less than a byte are exercised, and the reference message gets the
                // same 11 zeros.
                enc->updateZeroBits(r, 11);
                msg.insert(msg.end(), 11, 0);
                const auto want = serialParity(enc->generator(), msg);
                for (int i = 0; i < enc->parityBits(); ++i)
                    ASSERT_EQ(enc->coefficient(r, i), want[std::size_t(i)] != 0)
                        << c.m << "/" << c.t << " len " << len << " lsb " << lsb << " x^" << i;
            }
        }
    }
    // bchCode() answers with a null pointer, not an exception, when no code can be built: here the
    // polynomial is not primitive, and below t is zero.
    EXPECT_EQ(ecc::bchCode(4, 0x1F, 1), nullptr);
    EXPECT_EQ(ecc::bchCode(5, 0x25, 0), nullptr);
    EXPECT_EQ(ecc::bchCode(5, 0x25, 16), nullptr);  // no message bits left
}

TEST(BchEncoder, PackingLaysTheParityAsDescribed) {
    // g = x^13 + x^4 + x^3 + x + 1, message 1: parity x^4 + x^3 + x + 1 (0x001B in 13 bits).
    const ecc::BchEncoder* enc = ecc::bchCode(13, 0x201B, 1);
    // Sent high bit first, this byte is seven zeros and then 1, so the message polynomial is 1 and
    // the parity is x^13 mod g.
    const u8 one[1] = {0x01};
    struct Case {
        ecc::ParityLayout layout;
        std::array<u8, 3> want;
    };
    using ecc::BitOrder;
    // 13 parity bits go into 24, which leaves 11 bits of padding. The first layout writes the
    // stream 0000000011011 and then zeros: 00000000 11011000 00000000, or 00 D8 00. With the low
    // bit of each byte filled first, the same stream gives 00 1B 00.
    const Case cases[] = {
        {{true, BitOrder::MsbFirst, false}, {0x00, 0xD8, 0x00}},  // x^12 .. x^0, then padding
        {{true, BitOrder::MsbFirst, true}, {0x00, 0x00, 0x1B}},   // right-aligned
        {{true, BitOrder::LsbFirst, false}, {0x00, 0x1B, 0x00}},
        {{false, BitOrder::MsbFirst, false}, {0xD8, 0x00, 0x00}},  // x^0 first
    };
    for (const auto& c : cases) {
        // The filler shows that padding bytes are written too, not left as they were.
        std::array<u8, 3> out{0xEE, 0xEE, 0xEE};
        enc->encode(one, BitOrder::MsbFirst, out, c.layout);
        EXPECT_EQ(out, c.want);
    }
}

// Message bits of the adapted input forms, written out here bit by bit.
Word formBits(const Bytes& d, const ecc::MessageForm& f) {
    // The swap is done on bytes, before they are spread into bits. 01 02 03 becomes 02 01 03: the
    // last byte of an odd length has no partner and stays in place.
    Bytes order = d;
    if (f.swap16)
        for (std::size_t i = 0; i + 1 < order.size(); i += 2) std::swap(order[i], order[i + 1]);
    Word w = messageBits(order, f.bits == ecc::BitOrder::LsbFirst);
    if (f.invert)
        for (auto& b : w) b ^= 1;
    return w;
}

TEST(BchEncoder, InputFormsMatchTheirBitStreams) {
    unsigned seed = 50;
    for (int t : {4, 8, 16, 40}) {
        const ecc::BchEncoder* enc = ecc::bchCode(13, 0x201B, t);
        // Odd lengths leave a lone byte after the 16-bit swap, and the longer ones run through
        // many full steps of the encoder before such a tail.
        for (std::size_t len : {1u, 2u, 3u, 8u, 9u, 15u, 16u, 515u, 524u}) {
            const Bytes d = randomBytes(len, seed++);
            for (int k = 0; k < 8; ++k) {
                // k counts through the eight combinations: bit 2 selects the bit order, and the
                // two lower bits set the two flags independently.
                const ecc::MessageForm f{k & 4 ? ecc::BitOrder::LsbFirst : ecc::BitOrder::MsbFirst, (k & 2) != 0,
                                         (k & 1) != 0};
                ecc::BchEncoder::Remainder rem{};
                const std::span<u32> r(rem.data(), enc->words());
                enc->update(r, d, f);
                const auto want = serialParity(enc->generator(), formBits(d, f));
                for (int i = 0; i < enc->parityBits(); ++i)
                    ASSERT_EQ(enc->coefficient(r, i), want[std::size_t(i)] != 0)
                        << "t " << t << " len " << len << " form " << k << " x^" << i;
            }
        }
    }
}

// The packing rule bit by bit: output bit q (byte q / 8, bit 7 - q % 8 or q % 8)
// is stream bit q + off, with padding outside the stream.
Bytes packBitByBit(const ecc::BchEncoder& enc, std::span<const u32> rem, std::size_t bytes,
                   const ecc::ParityLayout& L) {
    const long r = enc.parityBits(), bits = long(bytes) * 8;
    // With padFront the stream ends at the end of the buffer. 13 parity bits in 3 bytes give off =
    // -11, so output bits 0 to 10 are padding and bit 11 is stream bit 0. In a single byte off is
    // 5 and the first five stream bits are dropped; without padFront the last five would be.
    const long off = L.padFront ? r - bits : 0;
    Bytes out(bytes, 0);
    // With 3 bytes and words16Le the loop covers 32 bits. Bits 16 to 23 go to byte 3, which does
    // not exist, and bits 24 to 31 land in byte 2.
    const long cover = L.words16Le ? (bits + 15) / 16 * 16 : bits;  // a cut word's low byte comes second
    for (long q = 0; q < cover; ++q) {
        const long s = q + off;
        // Padding takes its value from padOnes; complement applies to the parity bits alone.
        bool v = L.padOnes;
        // Stream bit s is the coefficient of x^(r - 1 - s) when the highest power comes first,
        // else of x^s. The comparison with complement inverts the bit when that flag is set.
        if (s >= 0 && s < r) v = enc.coefficient(rem, int(L.highFirst ? r - 1 - s : s)) != L.complement;
        std::size_t byte = std::size_t(q / 8);
        if (L.words16Le) byte ^= 1;
        if (byte >= bytes) continue;  // the high byte of a cut last word
        if (v) out[byte] |= u8(L.bits == ecc::BitOrder::MsbFirst ? 0x80 >> (q % 8) : 1 << (q % 8));
    }
    return out;
}

TEST(BchEncoder, EveryPackingMatchesTheRuleBitByBit) {
    unsigned seed = 300;
    for (auto [m, poly, t] : {std::tuple{13, 0x201Bu, 1},
                              {13, 0x201Bu, 4},
                              {13, 0x201Bu, 8},
                              {14, 0x5803u, 18},
                              {13, 0x201Bu, 16},
                              {14, 0x5803u, 40},
                              {5, 0x25u, 2}}) {
        const ecc::BchEncoder* enc = ecc::bchCode(m, poly, t);
        ASSERT_NE(enc, nullptr);
        const Bytes d = randomBytes(37, seed++);
        ecc::BchEncoder::Remainder rem{};
        const std::span<u32> r(rem.data(), enc->words());
        enc->update(r, d, ecc::BitOrder::MsbFirst);
        const std::size_t pb = std::size_t(enc->parityBytes());
        // The sizes go from a truncated parity through an exact fit to several bytes of padding;
        // odd and even sizes both occur, which matters for the 16-bit word order.
        for (std::size_t bytes : {std::size_t(1), pb - 1, pb, pb + 1, pb + 2, pb + 5, pb + 9}) {
            if (bytes == 0) continue;
            for (int k = 0; k < 64; ++k) {
                // Each of the six bits of k drives one field of the layout, so 0 .. 63 covers all
                // combinations. The number in the failure message can be read back the same way.
                const ecc::ParityLayout L{(k & 1) != 0,  k & 2 ? ecc::BitOrder::LsbFirst : ecc::BitOrder::MsbFirst,
                                          (k & 4) != 0,  (k & 8) != 0,
                                          (k & 16) != 0, (k & 32) != 0};
                // A filler with bits both set and clear exposes a pack() that merges into the old
                // contents or leaves a byte out.
                Bytes out(bytes, 0x5A);
                enc->pack(r, out, L);
                ASSERT_EQ(out, packBitByBit(*enc, r, bytes, L))
                    << m << "/" << t << " bytes " << bytes << " layout " << k;
            }
        }
    }
}

// ---------------- boot-ROM code ----------------

// Codeword from its documented order: data bytes, bit 0 first, then ecc[29]
// down to ecc[0], bit 0 first, from x^16879 down.
Word bootRomCodeword(const Bytes& d, const u8* ecc) {
    // Index i is the coefficient of x^i. 2080 * 8 data bits and 240 parity bits make 16880; the
    // last data bit, bit 7 of byte 2079, falls on 16879 - 16632 - 7 = 240, just above the parity.
    Word w(16880, 0);
    for (int j = 0; j < 2080; ++j)
        for (int b = 0; b < 8; ++b) w[std::size_t(16879 - 8 * j - b)] = (d[std::size_t(j)] >> b) & 1;
    // ecc[29] bit 0 goes to x^239 and ecc[0] bit 7 to x^0, so within a byte the lower bit has the
    // higher power.
    for (int j = 0; j < 30; ++j)
        for (int b = 0; b < 8; ++b) w[std::size_t(8 * j + 7 - b)] = (ecc[j] >> b) & 1;
    return w;
}

// The faces check their spans and the message length once: a remainder
// shorter than the code's (one word where t = 16 over GF(2^13) needs
// 7), a coefficient outside 0 .. r - 1 and a message longer than a codeword
// takes (2^13 - 1 - 52 = 8139 bits for t = 4) raise; nothing is written.
TEST(BchEncoder, FacesRefuseShortSpansAndLongMessages) {
    const ecc::BchEncoder& t16 = *ecc::bchCode(13, 0x201B, 16);
    const ecc::BchEncoder& t4 = *ecc::bchCode(13, 0x201B, 4);
    ASSERT_EQ(t16.words(), 7u);  // 208 parity bits
    EXPECT_EQ(t4.maxMessageBits(), 8139u);
    EXPECT_EQ(t16.maxMessageBits(), 8191u - 208u);
    // Longer than the largest span taken below, 1018 bytes, so that the refused calls still name
    // memory that exists.
    const std::vector<u8> data(1100, 0x5A);
    std::vector<u32> one(1, 0xA5A5A5A5u);
    std::vector<u8> out(26, 0xEE);
    const std::vector<u32> oneBefore = one;
    const std::vector<u8> outBefore = out;
    struct Case {
        const char* name;
        std::function<void()> call;
        bool length;  // std::length_error, else std::out_of_range
    };
    // Each case breaks one condition. The index cases for t = 4 pass two words, enough for 52
    // bits, so the index alone is wrong; 1018 bytes are 8144 bits against a limit of 8139.
    const std::vector<Case> cases = {
        {"update", [&] { t16.update(one, std::span<const u8>(data.data(), 512), ecc::BitOrder::LsbFirst); }, true},
        {"zero bits", [&] { t16.updateZeroBits(one, 100); }, true},
        {"pack", [&] { t16.pack(one, out, {}); }, true},
        {"coefficient of a short remainder", [&] { (void)t16.coefficient(one, 0); }, true},
        {"coefficient x^r", [&] { (void)t4.coefficient(std::vector<u32>(2), 52); }, false},
        {"coefficient x^-1", [&] { (void)t4.coefficient(std::vector<u32>(2), -1); }, false},
        {"encode 1018 bytes", [&] { t4.encode(std::span<const u8>(data.data(), 1018), ecc::BitOrder::MsbFirst, out); },
         true},
        {"imxBchParity remainder", [&] { imxBchParity(t16, one, data.data(), 512, out.data(), 26); }, true},
        {"imxBchParity message",
         [&] {
             // The remainder has its proper size here, so the message length is what raises.
             std::vector<u32> rem(t16.words());
             imxBchParity(t16, rem, data.data(), 998, out.data(), 26);  // 7984 bits of 7983
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.length) EXPECT_THROW(c.call(), std::length_error);
        else EXPECT_THROW(c.call(), std::out_of_range);
        // one and out are shared by the cases, so a write by any refused call would show here.
        EXPECT_EQ(one, oneBefore);
        EXPECT_EQ(out, outBefore);
    }
    // At the limits the faces work.
    EXPECT_NO_THROW(t4.encode(std::span<const u8>(data.data(), 1017), ecc::BitOrder::MsbFirst, out));
    // 997 bytes are 7976 bits, within 7983, as 1017 bytes are 8136 bits, within 8139.
    std::vector<u32> rem(t16.words());
    EXPECT_NO_THROW(imxBchParity(t16, rem, data.data(), 997, out.data(), 26));
    EXPECT_NO_THROW((void)t4.coefficient(std::vector<u32>(2), 51));
}

TEST(BootRomBch, WorkedValues) {
    Bytes d(2080, 0);
    u8 ecc[30];
    std::memset(ecc, 0xEE, 30);
    CalBootRomEcc(d.data(), ecc);
    // The zero message has a zero remainder, so this also shows that no constant is added to the
    // ECC.
    EXPECT_EQ(Bytes(ecc, ecc + 30), Bytes(30, 0));

    // Only x^240: the ECC is x^240 mod g = the lower coefficients of g, with g built
    // here as the product of (x + alpha^r) over the roots.
    const refbch::Field f(15, 0x8003);
    std::vector<u32> g{1};
    for (u32 s = 1; s <= 31; s += 2) {
        std::set<u32> coset;
        for (u32 c = s, k = 0; k < 15; ++k, c = (c * 2) % 32767) coset.insert(c);
        for (u32 r : coset) {
            // Multiplying by x + alpha^r adds g shifted up by one power and g scaled by alpha^r,
            // so the result has one coefficient more.
            std::vector<u32> n(g.size() + 1, 0);
            for (std::size_t i = 0; i < g.size(); ++i) {
                n[i + 1] ^= g[i];
                n[i] ^= f.mul(g[i], f.alphaPow(r));
            }
            g = n;
        }
    }
    ASSERT_EQ(g.size(), 241u);
    // Bit 0 of each byte comes first, so bit 7 of the last byte is the final message bit, with the
    // lowest message power x^240.
    d[2079] = 0x80;
    CalBootRomEcc(d.data(), ecc);
    for (int i = 0; i < 240; ++i) {
        // Partial products have coefficients anywhere in GF(2^15); once whole cosets are
        // multiplied in, they must be 0 or 1. A larger value would mean that the root list is
        // wrong, not the encoder.
        ASSERT_LE(g[std::size_t(i)], 1u);
        EXPECT_EQ((ecc[i / 8] >> (7 - i % 8)) & 1, int(g[std::size_t(i)])) << i;
    }
}

TEST(BootRomBch, CodewordsDecodeAndTheCodeIsLinear) {
    const refbch::Field f(15, 0x8003);
    const Bytes a = randomBytes(2080, 11), b = randomBytes(2080, 12);
    u8 ea[30], eb[30], ex[30], again[30];
    CalBootRomEcc(a.data(), ea);
    CalBootRomEcc(b.data(), eb);
    // The repeat after a different message shows that no remainder is carried from one call to the
    // next.
    CalBootRomEcc(a.data(), again);
    EXPECT_EQ(0, std::memcmp(ea, again, 30));
    Bytes x(2080);
    for (int i = 0; i < 2080; ++i) x[std::size_t(i)] = a[std::size_t(i)] ^ b[std::size_t(i)];
    CalBootRomEcc(x.data(), ex);
    // The remainder of a sum is the sum of the remainders, which holds only if no constant or
    // inversion is mixed in.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(ex[i], ea[i] ^ eb[i]);

    const Word w = bootRomCodeword(a, ea);
    ASSERT_TRUE(refbch::isCodeword(f, w, 16));
    // 16 errors are the full strength of the code; the second call covers a smaller number, where
    // the error locator has a lower degree.
    expectErrorsLocated(f, w, 16, 16, 1);
    expectErrorsLocated(f, w, 16, 3, 2);
}

// ---------------- i.MX class ----------------

class ImxBch : public testkit::HostFixture {
protected:
    // Data bytes then ECC bytes, each least significant bit first, from the highest power down.
    static Word codeword(const Bytes& d, const u8* ecc, int eccBytes) {
        // Bits are collected from the highest power down and reversed on return, so that index i
        // is the coefficient of x^i, as the decoder expects. For 512 data and 26 ECC bytes, bit 0
        // of d[0] ends up at index 4303.
        Word hi;
        for (u8 v : d)
            for (int k = 0; k < 8; ++k) hi.push_back((v >> k) & 1);
        for (int i = 0; i < eccBytes; ++i)
            for (int k = 0; k < 8; ++k) hi.push_back((ecc[i] >> k) & 1);
        return Word(hi.rbegin(), hi.rend());
    }
};

TEST_F(ImxBch, ChunksInUseGiveDecodableCodewords) {
    const refbch::Field f(13, 0x201B);
    BCH_ECC_IMX bch(&host);
    struct Case {
        unsigned len, eccBytes;
        int t;
    };
    // Parity is 13 * t bits: 208 for t = 16 and 104 for t = 8. Both fill whole bytes, 26 and 13,
    // so the codeword has no padding.
    for (const Case c : {Case{512, 26, 16}, Case{528, 26, 16}, Case{524, 13, 8}, Case{512, 13, 8}}) {
        u8 out[26];
        const Bytes zero(c.len, 0);
        std::memset(out, 0xEE, sizeof out);
        bch.BCHx_ECCx(zero.data(), c.len, c.eccBytes, out);
        EXPECT_EQ(Bytes(out, out + c.eccBytes), Bytes(c.eccBytes, 0)) << c.len;
        // For 13 bytes the next one must keep the filler; for 26 the buffer ends there, so the
        // check is that the last byte was written.
        EXPECT_EQ(out[c.eccBytes == 13 ? 13 : 25], c.eccBytes == 13 ? 0xEE : 0) << "writes eccBytes only";

        const Bytes d = randomBytes(c.len, c.len + c.eccBytes);
        bch.BCHx_ECCx(d.data(), c.len, c.eccBytes, out);
        const Word w = codeword(d, out, int(c.eccBytes));
        ASSERT_TRUE(refbch::isCodeword(f, w, c.t)) << c.len;
        expectErrorsLocated(f, w, c.t, c.t, c.len);

        // Linear.
        const Bytes d2 = randomBytes(c.len, 77);
        Bytes x(c.len);
        u8 o2[26], ox[26];
        for (std::size_t i = 0; i < c.len; ++i) x[i] = d[i] ^ d2[i];
        bch.BCHx_ECCx(d2.data(), c.len, c.eccBytes, o2);
        bch.BCHx_ECCx(x.data(), c.len, c.eccBytes, ox);
        for (unsigned i = 0; i < c.eccBytes; ++i) EXPECT_EQ(ox[i], out[i] ^ o2[i]);
    }
    // Leading zero bytes do not change the parity: 522 bytes behind six or two zeros.
    const Bytes body = randomBytes(522, 9);
    // Leading zeros leave a zero remainder at zero until the first one bit arrives, so 6 + 522 and
    // 2 + 522 bytes must give the same ECC.
    Bytes six(6, 0), two(2, 0);
    six.insert(six.end(), body.begin(), body.end());
    two.insert(two.end(), body.begin(), body.end());
    u8 e6[26], e2[26];
    bch.BCHx_ECCx(six.data(), 528, 26, e6);
    bch.BCHx_ECCx(two.data(), 524, 26, e2);
    EXPECT_EQ(0, std::memcmp(e6, e2, 26));
    EXPECT_EQ(host.liveAllocations(), 0u);
}

TEST_F(ImxBch, UnsupportedCountAndMemoryFailuresRaise553) {
    BCH_ECC_IMX bch(&host);
    const Bytes d = randomBytes(512, 5);
    u8 out[26] = {};
    EXPECT_FALSE(host.callVoid([&] { bch.BCHx_ECCx(d.data(), 512, 12, out); }));
    ASSERT_EQ(host.errors().size(), 1u);
    EXPECT_EQ(host.errors()[0].code, 553u);
    EXPECT_EQ(host.errors()[0].message, "init_bch failed!.");
    EXPECT_EQ(host.errors()[0].file, "..\\BCH_ECC_iMX");

    // Every host allocation of a call in turn: the data copy first, then the
    // running remainder; a call that succeeds gives the same bytes as ever.
    u8 good[26];
    bch.BCHx_ECCx(d.data(), 512, 26, good);
    std::vector<std::string> msgs;
    // The first two rounds each raise one error; the third asks for a failure the call does not
    // reach, so it succeeds and ends the loop.
    for (int n = 1;; ++n) {
        host.failAllocAt(u64(n));
        // Clearing out makes sure the final comparison sees bytes from the successful call and not
        // from an earlier one.
        std::memset(out, 0, sizeof out);
        const std::size_t before = host.errors().size();
        if (host.callVoid([&] { bch.BCHx_ECCx(d.data(), 512, 26, out); })) break;
        ASSERT_EQ(host.errors().size(), before + 1);
        EXPECT_EQ(host.errors().back().code, 553u);
        msgs.push_back(host.errors().back().message);
        // Bounds the loop in case the call keeps failing.
        ASSERT_LT(n, 10);
    }
    host.failAllocAt(0);
    EXPECT_EQ(msgs, (std::vector<std::string>{"Malloc pDatBigEn failed!.", "encode_bch failed!."}));
    EXPECT_NE(debugText().find("encode_bch(): memory allocation failed.\n"), std::string::npos);
    EXPECT_EQ(0, std::memcmp(out, good, 26));
    EXPECT_EQ(host.liveAllocations(), 0u);
    EXPECT_TRUE(host.memoryErrors().empty());
}

// ---------------- Broadcom-style encoders ----------------

TEST(BrcmBch, WorkedValues) {
    // t = 1 over GF(2^13): g = x^13 + x^4 + x^3 + x + 1. Message 1 (16 bits) gives
    // parity x^4 + x^3 + x + 1 and codeword x^13 + x^4 + x^3 + x + 1, whose lowest
    // 16 or 24 coefficients the ECC bytes hold.
    const u8 msg[2] = {0x00, 0x01};
    u8 ecc[3] = {0xEE, 0xEE, 0xEE};
    // n = 29 is 16 message bits plus 13 parity bits. Two ECC bytes hold 16 bits, so above the
    // parity they also carry the three lowest message bits: the codeword 0x201B appears as 20 1B.
    ASSERT_EQ(BRCM_bch(msg, ecc, 13, 29, 16, 1, 2, 2), 0);
    EXPECT_EQ(ecc[0], 0x20);
    EXPECT_EQ(ecc[1], 0x1B);
    EXPECT_EQ(ecc[2], 0xEE);
    ASSERT_EQ(BRCM_bch(msg, ecc, 13, 29, 16, 1, 2, 3), 0);
    EXPECT_EQ(ecc[0], 0x00);
    EXPECT_EQ(ecc[1], 0x20);
    EXPECT_EQ(ecc[2], 0x1B);

    // Data shorter than the message: the bits below it are zero.
    ASSERT_EQ(BRCM_bch(msg + 1, ecc, 13, 29, 16, 1, 1, 3), 0);  // M = x^8
    u8 viaFull[3];
    // One data byte fills the upper half of the 16-bit message, so 01 alone must equal 01 00.
    const u8 shifted[2] = {0x01, 0x00};
    BRCM_bch(shifted, viaFull, 13, 29, 16, 1, 2, 3);
    EXPECT_EQ(0, std::memcmp(ecc, viaFull, 3));

    const Bytes zero(528, 0);
    u8 out[80], len = 0;
    std::memset(out, 0xEE, sizeof out);
    ASSERT_EQ(BCH_ECC_General(zero.data(), out, 4, &len), 0);
    // 14 * 4 = 56 parity bits make 7 bytes.
    EXPECT_EQ(len, 7);
    EXPECT_EQ(Bytes(out, out + 7), Bytes(7, 0));
    EXPECT_EQ(out[7], 0xEE);
}

TEST(BrcmBch, SectorsDecodeForManyStrengths) {
    const refbch::Field f(14, 0x5803);
    for (int t : {4, 5, 8, 13, 24, 40}) {
        // The codeword is 528 bytes, or 4224 bits. dataLen rounds down, so message bits beyond the
        // last whole byte fall into the ECC area: for t = 5, k is 4154, which is 519 bytes and 2
        // bits, and 9 ECC bytes hold 70 parity bits and those 2.
        const int k = 4224 - 14 * t, dataLen = k / 8, eccLen = 528 - dataLen;
        const Bytes d = randomBytes(std::size_t(dataLen), unsigned(t));
        u8 ecc[80], len = 0;
        std::memset(ecc, 0xEE, sizeof ecc);
        ASSERT_EQ(BCH_ECC_General(d.data(), ecc, t, &len), 0);
        ASSERT_EQ(len, eccLen);
        EXPECT_EQ(ecc[eccLen], 0xEE);
        if (t == 5) {
            EXPECT_EQ(dataLen, 519);
            EXPECT_EQ(len, 9);
            // The two spare message bits sit above the parity in the first ECC byte and are zero,
            // as no data byte supplies them.
            EXPECT_EQ(ecc[0] & 0xC0, 0);
        }
        // C[i] for i < 8 * eccLen from ecc (lowest coefficients, highest first,
        // bit 7 first); above, the message bits.
        Word c(4224, 0);
        // ECC byte 0 holds the highest of these coefficients: with eccLen = 9 its bit 7 is index
        // 71, and bit 0 of the last byte is index 0.
        for (int b = 0; b < eccLen; ++b)
            for (int q = 0; q < 8; ++q) c[std::size_t(8 * (eccLen - b) - 1 - q)] = (ecc[b] >> (7 - q)) & 1;
        for (int j = 0; j < dataLen; ++j)
            for (int q = 0; q < 8; ++q) {
                const int idx = 4224 - 1 - 8 * j - q;
                if (idx < 8 * eccLen) {
                    EXPECT_EQ(c[std::size_t(idx)], (d[std::size_t(j)] >> (7 - q)) & 1);
                }
                c[std::size_t(idx)] = (d[std::size_t(j)] >> (7 - q)) & 1;
            }
        ASSERT_TRUE(refbch::isCodeword(f, c, t)) << t;
        expectErrorsLocated(f, c, t, t, unsigned(100 + t));
    }
}

TEST(BrcmBch, RefusesWhatHasNoGenerator) {
    const Bytes d = randomBytes(600, 1);
    u8 ecc[8];
    std::memset(ecc, 0xEE, sizeof ecc);
    struct Case {
        int m, n, k, t, dataLen, eccLen;
    };
    // Where possible the other arguments fit together, so that one condition decides: 4224 - 4176
    // is 12 * 4, and 40 - (-16) is 14 * 4.
    const Case bad[] = {
        {12, 4224, 4176, 4, 521, 7},   // no field table
        {14, 4224, 4224, 0, 521, 7},   // t below the tables
        {14, 4224, 3664, 41, 458, 8},  // t above the tables
        {14, 4224, 4160, 4, 520, 8},   // parity length is not m * t
        {14, 4224, 4168, 4, 522, 7},   // more data than message
        {14, 40, -16, 4, 0, 7},        // negative message length
        {13, 29, 16, 1, 2, 4},         // more ECC than codeword
    };
    for (const auto& c : bad) {
        EXPECT_EQ(BRCM_bch(d.data(), ecc, c.m, c.n, c.k, c.t, c.dataLen, c.eccLen), -1) << c.m << " " << c.t;
        EXPECT_EQ(Bytes(ecc, ecc + 8), Bytes(8, 0xEE));
    }
    for (int t : {0, -1, 41}) {
        // The preset shows that a refused call sets the length to zero and does not leave it
        // alone.
        u8 len = 99;
        EXPECT_EQ(BCH_ECC_General(d.data(), ecc, t, &len), -1);
        EXPECT_EQ(len, 0);
        EXPECT_EQ(Bytes(ecc, ecc + 8), Bytes(8, 0xEE));
    }
}

// What the schemes of other families give for the codes above.
TEST(BchSchemeValues, CodesBuiltEarlier) {
    sim::Host host;
    BCH_ECC_IMX imx(&host);
    const Bytes ff512(512, 0xFF), ff524(524, 0xFF);
    u8 out[26];
    // The decoder checks above rebuild the codeword from an assumed byte and bit order; fixed
    // bytes pin that order and the values together.
    imx.BCHx_ECCx(ff512.data(), 512, 13, out);
    EXPECT_EQ(Bytes(out, out + 13),
              (Bytes{0x08, 0x75, 0x8B, 0x6F, 0x48, 0x36, 0xA6, 0xBC, 0x16, 0x61, 0x58, 0xDB, 0x52}));
    imx.BCHx_ECCx(ff524.data(), 524, 13, out);
    EXPECT_EQ(Bytes(out, out + 13),
              (Bytes{0x9C, 0xD3, 0xA4, 0xF7, 0x6B, 0xB6, 0xCD, 0xC8, 0x80, 0x0E, 0xC8, 0xFA, 0x47}));
    imx.BCHx_ECCx(ff512.data(), 512, 26, out);
    EXPECT_EQ(Bytes(out, out + 26),
              (Bytes{0xA6, 0x14, 0x08, 0x76, 0xEE, 0xFE, 0x20, 0x10, 0x9F, 0xA3, 0xC5, 0x06, 0x6D,
                     0xDB, 0xF4, 0x51, 0xBF, 0x38, 0x65, 0xF8, 0xD8, 0xC2, 0x87, 0xFB, 0xF1, 0x8B}));

    // A blank sector: 512 zero bytes, then nine 0xFF spare bytes.
    Bytes blank(521, 0xFF);
    std::fill(blank.begin(), blank.begin() + 512, u8(0));
    u8 ecc[7], len = 0;
    ASSERT_EQ(BCH_ECC_General(blank.data(), ecc, 4, &len), 0);
    EXPECT_EQ(Bytes(ecc, ecc + 7), (Bytes{0xEE, 0x94, 0x23, 0x4B, 0xA3, 0x78, 0x19}));
    // The same data over GF(2^13) has 52 parity bits in 7 bytes. The 4172-bit message is 4 bits
    // longer than the 521 data bytes, so the top half of the first ECC byte is zero, as in 0x09.
    ASSERT_EQ(BRCM_bch(blank.data(), ecc, 13, 4224, 4172, 4, 521, 7), 0);
    EXPECT_EQ(Bytes(ecc, ecc + 7), (Bytes{0x09, 0x2F, 0x23, 0xD9, 0x17, 0xCE, 0xF6}));
}

TEST(BrcmBch, Swap4Byte) {
    u8 a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // With a null destination the groups of four are reversed in place, and 1 reports success.
    EXPECT_EQ(Swap4Byte(a, 8, nullptr), 1);
    EXPECT_EQ(Bytes(a, a + 8), (Bytes{4, 3, 2, 1, 8, 7, 6, 5}));

    u8 b[6] = {1, 2, 3, 4, 5, 6}, dst[6] = {};
    EXPECT_EQ(Swap4Byte(b, 6, nullptr), 0);
    EXPECT_EQ(Bytes(b, b + 6), (Bytes{1, 2, 3, 4, 5, 6}));
    // A length that is not a multiple of 4 returns 0, yet a given destination still receives the
    // bytes in their original order.
    EXPECT_EQ(Swap4Byte(b, 6, dst), 0);
    EXPECT_EQ(Bytes(dst, dst + 6), (Bytes{1, 2, 3, 4, 5, 6}));

    u8 c[4] = {9, 8, 7, 6}, cd[4] = {};
    EXPECT_EQ(Swap4Byte(c, 4, cd), 1);
    EXPECT_EQ(Bytes(cd, cd + 4), (Bytes{6, 7, 8, 9}));
    // With a separate destination the source is left unchanged.
    EXPECT_EQ(Bytes(c, c + 4), (Bytes{9, 8, 7, 6}));
}

}  // namespace
