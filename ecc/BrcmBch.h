// Stand-alone BCH encoders of the kind Broadcom NAND controllers compute, with
// their generator tables.
#pragma once
#include <array>
#include <span>

#include "types.h"

// Generator tables gtx13_1 .. gtx13_40 (x^13 + x^4 + x^3 + x + 1) and gtx14_1 ..
// gtx14_40 (x^14 + x^12 + x^11 + x + 1): the binary BCH generator of designed
// distance 2t + 1, element j = coefficient of x^j, m * t + 1 elements.
// Built at compile time from the field polynomials.
// clang-format off
#define ECC_GTX_FOR_EACH_T(X, M)                                                                    \
    X(M, 1) X(M, 2) X(M, 3) X(M, 4) X(M, 5) X(M, 6) X(M, 7) X(M, 8) X(M, 9) X(M, 10) X(M, 11)       \
    X(M, 12) X(M, 13) X(M, 14) X(M, 15) X(M, 16) X(M, 17) X(M, 18) X(M, 19) X(M, 20) X(M, 21)       \
    X(M, 22) X(M, 23) X(M, 24) X(M, 25) X(M, 26) X(M, 27) X(M, 28) X(M, 29) X(M, 30) X(M, 31)       \
    X(M, 32) X(M, 33) X(M, 34) X(M, 35) X(M, 36) X(M, 37) X(M, 38) X(M, 39) X(M, 40)
// clang-format on
#define ECC_GTX_DECLARE(M, T) extern const std::array<int, M * T + 1> gtx##M##_##T;
ECC_GTX_FOR_EACH_T(ECC_GTX_DECLARE, 13)
ECC_GTX_FOR_EACH_T(ECC_GTX_DECLARE, 14)
#undef ECC_GTX_DECLARE

// The table for m (13 or 14) and t (1 .. 40); empty for any other.
std::span<const int> gtxTable(int m, int t);

// Systematic BCH parity: message M of k bits, data bytes most significant bit
// first from its highest coefficient, the bits below the data zero; the lowest
// 8 * eccLen coefficients of the codeword x^(n-k) M(x) + (x^(n-k) M(x) mod g),
// highest first, most significant bit first, into ecc[0 .. eccLen-1].
// Returns 0; -1 and nothing written when m, t have no table, n - k is not m * t,
// or the lengths do not fit (8 * dataLen > k, 8 * eccLen > n).
int BRCM_bch(const u8* data, u8* ecc, int m, int n, int k, int t, int dataLen, int eccLen);

// 528-byte sector over GF(2^14): k = 4224 - 14t, k / 8 data bytes, the rest of the
// 528 bytes ECC; *eccLen receives the ECC byte count (7 for t = 4).
// Returns 0; -1 and *eccLen = 0 when t has no table.
int BCH_ECC_General(const u8* data, u8* ecc, int t, u8* eccLen);

// Reverses the byte order of every 4-byte group of buf (or, when dst is given, of
// a copy in dst). Returns 0 without swapping when len is not a multiple of 4.
int Swap4Byte(u8* buf, u32 len, u8* dst);
