/*
 * Writes a piece with its 4-byte groups reversed and its parity behind it; the encoder does the
 * same reversal itself while reading.
 */
#include "RuskaraRs.h"

#include <span>

namespace RuskaraRs {
void init_gf_table() { (void)ecc::rsEncoder<kCode>(); }

void ecc_gen_ecc(const u8* in, u8* out) {
    // Parity is worked out from the unreversed input into a local buffer before out is touched, as
    // in and out may coincide.
    u8 parity[kParityBytes];
    ecc::rsEncoder<kCode>().encode(std::span<const u8>(in, kPieceBytes), ecc::RsSymbols::bytes(0, true, 4), parity,
                                   {.highFirst = true, .byteMsbFirst = true, .leadZeroBits = 4});
    for (int w = 0; w < kPieceBytes; w += 4) {
        const u8 g[4] = {in[w], in[w + 1], in[w + 2], in[w + 3]};
        for (int t = 0; t < 4; ++t) out[w + t] = g[3 - t];
    }
    for (int m = 0; m < kParityBytes; ++m) out[kPieceBytes + m] = parity[m];
}

void shm_gen_ecc520(const u8* in, u8* out) {
    init_gf_table();
    ecc_gen_ecc(in, out);
}

}  // namespace RuskaraRs
