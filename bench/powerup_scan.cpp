// Power-up of four full parts on the simulated board, on each FPGA kind:
// supplies, reset, the 256-fold identify and the default bad-block scan of
// 4096 blocks per socket, then power-down without its re-scan. Counters: host
// CPU time over the virtual device time of the power-up (goal: at most 0.01),
// and of the module's initialisation (the bus self-tests) with its first
// power-up, as a power-up-only job makes them (goal: at most 0.02).
#include <memory>

#include "BenchSmoke.h"
#include "Board.h"
#include "LM_Phapi.h"
#include "SimHost.h"
#include "StdNand_MT29FOTP.h"
#include "TestReset.h"
#include "ose_sim.h"

namespace {

struct Kind {
    u16 version;
    u8 revision;
    const char* name;
};
constexpr Kind kKinds[] = {{0x000C, 0, "standard"}, {0xF116, 6, "accelerated"}, {0xF117, 2, "velocitor"}};

void BM_PowerUpScanFourSockets(benchmark::State& state) {
    const Kind kind = kKinds[state.range(0)];
    testreset::resetAll();
    sim::BoardConfig cfg;
    cfg.fpgaVersion = kind.version;
    cfg.fpgaRevision = kind.revision;
    cfg.randomBadBlocks = 40;
    sim::Board board(cfg);
    board.install();
    sim::Host host;
    board.attachHost(host);
    host.setValue("Bad block handling type", 1);
    host.setValue("Check BB Marker In DataFile", 0);
    LM_Phapi::LMRegisterAPI(&host);
    ZLAlgorithm* alg = AlgoCreate();
    alg->ProgApiPtrSet(&host);
    double cpu = 0, dev = 0, firstCpu = 0, firstDev = 0;
    {
        const double t0 = bench::cpuSeconds();
        const u64 d0 = ose::VirtualClock::instance().nowNs();
        alg->Initialize();
        alg->PowerUp();
        firstCpu = bench::cpuSeconds() - t0;
        firstDev = double(ose::VirtualClock::instance().nowNs() - d0) * 1e-9;
        alg->PowerDown();
    }
    for (auto _ : state) {
        const double t0 = bench::cpuSeconds();
        const u64 d0 = ose::VirtualClock::instance().nowNs();
        alg->PowerUp();
        cpu += bench::cpuSeconds() - t0;
        dev += double(ose::VirtualClock::instance().nowNs() - d0) * 1e-9;
        alg->PowerDown();
    }
    bench::ratio(state, std::string("powerup ") + kind.name, cpu, dev, 0.01);
    bench::ratio(state, std::string("initialize+powerup ") + kind.name, firstCpu, firstDev, 0.02);
    state.counters["powerup_device_ms"] = dev * 1e3 / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * 4096 * 4);  // blocks scanned
    state.counters["bus_cycles_per_powerup"] = benchmark::Counter(double(board.busCycles()) /
                                                                  double(state.iterations() + 1));
    state.counters["bus_accesses_per_powerup"] = benchmark::Counter(double(board.accessCount()) /
                                                                    double(state.iterations() + 1));
    const size_t verdicts = host.verdicts().size(), violations = board.protocolViolations().size();
    ZLAlgorithm::AlgorithmDestruct(alg);
    testreset::resetAll();
    if (verdicts || violations)
        bench::fail(state,
                    std::to_string(verdicts) + " verdicts, " + std::to_string(violations) + " protocol violations");
}
// 0 standard, 1 accelerated, 2 Velocitor.
BENCHMARK(BM_PowerUpScanFourSockets)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
