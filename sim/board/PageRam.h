// A block RAM of the FPGA as the processor sees it: bytes in page order, read
// and written as big-endian 32-bit words (byte 0 is the most significant byte
// of word 0); 16- and 8-bit accesses see the big-endian lanes of their word.
// A stuck bit holds its level whatever is written.
// The page state machine holds the bytes it read for a page in flight until it
// is done with them: a write into them before then is a protocol violation.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Board.h"
#include "byteorder.h"
#include "ose_sim.h"

namespace sim {

class PageRam : public BusDevice {
public:
    explicit PageRam(u32 size) : m_bytes(size, 0) {}

    u32 read(hw::addr_t offset, int width) override {
        if (offset >= size()) return 0;
        if (m_track) [[unlikely]]
            return readTracked(offset, width);
        return load(offset, width);
    }
    void write(hw::addr_t offset, int width, u32 value) override {
        if (offset >= size()) return;
        // A hold or a stuck bit takes the long way.
        if (m_until || !m_stuck.empty()) [[unlikely]]
            return writeChecked(offset, width, value);
        store(offset, width, value);
    }

    u32 size() const { return u32(m_bytes.size()); }
    u8 byte(u32 i) const {
        if (m_track) note(i % size(), 1);
        return m_bytes[i % size()];
    }
    void setByte(u32 i, u8 v) {
        if (holding()) checkHeld(i % size(), 1);
        m_bytes[i % size()] = v;
        if (!m_stuck.empty()) applyStuck();
    }
    // Bytes [at, at + n) (inside the RAM) set as n setByte calls would.
    void setBytes(u32 at, const u8* src, u32 n) {
        if (holding() && heldIn(at, n)) {
            for (u32 k = 0; k < n; ++k) setByte(at + k, src[k]);
            return;
        }
        std::memcpy(&m_bytes[at], src, n);
        if (!m_stuck.empty()) applyStuck();
    }
    // n 32-bit writes at at, at + 4, ... (at aligned, inside the RAM) of the
    // big-endian words at src, as write() takes them.
    void writeWords(u32 at, const u8* src, u32 n) {
        // Word by word only where a word lands in bytes held now (the clock
        // stands still over the block); stuck bits hold after the block as after each word.
        if (m_until && holding() && heldIn(at, 4 * n)) [[unlikely]] {
            for (u32 k = 0; k < n; ++k) writeChecked(at + 4 * k, 32, bo::load_be32(src + 4 * k));
            return;
        }
        std::memcpy(&m_bytes[at], src, 4 * size_t(n));  // the words' bytes in order
        if (!m_stuck.empty()) applyStuck();
    }
    // n 32-bit reads at at, at + 4, ... (at aligned, inside the RAM) against
    // the big-endian words at src, up to and including the first that
    // differs: the words that matched before it (n: all).
    u32 sameWords(u32 at, const u8* src, u32 n) const {
        u32 k = 0;
        if (m_track) [[unlikely]] {
            for (; k < n && readTracked(at + 4 * k, 32) == bo::load_be32(src + 4 * k); ++k) {
            }
            return k;
        }
        if (std::memcmp(&m_bytes[at], src, 4 * size_t(n)) == 0) return n;
        while (std::memcmp(&m_bytes[at + 4 * k], src + 4 * k, 4) == 0) ++k;
        return k;
    }
    // Bytes [at, at + n) (inside the RAM) as the state machine reads them in order.
    const u8* run(u32 at, u32 n) const {
        if (m_track) note(at, n);
        return &m_bytes[at];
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

    // The state machine's hold: track() before it reads a page's bytes, then
    // hold() keeps the bytes read until untilNs on the virtual clock; a write
    // into them before then is added to *sink, naming the RAM.
    void track() {
        m_track = true;
        m_spans.clear();
    }
    void hold(u64 untilNs, std::vector<std::string>* sink, const char* name) {
        m_track = false;
        if (m_spans.empty()) return;
        m_held = m_spans;
        m_until = untilNs;
        m_sink = sink;
        m_name = name;
    }
    void release() { m_until = 0; }

private:
    void store(hw::addr_t offset, int width, u32 value) {
        if (width == 32) bo::store_be32(&m_bytes[offset & ~3u], value);
        else if (width == 16) bo::store_be16(&m_bytes[offset & ~1u], u16(value));
        else m_bytes[offset] = u8(value);
    }
    u32 load(hw::addr_t offset, int width) const {
        if (width == 32) return bo::load_be32(&m_bytes[offset & ~3u]);
        if (width == 16) return bo::load_be16(&m_bytes[offset & ~1u]);
        return m_bytes[offset];
    }
    [[gnu::noinline]] u32 readTracked(hw::addr_t offset, int width) const {
        note(offset, u32(width / 8));
        return load(offset, width);
    }
    [[gnu::noinline]] void writeChecked(hw::addr_t offset, int width, u32 value) {
        if (holding()) checkHeld(offset, u32(width / 8));
        store(offset, width, value);
        if (!m_stuck.empty()) applyStuck();
    }
    // Reads run in order and wrap at the end: a few spans cover them.
    void note(u32 at, u32 n) const {
        if (!m_spans.empty()) {
            auto& b = m_spans.back();
            if (at >= b.first && at <= b.second) {
                b.second = std::max(b.second, at + n);
                return;
            }
        }
        if (m_spans.size() < kSpans) {
            m_spans.push_back({at, at + n});
            return;
        }
        for (const auto& sp : m_spans) {
            m_spans[0].first = std::min(m_spans[0].first, sp.first);
            m_spans[0].second = std::max(m_spans[0].second, sp.second);
        }
        m_spans.resize(1);
    }
    bool heldIn(u32 at, u32 n) const {
        bool hit = false;
        for (const auto& sp : m_held) hit = hit || (at < sp.second && at + n > sp.first);
        return hit;
    }
    // A hold still in force (one whose page is done by now ends).
    bool holding() {
        if (m_until && ose::VirtualClock::instance().nowNs() >= m_until) m_until = 0;
        return m_until != 0;
    }
    void checkHeld(u32 at, u32 n) {
        if (!heldIn(at, n)) return;
        char text[120];
        std::snprintf(text, sizeof text, "%s: byte 0x%X written while the page reading it is in flight", m_name, at);
        m_sink->emplace_back(text);
    }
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
    static constexpr size_t kSpans = 4;
    mutable bool m_track = false;
    mutable std::vector<std::pair<u32, u32>> m_spans;  // [first, second)
    std::vector<std::pair<u32, u32>> m_held;
    u64 m_until = 0;
    std::vector<std::string>* m_sink = nullptr;
    const char* m_name = "";
};

}  // namespace sim
