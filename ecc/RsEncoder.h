// Systematic Reed-Solomon encoding over GF(2^m), with adapters for the ways the
// spare-area codes read their message symbols from bytes and lay their check
// symbols into bytes.
//
// Conventions: a code has nroots check symbols and the generator
// g(x) = (x + alpha^fcr)(x + alpha^(fcr+1)) ... (x + alpha^(fcr+nroots-1)).
// A message is a sequence of symbols, the first one its highest coefficient; it
// may be shorter than the full length 2^m - 1 - nroots (a shortened code). Its
// check symbols are the remainder M(x) * x^nroots mod g(x), held as rem[i] = the
// coefficient of x^i.
#pragma once
#include <cstddef>
#include <span>
#include <vector>

#include "GaloisField.h"
#include "types.h"

namespace ecc {

// One code: field degree, field polynomial (x^m bit included), first root, check symbols.
struct RsCode {
    int m;
    u32 poly;
    u32 fcr;
    int nroots;
};

// How message symbols are read from bytes.
struct RsSymbols {
    enum class Kind : u8 { BitStream, Bytes };
    Kind kind = Kind::Bytes;
    // BitStream: the first `bits` bits of the data read as one stream from bit 0 of
    // byte 0 (bit j of byte i is stream bit 8i + j), every bit inverted when
    // `invert`; each symbol takes the next m stream bits, the first one its bit 0.
    // A last symbol with fewer than m stream bits has its upper bits zero.
    std::size_t bits = 0;
    bool invert = false;
    // Bytes (m >= 8): one symbol per byte. The bytes of each group of `group`
    // (2 or 4; 0 = none) are first taken in reverse order; then the byte XOR
    // `xorMask` is the symbol, or with `reverseBits` its bit 0 goes to symbol bit
    // m - 1, ..., bit 7 to symbol bit m - 8 (the bits below zero).
    u8 xorMask = 0;
    bool reverseBits = false;
    int group = 0;

    static constexpr RsSymbols bitStream(std::size_t bits, bool invert) {
        RsSymbols s;
        s.kind = Kind::BitStream;
        s.bits = bits;
        s.invert = invert;
        return s;
    }
    static constexpr RsSymbols bytes(u8 xorMask = 0, bool reverseBits = false, int group = 0) {
        RsSymbols s;
        s.xorMask = xorMask;
        s.reverseBits = reverseBits;
        s.group = group;
        return s;
    }
};

// How the check symbols are laid into bytes. They form one bit stream: first
// `leadZeroBits` zero bits, then the symbols from x^(nroots-1) down (highFirst) or
// from x^0 up, each from its top bit (symbolMsbFirst) or from bit 0; with
// `complement` every check bit is inverted. Each byte takes the next eight stream
// bits, the first one in bit 7 (byteMsbFirst) or in bit 0; bits after the stream
// are zero. With `le16Words` the bytes are read as 16-bit words, the first byte
// the high one, and each word is stored little-endian (its two bytes exchanged).
struct RsPacking {
    bool highFirst = true;
    bool symbolMsbFirst = false;
    bool byteMsbFirst = false;
    int leadZeroBits = 0;
    bool complement = false;
    bool le16Words = false;
};

class RsEncoder {
public:
    static constexpr int kMaxRoots = 64;

    // valid() is false unless poly is primitive of degree m (2..16) and
    // 1 <= nroots <= kMaxRoots, nroots < 2^m - 1.
    explicit RsEncoder(const RsCode& code);

    bool valid() const { return m_nroots > 0; }
    const GaloisField& field() const { return m_gf; }
    int m() const { return m_gf.m(); }
    int nroots() const { return m_nroots; }
    // Longest message: 2^m - 1 - nroots symbols.
    std::size_t maxSymbols() const { return valid() ? m_gf.n() - u32(m_nroots) : 0; }
    // g[0 .. nroots], g[i] the coefficient of x^i, g[nroots] = 1.
    std::span<const u32> generator() const { return m_gen; }

    // Message symbols that `how` reads from `bytes` data bytes (0 when it cannot:
    // too few bytes for the stream, a partial byte group, m < 8 for byte symbols).
    std::size_t symbolCount(std::size_t bytes, const RsSymbols& how) const;
    // Bytes of a packed remainder (0 for a negative leadZeroBits, which pack refuses).
    std::size_t packedBytes(const RsPacking& how) const;

    // Check symbols of a message of symbols (each < 2^m), highest first, into
    // rem[0 .. nroots-1]. False, rem untouched, when the message is too long.
    bool remainder(std::span<const u32> symbols, std::span<u32> rem) const;
    // The same for the message `how` reads from data. False, rem untouched, when
    // symbolCount is 0 or above maxSymbols.
    bool remainder(std::span<const u8> data, const RsSymbols& how, std::span<u32> rem) const;
    // rem[0 .. nroots-1] packed into out[0 .. packedBytes-1]; false, nothing
    // written, when rem or out is shorter.
    bool pack(std::span<const u32> rem, std::span<u8> out, const RsPacking& how) const;
    // remainder, then pack; false and nothing written on a refused message.
    bool encode(std::span<const u8> data, const RsSymbols& sym, std::span<u8> out, const RsPacking& how) const;

private:
    template <class Next>
    void divide(std::size_t count, Next next, u32* rem) const;

    GaloisField m_gf;
    int m_nroots = 0;
    std::vector<u32> m_gen;
    std::vector<u16> m_mul;  // [f * nroots + i] = g[i] * f
};

// The encoder of a code, built on first use and kept for the module's life;
// nullptr when the code is not valid.
const RsEncoder* rsCode(const RsCode& code);

// The encoder of a valid code fixed at build time, looked up once.
template <RsCode C>
const RsEncoder& rsEncoder() {
    static const RsEncoder* const enc = rsCode(C);
    return *enc;
}

}  // namespace ecc
