// The shared Hamming spare-area codes over 512 data bytes.
//
// Layout L of the 3-byte code (see LineColumnParity.h for LP/CP), bit 7 first:
//   byte 0: LP7 .. LP0, byte 1: LP15 .. LP8, byte 2: CP5 .. CP0 LP17 LP16.
#pragma once
#include <array>
#include <span>

#include "LineColumnParity.h"
#include "types.h"

namespace ecc {
// Layout L over data[0..511]; every bit complemented when invert is true.
std::array<u8, 3> hamming3Ecc512(std::span<const u8, 512> data, bool invert);
// The word-wise variant: bytes 1 and 2 as layout L, byte 0 = LP7 LP6 LP5 LP4 LP2 LP3
// LP0 LP1; never complemented.
std::array<u8, 3> hamming3EccWord(std::span<const u8, 512> data);
}  // namespace ecc

// Result of EccGen3 and make_ecc_512; the caller copies it out before the next call.
extern UC ecc_gen[3];

// Layout L of 512 bytes into ecc_gen, complemented when invert is true.
void EccGen3(const UC* data, bool invert);
// Layout L of 512 bytes, complemented, into out[0..2] (ecc_gen is not touched).
void EccGen_S(const UC* data, UC* out);
// The word-wise variant of 512 bytes into ecc_gen.
void make_ecc_512(const UC* data);

// 16-bit part code (YAFFS layout). Splits 256 words (512 bytes as they lie in
// memory, each word's bytes in the given order) into the odd-bit stream s1 and
// the even-bit stream s2 of 256 bytes each.
void stream_split(const US* src, UC* s1, UC* s2, ecc::ByteOrder order = ecc::ByteOrder::Little);
// Spare image of two 256-byte streams: out[0..7] and out[14..15] = FF, out[8..13]
// the interleaved line and column parities of both streams.
void yaffs_ECCCalculate(const UC* d1, const UC* d2, UC* out);
// stream_split followed by yaffs_ECCCalculate: 256 words in, 16 bytes out.
void EccGen_QEV6B(const US* data, UC* out);
