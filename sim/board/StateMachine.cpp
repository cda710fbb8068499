/*
 * Carries out a whole page operation at the moment it is started, on a time of its own that runs
 * ahead of the virtual clock. start() hands that time t to program() and compare(), which send the
 * parts their cycles and return t moved on; the results go into m_pending and the end time into
 * m_doneAt. Register accesses call settle() first, which publishes the results once the clock has
 * reached m_doneAt. Until then a reader sees a busy machine, although the parts have already been
 * through all the cycles.
 */
#include "StateMachine.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdio>

#include "Fpga.h"
#include "NandPart.h"
#include "ose_sim.h"

namespace sim {

namespace {
constexpr u64 kPollNsReady = 1000;
constexpr u64 kCycleNs = Fpga::kBusCycleNs;
ose::VirtualClock& clock() { return ose::VirtualClock::instance(); }
}  // namespace

StateMachine::StateMachine(Board& board) : m_board(board), m_fpga(board.fpga()) {
    const hw::addr_t B = amap::kFpgaBase;
    // The board gets pointers to this object and its RAMs, so the machine must stay at its address
    // while the board uses them.
    board.map(B + 0x80, kRegSize, this);
    board.map(B + 0x10000, m_ram0.size(), &m_ram0);
    board.map(B + 0x12000, m_addr.size(), &m_addr);
    board.map(B + 0x14000, m_ram1.size(), &m_ram1);
    board.map(B + 0x16000, m_records.size(), &m_records);
    board.map(B + 0x18000, m_vl.size(), &m_vl);
    // The program status is compared with the compare registers as they stand
    // when the page is done: settle before the processor changes them.
    m_fpga.onCompareWrite([this] { settle(); });
}

bool StateMachine::hasRecords() const { return m_fpga.version() == 0xF116 || m_fpga.version() == 0xF117; }
// 0xF117 is in both sets: it takes its elements from m_vl and also writes records.
bool StateMachine::velocitor() const { return m_fpga.version() == 0xF112 || m_fpga.version() == 0xF117; }

// Busy ends exactly at m_doneAt. A hung operation ignores the time and stays busy until reset()
// clears m_hangOp.
bool StateMachine::busyNow() const { return m_hangOp || clock().nowNs() < m_doneAt; }

u8 StateMachine::status() const { return u8((busyNow() ? 1 : 0) | (m_notReady << 4)); }

void StateMachine::settle() {
    if (!m_pending.on || busyNow()) return;
    // Cleared first, so the results of one operation are applied once however often settle() is
    // called.
    m_pending.on = false;
    m_fpga.armCompareWrite(false);
    // Bits set in ignore do not count: status 0xE1 against cmp 0xE0 fails with ignore 0x00 and
    // passes with ignore 0x01. Late sockets fail without a status, and after a plain compare
    // statusMask is 0.
    const u16 cmp = m_fpga.cmpData(), ignore = m_fpga.cmpMask();
    u8 failed = m_pending.late;
    for (int s = 0; s < 4; ++s)
        if ((m_pending.statusMask >> s) & 1 && ((m_pending.status[size_t(s)] ^ cmp) & ~ignore))
            failed = u8(failed | (1u << s));
    m_notReady = u8(m_notReady | failed);
    m_compQ |= m_pending.compQ;
    m_errB |= m_pending.errB;
}

u32 StateMachine::read(hw::addr_t offset, int width) {
    settle();
    const u32 idx = offset / 4;
    u32 w;
    switch (offset & ~3u) {
        case kCtrl:
            ++m_ctrlReads;
            // The value is taken before the clock moves, so a read that begins busy reports busy
            // even if its own wait reaches the end; the next read settles the results.
            w = (m_regs[idx] & ~0x7FFu) | status();
            // A poll of a busy machine waits a while.
            if (busyNow()) clock().advanceNs(Fpga::kPollNs);
            break;
        case kCompQ: w = m_compQ; break;
        case kErrB: w = m_errB; break;
        default: w = m_regs[idx]; break;
    }
    if (width == 32) return w;
    // Big-endian lanes: with w = 0x11223344, 16 bits at offset 2 give 0x3344 and 8 bits at offset
    // 1 give 0x22.
    if (width == 16) return (offset & 2) ? (w & 0xFFFF) : (w >> 16);
    return (w >> (8 * (3 - (offset & 3)))) & 0xFF;
}

// Must leave the same clock, read count and last value as that many calls of read(). The returned
// count includes the read that found the mask clear; n = 0 returns 0 with last = 0.
u32 StateMachine::pollCtrl(u32 mask, u32 n, u32& last) {
    last = 0;
    for (u32 i = 0; i < n;) {
        // The read now, as read() makes it.
        settle();
        const bool busy = busyNow();
        last = (m_regs[kCtrl / 4] & ~0x7FFu) | status();
        u64 same = 1;
        // With a mask bit set and the machine idle or hung, nothing inside this loop can change
        // the value, so all the remaining reads are alike.
        if (last & mask) {
            // The reads that follow read the same: while busy (each taking
            // Fpga::kPollNs) until the machine is done, else all of them.
            same = n - i;
            if (busy && !m_hangOp) {
                const u64 now = clock().nowNs();
                // Rounded up, because a read that begins just before the end still sees busy: if a
                // poll took 1000 ns, 2500 ns left would make 3 reads. Busy without a hang means
                // m_doneAt is after now, so this is at least 1 and the loop moves on.
                same = std::min<u64>(same, (m_doneAt - now + Fpga::kPollNs - 1) / Fpga::kPollNs);
            }
        }
        m_ctrlReads += same;
        if (busy) clock().advanceNs(same * Fpga::kPollNs);
        i += u32(same);
        if (!(last & mask)) return i;
    }
    return n;
}

void StateMachine::write(hw::addr_t offset, int width, u32 value) {
    settle();
    const u32 idx = offset / 4;
    // Narrow writes are merged into the stored value. Control is stored without its start bits, so
    // a merge cannot repeat an earlier start.
    u32 w = m_regs[idx];
    if (width == 32) w = value;
    else if (width == 16) w = (offset & 2) ? ((w & 0xFFFF0000u) | (value & 0xFFFF)) : ((w & 0xFFFFu) | (value << 16));
    else {
        const u32 shift = 8 * (3 - (offset & 3));
        w = (w & ~(0xFFu << shift)) | ((value & 0xFF) << shift);
    }
    switch (offset & ~3u) {
        case kCompQ:
        case kErrB: return;  // read-only
        case kCtrl: {
            m_regs[idx] = w & ~0x7FFu;
            // Reset wins over start bits in the same write. The bit stays stored, so a later
            // narrow write that leaves it set resets again and starts nothing.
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

// Clears the operation and its results, but not the registers, the counters or the list of
// violations.
void StateMachine::reset() {
    m_doneAt = 0;
    m_hangOp = false;
    m_pending = Pending{};
    m_fpga.armCompareWrite(false);
    m_notReady = 0;
    m_compQ = 0;
    m_errB = 0;
    // m_records is not in this list: only the RAMs the machine sends from are tracked and held.
    for (PageRam* r : {&m_ram0, &m_addr, &m_ram1, &m_vl}) r->release();
    for (u32 k = 0; k < kRecordsMax; ++k) m_records.write(4 * k, 32, 0);
}

void StateMachine::start(u32 bits) {
    // A refused start returns before anything is changed, so the operation in flight keeps its
    // results and end time. Missing data lines are only noted, and the operation still runs.
    if (busyNow()) {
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
    m_pending = Pending{};
    m_pending.on = true;
    m_fpga.armCompareWrite(true);
    for (u32 k = 0; k < kRecordsMax; ++k) m_records.write(4 * k, 32, 0);
    const u32 count = m_regs[kCount / 4] & 0xFFFF;
    const bool second = (m_regs[kCount / 4] & 0x20000000u) != 0;
    // Sockets without a part are taken out here because sendAddress() and waitReady() call
    // m_board.part() without asking hasPart().
    u8 mask = m_fpga.takingPart();
    for (int s = 0; s < 4; ++s)
        if ((mask >> s) & 1 && !m_board.hasPart(u32(s))) mask = u8(mask & ~(1u << s));
    u64 t = clock().nowNs();
    if (bits == 0x100) {
        t = program(mask, count, second, t);
        if (m_regs[kParam / 4] & 0x20u) {
            // Verify leaves out the sockets that stayed busy and those with status bit 0 set. The
            // compare registers play no part in this choice; settle() looks at them later.
            u8 passed = u8(mask & ~m_pending.late);
            for (int s = 0; s < 4; ++s)
                if ((passed >> s) & 1 && (m_pending.status[size_t(s)] & 1)) passed = u8(passed & ~(1u << s));
            t = compare(passed, count, second, t);
        }
    } else {
        t = compare(mask, count, second, t);
    }
    // The parts see the processor's cycles at the clock's time again.
    forEach(0xF, [](NandPart& p) { p.setCycleTime(0); });
    m_doneAt = t;
    // Latched per operation: a later setHang() does not touch this one. The results are already in
    // m_pending, but a hang keeps settle() from applying them.
    m_hangOp = m_hang;
}

void StateMachine::forEach(u8 mask, const std::function<void(NandPart&)>& f) {
    for (int s = 0; s < 4; ++s)
        if ((mask >> s) & 1 && m_board.hasPart(u32(s))) f(m_board.part(u32(s)));
}

void StateMachine::cycleAt(u8 mask, u64 t) {
    forEach(mask, [t](NandPart& p) { p.setCycleTime(t); });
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
    // For example, element 2 of the second half on a 16-bit bus, below revision 4, is at 0x1000 +
    // 4 = 0x1004 of the first RAM.
    const u32 at = base + i * bpe;
    if (at + bpe <= ram->size()) return bpe == 2 ? ram->be16(at) : ram->byte(at);
    // A page longer than its RAM runs on into what follows it on the bus (the
    // address sets after the first RAM), as the processor's writes did.
    const hw::addr_t a = ramAddr + at;
    return bpe == 2 ? u16((m_board.read8(a) << 8) | m_board.read8(a + 1)) : m_board.read8(a);
}

const u8* StateMachine::elementRun(u32 i, u32 left, bool second, u32& n) const {
    // Set before the early returns: with n = 0 the caller falls back to element() for this one
    // element.
    n = 0;
    if (wide()) return nullptr;
    const PageRam* ram = &m_ram0;
    u32 at = i;
    if (velocitor()) {
        ram = &m_vl;
        at = (m_regs[kVlAddr / 4] % m_vl.size() + i) % m_vl.size();
    } else if (second) {
        if (m_fpga.revision() >= 4) ram = &m_ram1;
        else at += 0x1000;
    }
    if (at >= ram->size()) return nullptr;
    // A run stops at the end of the RAM. On a Velocitor at address 0x47F0 the first run has at
    // most 16 bytes, and the next call wraps to byte 0.
    n = std::min(left, ram->size() - at);
    return ram->run(at, n);
}

std::array<NandPart*, 4> StateMachine::parts(u8 mask) const {
    std::array<NandPart*, 4> p{};
    for (int s = 0; s < 4; ++s)
        if ((mask >> s) & 1 && m_board.hasPart(u32(s))) p[size_t(s)] = &m_board.part(u32(s));
    return p;
}

u64 StateMachine::sendAddress(u8 mask, bool second, u64 t) {
    u32 n = m_regs[kParam / 4] & 7;
    if (n > 5) {
        m_violations.emplace_back("more than five address cycles");
        n = 5;
    }
    const u32 set = second ? 0x20 : 0;
    // Tracking starts before the reads, so that hold() covers the words sent, up to the last
    // address cycle.
    m_addr.track();
    for (u32 k = 0; k < n; ++k) {
        t += kCycleNs;
        cycleAt(mask, t);
        // One word serves all sockets: 0x44332211 sends 0x11 to socket 0 and 0x44 to socket 3.
        const u32 w = m_addr.read(set + 4 * k, 32);
        for (int s = 0; s < 4; ++s)
            if ((mask >> s) & 1) m_board.part(u32(s)).address(u8(w >> (8 * s)));
    }
    m_addr.hold(t, &m_violations, "address sets (B + 0x12000)");
    return t;
}

// Polls ready from t every kPollNsReady; `late` gets the sockets still busy
// after the last poll. Returns the time of the poll that ended the wait.
u64 StateMachine::waitReady(u8 mask, u64 t, u8& late) {
    u64 polls = 0;
    late = 0;
    for (int s = 0; s < 4; ++s) {
        if (!((mask >> s) & 1)) continue;
        const u64 at = m_board.part(u32(s)).readyAtNs();
        // Rounded up to whole polls: a part ready 2500 ns after t needs 3 polls, so the wait ends
        // at t + 3000. The slowest socket sets the time for all, capped at m_readyPolls; an empty
        // mask returns t unchanged.
        const u64 need = at <= t ? 0 : (at - t + kPollNsReady - 1) / kPollNsReady;
        if (need > m_readyPolls) late = u8(late | (1u << s));
        polls = std::max<u64>(polls, std::min<u64>(need, m_readyPolls));
    }
    return t + polls * kPollNsReady;
}

void StateMachine::trackRams() {
    for (PageRam* r : {&m_ram0, &m_ram1, &m_vl}) r->track();
}

void StateMachine::holdRams(u64 until) {
    m_ram0.hold(until, &m_violations, "page RAM (B + 0x10000)");
    m_ram1.hold(until, &m_violations, "page RAM (B + 0x14000)");
    m_vl.hold(until, &m_violations, "Velocitor page RAM (B + 0x18000)");
}

u64 StateMachine::program(u8 mask, u32 count, bool second, u64 t) {
    t += kCycleNs;
    cycleAt(mask, t);
    forEach(mask, [](NandPart& p) { p.command(0x80); });
    t = sendAddress(mask, second, t);
    // The parts get the time of the first data cycle; t moves past all count cycles after the
    // loop, so runs and single elements cost the same time.
    cycleAt(mask, t + kCycleNs);
    trackRams();
    const auto p = parts(mask);
    for (u32 i = 0; i < count;) {
        u32 n;
        if (const u8* run = elementRun(i, count - i, second, n)) {
            // The page moves in runs of RAM bytes.
            for (NandPart* part : p)
                if (part) part->dataInRun(run, n);
            i += n;
            continue;
        }
        const u16 e = element(i++, second);
        for (NandPart* part : p)
            if (part) part->dataIn(e);
    }
    t += u64(count) * kCycleNs;
    holdRams(t);
    // The confirm follows the last data cycle.
    t += kCycleNs;
    cycleAt(mask, t);
    forEach(mask, [](NandPart& part) { part.command(0x10); });
    u8 late = 0;
    t = waitReady(mask, t, late);
    // Added to, not assigned, since an interleaved verify can add late sockets of its own.
    m_pending.late = u8(m_pending.late | late);
    // The status of the sockets that became ready.
    const u8 ready = u8(mask & ~late);
    t += kCycleNs;
    cycleAt(ready, t);
    forEach(ready, [](NandPart& part) { part.command(0x70); });
    t += kCycleNs;
    cycleAt(ready, t);
    for (int s = 0; s < 4; ++s)
        if ((ready >> s) & 1) m_pending.status[size_t(s)] = m_board.part(u32(s)).dataOut();
    m_pending.statusMask = ready;
    return t;
}

u64 StateMachine::compare(u8 mask, u32 count, bool second, u64 t) {
    t += kCycleNs;
    cycleAt(mask, t);
    forEach(mask, [](NandPart& p) { p.command(0x00); });
    t = sendAddress(mask, second, t);
    if (m_regs[kParam / 4] & 0x10u) {
        t += kCycleNs;
        cycleAt(mask, t);
        forEach(mask, [](NandPart& p) { p.command(0x30); });
    }
    u8 late = 0;
    t = waitReady(mask, t, late);
    m_pending.late = u8(m_pending.late | late);
    // Late sockets are not read, so they add no bit errors; they show up only as not ready.
    mask = u8(mask & ~late);
    cycleAt(mask, t + kCycleNs);

    const u16 width = wide() ? 0xFFFF : 0xFF;
    const bool records = hasRecords();
    std::array<u32, 4> bits{};
    u32 nRecords = 0;
    trackRams();
    const auto p = parts(mask);
    auto record = [&](u32 i, u32 rec) {
        // Element 5 with 2 wrong bits on socket 0 and 1 on socket 2 gives 0x00050102. Once the
        // records are full, further ones are dropped while the bit counts go on.
        if (rec && records && nRecords < kRecordsMax) m_records.write(4 * nRecords++, 32, (i << 16) | rec);
    };
    constexpr u32 kRun = 1024;
    for (u32 i = 0; i < count;) {
        u32 n;
        // The cap at kRun keeps n within the buffers recs and got below.
        const u8* run = elementRun(i, std::min(kRun, count - i), second, n);
        if (!run) {
            const u16 e = element(i, second);
            u32 rec = 0;
            for (int s = 0; s < 4; ++s) {
                if (!p[size_t(s)]) continue;
                const u16 r = p[size_t(s)]->dataOut();
                const u32 d = u32(std::popcount(u32((r ^ e) & width)));
                if (!d) continue;
                bits[size_t(s)] += d;
                // Capped because 16 differing bits would spill into the next socket's nibble.
                rec |= std::min<u32>(d, 15) << (4 * s);
            }
            record(i++, rec);
            continue;
        }
        // A run of bytes: each socket reads it at once; only differing runs are counted by element.
        std::array<u32, kRun> recs;
        bool differs = false;
        for (int s = 0; s < 4; ++s) {
            if (!p[size_t(s)]) continue;
            std::array<u8, kRun> got;
            p[size_t(s)]->dataOutRun(got.data(), n);
            if (std::memcmp(got.data(), run, n) == 0) continue;
            // recs is left unset until the first socket differs, so equal runs cost no clearing.
            if (!differs) std::fill(recs.begin(), recs.begin() + n, 0u);
            differs = true;
            for (u32 k = 0; k < n; ++k) {
                const u32 d = u32(std::popcount(u32(got[k] ^ run[k])));
                bits[size_t(s)] += d;
                recs[k] |= std::min<u32>(d, 15) << (4 * s);
            }
        }
        // Done after all four sockets, so each element gets one record holding every socket's
        // nibble, in element order.
        if (differs)
            for (u32 k = 0; k < n; ++k) record(i + k, recs[k]);
        i += n;
    }
    t += u64(count) * kCycleNs;
    holdRams(t);
    for (int s = 0; s < 4; ++s) {
        if (!bits[size_t(s)]) continue;
        m_pending.compQ |= 1u << s;
        // 300 wrong bits on socket 1 give 0xFF00 with records and 0xF0 without.
        if (records) m_pending.errB |= std::min<u32>(bits[size_t(s)], 255) << (8 * s);
        else m_pending.errB |= std::min<u32>(bits[size_t(s)], 15) << (4 * s);
    }
    return t;
}

}  // namespace sim
