// The mass-storage engine of a Velocitor FPGA: it streams image bytes from the
// host's mass storage into the Velocitor page RAM in units of 512 bytes.
//
// Registers: control at 0xFA800218, the two length registers at 0xFA800228 and
// 0xFA800240 and the held registers (plain storage) in 0xFA800200-0xFA8002FF;
// the page-RAM address register at FPGA base + 0x250; the page RAM itself (the
// state machine's Velocitor page RAM) read by the processor at 0xFA824000.
//
// Behaviour chosen where the bus object's view leaves the engine open:
// - The stream: a feed gives the bytes at a stream position (by default the
//   host's image, 0xFF past its end, once connected; all 0xFF before).
// - Seek (the host's MassStorageCtrl op 3) moves the stream to a position and
//   primes 0x2000 bytes (16 units) from it into the buffer in use (control bit
//   0x4000: buffer 0 at RAM byte 0, buffer 1 at 0x2000); the load address then
//   points right after them. Query (op 1) answers state 1 and the primed
//   position. End of pass (op 2) records the position reported and primes the
//   same position again, so a pass over the same window finds it ready.
// - A load (control bit 0x20000 written as 1) takes (bits 24-29) + 1 units from
//   the stream at once into the RAM from the load address on, wrapping at
//   0x4800 in wrap mode (bit 0x800000); without wrap mode it stops at the end
//   of the RAM and sets error 0x800. It then reads busy (0x400) for
//   `busyPolls` reads of the control register. A start while busy is a
//   protocol violation; a start clears the previous error bits.
// - The address register takes twice the load address; writing it moves the
//   load address. It reads back as written with bits 0-2 holding the number of
//   loads so far (modulo 8).
// - Start bits read back 0; busy and the error bits are read-only.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Board.h"
#include "PageRam.h"

namespace sim {

class Host;

class MassStorage : public BusDevice {
public:
    static constexpr u32 kCtrl = 0x18;  // from 0xFA800200
    static constexpr u32 kPrimeBytes = 0x2000;

    // Maps its registers and the RAM alias onto the board.
    MassStorage(Board& board, PageRam& ram);
    ~MassStorage() override;
    MassStorage(const MassStorage&) = delete;
    MassStorage& operator=(const MassStorage&) = delete;

    u32 read(hw::addr_t offset, int width) override;
    void write(hw::addr_t offset, int width, u32 value) override;

    // Where streamed bytes come from: fills n bytes from stream position pos.
    using Feed = std::function<void(u64 pos, u8* dst, u32 n)>;
    void setFeed(Feed feed) { m_feed = std::move(feed); }
    // Feeds from the host's image and answers the host's MassStorageCtrl
    // (the host must outlive the streaming).
    void connect(Host& host);
    // The host's MassStorageCtrl (op 1 query, 2 end of pass, 3 seek).
    int hostCtrl(u32 op, u64* state, u64* pos, u64* third);

    bool seek(u64 pos);
    u64 primedPosition() const { return m_primePos; }
    u64 streamPosition() const { return m_nextPos; }  // the next byte a load takes
    u32 loadAddress() const { return m_loadAddr; }
    u64 unitsLoaded() const { return m_units; }
    u64 loads() const { return m_loads; }
    u64 endOfPassPosition() const { return m_endPos; }
    u32 ctrl() const { return m_ctrl; }

    // Configuration and faults.
    void setBusyPolls(u32 n) { m_busyPolls = n; }
    void setState(u64 state) { m_state = state; }
    void refuseSeeks(bool on) { m_refuse = on; }
    void injectErrors(u32 bits) { m_injected = bits & 0x3800u; }

    const std::vector<std::string>& violations() const { return m_violations; }
    void clearViolations() { m_violations.clear(); }

private:
    class AddrReg : public BusDevice {
    public:
        explicit AddrReg(MassStorage& m) : m_m(m) {}
        u32 read(hw::addr_t, int width) override;
        void write(hw::addr_t, int width, u32 value) override;

    private:
        MassStorage& m_m;
    };
    void load();
    void put(const u8* src, u32 n, bool wrap);

    PageRam& m_ram;
    RegisterFile m_regs{0x100};
    AddrReg m_addrReg{*this};
    Feed m_feed;
    u32 m_ctrl = 0;
    u32 m_addrValue = 0;
    u32 m_loadAddr = 0;
    u64 m_primePos = 0, m_nextPos = 0, m_endPos = 0;
    u64 m_units = 0, m_loads = 0;
    u32 m_busyLeft = 0, m_busyPolls = 2;
    u32 m_errors = 0, m_injected = 0;
    u64 m_state = 1;
    bool m_refuse = false;
    std::vector<std::string> m_violations;
    std::shared_ptr<MassStorage*> m_self;  // the host's hook reaches the engine through it
};

}  // namespace sim
