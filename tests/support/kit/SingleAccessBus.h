// The board behind a bus that has no block transfers of its own: every run
// (writeRun16, compareRun16, pollRun16) reaches the board as the single
// accesses hw::Bus defines it by. Tests compare a board serving the runs
// against it.
#pragma once
#include "Board.h"
#include "hw_reg.h"

namespace testkit {

class SingleAccessBus : public hw::Bus {
public:
    explicit SingleAccessBus(sim::Board& b) : m_b(b) {}
    u8 read8(hw::addr_t a) override { return m_b.read8(a); }
    u16 read16(hw::addr_t a) override { return m_b.read16(a); }
    u32 read32(hw::addr_t a) override { return m_b.read32(a); }
    void write8(hw::addr_t a, u8 v) override { m_b.write8(a, v); }
    void write16(hw::addr_t a, u16 v) override { m_b.write16(a, v); }
    void write32(hw::addr_t a, u32 v) override { m_b.write32(a, v); }

private:
    sim::Board& m_b;
};

}  // namespace testkit
