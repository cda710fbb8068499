// The faces of the BCH codes whose schemes give them host memory: the same codes
// as BchCodes.h, with the host's working storage taken (and returned before the
// call ends) as the schemes take it, so that the host's accounting and its
// allocation failures see it.
#pragma once
#include <cstddef>

#include "BchCodes.h"
#include "FlashProgAPI.h"
#include "types.h"

namespace Bch4Ecc7 {
// The running remainder in host memory; no memory raises 553 "Malloc is not
// successful." with the caller's file name. n above 520: -1 and nothing written.
int ecc_caculator(FlashProgAPI* host, const char* file, const u8* data, int n, u8* parity);
}  // namespace Bch4Ecc7

namespace Bch18Ecc1k {
// One sector's working storage from the host (the 8192-byte message, the 8448-byte
// codeword and the 1056-byte packed copy, then six arrays of 252 bytes and three
// of 8444: 44540 bytes), held while the sector is encoded. The sector's bytes are
// kept. False, nothing written, when the host has not all of it.
[[nodiscard]] bool Ecc_bch_1kIn_Out32Byte(FlashProgAPI* host, u8* sector, u8* ecc);
// pageImage of BchCodes.h, each sector encoded as above; false, the page unchanged,
// when any sector's storage is missing or pageBytes < sectors * 1056.
[[nodiscard]] bool pageImage(FlashProgAPI* host, u8* page, std::size_t sectors, std::size_t pageBytes);
// The two-sector page image of a 2048 + 64-byte page (2112 bytes).
[[nodiscard]] bool GenEccReConstruct(FlashProgAPI* host, u8* page);
}  // namespace Bch18Ecc1k

namespace ImxBch4Page {
// The V310 sector code with the encoder's work buffers from the host, taken
// and returned on every call (the 4160 message bits and the 52 parity bits,
// one byte each). False, the sector unchanged, when the host has not both.
[[nodiscard]] bool make_ecc_512_4bit_v31(FlashProgAPI* host, u8* sector);
}  // namespace ImxBch4Page
