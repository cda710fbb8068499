// Line and column parities of a block: the core of the single-error-correcting
// Hamming codes kept in spare areas. Each code only differs in which address
// bits it pairs, which pairs it packs into which bits and whether it complements
// them.
#pragma once
#include <array>
#include <span>

#include "types.h"

namespace ecc {

// For a block d[0..N-1] (i = byte index, bit j of a byte, bit 0 least significant):
//   lpLow  bit k = LP(2k):   XOR of every bit of the bytes whose index has bit k = 0;
//   lpHigh bit k = LP(2k+1): the same over the bytes whose index has bit k = 1;
//   cp bit 2q = CP(2q) = XOR over all bytes of the bits j with bit q of j = 0,
//   cp bit 2q+1 = CP(2q+1) the same for bit q of j = 1 (q = 0 .. 2);
//   parity = XOR of every bit of the block.
// lpLow has bits only up to the highest index bit of N - 1.
struct LineColumnParity {
    u32 lpLow = 0;
    u32 lpHigh = 0;
    u8 cp = 0;
    bool parity = false;

    // LP(i), i = 0 .. 31, and CP(i), i = 0 .. 5, one bit each.
    bool lp(int i) const { return ((i & 1 ? lpHigh : lpLow) >> (i >> 1)) & 1; }
    bool col(int i) const { return (cp >> i) & 1; }
};

LineColumnParity lineColumnParity(std::span<const u8> data);

// ---- the general engine: blocks of 8-, 16- or 32-bit units ----

enum class ByteOrder : u8 { Little, Big };

// One pass over a block of units of unitBits (8, 16 or 32) bits, each unit's
// bytes in the given order; a last partial unit counts as if completed with
// zero bytes at its end.
struct UnitParity {
    unsigned unitBits = 8;
    u32 oddIndexXor = 0;  // XOR of the indices of the units with an odd number of one bits
    u32 unitXor = 0;      // XOR of all units
    bool parity = false;  // XOR of every data bit
};
UnitParity unitParity(std::span<const u8> data, unsigned unitBits, ByteOrder order);

// One address bit of a data bit: bit k of its unit index, or bit k of its
// position within the unit (0 = least significant).
struct AddrBit {
    bool index;
    u8 k;
};
constexpr AddrBit ix(unsigned k) { return {true, u8(k)}; }
constexpr AddrBit bt(unsigned k) { return {false, u8(k)}; }

// For the address a code names (address[a], a = 0 .. 31): bit a of p0 / p1 is
// the parity of the data bits whose address bit a is 0 / 1 (an index bit above
// the block's: P1 = 0, P0 = the total parity).
struct PairParity {
    u32 p0 = 0;
    u32 p1 = 0;
    bool parity = false;
};
PairParity pairParity(const UnitParity& u, std::span<const AddrBit> address);

// The pairs interleaved: bit 2a = P0(a), bit 2a + 1 = P1(a), for a below n.
u64 interleavedPairs(const PairParity& p, unsigned n);

// XOR of the addresses unit index x unitBits + position of all one bits.
u32 setBitAddressXor(const UnitParity& u);

// Splits 256 16-bit words (512 bytes, each word's bytes in the given order) into
// the stream of their odd bits (odd[i] bit k = word bit 2k + 1) and of their even
// bits (even[i] bit k = word bit 2k).
void streamSplit(const u8* page, ByteOrder order, u8* odd, u8* even);

// Column parities of one byte v as a byte: bit 7 = parity of bits 7..4, bit 6 =
// bits 3..0, bit 5 = bits 7,6,3,2, bit 4 = bits 5,4,1,0, bit 3 = bits 7,5,3,1,
// bit 2 = bits 6,4,2,0, bit 1 = 0, bit 0 = parity of all eight bits
// (the YAFFS column parity table).
constexpr u8 yaffsColumnParityOf(u8 v) {
    auto par = [v](unsigned mask) { return u8(__builtin_parity(v & mask)); };
    return u8(par(0xF0) << 7 | par(0x0F) << 6 | par(0xCC) << 5 | par(0x33) << 4 | par(0xAA) << 3 | par(0x55) << 2 |
              par(0xFF));
}

inline constexpr std::array<u8, 256> kYaffsColumnParity = [] {
    std::array<u8, 256> t{};
    for (unsigned v = 0; v < 256; ++v) t[v] = yaffsColumnParityOf(u8(v));
    return t;
}();

}  // namespace ecc
