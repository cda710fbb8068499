#include "Fpga.h"

#include <algorithm>
#include <cstring>

#include "NandPart.h"
#include "ose_sim.h"
#include "plat.h"

namespace sim {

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
    m_cpld.notifyWrites(&m_epoch);
    m_regWords = m_regs->words();
    m_cpldWords = m_cpld.words();
    m_portWords = m_ports->words();
}

void Fpga::refresh() {
    m_dec.mask = takingPart();
    m_dec.kind = kind(ctrl());
    m_dec.sel = select();
    m_dec.direct = direct();
    m_dec.own = (nandIf() & 0x8) != 0;
    m_dec.cle = cleBits();
    m_dec.ale = aleBits();
    // Legacy mode: control bits 0-3 are chip enables, bit 0x40 the direct data bus.
    m_dec.enables = legacy() ? 0x4Fu : 0;
    m_dec.count = m_dec.empty = 0;
    for (u8 m = m_dec.mask; m; m = u8(m & (m - 1))) {
        const int s = std::countr_zero(m);
        if (NandPart* p = m_parts[size_t(s)]) {
            m_dec.socket[m_dec.count] = u8(s);
            m_dec.part[m_dec.count++] = p;
        } else {
            m_dec.empty = u8(m_dec.empty | (1u << s));
        }
    }
    m_dec.full = m_dec.count == 4;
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

namespace {
inline void cycle(NandPart* p, int kind, u16 v) {
    if (!p) return;
    if (kind == 0) p->dataIn(v);
    else if (kind == 1) p->command(u8(v));
    else p->address(u8(v));
}
}  // namespace

void Fpga::settleStreamNow() {
    for (u8 m = m_stream.mask; m; m = u8(m & (m - 1))) m_parts[size_t(std::countr_zero(m))]->streamed(m_stream.done);
    m_stream = Stream{};
}

bool Fpga::openPartStreams(const Decoded& d, bool in) {
    // Most cycles that reach here (status, identify) have no page bytes in the first part.
    {
        NandPart* p = m_parts[size_t(std::countr_zero(d.mask))];
        u32 len = 0;
        if (!p || !(in ? p->inStream(len) : p->outStream(len))) return false;
    }
    Stream st;
    st.in = in;
    st.epoch = m_epoch;
    st.left = ~0u;
    for (u8 m = d.mask; m; m = u8(m & (m - 1))) {
        const int n = std::countr_zero(m);
        NandPart* p = m_parts[size_t(n)];
        u32 len = 0;
        u8* at = !p ? nullptr : in ? p->inStream(len) : const_cast<u8*>(p->outStream(len));
        if (!at) return false;
        st.at[size_t(n)] = at;
        st.left = std::min(st.left, len);
    }
    st.mask = d.mask;
    m_stream = st;
    return true;
}

template <class E>
void Fpga::streamIn(const E* v, u32 k) {
    // Every part takes the bytes at its column (as NandPart::dataIn).
    m_cycles += k;
    m_clock.advanceNs(k * kBusCycleNs);
    for (u8 m = m_stream.mask; m; m = u8(m & (m - 1))) {
        u8* to = m_stream.at[size_t(std::countr_zero(m))] + m_stream.done;
        if constexpr (sizeof(E) == 1) std::memcpy(to, v, k);
        else
            for (u32 i = 0; i < k; ++i) to[i] = u8(v[i]);
    }
    m_stream.done += k;
}

void Fpga::gangWrite(u16 v) {
    const Decoded& d = decoded();
    if (streaming(d, true) || openStream(d, true)) return streamIn(&v, 1);
    gangWriteSlow(d, v);
}

template <class E>
void Fpga::gangWriteRun(const E* v, u32 n) {
    while (n) {
        const Decoded& d = decoded();
        if (streaming(d, true) || openStream(d, true)) {
            const u32 k = std::min(n, m_stream.left - m_stream.done);
            streamIn(v, k);
            v += k;
            n -= k;
        } else {
            gangWriteSlow(d, u16(*v++));
            --n;
        }
    }
}
template void Fpga::gangWriteRun(const u8*, u32);
template void Fpga::gangWriteRun(const u16*, u32);

void Fpga::gangWriteSlow(const Decoded& d, u16 v) {
    tick(0);
    if (d.direct) {
        m_directBus = v;
        return;
    }
    if (!d.mask) return;
    if (d.kind == 3) {
        m_violations.emplace_back("gang cycle with CLE and ALE both high");
        return;
    }
    if (d.kind != 0) return controlCycle(d, d.kind, v);
    for (u8 m = d.mask; m; m = u8(m & (m - 1))) {
        const int n = std::countr_zero(m);
        if (NandPart* p = m_parts[size_t(n)]) p->dataIn(((d.sel >> n) & 1) ? sktData(n) : v);
    }
}

void Fpga::controlCycle(const Decoded& d, int kind, u16 v) {
    for (u32 j = 0; j < d.count; ++j) {
        const int n = d.socket[j];
        const u8 b = u8(((d.sel >> n) & 1) ? sktData(n) : v);
        if (kind == 1) d.part[j]->command(b);
        else d.part[j]->address(b);
    }
}

namespace {
constexpr u32 kCtrlOff = 4 * amap::kFpgaCtrlIdx;
constexpr u32 kSelectOff = 4 * amap::kFpgaSelectIdx;
}  // namespace

void Fpga::strobeWriteEach(u32 bits, u16 v) {
    m_regs->FpgaRegs::write(kCtrlOff, 32, ctrl() | bits);
    gangWrite(v);
    m_regs->FpgaRegs::write(kCtrlOff, 32, ctrl() & ~bits);
}

void Fpga::strobeCycleSelected(int k, u16 v) {
    if (m_dec.sel & m_dec.mask) return controlCycle(m_dec, k, v);
    // One byte for every part.
    for (u32 j = 0; j < m_dec.count; ++j) m_dec.part[j]->address(u8(v));
}

void Fpga::socketStrobeRun(u32 bits, const u16* v, u32 n) {
    if (!n) return;
    if (const int k = strobeKind(bits)) {
        // Every socket's own data selected: each part taking part takes its word.
        const Decoded& d = m_dec;
        const u32 c = d.count;
        // Page address bytes for every part from the first cycle on: each
        // part takes its bytes at once, the clock at the last cycle's time
        // (the parts look at it only when the address is complete).
        bool pageAddress = k == 2;
        for (u32 j = 0; pageAddress && j < c; ++j)
            pageAddress = d.part[j]->takesPageAddress(n, m_clock.nowNs() + kBusCycleNs);
        if (pageAddress && c) {
            // A socket's bytes, the first cycle's in the low byte (a page
            // address has at most 8); mostly every socket's are socket 0's.
            auto bytesOf = [&](u32 s) {
                u64 b = 0;
                for (u32 i = 0; i < n; ++i) b |= u64(u8(v[4 * i + s])) << (8 * i);
                return b;
            };
            // A cycle's four words are alike when the 64 bits that hold them
            // equal themselves turned by one word (in any byte order).
            bool same = true;
            u64 b0 = 0;
            for (u32 i = 0; i < n; ++i) {
                u64 w;
                std::memcpy(&w, v + 4 * i, sizeof w);
                same &= std::rotl(w, 16) == w;
                b0 |= u64(u8(v[4 * i])) << (8 * i);
            }
            m_cycles += n;
            m_clock.advanceNs(n * kBusCycleNs);
            for (u32 j = 0; j < c; ++j) d.part[j]->pageAddressRun(same ? b0 : bytesOf(d.socket[j]), n);
        } else if (k == 2) {
            for (u32 i = 0; i < n; ++i, v += 4) {
                tick(0);
                for (u32 j = 0; j < c; ++j) d.part[j]->address(u8(v[d.socket[j]]));
            }
        } else {
            for (u32 i = 0; i < n; ++i, v += 4) {
                tick(0);
                for (u32 j = 0; j < c; ++j) d.part[j]->command(u8(v[d.socket[j]]));
            }
        }
        // The data registers cleared after the last cycle, the selection restored.
        for (u32 s = 0; s < 4; ++s) m_regWords[s] &= 0xFFFFu;
        return strobeDone(bits, 4 * n);
    }
    for (u32 i = 0; i < n; ++i, v += 4) {
        for (u32 s = 0; s < 4; ++s) m_regs->FpgaRegs::write(4 * s, 16, v[s]);
        const u16 was = select();
        m_regs->FpgaRegs::write(kSelectOff, 16, 0xFFFF);
        strobeWrite(bits, 0);
        m_regs->FpgaRegs::write(kSelectOff, 16, was);
        for (u32 s = 0; s < 4; ++s) m_regs->FpgaRegs::write(4 * s, 16, 0);
    }
}

u16 Fpga::streamFlags(const Decoded& d, u32 at, u16 cmp, u16 care) {
    u16 flags = 0;
    for (u8 m = d.mask; m; m = u8(m & (m - 1))) {
        const int n = std::countr_zero(m);
        const u16 r = m_stream.at[size_t(n)][at];
        m_readBack[size_t(n)] = r;
        const u16 expect = d.own ? sktData(n) : cmp;
        flags = u16(flags | (((r ^ expect) & care) ? 1u << n : 0u));
    }
    return flags;
}

u16 Fpga::gangRead() {
    const Decoded& d = decoded();
    if (!streaming(d, false)) {
        // A stream pays for its opening over many reads (an identification
        // reads two or three bytes): single reads try one on the fourth read
        // since the control state last changed, then on every power of two.
        if (m_readEpoch != m_epoch) m_readEpoch = m_epoch, m_slowReads = 0;
        const u32 k = ++m_slowReads;
        if (k < 4 || (k & (k - 1)) || !openStream(d, false)) {
            settleStream();
            return gangReadSlow(d);
        }
    }
    // Every part drives the byte at its column (as NandPart::dataOut); none polls.
    ++m_cycles;
    m_clock.advanceNs(kBusCycleNs);
    return streamFlags(d, m_stream.done++, cmpData(), u16(~cmpMask()));
}

namespace {
// The first j < k with (a[j] ^ b[j * bStep]) & care, else k (bStep 0: every
// byte against b[0]).
u32 firstDiff(const u8* a, const u8* b, u32 k, u8 care, u32 bStep = 1) {
    if (!care) return k;
    const u64 lanes = 0x0101010101010101ull * care;
    u32 j = 0;
    for (; j + 8 <= k; j += 8) {
        u64 x, y = 0x0101010101010101ull * b[0];
        std::memcpy(&x, a + j, 8);
        if (bStep) std::memcpy(&y, b + j, 8);
        if ((x ^ y) & lanes) break;
    }
    for (; j < k; ++j)
        if ((a[j] ^ b[j * bStep]) & care) return j;
    return k;
}
}  // namespace


template <class E>
u32 Fpga::compareRun(const E* v, u32 n, u16& last) {
    last = 0;
    for (u32 i = 0; i < n;) {
        const Decoded& d = decoded();
        // A result waiting in the state machine, or cycles the parts do not
        // reduce to page bytes: one compare cycle at a time.
        if (m_compareArmed || !(streaming(d, false) || openStream(d, false))) {
            compareWriting();
            setPortHigh(kCmpOff, u16(v[i++]));
            if ((last = gangRead()) != 0) return i;
            continue;
        }
        const u32 k = std::min(n - i, m_stream.left - m_stream.done);
        const u16 care = u16(~cmpMask());
        // The first cycle that flags a socket (k: none).
        u32 j = k;
        bool scanned = false;
        if constexpr (sizeof(E) == 1) {
            // Bytes against bytes: the compare register's high byte is clear, as are the parts'.
            if (!d.own) {
                for (u8 m = d.mask; m; m = u8(m & (m - 1)))
                    j = firstDiff(m_stream.at[size_t(std::countr_zero(m))] + m_stream.done, v + i, j, u8(care));
                scanned = true;
            }
        }
        for (u32 c = 0; !scanned && c < k && j == k; ++c)
            if (streamFlags(d, m_stream.done + c, u16(v[i + c]), care)) j = c;
        const u32 take = j < k ? j + 1 : k;
        m_cycles += take;
        m_clock.advanceNs(take * kBusCycleNs);
        setPortHigh(kCmpOff, u16(v[i + take - 1]));
        last = streamFlags(d, m_stream.done + take - 1, cmpData(), care);
        m_stream.done += take;
        i += take;
        if (last) return i;
    }
    return n;
}
template u32 Fpga::compareRun(const u8*, u32, u16&);
template u32 Fpga::compareRun(const u16*, u32, u16&);

u32 Fpga::scanRun(u32 n, u16& last) {
    last = 0;
    for (u32 i = 0; i < n;) {
        const Decoded& d = decoded();
        if (!(streaming(d, false) || openStream(d, false))) {
            ++i;
            if ((last = gangRead()) != 0) return i;
            continue;
        }
        const u32 k = std::min(n - i, m_stream.left - m_stream.done);
        const u16 cmp = cmpData(), care = u16(~cmpMask());
        // The first cycle that flags a socket (k: none). The parts drive bytes:
        // a compare value with a cared-for high bit flags every cycle.
        u32 j = k;
        if (d.own || (cmp & care & 0xFF00))
            for (u32 c = 0; c < k && j == k; ++c) {
                if (streamFlags(d, m_stream.done + c, cmp, care)) j = c;
            }
        else {
            const u8 c8 = u8(cmp);
            for (u8 m = d.mask; m; m = u8(m & (m - 1)))
                j = firstDiff(m_stream.at[size_t(std::countr_zero(m))] + m_stream.done, &c8, j, u8(care), 0);
        }
        const u32 take = j < k ? j + 1 : k;
        m_cycles += take;
        m_clock.advanceNs(take * kBusCycleNs);
        last = streamFlags(d, m_stream.done + take - 1, cmp, care);
        m_stream.done += take;
        i += take;
        if (last) return i;
    }
    return n;
}

namespace {
// Socket bit masks and words of 16-bit lanes, lane n socket n's (an
// arithmetic layout, not the host's memory).
constexpr u64 kLanes = 0x0001000100010001ull;
// Bit n of m becomes lane n all ones.
constexpr u64 laneMask(u32 m) { return ((u64(m & 0xF) * 0x0000200040008001ull) & kLanes) * 0xFFFF; }
// Bit n set where lane n of x is not zero.
constexpr u32 nonzeroLanes(u64 x) {
    const u64 t = (((x & 0x7FFF7FFF7FFF7FFFull) + 0x7FFF7FFF7FFF7FFFull) | x) & 0x8000800080008000ull;
    return u32((t * 0x0000200040008001ull) >> 60);
}
static_assert(laneMask(0x5) == 0x0000FFFF0000FFFFull && laneMask(0xA) == 0xFFFF0000FFFF0000ull);
static_assert(nonzeroLanes(0x0001000000800000ull) == 0xA && nonzeroLanes(0x8000000000000100ull) == 0x9 &&
              nonzeroLanes(0) == 0 && nonzeroLanes(~0ull) == 0xF);
}  // namespace

// The words each socket taking part is compared with (lanes).
inline u64 Fpga::expected(const Decoded& d, u32 cmp) const {
    if (!d.own) return cmp * kLanes;
    u64 e = 0;
    for (u32 n = 0; n < 4; ++n) e |= u64(sktData(int(n))) << (16 * n);
    return e;
}

u32 Fpga::pollRun(u16 mask, u32 n, u32 idleRounds, u16& last) {
    last = 0;
    const Decoded& d = decoded();
    // Every part taking part shows its status: each read is the slow path's
    // (no stream opens), and the status changes only when a part turns ready.
    // Per socket its status either way (lanes), and when each part reads ready.
    u64 busyStatus = 0, readyStatus = 0, latest = 0, earliest = ~u64(0);
    std::array<u64, 4> readyAt;
    const u32 count = d.count;
    bool status = !d.direct && count && !d.empty && !streaming(d, false);
    if (status) {
        settleStream();
        for (u32 j = 0; status && j < count; ++j) {
            const NandPart* p = d.part[j];
            status = p->statusOut();
            const u32 sh = 16 * u32(d.socket[j]);
            busyStatus |= u64(p->statusWhen(true)) << sh;
            readyStatus |= u64(p->statusWhen(false)) << sh;
            readyAt[j] = p->statusReadyAtNs();
            latest = std::max(latest, readyAt[j]);
            earliest = std::min(earliest, readyAt[j]);
        }
    }
    if (!status) {
        for (u32 i = 0; i < n;) {
            last = gangRead();
            ++i;
            if (!(last & mask)) return i;
            plat::IdleRounds(idleRounds);
        }
        return n;
    }
    const u64 expect = expected(d, cmpData()), care = u16(~cmpMask()) * kLanes;
    const u32 busyFlags = nonzeroLanes((busyStatus ^ expect) & care) & d.mask;
    const u32 readyFlags = nonzeroLanes((readyStatus ^ expect) & care) & d.mask;
    const u64 idleNs = u64(idleRounds) * kIdleRoundNs;
    u32 i = 0, flags = 0, busy = 0;
    u64 t = m_clock.nowNs();
    // Every part ready before the first read: the reads all alike, each
    // flagged one followed by its idle rounds.
    const bool ready = latest <= t && n;
    if (ready) {
        flags = readyFlags;
        const bool flagged = (flags & mask) != 0;
        i = flagged ? n : 1;
        t += flagged ? u64(n) * (kBusCycleNs + idleNs) : kBusCycleNs;
    }
    // The sockets still busy when a read samples at time at (mostly every
    // part turns ready at once).
    const bool alike = earliest == latest;
    auto busyAt = [&](u64 at) {
        if (alike) return at < latest ? u32(d.mask) : 0u;
        u32 b = 0;
        for (u32 j = 0; j < count; ++j)
            if (at < readyAt[j]) b |= 1u << d.socket[j];
        return b;
    };
    while (!ready && i < n) {
        const u64 start = t;
        const u64 cycleNs = start < latest ? kPollNs : kBusCycleNs;
        const u64 readAt = start + cycleNs;
        t = readAt;
        ++i;
        busy = busyAt(readAt);
        flags = (busyFlags & busy) | (readyFlags & ~busy);
        if (!(flags & mask)) break;
        t += idleNs;
        // The reads that follow read the same until a part turns ready: the
        // next one that does after this read began (none: all ones).
        u64 next = alike && latest > start ? latest : ~u64(0);
        for (u32 j = 0; !alike && j < count; ++j)
            if (readyAt[j] > start) next = std::min(next, readyAt[j]);
        if (readAt >= next) continue;
        // Reads m = 1, 2, ... begin at start + m * step and end before next.
        const u64 step = cycleNs + idleNs;
        const u64 same = std::min<u64>(n - i, next == ~u64(0) ? n - i : (next - 1 - cycleNs - start) / step);
        i += u32(same);
        t += same * step;
    }
    m_clock.set(t);
    m_cycles += i;
    // What the last read left in the read-back registers.
    if (i) {
        const u64 b = laneMask(busy), shown = (busyStatus & b) | (readyStatus & ~b);
        const u32 m = d.mask;
        if (m & 1) m_readBack[0] = u16(shown);
        if (m & 2) m_readBack[1] = u16(shown >> 16);
        if (m & 4) m_readBack[2] = u16(shown >> 32);
        if (m & 8) m_readBack[3] = u16(shown >> 48);
    }
    last = u16(flags);
    return i;
}

template <u32 N>
inline u16 Fpga::gangReadParts(const Decoded& d) {
    const u32 count = N ? N : d.count;
    // The cycle's time: longer while a part polls a busy status.
    const u64 now = m_clock.nowNs();
    bool poll = false;
#pragma GCC unroll 4
    for (u32 j = 0; j < count; ++j) poll |= d.part[j]->pollingBusyAt(now);
    const u64 t = now + (poll ? kPollNs : kBusCycleNs);
    ++m_cycles;
    m_clock.set(t);
    if (d.direct) [[unlikely]]
        return m_directBus;
    // An empty socket reads all ones.
    u64 words = N ? 0 : laneMask(d.empty);
#pragma GCC unroll 4
    for (u32 j = 0; j < count; ++j) {
        const u32 n = N ? j : d.socket[j];
        const u16 r = d.part[j]->dataOutAt(t);
        m_readBack[n] = r;
        words |= u64(r) << (16 * n);
    }
    if (!N)
        for (u8 m = d.empty; m; m = u8(m & (m - 1))) m_readBack[size_t(std::countr_zero(m))] = 0xFFFF;
    return u16(nonzeroLanes((words ^ expected(d, cmpData())) & (u16(~cmpMask()) * kLanes)) & d.mask);
}

inline u16 Fpga::gangReadSlow(const Decoded& d) { return d.full ? gangReadParts<4>(d) : gangReadParts<0>(d); }

void Fpga::singleWrite(u16 v) {
    settleStream();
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
    settleStream();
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

void Fpga::singleReadRun(u8* out, u32 n) {
    settleStream();
    const int s = (sktModeCtrl() >> 8) & 3;
    NandPart* p = m_parts[size_t(s)];
    u32 k = 0, len = 0;
    // Page output after the read time: the bytes from the part's column on
    // (a read cycle of a part not polling its status takes kBusCycleNs).
    if (const u8* src = !direct() && ceLow(s) && p ? p->outStream(len) : nullptr; src && n) {
        k = std::min(n, len);
        std::memcpy(out, src, k);
        p->streamed(k);
        m_readBack[size_t(s)] = src[k - 1];
        m_cycles += k;
        m_clock.advanceNs(k * kBusCycleNs);
    }
    for (; k < n; ++k) out[k] = u8(singleRead());
}

}  // namespace sim
