// Reed-Solomon code of the mirrored table pages, over GF(2^10) (x^10 + x^3 + 1,
// roots alpha^1 .. alpha^8): each message byte XOR 0xFF is one symbol, the first
// byte the highest coefficient; the eight check symbols from x^7 down, each
// complemented and from bit 0, into ten bytes filled from bit 0. A message of
// 0xFF bytes has check bytes FF.
#pragma once
#include <cstddef>

#include "RsEncoder.h"
#include "types.h"

namespace Rs10Ecc512 {

inline constexpr ecc::RsCode kCode{10, 0x409, 1, 8};
inline constexpr int kParityBytes = 10;

// The ten check bytes of msg[0 .. len-1] (512 data bytes, or a shortened message
// such as the eight marker bytes) into parity[0 .. 9]. False, nothing written,
// for an empty message or one longer than 1015 bytes.
bool Encode(const unsigned char* msg, std::size_t len, unsigned char* parity);

}  // namespace Rs10Ecc512
