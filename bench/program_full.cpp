// Program and verify of a full-size image on four sockets, on the processor
// road (standard FPGA) and on the state-machine road (accelerated FPGA):
// host CPU time per page and the virtual device time of the job.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

#include "Board.h"
#include "LM_Phapi.h"
#include "SimHost.h"
#include "StdNand_MT29FOTP.h"
#include "TestReset.h"
#include "ose.h"

namespace {

u8 imageByte(u64 off) {
    u64 x = off * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    return u8(x ^ (x >> 11));
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_ProgramAndVerifyFullImage(benchmark::State& state) {
    const bool stateMachine = state.range(0) != 0;
    for (auto _ : state) {
        testreset::resetAll();
        sim::BoardConfig cfg;
        cfg.fpgaVersion = stateMachine ? 0xF116 : 0x000C;
        cfg.fpgaRevision = stateMachine ? 4 : 0;
        cfg.badBlocks = {{{5, 9, 2000, 4095}, {3, 30, 4000}, {}, {1, 2, 31, 40, 2001}}};
        auto board = std::make_unique<sim::Board>(cfg);
        board->install();
        sim::Host host;
        board->attachHost(host);
        LM_Phapi::LMRegisterAPI(&host);
        LM_Phapi::SetGangSktMode(0xF);
        host.setValue("Bad block handling type", 1);
        StdNand* nand = StdNand_MT29FOTP::CreateObj(&_parms, _pins, IntPellSectorGroups, &alg_params, nullptr,
                                                    nullptr, nullptr, AlgorithmTypes::ALGO_STDNAND_PAGED, 0, 0, 0, 0,
                                                    0, false);
        nand->ProgApiPtrSet(&host);
        nand->Initialize();
        nand->PowerUp();

        const UL blocks = nand->m_bb_mgr_p->NumBlocksProgGet();
        const UL pages = nand->m_PagesPerBlk, bytes = nand->m_PageBytes;
        std::vector<u8> buf(size_t(pages) * bytes);
        // One window per block, as the host pages the image.
        auto window = [&](UL b) {
            const u64 off = u64(b) * pages * bytes;
            for (size_t i = 0; i < buf.size(); ++i) buf[i] = imageByte(off + i);
            ImagePageInfo w;
            w.beg_data_p = buf.data();
            w.end_data_p = buf.data() + buf.size() - 1;
            w.beg_data_offset = u32(off);
            w.beg_data_offset_hi = u32(off >> 32);
            w.beg_sector = b;
            w.num_sectors = 1;
            w.data_src_type = 1;
            return w;
        };
        const u64 dev0 = ose::VirtualClock::instance().nowNs();
        double cpu = 0;
        int failures = 0;
        for (int op = 0; op < 2; ++op)
            for (UL b = 0; b < blocks; ++b) {
                ImagePageInfo w = window(b);
                const double t0 = cpuSeconds();
                failures += (op == 0 ? nand->Program(w) : nand->Verify(w)) != 0;
                cpu += cpuSeconds() - t0;
            }
        const double devSeconds = double(ose::VirtualClock::instance().nowNs() - dev0) * 1e-9;
        state.counters["pages"] = double(blocks * pages);
        state.counters["host_cpu_us_per_page"] = cpu * 1e6 / double(2 * blocks * pages);
        state.counters["device_s"] = devSeconds;
        state.counters["failures"] = failures + double(host.verdicts().size());
        ZLAlgorithm::AlgorithmDestruct(nand);
        testreset::resetAll();
    }
}

BENCHMARK(BM_ProgramAndVerifyFullImage)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
