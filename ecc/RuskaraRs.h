// Reed-Solomon code of the Ruskara system-page pieces, over GF(2^10)
// (x^10 + x^3 + 1, six roots alpha^0 .. alpha^5): a 520-byte piece is written
// with each 4-byte group reversed, and those bytes enter the division in that
// order, byte bit 0 into symbol bit 9 .. bit 7 into bit 2. The check symbols from
// x^5 down, each from bit 0, follow four zero bits in eight bytes filled from
// bit 7.
#pragma once
#include "RsEncoder.h"
#include "types.h"

namespace RuskaraRs {

inline constexpr ecc::RsCode kCode{10, 0x409, 0, 6};
inline constexpr int kPieceBytes = 520;
inline constexpr int kParityBytes = 8;

// Builds the field tables and generator (once for the module's life).
void init_gf_table();
// out[0 .. 519] = in with each 4-byte group reversed, out[520 .. 527] = parity.
// in and out may be the same buffer.
void ecc_gen_ecc(const u8* in, u8* out);
// init_gf_table, then ecc_gen_ecc.
void shm_gen_ecc520(const u8* in, u8* out);

}  // namespace RuskaraRs
