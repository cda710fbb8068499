// Binary BCH codes: generator polynomials from (m, primitive polynomial, t) and
// one table-driven systematic encoder with adapters for the message bit order
// and the packing of the parity bytes.
//
// Conventions: a binary polynomial is a BinPoly, element j = coefficient of x^j
// (0 or 1). A message is a bit stream read byte by byte from the first byte;
// its first bit is its highest coefficient. The parity of a message M(x) with
// generator g(x) of degree r is x^r M(x) mod g(x); message followed by parity
// is the systematic codeword.
#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "GaloisField.h"
#include "types.h"

namespace ecc {

using BinPoly = std::vector<u8>;

namespace detail {

constexpr BinPoly binPolyMul(const BinPoly& a, const BinPoly& b) {
    BinPoly r(a.size() + b.size() - 1, 0);
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i])
            for (std::size_t j = 0; j < b.size(); ++j) r[i + j] ^= b[j];
    return r;
}

// Smallest member of the cyclotomic coset of s modulo 2^m - 1.
constexpr u32 cosetRep(u32 s, int m) {
    const u32 n = (1u << m) - 1;
    s %= n;
    u32 rep = s, c = s;
    for (int j = 1; j < m; ++j) {
        c = u32((u64(c) * 2) % n);
        if (c < rep) rep = c;
    }
    return rep;
}

// Minimal polynomial of alpha^s: the product of (x + alpha^c) over the coset of s.
constexpr BinPoly minimalPoly(int m, u32 poly, u32 s) {
    const u32 n = (1u << m) - 1;
    s %= n;
    std::vector<u32> p{1};
    u32 c = s;
    do {
        const u32 beta = gfPowSlow(2, c, m, poly);
        std::vector<u32> q(p.size() + 1, 0);
        for (std::size_t i = 0; i < p.size(); ++i) {
            q[i + 1] ^= p[i];
            q[i] ^= gfMulSlow(p[i], beta, m, poly);
        }
        p = q;
        c = u32((u64(c) * 2) % n);
    } while (c != s);
    BinPoly r(p.size(), 0);
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] > 1) return {};  // cannot happen for a field polynomial
        r[i] = u8(p[i]);
    }
    return r;
}

}  // namespace detail

// Generators of the binary BCH codes of length 2^m - 1 and designed distance
// 2t + 1 for t = 1 .. tMax: entry t - 1 is the product of the distinct minimal
// polynomials of alpha, alpha^3, ..., alpha^(2t-1). The result is empty when poly
// is not primitive of degree m; an entry is empty when its degree would reach
// 2^m - 1 (no message bits left). Usable at compile time.
constexpr std::vector<BinPoly> bchGenerators(int m, u32 poly, int tMax) {
    std::vector<BinPoly> out;
    if (!gfIsPrimitive(m, poly) || tMax < 1) return out;
    const u32 n = (1u << m) - 1;
    BinPoly g{1};
    std::vector<u32> used;
    bool full = false;
    for (int t = 1; t <= tMax; ++t) {
        const u32 rep = detail::cosetRep(u32(2 * t - 1), m);
        bool seen = false;
        for (u32 u : used) seen = seen || u == rep;
        if (!seen && !full) {
            used.push_back(rep);
            g = detail::binPolyMul(g, detail::minimalPoly(m, poly, rep));
            full = g.size() > n;
        }
        if (full) out.emplace_back();
        else out.push_back(g);
    }
    return out;
}

constexpr BinPoly bchGenerator(int m, u32 poly, int t) {
    if (t < 1) return {};
    auto all = bchGenerators(m, poly, t);
    if (all.empty()) return {};
    return all.back();
}

// Bit order of message bytes: MsbFirst takes bit 7 of each byte first (highest),
// LsbFirst takes bit 0 first.
enum class BitOrder { MsbFirst, LsbFirst };

// How message bytes enter the bit stream: swap16 exchanges the two bytes of each
// 16-bit word first (d1 d0 d3 d2 ..., counted from the first byte of the data;
// a last odd byte enters alone), then each byte gives its bits in the given
// order, each inverted when invert is set.
struct MessageForm {
    BitOrder bits = BitOrder::MsbFirst;
    bool swap16 = false;
    bool invert = false;
};

// How the r parity coefficients are laid into bytes. The parity is read as a bit
// stream from x^(r-1) down to x^0 (highFirst) or from x^0 up, every bit inverted
// when complement is set. When the bytes hold more than r bits, the spare bits
// (zeros, or ones with padOnes) follow the stream (default) or lead it
// (padFront: the stream ends at the last bit). Fewer bytes than parity bits cut
// the stream at its end (or, with padFront, at its start). The stream then fills
// the bytes eight bits each, the first one in bit 7 (MsbFirst) or in bit 0
// (LsbFirst); with words16Le it fills 16-bit words from bit 15 (or bit 0) that
// are stored little-endian (a last odd byte is the low byte of a cut word).
struct ParityLayout {
    bool highFirst = true;
    BitOrder bits = BitOrder::MsbFirst;
    bool padFront = false;
    bool complement = false;
    bool padOnes = false;
    bool words16Le = false;
};

// Systematic encoder for the binary cyclic code of a generator g of degree r
// (1 <= r <= kMaxParityBits): eight 256-entry remainder tables fold 64 message
// bits per step (the remainder held in 64-bit words meanwhile); a tail of fewer
// than eight bytes goes byte by byte. The parity is packed a word at a time.
// The running remainder is held left-aligned in words(): bit 31 of word 0 is the
// coefficient of x^(r-1); the bits below x^0 are zero.
class BchEncoder {
public:
    static constexpr int kMaxParityBits = 1024;
    using Remainder = std::array<u32, kMaxParityBits / 32>;

    // valid() is false unless generator has degree 1 .. kMaxParityBits with g[0] = g[r] = 1.
    // codeBits: the code's length n (message and parity bits), 0 when unbounded.
    explicit BchEncoder(std::span<const u8> generator, std::size_t codeBits = 0);

    bool valid() const { return m_r > 0; }
    int parityBits() const { return m_r; }
    int parityBytes() const { return (m_r + 7) / 8; }
    std::size_t words() const { return m_words; }
    // Message bits one codeword takes: n - r (the largest size_t when unbounded).
    std::size_t maxMessageBits() const { return m_maxMessageBits; }
    const BinPoly& generator() const { return m_gen; }

    // The faces below check their spans once, not in the loops: a remainder of
    // fewer than words() words raises std::length_error (as does a message
    // longer than maxMessageBits() for encode), a coefficient outside 0 .. r - 1
    // std::out_of_range.
    //
    // rem <- (rem * x^n + D(x) * x^r) mod g, D = the n = 8 * data.size() message bits.
    void update(std::span<u32> rem, std::span<const u8> data, const MessageForm& form) const;
    void update(std::span<u32> rem, std::span<const u8> data, BitOrder order) const {
        update(rem, data, MessageForm{order});
    }
    // The same for n zero message bits.
    void updateZeroBits(std::span<u32> rem, std::size_t n) const;
    // Coefficient of x^i (0 <= i < r) of a remainder.
    bool coefficient(std::span<const u32> rem, int i) const;
    void pack(std::span<const u32> rem, std::span<u8> out, const ParityLayout& layout) const;

    // Parity of one message, packed into out.
    void encode(std::span<const u8> data, const MessageForm& form, std::span<u8> out,
                const ParityLayout& layout = {}) const;
    void encode(std::span<const u8> data, BitOrder order, std::span<u8> out, const ParityLayout& layout = {}) const {
        encode(data, MessageForm{order}, out, layout);
    }

private:
    template <std::size_t WC>  // WC: the remainder's 64-bit words, 0 = m_words64
    void fold(u64* R, const u8* p, std::size_t len, const MessageForm& form) const;

    void CheckRemainder(std::size_t words, const char* face) const;

    int m_r = 0;
    std::size_t m_maxMessageBits = 0;
    std::size_t m_words = 0;
    std::size_t m_words64 = 0;
    BinPoly m_gen;
    std::vector<u32> m_low;  // g - x^r, left-aligned
    std::vector<u64> m_tab;  // [byte position 0..7][byte value][64-bit word]
};

// The encoder of the BCH code (m, poly, t), built on first use and kept for the
// module's life; nullptr when bchGenerator gives no generator for it.
const BchEncoder* bchCode(int m, u32 poly, int t);

}  // namespace ecc
