// The simulated controller board: the bus with its region table, the
// processor's memory controller and timer, the CPLD registers, the FPGA
// (Fpga.h) with its page state machine (StateMachine.h) and mass-storage
// engine (MassStorage.h), and one NAND part per fitted socket (NandPart.h).
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NandPart.h"
#include "address_map.h"
#include "hw_reg.h"
#include "types.h"

namespace sim {

class Fpga;
class Host;
class MassStorage;
class StateMachine;
class PageRam;

// A device on the bus: accesses arrive with the offset from its region's base.
class BusDevice {
public:
    virtual ~BusDevice() = default;
    virtual u32 read(hw::addr_t offset, int width) = 0;
    virtual void write(hw::addr_t offset, int width, u32 value) = 0;
};

// Plain storage registers (each access width reads and writes the same word).
class RegisterFile : public BusDevice {
public:
    // The words start zero in fresh pages (the FPGA's storage alone is 128 KiB, mostly never touched).
    explicit RegisterFile(u32 size)
        : m_memory(size_t(size + 3) / 4 * 4), m_words(m_memory.array<u32>(0, (size + 3) / 4)) {}
    u32 read(hw::addr_t offset, int width) override {
        const u32 w = m_words[offset / 4];
        // Sub-word accesses see the big-endian lanes of the word.
        if (width == 32) return w;
        if (width == 16) return (offset & 2) ? (w & 0xFFFF) : (w >> 16);
        return (w >> (8 * (3 - (offset & 3)))) & 0xFF;
    }
    void write(hw::addr_t offset, int width, u32 value) override {
        if (m_epoch) ++*m_epoch;
        store(offset, width, value);
    }
    u32 word(hw::addr_t offset) const { return m_words[offset / 4]; }
    // The words themselves (their storage stays put for the file's life).
    const u32* words() const { return &m_words[0]; }
    u32* words() { return &m_words[0]; }
    void setWord(hw::addr_t offset, u32 v) { m_words[offset / 4] = v; }
    // Bus writes bump *epoch (for devices that cache decoded register state).
    void notifyWrites(u32* epoch) { m_epoch = epoch; }

protected:
    // A bus write's effect on the words.
    void store(hw::addr_t offset, int width, u32 value) {
        u32& w = m_words[offset / 4];
        if (width == 32) {
            w = value;
        } else if (width == 16) {
            w = (offset & 2) ? (w & 0xFFFF0000u) | (value & 0xFFFF) : (w & 0xFFFFu) | (value << 16);
        } else {
            const u32 shift = 8 * (3 - (offset & 3));
            w = (w & ~(0xFFu << shift)) | ((value & 0xFF) << shift);
        }
    }

private:
    ZeroedMemory m_memory;
    ZeroedArray<u32> m_words;
    u32* m_epoch = nullptr;
};

// One round of the processor's idle loop (plat::IdleRounds) in virtual time.
constexpr u64 kIdleRoundNs = 10;

// Which chip select the FPGA sits on; decides what the memory controller shows.
enum class BoardType { Unknown = 0, Cs3 = 1, Cs0 = 2 };

// How a board is built: sockets fitted, the parts' geometry and defaults, the
// FPGA version and the factory bad blocks per socket.
struct BoardConfig {
    BoardType type = BoardType::Cs3;
    u32 waitStates = 3;
    u32 sockets = 4;  // sockets 0 .. sockets - 1 hold a part
    NandPartConfig part;
    u16 fpgaVersion = 0x000C;  // standard FPGA
    u8 fpgaRevision = 0;
    std::array<std::vector<u32>, 4> badBlocks;  // factory bad blocks per socket
    u32 randomBadBlocks = 0;                    // and this many more per socket, seeded
    u64 seed = 1;
    bool powered = true;  // parts powered until a host is attached
};

class Board : public hw::Bus {
public:
    explicit Board(BoardType type = BoardType::Cs3, u32 waitStates = 3);
    explicit Board(const BoardConfig& cfg);
    ~Board() override;
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Installs this board as the bus (and uninstalls it on destruction).
    void install();
    static Board* current();

    // Maps a device over [base, base + size). Later mappings take precedence.
    void map(hw::addr_t base, u32 size, BusDevice* dev);
    void unmap(BusDevice* dev);

    // hw::Bus
    u8 read8(hw::addr_t a) override { return u8(access(a, 8, false, 0)); }
    u16 read16(hw::addr_t a) override;
    u32 read32(hw::addr_t a) override;
    void write8(hw::addr_t a, u8 v) override { access(a, 8, true, v); }
    void write16(hw::addr_t a, u16 v) override;
    void write32(hw::addr_t a, u32 v) override;
    // Runs on the gang port and its compare register go to the FPGA as runs.
    void writeRun16(hw::addr_t a, const u8* v, u32 n) override;
    void writeRun16(hw::addr_t a, const u16* v, u32 n) override;
    u32 compareRun16(hw::addr_t data, hw::addr_t port, const u8* v, u32 n, u16& last) override;
    u32 compareRun16(hw::addr_t data, hw::addr_t port, const u16* v, u32 n, u16& last) override;
    u32 pollRun16(hw::addr_t port, u16 mask, u32 n, u32 idleRounds, u16& last) override;
    // Reads of the single-socket port and scans of the gang port, likewise.
    void readRun16(hw::addr_t a, u8* out, u32 n) override;
    u32 scanRun16(hw::addr_t port, u32 n, u16& last) override;
    // Word blocks into a page RAM and polls of the state machine's control
    // register go to them as runs.
    void writeWords32(hw::addr_t a, const u8* bytes, u32 n) override;
    bool checkWords32(hw::addr_t a, const u8* bytes, u32 n) override;
    u32 pollRun32(hw::addr_t a, u32 mask, u32 n, u32& last) override;
    // Strobed writes of the gang port under the FPGA's control register, and
    // runs of them with per-socket data, go to the FPGA as one call each.
    void strobeWrite16(hw::addr_t ctrl, u32 bits, hw::addr_t port, u16 v) override;
    void socketStrobeRun16(const SocketCycles& r, const u16* v, u32 n) override;

    // Memory controller and CPLD storage, for set-up and inspection.
    RegisterFile& immr() { return *m_immr; }
    RegisterFile& cpld() { return *m_cpld; }
    RegisterFile& fpgaHostRegs();
    RegisterFile& ports();
    u32 reg(hw::addr_t a) { return read32(a); }

    // The FPGA and the parts.
    Fpga& fpga() { return *m_fpga; }
    u32 sockets() const { return u32(m_parts.size()); }
    bool hasPart(u32 socket) const { return socket < m_parts.size(); }
    NandPart& part(u32 socket);  // throws std::out_of_range for an empty socket
    // The page state machine with its RAMs, and the mass-storage engine.
    StateMachine& stateMachine() { return *m_sm; }
    MassStorage& massStorage() { return *m_ms; }

    // Supplies: a host's VCC and device power gate the parts from now on.
    void attachHost(Host& host);
    void setPower(bool on);

    // Protocol violations of the FPGA and of every part, in socket order.
    std::vector<std::string> protocolViolations() const;
    void clearProtocolViolations();

    // Port cycles so far and the virtual time they took; busy time per part.
    u64 busCycles() const;
    u64 deviceBusyNs(u32 socket) const { return hasPart(socket) ? m_parts[socket]->busyNs() : 0; }

    // Accesses that hit no region, in order ("r8 0x..." / "w16 0x...=0x...").
    const std::vector<std::string>& violations() const { return m_violations; }
    void clearViolations() { m_violations.clear(); }
    void addViolation(std::string v) { m_violations.push_back(std::move(v)); }

    // The decoded fast paths of the FPGA's ports and registers on (the
    // default) or off, every access then decoded through the region table.
    void setDirectPaths(bool on) {
        m_direct = on;
        mapped();
    }

    // Bus accesses made so far (the job runner turns them into device time).
    u64 accessCount() const { return m_accesses; }

    // Processor state behind plat::.
    u32 msr = 0x9032;  // EE (0x8000) set
    u32 immrValue = amap::kImmrBase | 0x0050;

private:
    struct Region {
        hw::addr_t base;
        u32 size;
        BusDevice* dev;
    };
    // The decoded fast path: 128-byte chunks that lie wholly in one region
    // and under no newer one go straight to their device.
    static constexpr u32 kChunkBits = 7, kChunks = 4096;
    struct Chunk {
        u32 tag = ~0u;  // address >> kChunkBits
        hw::addr_t base = 0;
        BusDevice* dev = nullptr;
    };
    u32 access(hw::addr_t a, int width, bool write, u32 v) {
        ++m_accesses;
        const u32 tag = a >> kChunkBits;
        const Chunk& c = m_chunks[(tag ^ (a >> 19)) & (kChunks - 1)];
        if (c.tag == tag) {
            if (write) {
                c.dev->write(a - c.base, width, v);
                return 0;
            }
            return c.dev->read(a - c.base, width);
        }
        return accessSlow(a, width, write, v);
    }
    u32 accessSlow(hw::addr_t a, int width, bool write, u32 v);
    // 16-bit accesses other than of the compare registers (writes) or of those, the gang port and the CPLD (reads).
    [[gnu::noinline]] u16 read16Other(hw::addr_t a);
    [[gnu::noinline]] void write16Other(hw::addr_t a, u16 v);
    // ctrl is the FPGA's control register and port its gang port, both on direct paths.
    bool gangStrobe(hw::addr_t ctrl, hw::addr_t port) const;
    template <class E>
    void writeRun(hw::addr_t a, const E* v, u32 n);
    // The page RAM that [a, a + 4 n) lies in on a direct path, a aligned (else
    // nullptr); at = a's offset in it.
    PageRam* wordsIn(hw::addr_t a, u32 n, u32& at);
    template <class E>
    u32 compareRun(hw::addr_t data, hw::addr_t port, const E* v, u32 n, u16& last);
    // The region of [b, b + n) when it lies in one under no newer one (else nullptr).
    const Region* sole(u64 b, u64 n) const;
    void mapped();
    // The gang port and the compare registers go straight to the FPGA while
    // its ports are mapped there, and so do its host-indexed registers, the
    // CPLD's registers, the state machine's registers and its page RAMs.
    bool m_portsDirect = false, m_regsDirect = false, m_cpldDirect = false, m_smDirect = false, m_ram0Direct = false,
         m_ram1Direct = false, m_vlDirect = false;
    // dev is mapped at base over [base, base + size) under no newer region.
    bool mappedAlone(hw::addr_t base, u32 size, const BusDevice* dev) const;
    // Off: every access through the region table (tests compare the two).
    bool m_direct = true;
    // While the constructor maps the devices: the fast paths worked out once, at its end.
    bool m_building = true;

    std::vector<Region> m_regions;  // newest first
    std::array<Chunk, kChunks> m_chunks{};
    std::vector<std::string> m_violations;
    u64 m_accesses = 0;
    Bus* m_prevBus = nullptr;
    bool m_installed = false;

    std::unique_ptr<RegisterFile> m_immr, m_cpld;
    std::unique_ptr<BusDevice> m_timer;
    std::unique_ptr<Fpga> m_fpga;
    std::vector<std::unique_ptr<NandPart>> m_parts;
    std::unique_ptr<StateMachine> m_sm;
    std::unique_ptr<MassStorage> m_ms;
    std::shared_ptr<Board*> m_self;  // host hooks reach the board through it
};

}  // namespace sim
