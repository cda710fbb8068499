// The bus object's initialisation on an accelerated FPGA (the register and
// page-RAM self-tests, some nine million register accesses) and one page
// programmed and compared by the state machine, on the simulated board.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Board.h"
#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "SimHost.h"
#include "TestReset.h"

namespace {

// Board, powered host and bus object for one benchmark. The host is registered with LM_Phapi
// before the bus object is created, and the global test state is reset at both ends so that one
// benchmark does not inherit from another.
struct Rig {
    explicit Rig(u16 version, u8 revision) {
        testreset::resetAll();
        sim::BoardConfig cfg;
        cfg.fpgaVersion = version;
        cfg.fpgaRevision = revision;
        cfg.part.geo.blocks = 16;
        board = std::make_unique<sim::Board>(cfg);
        board->install();
        board->attachHost(host);
        host.VccSet(180, 0);
        host.DevPowerSet(1);
        LM_Phapi::LMRegisterAPI(&host);
        api = NANDHardwareAPI::CreateObj();
    }
    ~Rig() {
        // Members are destroyed after this body, so the board and host still exist while the bus
        // object is deleted.
        api->DeleteObj();
        testreset::resetAll();
    }
    std::unique_ptr<sim::Board> board;
    sim::Host host;
    NANDHardwareAPI* api;
};

void BM_InitializeWithSelfTests(benchmark::State& state) {
    Rig r(u16(state.range(0)), 6);
    u64 accesses = 0;
    for (auto _ : state) {
        // Taking the difference around the call leaves out the accesses made while the rig was
        // built.
        const u64 before = r.board->accessCount();
        r.api->Initialize(&r.host, false);
        accesses += r.board->accessCount() - before;
    }
    state.counters["accesses/init"] = benchmark::Counter(double(accesses) / double(state.iterations()));
    // kIsRate divides the total by the measured time, while the counter above is an average per
    // initialisation.
    state.counters["accesses/s"] = benchmark::Counter(double(accesses), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InitializeWithSelfTests)->Arg(0xF116)->Arg(0xF117)->Unit(benchmark::kMillisecond);

void BM_StateMachinePage(benchmark::State& state) {
    Rig r(0xF116, 6);
    r.api->Initialize(&r.host, false);
    r.api->SetFPGADefaults();
    const u32 page = 4096 + 224;
    NAND_API_PARMS p{page, 5, 8, 0, 1, 0};
    r.api->SM_InitNandParameters(&p);
    r.api->InitPins(PIN_NAME_E(8), PIN_NAME_E(186), PIN_NAME_E(187), PIN_NAME_E(178), PIN_NAME_E(177));
    r.api->PinSet(PIN_NAME_E(8), PIN_LOW);
    r.api->SM_Clear();
    r.api->SM_SetSwitchMask(2, 1);
    std::vector<u8> data(page);
    for (u32 i = 0; i < page; ++i) data[i] = u8(i * 13);
    u32 row = 0;
    for (auto _ : state) {
        // At 64 pages per block, this is true on the first page of each block.
        if (row % 64 == 0) {
            // Erase the block first (processor cycles, all sockets).
            r.api->SM_ResetSwitchMask();
            auto cmd = [&](u8 c) {
                r.api->SetCLE(true);
                *r.api->m_pGangPort = c;
                r.api->SetCLE(false);
            };
            cmd(0x60);
            for (int i = 0; i < 3; ++i) {
                r.api->SetALE(true);
                *r.api->m_pGangPort = u16((row % 1024) >> (8 * i) & 0xFF);
                r.api->SetALE(false);
            }
            cmd(0xD0);
            // The erase's busy time passes on the virtual clock, 1 ms at once, instead of by
            // polling the status.
            ose::VirtualClock::instance().advanceNs(1000000);
            // The erase ran with the switch mask reset, so the state machine's mask has to be set
            // again before the next page.
            r.api->SM_SetSwitchMask(2, 1);
        }
        const u32 rr = row % 1024;
        // Each row byte is repeated in all four bytes of its word: row 0x123 gives 0x23232323 and
        // 0x01010101.
        const u32 rec[5] = {0, 0, (rr & 0xFF) * 0x01010101u, ((rr >> 8) & 0xFF) * 0x01010101u, 0};
        // Alternates with the row, 0 for even and 1 for odd. Address, data copy, program and
        // compare of one page must all be given the same value.
        const bool h = row & 1;
        r.api->SM_SetNandAddr(rec, h);
        r.api->CopyData2BRAM(data.data(), h, page);
        r.api->SM_DataWriteBuff8(page, h);
        benchmark::DoNotOptimize(r.api->SM_ProgData_GetResult());
        r.api->SM_DataCompareBuff8(page, h, true);
        benchmark::DoNotOptimize(r.api->SM_VerData_GetResult());
        ++row;
    }
    // The page counts once per iteration, although it is both programmed and compared.
    state.SetBytesProcessed(int64_t(state.iterations()) * page);
}
BENCHMARK(BM_StateMachinePage);

}  // namespace
