// The programmer's FPGA, processor side: the host-indexed registers, the
// version register, the gang and single-socket data ports with CE/CLE/ALE
// decoding, and the hardware compare. Its further blocks (page state machine
// from base + 0x80, page RAMs, address sets, bit-error records) are mapped over
// the plain storage behind the registers (StateMachine.h, MassStorage.h).
//
// Behaviour chosen where the bus object's view leaves the FPGA open:
// - Pin modes: bit 0x10 of the NAND interface register (index 26) selects the
//   legacy mode. Legacy: control register (index 4) bits 0-3 are the sockets'
//   chip enables (1 = high), CLE 0x10, ALE 0x20. Standard: chip enable is the
//   host's pin 8 for every socket; CLE is any of 0x10, 0x20000, 0x20000000 and
//   ALE any of 0x20, 0x40000, 0x10000000, 0x40000000 (the pins the bus object
//   may bind). CLE and ALE high together is a protocol violation.
// - A socket takes part in a gang cycle when its bit 12 + n of socket-mode
//   control is set and its chip enable is low. A cycle counts as command (CLE),
//   address (ALE) or data. The data select register (index 7) is a socket mask:
//   bit n set puts socket n's own data register on its bus (0xFFFF = all).
// - Gang reads: each taking part drives its next word into its read-back
//   register (indexes 13-16); the read returns bit n set when socket n's word
//   differs from the compare data (or, with NAND interface bit 0x8, from its own
//   data register) in the bits the compare mask leaves clear. Sockets not taking
//   part keep their read-back value and flag 0. An x8 part drives D8-15 low; an
//   empty socket reads all ones.
// - The single-socket port reaches the socket of socket-mode control bits 8-9
//   when its chip enable is low (the active bits are not consulted).
// - Direct data-bus access: in the legacy mode, with bit 0x40 set in both the
//   control register and the register of index 8, port writes only latch the
//   data bus and reads return it; no part sees a cycle.
// - Time: every port cycle costs kBusCycleNs of virtual time; a read that polls
//   the status of a busy part costs kPollNs, so a program takes about 200
//   polls, an erase about 700 and a read about 25.
// - Fast path: while every socket taking part would only move page bytes
//   (page output after the read time, or page data input), gang data cycles
//   move the bytes themselves and the parts' columns are brought up to date
//   (settleStream) before any other cycle, register change or Board::part()
//   reaches a part. Code holding a NandPart& across gang cycles calls
//   Board::part() again first. Strobes of command or address cycles that
//   leave the chip enables and the direct data bus alone go to the parts
//   directly, the registers left as the strobe's writes would leave them.
#pragma once
#include <array>
#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "Board.h"

#include "ose_sim.h"

namespace sim {

class NandPart;
class Fpga;

// The host-indexed registers: plain storage except the version (index 12),
// which reads the configured version, and the read-back registers (13-16).
// Only writes that change the decoded control state (control 4, data select 7,
// NAND interface 26) count as register changes for the FPGA.
class FpgaRegs final : public RegisterFile {
public:
    explicit FpgaRegs(Fpga& f) : RegisterFile(0x80), m_f(f) {}
    inline u32 read(hw::addr_t offset, int width) override;
    inline void write(hw::addr_t offset, int width, u32 value) override;

private:
    Fpga& m_f;
};

class Fpga {
public:
    static constexpr u64 kBusCycleNs = 50;
    static constexpr u64 kPollNs = 1000;

    explicit Fpga(RegisterFile& cpld);
    Fpga(const Fpga&) = delete;
    Fpga& operator=(const Fpga&) = delete;

    void setPart(int socket, NandPart* part) {
        settleStream();
        m_parts[size_t(socket)] = part;
        ++m_epoch;
    }
    void setVersion(u16 version, u8 revision);
    u16 version() const { return m_version; }
    u8 revision() const { return m_revision; }
    // The host's chip-enable pin (standard mode).
    void setCePin(bool low) {
        m_cePinLow = low;
        ++m_epoch;
    }

    // Called before the processor writes the compare-data or compare-mask
    // register, while armed (the state machine arms it while a result waits).
    void onCompareWrite(std::function<void()> f) { m_onCompareWrite = std::move(f); }
    void armCompareWrite(bool on) { m_compareArmed = on; }
    void compareWriting() {
        if (m_compareArmed) [[unlikely]]
            compareArmedWriting();
    }
    // A 16-bit processor write of the compare data or mask register (port
    // offset off, word aligned): as Ports' write of it.
    void writeCompare(u32 off, u16 v) {
        compareWriting();
        setPortHigh(off, v);
    }
    // 16-bit accesses of a plain port register (offset off, word aligned).
    u16 portHigh(u32 off) const { return u16(m_portWords[off / 4] >> 16); }
    void setPortHigh(u32 off, u16 v) {
        u32& w = m_portWords[off / 4];
        w = (w & 0xFFFFu) | (u32(v) << 16);
    }

    FpgaRegs& regs() { return *m_regs; }
    RegisterFile& ports() { return *m_ports; }
    RegisterFile& storage() { return *m_storage; }

    // Port cycles.
    void gangWrite(u16 v);
    u16 gangRead();
    // Runs of gang cycles (the board's block transfers): as n gangWrite calls
    // of the elements; and compare cycles, each the compare-data register
    // written with an element (as the processor writes it) and a gangRead, up
    // to and including the first that reads flags (last; 0 when none did).
    // Returns the elements done.
    template <class E>
    void gangWriteRun(const E* v, u32 n);
    template <class E>
    u32 compareRun(const E* v, u32 n, u16& last);
    // Status polls (Bus::pollRun16): gangRead until a read has no bit of
    // mask set, at most n, idling idleRounds rounds after each other read.
    u32 pollRun(u16 mask, u32 n, u32 idleRounds, u16& last);
    // Gang reads up to and including the first that flags a socket, at most
    // n (Bus::scanRun16). Returns the reads done; last = that read's flags.
    u32 scanRun(u32 n, u16& last);
    // A gang write with bits set in the control register around it
    // (Bus::strobeWrite16), and runs of them with every socket's own data
    // register loaded and selected (Bus::socketStrobeRun16): v holds 4 n words.
    inline void strobeWrite(u32 bits, u16 v);
    void socketStrobeRun(u32 bits, const u16* v, u32 n);
    void singleWrite(u16 v);
    u16 singleRead();
    // n single-socket reads, the low byte of each into out.
    void singleReadRun(u8* out, u32 n);

    // Register views.
    u32 ctrl() const { return m_regWords[amap::kFpgaCtrlIdx]; }
    u16 sktData(int n) const { return u16(m_regWords[n] >> 16); }
    u16 select() const { return u16(m_regWords[amap::kFpgaSelectIdx] >> 16); }
    u16 nandIf() const { return u16(m_regWords[amap::kFpgaNandIfIdx] >> 16); }
    u16 sktModeCtrl() const { return u16(m_cpldWords[(amap::kSktModeCtrl - amap::kCpldBase) / 4] >> 16); }
    u32 auxCtrl() const { return m_cpldWords[(amap::kOscOffReg - amap::kCpldBase) / 4]; }
    u16 cmpData() const { return u16(m_portWords[(amap::kCmpDataReg - amap::kPortBase) / 4] >> 16); }
    u16 cmpMask() const { return u16(m_portWords[(amap::kCmpMaskReg - amap::kPortBase) / 4] >> 16); }
    bool legacy() const { return (nandIf() & 0x10) != 0; }
    // Sockets that take part in a gang cycle now.
    u8 takingPart() const;
    u16 readBack(int n) const { return m_readBack[size_t(n)]; }
    u16 directBus() const { return m_directBus; }

    u64 cycles() const { return m_cycles; }
    // Brings the parts up to date with the data cycles the fast path moved
    // for them; anything that reaches a part other than through the gang
    // port's data cycles calls this first.
    void settleStream() {
        if (m_stream.mask) settleStreamNow();
    }
    const std::vector<std::string>& violations() const { return m_violations; }
    void clearViolations() { m_violations.clear(); }

private:
    [[gnu::noinline]] void compareArmedWriting() {
        if (m_onCompareWrite) m_onCompareWrite();
    }
    bool direct() const { return legacy() && (ctrl() & 0x40) && (auxCtrl() & 0x40); }
    u32 cleBits() const { return legacy() ? 0x10u : 0x20020010u; }
    u32 aleBits() const { return legacy() ? 0x20u : 0x50040020u; }
    bool ceLow(int n) const { return legacy() ? !(ctrl() & (1u << n)) : m_cePinLow; }
    // 0 data, 1 command, 2 address, 3 both (refused).
    int kind(u32 c) const { return ((c & cleBits()) ? 1 : 0) | ((c & aleBits()) ? 2 : 0); }
    // One port cycle of virtual time: a poll of a busy part's status takes longer.
    void tick(u8 pollMask) {
        ++m_cycles;
        bool poll = false;
        for (u8 m = pollMask; m; m = u8(m & (m - 1))) {
            const NandPart* p = m_parts[size_t(std::countr_zero(m))];
            poll = poll || (p && p->pollingBusy());
        }
        m_clock.advanceNs(poll ? kPollNs : kBusCycleNs);
    }
    // Decoded control state, refreshed after any register write.
    struct Decoded {
        u8 mask;  // sockets taking part
        int kind;
        u16 sel;
        bool direct, own;
        u32 cle, ale;  // the pin mode's CLE and ALE bits
        u32 enables;   // the control register's chip enable and direct data bus bits
        // The fitted sockets of mask in order (count of them), and those of mask without a part.
        u8 count, empty;
        bool full;  // every socket fitted and taking part (socket j is the j-th)
        std::array<u8, 4> socket;
        std::array<NandPart*, 4> part;
    };
    // The cycle kind of control register value c (the decoded state current).
    int kindOf(u32 c) const { return int(u32((c & m_dec.cle) != 0) | (u32((c & m_dec.ale) != 0) << 1)); }
    const Decoded& decoded() {
        if (m_seen != m_epoch) refresh();
        return m_dec;
    }
    void refresh();
    // After a write of the control (was: its value before) or select register
    // while the decoded state was current: the decoded state brought up to
    // date without a refresh where the write changed only the cycle kind or
    // the selection.
    void redecode(u32 idx, u32 was) {
        if (idx == amap::kFpgaSelectIdx) {
            m_dec.sel = select();
        } else {
            if ((was ^ ctrl()) & m_dec.enables) return;  // a chip enable or the direct data bus
            m_dec.kind = kindOf(ctrl());
        }
        m_seen = m_epoch;
    }
    // The fast path: a run of gang data cycles in one direction that the
    // parts' states reduce to page bytes (NandPart::outStream/inStream).
    struct Stream {
        u8 mask = 0;  // 0: none
        bool in = false;
        u32 epoch = 0;
        u32 done = 0, left = 0;
        std::array<u8*, 4> at{};
    };
    bool streaming(const Decoded& d, bool in) const {
        return m_stream.mask && m_stream.mask == d.mask && m_stream.in == in && m_stream.epoch == m_epoch &&
               m_stream.done < m_stream.left;
    }
    bool openStream(const Decoded& d, bool in) {
        settleStream();
        // Command and address cycles, and data cycles with a socket's own
        // data selected, move no page bytes.
        if (!d.mask || d.direct || (in && (d.kind != 0 || (d.sel & 0xF)))) return false;
        return openPartStreams(d, in);
    }
    // The stream over the parts' page bytes, when every part has them.
    bool openPartStreams(const Decoded& d, bool in);
    void settleStreamNow();
    // k data cycles of the open input stream (k at most what it has left).
    template <class E>
    void streamIn(const E* v, u32 k);
    // The flags of the open output stream's cycle at: the read-back
    // registers take its bytes.
    u16 streamFlags(const Decoded& d, u32 at, u16 cmp, u16 care);
    void gangWriteSlow(const Decoded& d, u16 v);
    // A command or address cycle (kind 1 or 2) of the sockets taking part:
    // socket n takes its own data register where sel has bit n, else v.
    void controlCycle(const Decoded& d, int kind, u16 v);
    // The strobe's cycle kind when a strobe of bits can skip its register
    // writes: the decoded state current, no chip enable or direct data bus
    // bit among bits, nor the direct data bus on, and a command or address
    // cycle (else 0). The stream is then settled, as the gang write would.
    int strobeKind(u32 bits) {
        if (m_seen != m_epoch) refresh();
        // The decoded kind is the control register's.
        const u32 k = u32(m_dec.kind) | u32(kindOf(bits));
        if ((bits & m_dec.enables) || m_dec.direct || k - 1 > 1) return 0;
        settleStream();
        return int(k);
    }
    // What a strobe's register writes leave: the control register with bits
    // clear, the decoded state current after `writes` writes that change it.
    void strobeDone(u32 bits, u32 writes) {
        const u32 was = ctrl(), c = was & ~bits;
        m_regWords[amap::kFpgaCtrlIdx] = c;
        m_epoch += writes;
        if (was & bits) m_dec.kind = kindOf(c);
        m_seen = m_epoch;
    }
    // A strobe's cycle (kind k) other than one command byte for every part:
    // with a socket's own data selected, or an address byte.
    void strobeCycleSelected(int k, u16 v);
    void strobeWriteEach(u32 bits, u16 v);
    [[gnu::always_inline]] inline u16 gangReadSlow(const Decoded& d);
    // gangReadSlow: N 4 when d is full, else 0.
    template <u32 N>
    [[gnu::always_inline]] inline u16 gangReadParts(const Decoded& d);
    // What a read's words are compared with, in 16-bit lanes (lane n socket
    // n's): the compare data cmp, or each socket's own data register.
    u64 expected(const Decoded& d, u32 cmp) const;

    RegisterFile& m_cpld;
    ose::VirtualClock& m_clock;
    std::unique_ptr<FpgaRegs> m_regs;
    std::unique_ptr<RegisterFile> m_ports, m_storage;
    // The register words the views above read.
    u32* m_regWords = nullptr;
    const u32* m_cpldWords = nullptr;
    u32* m_portWords = nullptr;
    std::array<NandPart*, 4> m_parts{};
    std::array<u16, 4> m_readBack{};
    u16 m_version = 0x000C;
    u8 m_revision = 0;
    bool m_cePinLow = false;
    u16 m_directBus = 0;
    u32 m_epoch = 1, m_seen = 0;
    Decoded m_dec{};
    Stream m_stream;
    u32 m_readEpoch = 0, m_slowReads = 0;  // gang reads off the stream since the epoch
    u64 m_cycles = 0;
    std::vector<std::string> m_violations;
    std::function<void()> m_onCompareWrite;
    bool m_compareArmed = false;

    friend class FpgaRegs;
};

// The strobe's own cycle when its register writes can be skipped (one
// command byte for every part in one call), else its accesses one by one.
[[gnu::always_inline]] inline void Fpga::strobeWrite(u32 bits, u16 v) {
    const int k = strobeKind(bits);
    if (!k) return strobeWriteEach(bits, v);
    tick(0);
    if (k == 1 && !(m_dec.sel & m_dec.mask)) NandPart::commandEach(m_dec.part.data(), m_dec.count, u8(v));
    else strobeCycleSelected(k, v);
    strobeDone(bits, 2);
}

inline u32 FpgaRegs::read(hw::addr_t offset, int width) {
    const u32 idx = offset / 4;
    if (idx == 12) setWord(offset, (u32(m_f.m_revision) << 24) | m_f.m_version);
    else if (idx - 13 < 4) setWord(offset, u32(m_f.m_readBack[idx - 13]) << 16);
    return RegisterFile::read(offset, width);
}

inline void FpgaRegs::write(hw::addr_t offset, int width, u32 value) {
    const u32 idx = offset / 4;
    if (idx - 12 < 5) return;  // read-only
    if (idx == amap::kFpgaCtrlIdx || idx == amap::kFpgaSelectIdx) {
        const bool current = m_f.m_seen == m_f.m_epoch;
        const u32 was = m_f.ctrl();
        store(offset, width, value);
        ++m_f.m_epoch;
        if (current) m_f.redecode(idx, was);
        return;
    }
    if (idx == amap::kFpgaNandIfIdx) ++m_f.m_epoch;
    store(offset, width, value);
}

}  // namespace sim
