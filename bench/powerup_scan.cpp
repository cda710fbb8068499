// Power-up of four full parts on the simulated board: supplies, reset, the
// 256-fold identify and the default bad-block scan of 4096 blocks per socket,
// then power-down without its re-scan. Counter: host CPU time over the
// virtual device time of the power-up (goal: at most 0.01).
#include <memory>

#include "BenchSmoke.h"
#include "Board.h"
#include "LM_Phapi.h"
#include "SimHost.h"
#include "StdNand_MT29FOTP.h"
#include "TestReset.h"
#include "ose.h"

namespace {

void BM_PowerUpScanFourSockets(benchmark::State& state) {
    testreset::resetAll();
    sim::BoardConfig cfg;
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
    alg->Initialize();
    double cpu = 0, dev = 0;
    for (auto _ : state) {
        const double t0 = bench::cpuSeconds();
        const u64 d0 = ose::VirtualClock::instance().nowNs();
        alg->PowerUp();
        cpu += bench::cpuSeconds() - t0;
        dev += double(ose::VirtualClock::instance().nowNs() - d0) * 1e-9;
        alg->PowerDown();
    }
    state.counters["powerup_cpu_per_device"] = cpu / dev;
    state.counters["powerup_device_ms"] = dev * 1e3 / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * 4096 * 4);  // blocks scanned
    state.counters["bus_cycles_per_powerup"] =
        benchmark::Counter(double(board.busCycles()) / double(state.iterations()));
    state.counters["bus_accesses_per_powerup"] =
        benchmark::Counter(double(board.accessCount()) / double(state.iterations()));
    const size_t verdicts = host.verdicts().size(), violations = board.protocolViolations().size();
    ZLAlgorithm::AlgorithmDestruct(alg);
    testreset::resetAll();
    if (verdicts || violations)
        bench::fail(state, std::to_string(verdicts) + " verdicts, " + std::to_string(violations) +
                               " protocol violations");
}
BENCHMARK(BM_PowerUpScanFourSockets)->Unit(benchmark::kMillisecond);

}  // namespace
