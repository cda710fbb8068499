// Sector parity of the RBAQTX14 table page: Reed-Solomon over GF(2^10)
// (x^10 + x^3 + 1, roots alpha^1 .. alpha^8) on the 518 bytes of a 512-byte data
// part and spare bytes 0 to 5, one symbol a byte, the bytes of each 16-bit
// little-endian word taken high byte first. The check symbols from x^7 down,
// each from its top bit, form five 16-bit words stored little-endian in spare
// bytes 6 to 15.
#pragma once
#include <array>

#include "RsEncoder.h"
#include "types.h"

namespace RbaQtx14Rs {

inline constexpr ecc::RsCode kCode{10, 0x409, 1, 8};
inline constexpr int kInfoSymbols = 518;
// The generator's coefficients from x^0 to x^8.
inline constexpr std::array<u32, 9> gx{836, 587, 58, 928, 663, 323, 51, 510, 1};

// Check symbols of sym[0 .. 517] (the first the highest coefficient) appended at
// sym[518 .. 525], the coefficient of x^7 first.
void rs_enc(unsigned int* sym);

// Parity of data part d[0 .. 511] and spare chunk s[0 .. 5] into s[6 .. 15].
void Calculate_ECC(const unsigned char* d, unsigned char* s);

}  // namespace RbaQtx14Rs
