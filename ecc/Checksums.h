// The plain sums the table and header formats carry.
#pragma once
#include "types.h"

// Sum of unsigned bytes in 32 bits.
namespace jqr {
u32 ByteSum(const u8* data, u32 length);
}

// Sum of b2 + 256 b0 + 65536 b1 per 4-byte group (b3 unused), folded by OR of its
// halves to 16 bits, complemented to 32 bits.
namespace icera {
u32 CalculateChecksumI4(const u8* buffer, u32 length);
}

// NOT of the 32-bit sum of count bytes from page[first], little-endian into output[0..3].
namespace imx {
void ComputeCheckSum(const u8* page, u8* output, u32 first, u32 count);
}
namespace imx28 {
inline void ComputeCheckSum_IMX28(const u8* page, u8* output, u32 first, u32 count) {
    imx::ComputeCheckSum(page, output, first, count);
}
}  // namespace imx28
namespace imx6 {
inline void ComputeCheckSum_IMX6(const u8* page, u8* output, u32 first, u32 count) {
    imx::ComputeCheckSum(page, output, first, count);
}
}  // namespace imx6

// Sum modulo 2^32 of the 127 little-endian 32-bit words at bytes 0 to 507.
namespace movro {
u32 calc_checksum(const u8* sector);
}
