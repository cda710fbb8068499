// Power-up of four full parts on the simulated board: supplies, reset, the
// 256-fold identify and the default bad-block scan of 4096 blocks per socket,
// then power-down without its re-scan.
#include <benchmark/benchmark.h>

#include <memory>

#include "Board.h"
#include "LM_Phapi.h"
#include "SimHost.h"
#include "StdNand_MT29FOTP.h"
#include "TestReset.h"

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
    for (auto _ : state) {
        alg->PowerUp();
        alg->PowerDown();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4096 * 4);  // blocks scanned
    state.counters["bus_cycles_per_powerup"] =
        benchmark::Counter(double(board.busCycles()) / double(state.iterations()));
    ZLAlgorithm::AlgorithmDestruct(alg);
    testreset::resetAll();
}
BENCHMARK(BM_PowerUpScanFourSockets)->Unit(benchmark::kMillisecond);

}  // namespace
