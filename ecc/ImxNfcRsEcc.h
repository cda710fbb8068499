// The i.MX25 / i.MX35 NAND controller's Reed-Solomon code of a 528-byte sector:
// the nine-byte code of Rs9Ecc519 over sector bytes 0 to 518, its check bytes for
// sector bytes 519 to 527. The i.MX35 form also takes the upper six bits of the
// last symbol from bits 0 to 5 of byte 519; both agree while byte 519 is 0xFF.
#pragma once
#include "types.h"

namespace ImxNfcRsEcc {

// Check bytes E0 .. E8 of the sector at page + offset (bytes 0 to 519 read, the
// page not written) into ecc[0 .. 8].
void ComputeNFC_ECC_IMX35(unsigned char* page, unsigned char* ecc, int offset);
// The same over bytes 0 to 518; also traces "ECC : " and the nine bytes.
void ComputeNFC_ECC_IMX25(unsigned char* page, unsigned char* ecc, int offset);

// Packs parity[2n-1] down to parity[0] (parity[i] the coefficient of x^i), inverted,
// into sector[519 ..]. Only n = 4 fits the sector: any other n raises 32 and
// stores nothing (-1 when the raise returns). Returns 0.
int calc_spare(int n, const unsigned int* parity, unsigned char* sector);

}  // namespace ImxNfcRsEcc
