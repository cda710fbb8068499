// Gang-port cycles as the bus object issues them: every byte of a page written
// through the gang port, then compared (compare-data write, gang read), and the
// per-socket cycle (four data registers, select, one gang cycle, restore).
#include <benchmark/benchmark.h>

#include <vector>

#include "Board.h"
#include "hw_reg.h"

namespace {

using sim::amap::hostRegAddr;

// Simulated board with a 16-block part, plus the registers a gang cycle needs. Each helper leaves
// the control bit it raised low again, so a following port access is a plain data cycle.
struct Rig {
    Rig() {
        sim::BoardConfig cfg;
        cfg.part.geo.blocks = 16;
        board = std::make_unique<sim::Board>(cfg);
        board->install();
        *nandIf = u16(*nandIf | 0x10);
        *ctrl = 0;
        for (u32 i = 0; i < page.size(); ++i) page[i] = u8(i * 7);
    }
    void cmd(u8 c) {
        *ctrl |= 0x10u;
        *gang = c;
        *ctrl &= ~0x10u;
    }
    void addr(u8 a) {
        *ctrl |= 0x20u;
        *gang = a;
        *ctrl &= ~0x20u;
    }
    void rowCycles(u32 row) {
        // Lowest byte first: row 0x0123 goes out as 0x23, 0x01, 0x00.
        for (int i = 0; i < 3; ++i) addr(u8(row >> (8 * i)));
    }
    void wait() {
        cmd(0x70);
        *cmpData = 0x40;
        *cmpMask = 0xFFBF;
        // The mask 0xFFBF leaves only bit 6, the ready bit of the NAND status, in the comparison
        // with 0x40. The port therefore reads 0 once the sockets are ready; there is no timeout.
        while (*gang) {
        }
    }
    std::unique_ptr<sim::Board> board;
    hw::Reg<u32> ctrl{hostRegAddr(4)};
    hw::Reg<u16> gang{sim::amap::kGangPort}, cmpData{sim::amap::kCmpDataReg}, cmpMask{sim::amap::kCmpMaskReg};
    hw::Reg<u16> nandIf{hostRegAddr(26)}, sel{hostRegAddr(7)};
    std::vector<u8> page = std::vector<u8>(4096 + 224);
};

void BM_GangProgramAndComparePage(benchmark::State& state) {
    Rig r;
    u32 row = 0;
    const u32 rows = 16 * 64;
    for (auto _ : state) {
        // A block is erased on reaching its first page, since NAND pages must be erased before
        // they are programmed again. 1024 rows are 16 whole blocks, so the wrap to row 0 also
        // lands on an erase.
        if (row % 64 == 0) {
            r.cmd(0x60);
            r.rowCycles(row % rows);
            r.cmd(0xD0);
            r.wait();
        }
        r.cmd(0x80);
        r.addr(0);
        r.addr(0);
        r.rowCycles(row % rows);
        for (u8 b : r.page) *r.gang = b;
        r.cmd(0x10);
        r.wait();
        r.cmd(0x00);
        r.addr(0);
        r.addr(0);
        r.rowCycles(row % rows);
        r.cmd(0x30);
        r.wait();
        // wait left the part answering with status and the mask at 0xFFBF. Command 0x00 returns it
        // to page data, and the new mask compares the low byte.
        r.cmd(0x00);
        *r.cmpMask = 0xFF00;
        u16 flags = 0;
        for (u8 b : r.page) {
            *r.cmpData = b;
            // The OR keeps a mismatch from any byte until the end of the page.
            flags = u16(flags | *r.gang);
        }
        benchmark::DoNotOptimize(flags);
        row = (row + 1) % rows;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(r.page.size()));
    state.counters["cycles/page"] = benchmark::Counter(double(r.board->busCycles()) / double(state.iterations()));
}
BENCHMARK(BM_GangProgramAndComparePage);

void BM_PerSocketDataCycle(benchmark::State& state) {
    Rig r;
    std::array<hw::Reg<u16>, 4> data{hw::Reg<u16>(hostRegAddr(0)), hw::Reg<u16>(hostRegAddr(1)),
                                     hw::Reg<u16>(hostRegAddr(2)), hw::Reg<u16>(hostRegAddr(3))};
    r.cmd(0x80);
    r.addr(0);
    r.addr(0);
    r.rowCycles(0);
    u32 col = 0;
    for (auto _ : state) {
        for (int n = 0; n < 4; ++n) *data[size_t(n)] = u16(col + n);
        // The selection is saved and put back around the single gang write, so that the cycle's
        // full cost, restore included, is measured.
        const u16 saved = *r.sel;
        *r.sel = 0xFFFF;
        *r.gang = 0;
        *r.sel = saved;
        for (auto& d : data) *d = 0;
        // After 4320 columns the page register is full. The reset drops the loaded data without
        // programming it, and a new load starts at column 0.
        if (++col == r.page.size()) {  // start the page again
            col = 0;
            r.cmd(0xFF);
            r.wait();
            r.cmd(0x80);
            r.addr(0);
            r.addr(0);
            r.rowCycles(0);
        }
    }
}
BENCHMARK(BM_PerSocketDataCycle);

}  // namespace
