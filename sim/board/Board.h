// The simulated controller board: the bus with its region table, the
// processor's memory controller and timer, and the board registers the host
// hands out by index. The FPGA and the parts map their own regions on top.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "address_map.h"
#include "hw_reg.h"
#include "types.h"

namespace sim {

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
    explicit RegisterFile(u32 size) : m_words((size + 3) / 4, 0) {}
    u32 read(hw::addr_t offset, int width) override;
    void write(hw::addr_t offset, int width, u32 value) override;
    u32 word(hw::addr_t offset) const { return m_words[offset / 4]; }
    void setWord(hw::addr_t offset, u32 v) { m_words[offset / 4] = v; }

private:
    std::vector<u32> m_words;
};

// Which chip select the FPGA sits on; decides what the memory controller shows.
enum class BoardType { Unknown = 0, Cs3 = 1, Cs0 = 2 };

class Board : public hw::Bus {
public:
    explicit Board(BoardType type = BoardType::Cs3, u32 waitStates = 3);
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
    u16 read16(hw::addr_t a) override { return u16(access(a, 16, false, 0)); }
    u32 read32(hw::addr_t a) override { return access(a, 32, false, 0); }
    void write8(hw::addr_t a, u8 v) override { access(a, 8, true, v); }
    void write16(hw::addr_t a, u16 v) override { access(a, 16, true, v); }
    void write32(hw::addr_t a, u32 v) override { access(a, 32, true, v); }

    // Memory controller and CPLD storage, for set-up and inspection.
    RegisterFile& immr() { return *m_immr; }
    RegisterFile& cpld() { return *m_cpld; }
    RegisterFile& fpgaHostRegs() { return *m_fpgaRegs; }
    RegisterFile& ports() { return *m_ports; }
    u32 reg(hw::addr_t a) { return read32(a); }

    // Accesses that hit no region, in order ("r8 0x..." / "w16 0x...=0x...").
    const std::vector<std::string>& violations() const { return m_violations; }
    void clearViolations() { m_violations.clear(); }
    void addViolation(std::string v) { m_violations.push_back(std::move(v)); }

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
    u32 access(hw::addr_t a, int width, bool write, u32 v);

    std::vector<Region> m_regions;  // newest first
    size_t m_last = 0;
    std::vector<std::string> m_violations;
    u64 m_accesses = 0;
    Bus* m_prevBus = nullptr;
    bool m_installed = false;

    std::unique_ptr<RegisterFile> m_immr, m_cpld, m_fpgaRegs, m_ports;
    std::unique_ptr<BusDevice> m_timer;
};

}  // namespace sim
