// The FPGA's page state machine, its page RAMs, address sets and bit-error
// records, and the Velocitor page RAM.
//
// Blocks (from the FPGA base B):
//   B + 0x80     control and status registers (offsets below)
//   B + 0x10000  page RAM, first half (0x2000 bytes)
//   B + 0x12000  address sets: set 0 at byte 0, set 1 at byte 0x20 (0x40 bytes)
//   B + 0x14000  page RAM, second half (0x2000 bytes)
//   B + 0x16000  bit-error records (0x2000 bytes)
//   B + 0x18000  Velocitor page RAM (0x4800 bytes), also the mass-storage
//                engine's RAM at 0xFA824000 (MassStorage.h)
// Every RAM holds page bytes in order, read and written by the processor as
// big-endian 32-bit words (PageRam.h).
//
// Behaviour chosen where the bus object's view leaves the FPGA open:
// - A start bit (control 0x100 program, 0x200 or 0x400 compare; the two compare
//   modes behave alike) runs the page operation on every socket taking part in
//   a gang cycle (Fpga::takingPart), on the virtual clock from the moment of the
//   start: the machine is busy (status bit 0) until its last cycle, and each
//   read of the control register while it is busy takes Fpga::kPollNs. Results
//   (not-ready bits, compare result, bit-error result) show once it is done.
//   Starting while busy, two start bits at once, or a start without the data
//   lines handed over (data switch register 0) are protocol violations. Start
//   bits read back 0; the reset bit 0x10000 and data input bit 0x20000 read back
//   as written; the low byte is status only.
// - Reset (control bit 0x10000 written as 1) ends any operation and clears the
//   status, the compare result, the bit-error result and the records.
// - Operand: count = count register bits 0-15 elements, bit 29 selects address
//   set 1 and page-RAM half 1 (the second RAM on revision 4 and above, else
//   half 0 + 0x1000 bytes); the offset field in bits 16-28 and 30-31 is not
//   used. Elements past the end of a RAM are read from what follows it on the
//   bus (after the first RAM: the address sets), never wrapped inside it. On a Velocitor FPGA the elements come from the Velocitor page RAM at
//   the byte address (Velocitor address register) x bytes per element, wrapping
//   at 0x4800, whatever the data input and multiplexer select. Bus width from
//   the parameter register (0x400 = 16 bits, else 8); an element on a 16-bit
//   bus is the big-endian 16-bit word at its byte position.
// - The bytes a page operation reads (its address set, its page-RAM bytes) are
//   held until the machine has sent them: a processor write into them before
//   then is a protocol violation.
// - Address cycles: the parameter register's count (bits 0-2, at most 5) of
//   words of the address set; socket n takes bits 8n to 8n + 7 of each word.
// - Every cycle of the machine takes Fpga::kBusCycleNs; the parts see each
//   cycle at its own time.
// - Program: 80, address, count data cycles, 10 after the last data cycle; then
//   the machine polls ready every microsecond (at most `readyPolls` polls) and
//   reads the status (70 and one read). A socket that stays busy, or whose
//   status differs from the compare-data register in the bits the compare-mask
//   register leaves clear (as they stand when the machine is done), is held as
//   not ready (status bit 4 + n) until reset. With interleaved verify (parameter
//   bit 0x20) the page is then compared as below on the sockets that became
//   ready without FAIL.
// - Compare: 00, address, 30 when parameter bit 0x10 is set; wait for ready as
//   above; then count reads, each element compared in the bits of the bus
//   width (the compare mask is not used). A socket with a difference gets its
//   bit in the compare result. The bit-error result holds, per socket, the bits
//   that differed: byte n on 0xF116/0xF117 (saturating at 255), else bits 4n to
//   4n + 3 (saturating at 15). On 0xF116/0xF117 every element that differs on
//   some socket adds a record (word offset in bits 16-31, per-socket nibbles
//   saturating at 15), up to 255.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Board.h"
#include "PageRam.h"

namespace sim {

class Fpga;

class StateMachine : public BusDevice {
public:
    // Register offsets from B + 0x80.
    static constexpr u32 kCtrl = 0x00, kParam = 0x04, kCount = 0x08, kCompQ = 0x0C, kDataSwitch = 0x10,
                         kCtrlSwitch = 0x14, kAuxSwitch = 0x18, kPinCfg = 0x20, kErrB = 0x24, kExtPin = 0x28,
                         kBusyWait = 0x2C, kVlAddr = 0x30;
    static constexpr u32 kRegSize = 0x80;
    static constexpr u32 kRecordsMax = 255;

    // Maps its registers and RAMs onto the board.
    explicit StateMachine(Board& board);

    u32 read(hw::addr_t offset, int width) override;
    // 32-bit reads of the control register until one has no bit of mask set,
    // at most n (Bus::pollRun32): the reads that cannot change are counted,
    // not made. Returns the reads; last = the last one.
    u32 pollCtrl(u32 mask, u32 n, u32& last);
    void write(hw::addr_t offset, int width, u32 value) override;

    PageRam& ram0() { return m_ram0; }
    PageRam& ram1() { return m_ram1; }
    PageRam& addrRam() { return m_addr; }
    PageRam& records() { return m_records; }
    PageRam& vlRam() { return m_vl; }

    // Register views.
    u32 reg(u32 offset) const { return m_regs[offset / 4]; }
    u8 status() const;
    bool busy() const { return busyNow(); }
    // When the operation in flight is done (virtual clock, ns).
    u64 doneAtNs() const { return m_doneAt; }

    // Configuration and faults.
    void setReadyPolls(u32 n) { m_readyPolls = n; }
    // Every operation started from now on stays busy until reset.
    void setHang(bool on) { m_hang = on; }

    // What the machine did.
    u64 operations() const { return m_ops; }
    u64 ctrlReads() const { return m_ctrlReads; }
    const std::vector<std::string>& violations() const { return m_violations; }
    void clearViolations() { m_violations.clear(); }

private:
    bool busyNow() const;
    // Applies the results of an operation that is done by now.
    void settle();
    void reset();
    void start(u32 bits);
    u64 program(u8 mask, u32 count, bool second, u64 t);
    u64 compare(u8 mask, u32 count, bool second, u64 t);
    u64 sendAddress(u8 mask, bool second, u64 t);
    u64 waitReady(u8 mask, u64 t, u8& late);
    void cycleAt(u8 mask, u64 t);
    // The page-RAM bytes read from trackRams() on are held until `until`.
    void trackRams();
    void holdRams(u64 until);
    void forEach(u8 mask, const std::function<void(NandPart&)>& f);
    u16 element(u32 i, bool second) const;
    // Elements i .. i + n - 1 (n > 0, at most `left`) as page-RAM bytes in order,
    // or n = 0 when element i is not a byte of one RAM (16-bit elements, past the RAM).
    const u8* elementRun(u32 i, u32 left, bool second, u32& n) const;
    // The parts of the sockets in mask.
    std::array<NandPart*, 4> parts(u8 mask) const;
    bool wide() const { return (m_regs[kParam / 4] & 0x700) == 0x400; }
    bool hasRecords() const;
    bool velocitor() const;

    Board& m_board;
    Fpga& m_fpga;
    std::array<u32, kRegSize / 4> m_regs{};
    PageRam m_ram0{0x2000}, m_addr{0x40}, m_ram1{0x2000}, m_records{0x2000}, m_vl{0x4800};
    u64 m_doneAt = 0;
    bool m_hangOp = false;
    u8 m_notReady = 0;
    u32 m_compQ = 0, m_errB = 0;
    // Results of the operation in flight, applied when it is done.
    struct Pending {
        bool on = false;
        u8 late = 0;                  // sockets that did not become ready
        u8 statusMask = 0;            // sockets whose program status is compared
        std::array<u16, 4> status{};  // the status each of them drove
        u32 compQ = 0, errB = 0;
    } m_pending;
    u32 m_readyPolls = 20000;
    bool m_hang = false;
    u64 m_ops = 0, m_ctrlReads = 0;
    std::vector<std::string> m_violations;
};

}  // namespace sim
