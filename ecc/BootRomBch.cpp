#include "BootRomBch.h"

#include <span>

#include "BchEncoder.h"

void CalBootRomEcc(const u8* data, u8* ecc) {
    // Field, generator and tables are built on the first call and kept.
    static const ecc::BchEncoder& code = *ecc::bchCode(15, 0x8003, 16);
    static constexpr ecc::ParityLayout kLayout{.highFirst = false, .bits = ecc::BitOrder::MsbFirst};
    code.encode(std::span<const u8>(data, kBootRomEccDataBytes), ecc::BitOrder::LsbFirst,
                std::span<u8>(ecc, kBootRomEccBytes), kLayout);
}

void StoreBootRomEcc(const u8* ecc, u8* spare, bool bus16) {
    u8* out = spare + kBootRomEccSpareOffset;
    for (int m = 0; m < kBootRomEccBytes; ++m) out[bus16 ? m ^ 1 : m] = ecc[kBootRomEccBytes - 1 - m];
}
