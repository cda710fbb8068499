// A block RAM of the FPGA as the processor sees it: bytes in page order, read
// and written as big-endian 32-bit words (byte 0 is the most significant byte
// of word 0); 16- and 8-bit accesses see the big-endian lanes of their word.
// A stuck bit holds its level whatever is written.
#pragma once
#include <vector>

#include "Board.h"
#include "byteorder.h"

namespace sim {

class PageRam : public BusDevice {
public:
    explicit PageRam(u32 size) : m_bytes(size, 0) {}

    u32 read(hw::addr_t offset, int width) override {
        if (offset >= size()) return 0;
        if (width == 32) return bo::load_be32(&m_bytes[offset & ~3u]);
        if (width == 16) return bo::load_be16(&m_bytes[offset & ~1u]);
        return m_bytes[offset];
    }
    void write(hw::addr_t offset, int width, u32 value) override {
        if (offset >= size()) return;
        if (width == 32) bo::store_be32(&m_bytes[offset & ~3u], value);
        else if (width == 16) bo::store_be16(&m_bytes[offset & ~1u], u16(value));
        else m_bytes[offset] = u8(value);
        if (!m_stuck.empty()) applyStuck();
    }

    u32 size() const { return u32(m_bytes.size()); }
    u8 byte(u32 i) const { return m_bytes[i % size()]; }
    void setByte(u32 i, u8 v) {
        m_bytes[i % size()] = v;
        if (!m_stuck.empty()) applyStuck();
    }
    // Big-endian 16-bit element at byte i (wrapping at the end of the RAM).
    u16 be16(u32 i) const { return u16((byte(i) << 8) | byte(i + 1)); }
    const std::vector<u8>& bytes() const { return m_bytes; }
    void clear() {
        std::fill(m_bytes.begin(), m_bytes.end(), u8(0));
        if (!m_stuck.empty()) applyStuck();
    }

    // Fault: bit `bit` of byte `index` stays at `level`.
    void stickBit(u32 index, u32 bit, bool level) {
        m_stuck.push_back({index % size(), u8(1u << (bit & 7)), level});
        applyStuck();
    }

private:
    struct Stuck {
        u32 index;
        u8 bit;
        bool level;
    };
    void applyStuck() {
        for (const Stuck& s : m_stuck) {
            if (s.level) m_bytes[s.index] = u8(m_bytes[s.index] | s.bit);
            else m_bytes[s.index] = u8(m_bytes[s.index] & ~s.bit);
        }
    }
    std::vector<u8> m_bytes;
    std::vector<Stuck> m_stuck;
};

}  // namespace sim
