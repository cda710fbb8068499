// Peak memory of a whole job against the size of its image: a full-part image
// on four sockets with factory bad blocks (power-up, erase, program, verify,
// read, power-down) run by the job runner in a child process, whose peak
// resident size is measured. Goal: at most 1.3 times the image. Smoke mode: a
// 16-block image (the runner's own memory then dominates).
// Also the host CPU of the default (demo) job, whose 16-block image the host
// presents as the part's whole image: goal at most 0.4 s (twice the 0.2 s it
// took when the host presented the file's blocks only).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "BenchSmoke.h"
#include "Board.h"
#include "nandjob.h"

namespace {

namespace fs = std::filesystem;

// An image file of random-looking bytes, written a block at a time.
void writeImage(const std::string& path, u32 blocks) {
    const sim::NandGeometry g;
    std::vector<u8> block(size_t(g.pagesPerBlock) * g.pageBytes());
    std::ofstream out(path, std::ios::binary);
    u64 x = 0x9E3779B97F4A7C15ull;
    for (u32 b = 0; b < blocks; ++b) {
        for (size_t i = 0; i + 8 <= block.size(); i += 8) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            for (int k = 0; k < 8; ++k) block[i + size_t(k)] = u8(x >> (8 * k));
        }
        out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
    }
}

struct NullBuf : std::streambuf {
    int overflow(int c) override { return c; }
};

void BM_FullPartJobPeakMemory(benchmark::State& state) {
    const u32 blocks = bench::smoke() ? 16 : 4016;
    const sim::NandGeometry g;
    const double imageBytes = double(blocks) * g.pagesPerBlock * g.pageBytes();
    const fs::path path = fs::temp_directory_path() / ("bench_job_memory_" + std::to_string(::getpid()) + ".img");
    writeImage(path.string(), blocks);
    for (auto _ : state) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            NullBuf nb;
            std::ostream null(&nb);
            const int rc = nandjob::run({"--fpga",       "accelerated", "--bad-random", "1:1:20",
                                         "--bad-random", "2:2:20",      "--bad-random", "3:3:20",
                                         "--bad-random", "4:4:20",      "--set",        "Check BB Marker In DataFile=0",
                                         "--image",      path.string(), "powerup",      "erase",
                                         "program",      "verify",      "read",         "powerdown"},
                                        null, null);
            ::_exit(rc);
        }
        int status = 0;
        rusage ru{};
        if (pid < 0 || ::wait4(pid, &status, 0, &ru) != pid) {
            bench::fail(state, "cannot run the job in a child process");
            break;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            bench::fail(state, "the job did not pass (status " + std::to_string(status) + ")");
            break;
        }
        const double peak = double(ru.ru_maxrss) * 1024;  // kilobytes on Linux
        state.counters["image_MB"] = imageBytes / 1e6;
        state.counters["peak_MB"] = peak / 1e6;
        state.counters["peak_over_image"] = peak / imageBytes;
    }
    fs::remove(path);
}
BENCHMARK(BM_FullPartJobPeakMemory)->Iterations(1)->Unit(benchmark::kSecond);

void BM_DemoJobHostCpu(benchmark::State& state) {
    for (auto _ : state) {
        NullBuf nb;
        std::ostream null(&nb);
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        const int rc = nandjob::run({}, null, null);
        ::getrusage(RUSAGE_SELF, &after);
        if (rc != 0) {
            bench::fail(state, "the default job did not pass (status " + std::to_string(rc) + ")");
            break;
        }
        auto seconds = [](const rusage& r) {
            return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
                   double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
        };
        state.counters["host_cpu_s"] = seconds(after) - seconds(before);
    }
}
BENCHMARK(BM_DemoJobHostCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
