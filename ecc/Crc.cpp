#include "Crc.h"

namespace yqlt {
u32 WordCrc(std::span<const u32> words) {
    u32 reg = ~(words.empty() ? 0u : words[0]);
    for (std::size_t i = 1; i < words.size(); ++i) {
        for (int k = 0; k < 4; ++k) reg = crctab4YQLT[reg & 0xFF] ^ (reg >> 8);
        reg ^= words[i];
    }
    return ~reg;
}
}  // namespace yqlt

namespace kwmz {
u16 RecordCrc16(const u8* data, u32 length) {
    static constexpr ecc::Crc kCrc{{16, 0x8005, 0x4F4E, false, 0}};
    return u16(kCrc(std::span<const u8>(data, length)));
}
}  // namespace kwmz

namespace cedrix {
const std::array<u32, 256>& crc32_init() { return ecc::kCrc32MsbFirst.table(); }

u32 calc_crc(const u8* data, u32 length) {
    const auto& crctab = crc32_init();
    u32 reg = 0;
    for (u32 i = 0; i < 4 && i < length; ++i) reg |= u32(data[i]) << (24 - 8 * i);
    reg = ~reg;
    for (u32 i = 4; i < length; ++i) reg = crctab[reg >> 24] ^ (reg << 8 | data[i]);
    return ~reg;
}
}  // namespace cedrix

namespace datalight_v33 {
u32 Crc32(const u8* data, u32 length) { return ecc::kCrc32Ieee(std::span<const u8>(data, length)); }
}  // namespace datalight_v33

namespace hcc_effs {
u32 CalculateECC_Page63_CRC32(const u8* data, u32 length) {
    static constexpr ecc::Crc kCrc{{32, ecc::reflectBits(0x84088000, 32), 1, true, 0}};
    return kCrc(std::span<const u8>(data, length));
}
}  // namespace hcc_effs
