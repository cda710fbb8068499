#include "StateMachine.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "Fpga.h"
#include "NandPart.h"
#include "ose.h"

namespace sim {

namespace {
constexpr u32 kPollNsReady = 1000;
}

StateMachine::StateMachine(Board& board) : m_board(board), m_fpga(board.fpga()) {
    const hw::addr_t B = amap::kFpgaBase;
    board.map(B + 0x80, kRegSize, this);
    board.map(B + 0x10000, m_ram0.size(), &m_ram0);
    board.map(B + 0x12000, m_addr.size(), &m_addr);
    board.map(B + 0x14000, m_ram1.size(), &m_ram1);
    board.map(B + 0x16000, m_records.size(), &m_records);
    board.map(B + 0x18000, m_vl.size(), &m_vl);
}

bool StateMachine::hasRecords() const { return m_fpga.version() == 0xF116 || m_fpga.version() == 0xF117; }
bool StateMachine::velocitor() const { return m_fpga.version() == 0xF112 || m_fpga.version() == 0xF117; }

u8 StateMachine::status() const { return u8((m_busy ? 1 : 0) | (m_notReady << 4)); }

u32 StateMachine::read(hw::addr_t offset, int width) {
    const u32 idx = offset / 4;
    u32 w;
    switch (offset & ~3u) {
        case kCtrl:
            ++m_ctrlReads;
            w = (m_regs[idx] & ~0x7FFu) | status();
            if (m_busy && !m_hang && m_busyLeft && --m_busyLeft == 0) m_busy = false;
            break;
        case kCompQ: w = m_compQ; break;
        case kErrB: w = m_errB; break;
        default: w = m_regs[idx]; break;
    }
    if (width == 32) return w;
    if (width == 16) return (offset & 2) ? (w & 0xFFFF) : (w >> 16);
    return (w >> (8 * (3 - (offset & 3)))) & 0xFF;
}

void StateMachine::write(hw::addr_t offset, int width, u32 value) {
    const u32 idx = offset / 4;
    u32 w = m_regs[idx];
    if (width == 32) w = value;
    else if (width == 16) w = (offset & 2) ? ((w & 0xFFFF0000u) | (value & 0xFFFF)) : ((w & 0xFFFFu) | (value << 16));
    else {
        const u32 shift = 8 * (3 - (offset & 3));
        w = (w & ~(0xFFu << shift)) | ((value & 0xFF) << shift);
    }
    switch (offset & ~3u) {
        case kCompQ:
        case kErrB:
            return;  // read-only
        case kCtrl: {
            m_regs[idx] = w & ~0x7FFu;
            if (w & 0x10000u) {
                reset();
                return;
            }
            if (w & 0x700u) start(w & 0x700u);
            return;
        }
        default: m_regs[idx] = w; return;
    }
}

void StateMachine::reset() {
    m_busy = false;
    m_busyLeft = 0;
    m_notReady = 0;
    m_compQ = 0;
    m_errB = 0;
    for (u32 k = 0; k < kRecordsMax; ++k) m_records.write(4 * k, 32, 0);
}

void StateMachine::start(u32 bits) {
    if (m_busy) {
        m_violations.emplace_back("page operation started while the state machine is busy");
        return;
    }
    if (std::popcount(bits) != 1) {
        m_violations.emplace_back("two page operations started at once");
        return;
    }
    if (!m_regs[kDataSwitch / 4]) m_violations.emplace_back("page operation started without the data lines");
    ++m_ops;
    m_notReady = 0;
    m_compQ = 0;
    m_errB = 0;
    for (u32 k = 0; k < kRecordsMax; ++k) m_records.write(4 * k, 32, 0);
    const u32 count = m_regs[kCount / 4] & 0xFFFF;
    const bool second = (m_regs[kCount / 4] & 0x20000000u) != 0;
    const u8 mask = m_fpga.takingPart();
    if (bits == 0x100) {
        program(mask, count, second);
        if (m_regs[kParam / 4] & 0x20u) compare(u8(mask & ~m_notReady), count, second);
    } else {
        compare(mask, count, second);
    }
    m_busy = true;
    m_busyLeft = std::max<u32>(m_busyPolls, 1);
}

u16 StateMachine::element(u32 i, bool second) const {
    const u32 bpe = wide() ? 2 : 1;
    if (velocitor()) {
        const u32 at = (m_regs[kVlAddr / 4] % m_vl.size()) * bpe + i * bpe;
        return bpe == 2 ? m_vl.be16(at) : m_vl.byte(at);
    }
    const PageRam* ram = &m_ram0;
    hw::addr_t ramAddr = amap::kFpgaBase + 0x10000;
    u32 base = 0;
    if (second) {
        if (m_fpga.revision() >= 4) ram = &m_ram1, ramAddr = amap::kFpgaBase + 0x14000;
        else base = 0x1000;
    }
    const u32 at = base + i * bpe;
    if (at + bpe <= ram->size()) return bpe == 2 ? ram->be16(at) : ram->byte(at);
    // A page longer than its RAM runs on into what follows it on the bus (the
    // address sets after the first RAM), as the processor's writes did.
    const hw::addr_t a = ramAddr + at;
    return bpe == 2 ? u16((m_board.read8(a) << 8) | m_board.read8(a + 1)) : m_board.read8(a);
}

void StateMachine::sendAddress(u8 mask, bool second) {
    u32 n = m_regs[kParam / 4] & 7;
    if (n > 5) {
        m_violations.emplace_back("more than five address cycles");
        n = 5;
    }
    const u32 set = second ? 0x20 : 0;
    for (u32 k = 0; k < n; ++k) {
        const u32 w = m_addr.read(set + 4 * k, 32);
        for (int s = 0; s < 4; ++s)
            if ((mask >> s) & 1) m_board.part(u32(s)).address(u8(w >> (8 * s)));
    }
}

u8 StateMachine::waitReady(u8 mask) {
    ose::VirtualClock& clock = ose::VirtualClock::instance();
    u8 busy = 0;
    for (u32 poll = 0;; ++poll) {
        busy = 0;
        for (int s = 0; s < 4; ++s)
            if ((mask >> s) & 1 && !m_board.part(u32(s)).ready()) busy = u8(busy | (1u << s));
        if (!busy || poll >= m_readyPolls) break;
        clock.advanceNs(kPollNsReady);
    }
    return busy;
}

void StateMachine::program(u8 mask, u32 count, bool second) {
    for (int s = 0; s < 4; ++s)
        if ((mask >> s) & 1 && !m_board.hasPart(u32(s))) mask = u8(mask & ~(1u << s));
    for (int s = 0; s < 4; ++s)
        if ((mask >> s) & 1) m_board.part(u32(s)).command(0x80);
    sendAddress(mask, second);
    for (u32 i = 0; i < count; ++i) {
        const u16 e = element(i, second);
        for (int s = 0; s < 4; ++s)
            if ((mask >> s) & 1) m_board.part(u32(s)).dataIn(e);
    }
    for (int s = 0; s < 4; ++s)
        if ((mask >> s) & 1) m_board.part(u32(s)).command(0x10);
    ose::VirtualClock::instance().advanceNs(u64(count) * Fpga::kBusCycleNs);
    u8 failed = waitReady(mask);
    for (int s = 0; s < 4; ++s)
        if ((mask >> s) & 1 && !((failed >> s) & 1) && (m_board.part(u32(s)).status() & 1))
            failed = u8(failed | (1u << s));
    m_notReady = u8(m_notReady | failed);
}

void StateMachine::compare(u8 mask, u32 count, bool second) {
    for (int s = 0; s < 4; ++s)
        if ((mask >> s) & 1 && !m_board.hasPart(u32(s))) mask = u8(mask & ~(1u << s));
    for (int s = 0; s < 4; ++s)
        if ((mask >> s) & 1) m_board.part(u32(s)).command(0x00);
    sendAddress(mask, second);
    if (m_regs[kParam / 4] & 0x10u)
        for (int s = 0; s < 4; ++s)
            if ((mask >> s) & 1) m_board.part(u32(s)).command(0x30);
    const u8 late = waitReady(mask);
    m_notReady = u8(m_notReady | late);
    mask = u8(mask & ~late);

    const u16 width = wide() ? 0xFFFF : 0xFF;
    const bool records = hasRecords();
    std::array<u32, 4> bits{};
    u32 nRecords = 0;
    for (u32 i = 0; i < count; ++i) {
        const u16 e = element(i, second);
        u32 rec = 0;
        for (int s = 0; s < 4; ++s) {
            if (!((mask >> s) & 1)) continue;
            const u16 r = m_board.part(u32(s)).dataOut();
            const u32 d = u32(std::popcount(u32((r ^ e) & width)));
            if (!d) continue;
            bits[size_t(s)] += d;
            rec |= std::min<u32>(d, 15) << (4 * s);
        }
        if (rec && records && nRecords < kRecordsMax) m_records.write(4 * nRecords++, 32, (i << 16) | rec);
    }
    ose::VirtualClock::instance().advanceNs(u64(count) * Fpga::kBusCycleNs);
    for (int s = 0; s < 4; ++s) {
        if (!bits[size_t(s)]) continue;
        m_compQ |= 1u << s;
        if (records) m_errB |= std::min<u32>(bits[size_t(s)], 255) << (8 * s);
        else m_errB |= std::min<u32>(bits[size_t(s)], 15) << (4 * s);
    }
}

}  // namespace sim
