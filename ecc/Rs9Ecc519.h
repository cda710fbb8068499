// Nine-byte Reed-Solomon sector code over GF(2^9) (x^9 + x^4 + 1, roots alpha^1 ..
// alpha^8): a 519-byte sector image (512 data bytes and spare bytes 0 to 6) gives
// nine check bytes, stored at sector bytes 519 to 527. The bytes are read
// inverted as one bit stream from bit 0 of byte 0, nine bits a symbol from its
// bit 0 (the last symbol has three); the check symbols go out from x^7 down, each
// from bit 0, into bytes filled from bit 0, inverted. An erased sector has check
// bytes FF.
#pragma once
#include <array>
#include <cstddef>

#include "GaloisField.h"
#include "RsEncoder.h"
#include "types.h"

namespace Rs9Ecc519 {

inline constexpr ecc::RsCode kCode{9, 0x211, 1, 8};
inline constexpr ecc::RsPacking kPacking{.highFirst = true, .complement = true};
inline constexpr int kSectorBytes = 528;
inline constexpr int kProtectedBytes = 519;
inline constexpr int kEccOffset = 519;
inline constexpr int kEccBytes = 9;

// The field's tables: dec2gf[i] = alpha^i (i = 0 .. 510), dec2gf[511] = 1;
// gf2dec[v] = log v for v != 0, except gf2dec[1] = 511; gf2dec[0] = 0.
inline constexpr std::array<u32, 512> dec2gf = [] {
    std::array<u32, 512> t{};
    u32 a = 1;
    for (std::size_t i = 0; i < 512; ++i, a = ecc::gfMulSlow(a, 2, 9, 0x211)) t[i] = a;
    return t;
}();
inline constexpr std::array<u32, 512> gf2dec = [] {
    std::array<u32, 512> t{};
    for (u32 i = 1; i < 512; ++i) t[dec2gf[i]] = i;
    return t;
}();

// Check bytes of the first streamBits bits of sector (4152: bytes 0 to 518 with
// the last symbol's upper bits zero; 4158: the last symbol's upper six bits from
// bits 0 to 5 of byte 519) into ecc[0 .. 8].
void sectorEcc(const unsigned char* sector, std::size_t streamBits, unsigned char* ecc);

// The nine check bytes of the 519-byte sector image into spare[7 .. 15]; spare[0 .. 6]
// are left alone. Returns 0.
int calc_ecc(const unsigned char* sector, unsigned char* spare);

// Packs parity[2n-1] down to parity[0] (parity[i] the coefficient of x^i) into
// 9n/4 bytes, inverted, at sector[519 ..]; with a non-zero flag nothing is stored.
// Only n = 4 fits a 528-byte sector: storing with any other n raises 32 instead
// (-1 when the raise returns). Returns 0.
int calc_spare(int flag, int n, const unsigned int* parity, unsigned char* sector);

// The stored codes of the flash table's signature sectors: 512 bytes of 0xFF
// followed by "Bbt0" 01 FF FF (the main table) and by "1tbB" 01 FF FF (the
// mirror), worked out once with libfec.
inline constexpr unsigned char kBbt0Check[kEccBytes] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
inline constexpr unsigned char k1tbBCheck[kEccBytes] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};

}  // namespace Rs9Ecc519
