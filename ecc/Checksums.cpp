#include "Checksums.h"

#include "byteorder.h"

namespace jqr {
u32 ByteSum(const u8* data, u32 length) {
    u32 sum = 0;
    for (u32 i = 0; i < length; ++i) sum += data[i];
    return sum;
}
}  // namespace jqr

namespace icera {
u32 CalculateChecksumI4(const u8* buffer, u32 length) {
    u32 sum = 0;
    for (u32 i = 0; i + 4 <= length; i += 4) sum += u32(buffer[i + 2]) + 256u * buffer[i] + 65536u * buffer[i + 1];
    while (sum >= 65536) sum = (sum & 0xFFFF) | (sum >> 16);
    return ~sum;
}
}  // namespace icera

namespace imx {
void ComputeCheckSum(const u8* page, u8* output, u32 first, u32 count) {
    bo::store_le32(output, ~jqr::ByteSum(page + first, count));
}
}  // namespace imx

namespace movro {
u32 calc_checksum(const u8* sector) {
    u32 sum = 0;
    for (int w = 0; w < 127; ++w) sum += bo::load_le32(sector + 4 * w);
    return sum;
}
}  // namespace movro
