// Program and verify of a full-size image on four sockets with factory bad
// blocks, on each FPGA kind: the processor road (standard FPGA), the
// state-machine road (accelerated FPGA) and the Velocitor road streaming from
// the host's mass storage. Counters: host CPU time over virtual device time
// of each operation (goal: at most 0.05), host CPU per page, device time.
// Smoke mode: the first 12 blocks.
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
#include "ose.h"

namespace {

struct Kind {
    u16 version;
    u8 revision;
};
constexpr Kind kKinds[] = {{0x000C, 0}, {0xF116, 6}, {0xF117, 2}};

// Random-looking bytes, spare area included (the image's spare bytes are not
// bad-block marks: the job switches the image's mark check off).
std::vector<u8> image(u32 blocks) {
    const sim::NandGeometry g;
    std::vector<u8> img(size_t(blocks) * g.pagesPerBlock * g.pageBytes());
    u64 x = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i + 8 <= img.size(); i += 8) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        for (int k = 0; k < 8; ++k) img[i + size_t(k)] = u8(x >> (8 * k));
    }
    return img;
}

void BM_ProgramAndVerifyFullImage(benchmark::State& state) {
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

        double cpu[2] = {0, 0}, dev[2] = {0, 0};
        int failures = 0;
        for (int op = 0; op < 2; ++op) {
            host.setStep(op == 0 ? 3 : 10);
            const double t0 = bench::cpuSeconds();
            const u64 d0 = ose::VirtualClock::instance().nowNs();
            // Windows of eight blocks, as the job runner pages the image.
            for (u32 first = 0; first < blocks; first += 8) {
                const u32 n = std::min<u32>(8, blocks - first);
                const u64 off = first * blockBytes;
                ImagePageInfo w;
                w.beg_data_p = const_cast<u8*>(host.image().data()) + off;
                w.end_data_p = w.beg_data_p + n * blockBytes - 1;
                w.beg_data_offset = u32(off);
                w.beg_data_offset_hi = u32(off >> 32);
                w.beg_sector = first;
                w.num_sectors = n;
                w.data_src_type = 1;
                if (kind.version == 0xF117) {
                    w.data_src_type = 4;
                    board->massStorage().seek(off);
                }
                failures += (op == 0 ? paged->Program(w) : paged->Verify(w)) != 0;
            }
            cpu[op] = bench::cpuSeconds() - t0;
            dev[op] = double(ose::VirtualClock::instance().nowNs() - d0) * 1e-9;
        }
        const double pages = double(blocks) * g.pagesPerBlock;
        state.counters["pages"] = pages;
        state.counters["program_cpu_per_device"] = cpu[0] / dev[0];
        state.counters["verify_cpu_per_device"] = cpu[1] / dev[1];
        state.counters["program_host_us_per_page"] = cpu[0] * 1e6 / pages;
        state.counters["verify_host_us_per_page"] = cpu[1] * 1e6 / pages;
        state.counters["device_s"] = dev[0] + dev[1];
        const size_t verdicts = host.verdicts().size(), violations = board->protocolViolations().size();
        ZLAlgorithm::AlgorithmDestruct(alg);
        testreset::resetAll();
        if (failures || verdicts || violations)
            bench::fail(state, std::to_string(failures) + " failed windows, " + std::to_string(verdicts) +
                                   " verdicts, " + std::to_string(violations) + " protocol violations");
    }
}

// 0 standard, 1 accelerated, 2 Velocitor.
BENCHMARK(BM_ProgramAndVerifyFullImage)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
