// One table-driven CRC engine (16- or 32-bit register) and the CRCs the
// spare-area and table formats carry.
#pragma once
#include <array>
#include <span>

#include "types.h"

namespace ecc {

// poly in its normal (most significant bit first) form. reflected: bytes enter
// least significant bit first and the register shifts right (its table is built
// from the reflected polynomial). init is the register's value before the first
// byte, as that register runs; xorOut is applied to the final register.
struct CrcModel {
    unsigned width;
    u32 poly;
    u32 init;
    bool reflected;
    u32 xorOut;
};

constexpr u32 reflectBits(u32 v, unsigned width) {
    u32 r = 0;
    for (unsigned i = 0; i < width; ++i) r |= ((v >> i) & 1) << (width - 1 - i);
    return r;
}

class Crc {
public:
    constexpr explicit Crc(CrcModel m) : m_(m), mask_(m.width == 32 ? 0xFFFFFFFFu : (1u << m.width) - 1) {
        const u32 rpoly = reflectBits(m.poly, m.width), top = 1u << (m.width - 1);
        for (u32 i = 0; i < 256; ++i) {
            u32 t = m.reflected ? i : i << (m.width - 8);
            for (int k = 0; k < 8; ++k)
                t = m.reflected ? (t & 1 ? (t >> 1) ^ rpoly : t >> 1) : (t & top ? (t << 1) ^ m.poly : t << 1);
            table_[i] = t & mask_;
        }
    }
    // Entry i: the register after byte i has gone through a zero register.
    constexpr const std::array<u32, 256>& table() const { return table_; }
    constexpr u32 update(u32 reg, std::span<const u8> data) const {
        for (const u8 b : data)
            reg = m_.reflected ? table_[(reg ^ b) & 0xFF] ^ (reg >> 8)
                               : (table_[((reg >> (m_.width - 8)) ^ b) & 0xFF] ^ (reg << 8)) & mask_;
        return reg;
    }
    constexpr u32 operator()(std::span<const u8> data) const { return update(m_.init, data) ^ m_.xorOut; }
    constexpr const CrcModel& model() const { return m_; }

private:
    CrcModel m_;
    u32 mask_;
    std::array<u32, 256> table_{};
};

// CRC-32 of IEEE 802.3 (reflected 0x04C11DB7, init and final XOR all ones).
inline constexpr Crc kCrc32Ieee{{32, 0x04C11DB7, 0xFFFFFFFF, true, 0xFFFFFFFF}};
// The most-significant-bit-first register of 0x04C11DB7 (its table only).
inline constexpr Crc kCrc32MsbFirst{{32, 0x04C11DB7, 0, false, 0}};

}  // namespace ecc

// Block-head table CRC: table entry i = byte i shifted most significant bit
// first through a zero register (entry 1 = 0x04C11DB7).
namespace yqlt {
inline constexpr const std::array<u32, 256>& crctab4YQLT = ecc::kCrc32MsbFirst.table();
// The word CRC over the values of words[0 ..]: register = NOT words[0]; per
// following word four table steps of the low byte, then the word XORed in; NOT.
u32 WordCrc(std::span<const u32> words);
}  // namespace yqlt

// Record CRC-16: polynomial 0x8005, init 0x4F4E, bits most significant first, no
// reflection, no final XOR (stored low byte first by its writer).
namespace kwmz {
u16 RecordCrc16(const u8* data, u32 length);
}

// Block-0 list page CRC.
namespace cedrix {
// The table: entry i = i x 2^24 shifted left 8 times through 0x04C11DB7.
const std::array<u32, 256>& crc32_init();
// register = NOT bytes 0..3 (big-endian); per following byte b: register =
// crctab[register >> 24] XOR (register << 8 | b); result NOT register.
u32 calc_crc(const u8* data, u32 length);
}  // namespace cedrix

// Block-map header page checksum: CRC-32 of IEEE 802.3.
namespace datalight_v33 {
inline constexpr const std::array<u32, 256>& rgulCrc32Table = ecc::kCrc32Ieee.table();
u32 Crc32(const u8* data, u32 length);
}  // namespace datalight_v33

// Bad-block page CRC: register starts at 1, bytes least significant bit first,
// right shifts through 0x84088000, no final XOR.
namespace hcc_effs {
u32 CalculateECC_Page63_CRC32(const u8* data, u32 length);
}

// Table sector CRC: CRC-16/MCRF4XX (0x1021 reflected, init 0xFFFF, no final XOR).
namespace pristane {
inline constexpr ecc::Crc kCrc16Mcrf4xx{{16, 0x1021, 0xFFFF, true, 0}};
inline constexpr const std::array<u32, 256>& crctbl = kCrc16Mcrf4xx.table();
}  // namespace pristane
