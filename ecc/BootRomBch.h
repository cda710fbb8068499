// Boot-ROM BCH code: t = 16 over GF(2^15) (x^15 + x + 1), 2080 data bytes, 240
// parity bits. Read from its highest power down, the codeword is the data bytes
// in order, each from bit 0 to bit 7, then ecc[29] down to ecc[0], each from bit 0
// to bit 7 (ecc[j] bit 7 - q holds parity coefficient 8j + q).
#pragma once
#include "types.h"

constexpr int kBootRomEccDataBytes = 2080;
constexpr int kBootRomEccBytes = 30;

// Reads exactly 2080 bytes at data, writes exactly 30 bytes to ecc.
void CalBootRomEcc(const u8* data, u8* ecc);

// Where the NR table page keeps the code: ecc[0..29] reversed into spare bytes
// 32..61 (spare[32 + m] = ecc[29 - m]); on a 16-bit bus with the two bytes of
// every pair exchanged (spare[32 + 2i] = ecc[28 - 2i], spare[33 + 2i] = ecc[29 - 2i]).
// Spare bytes 0..31, 62 and 63 are not touched.
constexpr int kBootRomEccSpareOffset = 32;
void StoreBootRomEcc(const u8* ecc, u8* spare, bool bus16);
