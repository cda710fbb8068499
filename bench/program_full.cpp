// Every operation of a full-size job on four sockets with factory bad blocks,
// on each FPGA kind: the processor road (standard FPGA), the state-machine
// road (accelerated FPGA) and the Velocitor road streaming from the host's
// mass storage. Erase, blank check, program and verify of a 4016-block image
// of random bytes, then the read of socket 1. Counters: host CPU time over
// virtual device time of each operation (goal: at most 0.02), host CPU per
// page, device time; the ratios are printed against their goal.
// Smoke mode: the first 12 blocks.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "BenchSmoke.h"
#include "Board.h"
#include "FlashAlg64.h"
#include "LM_Phapi.h"
#include "MassStorage.h"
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
constexpr double kGoal = 0.02;

// Random bytes, spare area included (the image's spare bytes are not
// bad-block marks: the job switches the image's mark check off).
std::vector<u8> image(u32 blocks) {
    const sim::NandGeometry g;
    std::vector<u8> img(size_t(blocks) * g.pagesPerBlock * g.pageBytes());
    bench::randomBytes(img.data(), img.size(), 0x9E3779B97F4A7C15ull);
    return img;
}

void BM_EveryOperationFullImage(benchmark::State& state) {
    const Kind kind = kKinds[state.range(0)];
    const u32 blocks = bench::smoke() ? 12 : 4016;
    const sim::NandGeometry g;
    const u64 blockBytes = u64(g.pagesPerBlock) * g.pageBytes();
    for (auto _ : state) {
        testreset::resetAll();
        sim::BoardConfig cfg;
        cfg.fpgaVersion = kind.version;
        cfg.fpgaRevision = kind.revision;
        cfg.badBlocks = {{{5, 9, 2000, 4095}, {3, 30, 4000}, {}, {1, 2, 31, 40, 2001}}};
        auto board = std::make_unique<sim::Board>(cfg);
        board->install();
        sim::Host host;
        host.setImage(image(blocks));
        host.setValue("Bad block handling type", 1);
        host.setValue("Check BB Marker In DataFile", 0);
        host.setJobInfo(18, std::to_string(host.image().size()));
        host.setJobType(1);
        host.selectDefault(1, false);
        for (u32 b = 0; b < blocks; ++b) host.select(1, b, true);
        board->attachHost(host);
        if (kind.version == 0xF117) board->massStorage().connect(host);
        LM_Phapi::LMRegisterAPI(&host);
        LM_Phapi::SetGangSktMode(0xF);
        ZLAlgorithm* alg = AlgoCreate();
        alg->ProgApiPtrSet(&host);
        alg->Initialize();
        alg->PowerUp();
        auto* paged = static_cast<AlgImagePaging*>(static_cast<FlashAlg64*>(alg));
        std::vector<u8> readBack(host.image().size(), 0xA5);

        // Windows of eight blocks, as the job runner pages the image.
        auto byWindows = [&](int op) {
            int failed = 0;
            for (u32 first = 0; first < blocks; first += 8) {
                const u32 n = std::min<u32>(8, blocks - first);
                const u64 off = first * blockBytes;
                u8* base = op == 2 ? readBack.data() : const_cast<u8*>(host.image().data());
                ImagePageInfo w;
                w.beg_data_p = base + off;
                w.end_data_p = w.beg_data_p + n * blockBytes - 1;
                w.beg_data_offset = u32(off);
                w.beg_data_offset_hi = u32(off >> 32);
                w.beg_sector = first;
                w.num_sectors = n;
                w.data_src_type = 1;
                if (kind.version == 0xF117 && op != 2) {
                    w.data_src_type = 4;
                    board->massStorage().seek(off);
                }
                failed += (op == 0 ? paged->Program(w) : op == 1 ? paged->Verify(w) : paged->Read(w)) != 0;
            }
            return failed;
        };
        struct Op {
            const char* name;
            int step;
            std::function<int()> run;
        };
        const Op ops[] = {
            {"erase", 0, [&] { return alg->Erase() != 0 ? 1 : 0; }},
            {"blank_check", 0, [&] { return alg->BlankCheck() != 0 ? 1 : 0; }},
            {"program", 3, [&] { return byWindows(0); }},
            {"verify", 10, [&] { return byWindows(1); }},
            {"read", 0, [&] { return byWindows(2); }},
        };
        int failures = 0;
        double device = 0;
        for (const Op& op : ops) {
            host.setStep(op.step);
            const double t0 = bench::cpuSeconds();
            const u64 d0 = ose::VirtualClock::instance().nowNs();
            failures += op.run();
            const double cpu = bench::cpuSeconds() - t0;
            const double dev = double(ose::VirtualClock::instance().nowNs() - d0) * 1e-9;
            device += dev;
            bench::ratio(state, std::string(op.name) + " " + kind.name, cpu, dev, kGoal);
            state.counters[std::string(op.name) + "_host_us_per_page"] = cpu * 1e6 / (double(blocks) * g.pagesPerBlock);
        }
        state.counters["device_s"] = device;
        const bool readOk = std::equal(readBack.begin(), readBack.end(), host.image().begin(), host.image().end());
        const size_t verdicts = host.verdicts().size(), violations = board->protocolViolations().size();
        ZLAlgorithm::AlgorithmDestruct(alg);
        testreset::resetAll();
        if (failures || verdicts || violations || !readOk)
            bench::fail(state, std::to_string(failures) + " failed operations, " + std::to_string(verdicts) +
                                   " verdicts, " + std::to_string(violations) + " protocol violations" +
                                   (readOk ? "" : ", read data differs"));
    }
}

// 0 standard, 1 accelerated, 2 Velocitor.
BENCHMARK(BM_EveryOperationFullImage)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
