#include "Fpga.h"

#include "NandPart.h"
#include "ose.h"

namespace sim {

// The host-indexed registers: plain storage except the version (index 12),
// which reads the configured version, and the read-back registers (13-16).
class FpgaRegs : public RegisterFile {
public:
    explicit FpgaRegs(Fpga& f) : RegisterFile(0x80), m_f(f) {}
    u32 read(hw::addr_t offset, int width) override {
        const u32 idx = offset / 4;
        if (idx == 12) setWord(offset, (u32(m_f.m_revision) << 24) | m_f.m_version);
        else if (idx >= 13 && idx <= 16) setWord(offset, u32(m_f.m_readBack[idx - 13]) << 16);
        return RegisterFile::read(offset, width);
    }
    void write(hw::addr_t offset, int width, u32 value) override {
        const u32 idx = offset / 4;
        if (idx >= 12 && idx <= 16) return;  // read-only
        RegisterFile::write(offset, width, value);
    }

private:
    Fpga& m_f;
};

namespace {

constexpr u32 kGangOff = amap::kGangPort - amap::kPortBase;
constexpr u32 kSingleOff = amap::kSingleSktPort - amap::kPortBase;
constexpr u32 kCmpOff = amap::kCmpDataReg - amap::kPortBase;  // compare data, then compare mask
static_assert(amap::kCmpMaskReg == amap::kCmpDataReg + 4);

u32 narrow(u16 v, int width) { return width == 8 ? (v & 0xFFu) : v; }

// The data ports and the compare registers.
class Ports : public RegisterFile {
public:
    explicit Ports(Fpga& f) : RegisterFile(amap::kPortSize), m_f(f) {}
    u32 read(hw::addr_t offset, int width) override {
        if (offset - kGangOff < 4) return narrow(m_f.gangRead(), width);
        if (offset - kSingleOff < 4) return narrow(m_f.singleRead(), width);
        return RegisterFile::read(offset, width);
    }
    void write(hw::addr_t offset, int width, u32 value) override {
        if (offset - kGangOff < 4) return m_f.gangWrite(u16(value));
        if (offset - kSingleOff < 4) return m_f.singleWrite(u16(value));
        if (offset - kCmpOff < 8) m_f.compareWriting();
        RegisterFile::write(offset, width, value);
    }

private:
    Fpga& m_f;
};

}  // namespace

Fpga::Fpga(RegisterFile& cpld)
    : m_cpld(cpld),
      m_clock(ose::VirtualClock::instance()),
      m_regs(std::make_unique<FpgaRegs>(*this)),
      m_ports(std::make_unique<Ports>(*this)),
      m_storage(std::make_unique<RegisterFile>(amap::kFpgaSize)) {
    m_regs->notifyWrites(&m_epoch);
    m_cpld.notifyWrites(&m_epoch);
}

void Fpga::refresh() {
    m_dec.mask = takingPart();
    m_dec.kind = kind(ctrl());
    m_dec.sel = select();
    m_dec.direct = direct();
    m_dec.own = (nandIf() & 0x8) != 0;
    m_seen = m_epoch;
}

void Fpga::setVersion(u16 version, u8 revision) {
    m_version = version;
    m_revision = revision;
}

u8 Fpga::takingPart() const {
    const u8 active = u8((sktModeCtrl() >> 12) & 0xF);
    const u8 ce = legacy() ? u8(~ctrl() & 0xF) : (m_cePinLow ? 0xF : 0);
    return u8(active & ce);
}

void Fpga::tick(u8 pollMask) {
    ++m_cycles;
    bool poll = false;
    for (int n = 0; n < 4; ++n)
        if ((pollMask >> n) & 1 && m_parts[size_t(n)] && m_parts[size_t(n)]->pollingBusy()) poll = true;
    m_clock.advanceNs(poll ? kPollNs : kBusCycleNs);
}

namespace {
inline void cycle(NandPart* p, int kind, u16 v) {
    if (!p) return;
    if (kind == 0) p->dataIn(v);
    else if (kind == 1) p->command(u8(v));
    else p->address(u8(v));
}
}  // namespace

void Fpga::gangWrite(u16 v) {
    tick(0);
    const Decoded& d = decoded();
    if (d.direct) {
        m_directBus = v;
        return;
    }
    if (!d.mask) return;
    if (d.kind == 3) {
        m_violations.emplace_back("gang cycle with CLE and ALE both high");
        return;
    }
    if (d.kind == 0 && !(d.sel & 0xF)) {
        for (int n = 0; n < 4; ++n)
            if ((d.mask >> n) & 1 && m_parts[size_t(n)]) m_parts[size_t(n)]->dataIn(v);
        return;
    }
    for (int n = 0; n < 4; ++n)
        if ((d.mask >> n) & 1) cycle(m_parts[size_t(n)], d.kind, ((d.sel >> n) & 1) ? sktData(n) : v);
}

u16 Fpga::gangRead() {
    const Decoded& d = decoded();
    tick(d.mask);
    if (d.direct) return m_directBus;
    const u16 cmp = cmpData(), ignore = cmpMask();
    u16 flags = 0;
    for (int n = 0; n < 4; ++n) {
        if (!((d.mask >> n) & 1)) continue;
        NandPart* p = m_parts[size_t(n)];
        const u16 r = p ? p->dataOut() : 0xFFFF;
        m_readBack[size_t(n)] = r;
        const u16 expect = d.own ? sktData(n) : cmp;
        if ((r ^ expect) & ~ignore) flags = u16(flags | (1u << n));
    }
    return flags;
}

void Fpga::singleWrite(u16 v) {
    tick(0);
    if (direct()) {
        m_directBus = v;
        return;
    }
    const int n = (sktModeCtrl() >> 8) & 3;
    if (!ceLow(n)) return;
    const int k = kind(ctrl());
    if (k == 3) {
        m_violations.emplace_back("single-socket cycle with CLE and ALE both high");
        return;
    }
    cycle(m_parts[size_t(n)], k, v);
}

u16 Fpga::singleRead() {
    const int n = (sktModeCtrl() >> 8) & 3;
    const bool on = ceLow(n);
    tick(on ? u8(1u << n) : 0);
    if (direct()) return m_directBus;
    if (!on) return 0xFFFF;
    NandPart* p = m_parts[size_t(n)];
    const u16 r = p ? p->dataOut() : 0xFFFF;
    m_readBack[size_t(n)] = r;
    return r;
}

}  // namespace sim
