// Whole jobs through the job runner, on each FPGA kind, for the operations the
// full-image benchmark (program_full.cpp) does not reach: a job with the OTP
// pages (blank check, program, verify and read include the 30 OTP sectors,
// protect locks them) and a job of the scheme 0x13D, which switches the
// part's on-die ECC on. Both on a 256-block image of random bytes (smoke mode:
// 16 blocks). Counters: host CPU over virtual device time of each operation,
// from the runner's per-operation figures (goal: at most 0.02). The runner
// prints milliseconds, so operations under 0.2 s of device time are not
// rated (power-up: bench_powerup_scan rates it); a job of power-up alone is
// rated as a whole.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSmoke.h"
#include "Board.h"
#include "nandjob.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kKinds[] = {"standard", "accelerated", "velocitor"};
constexpr double kGoal = 0.02;

std::string writeRandom(const std::string& name, size_t bytes, u64 seed) {
    const fs::path path = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + ".bin");
    std::vector<u8> data(bytes);
    bench::randomBytes(data.data(), data.size(), seed);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(bytes));
    return path.string();
}

// The runner's "per operation:" lines: "  NAME  device D s  host CPU C s".
struct Figure {
    std::string op;
    double device = 0, cpu = 0;
};
std::vector<Figure> figuresOf(const std::string& out) {
    std::vector<Figure> f;
    std::istringstream in(out);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line == "per operation:") {
            inside = true;
            continue;
        }
        const size_t d = line.find(" device ");
        if (!inside || d == std::string::npos) continue;
        Figure g;
        g.op = line.substr(0, d);
        g.op.erase(0, g.op.find_first_not_of(' '));
        g.op.erase(g.op.find_last_not_of(' ') + 1);
        if (std::sscanf(line.c_str() + d, " device %lf s host CPU %lf s", &g.device, &g.cpu) == 2) f.push_back(g);
    }
    return f;
}

// The runner's whole-job line: "virtual device time D s, host CPU time C s".
double jobDeviceSeconds(const std::string& out) {
    const size_t at = out.find("virtual device time ");
    double d = 0;
    return at != std::string::npos && std::sscanf(out.c_str() + at, "virtual device time %lf s", &d) == 1 ? d : 0;
}

// whole: the job itself is rated too, host CPU over the whole run (image,
// board, initialisation and operations) against the job's device time.
void runJob(benchmark::State& state, const std::string& what, std::vector<std::string> args, bool whole = false) {
    const std::string kind = kKinds[state.range(0)];
    const sim::NandGeometry g;
    const u32 blocks = bench::smoke() ? 16 : 256;
    const std::string image = writeRandom("bench_job_ops_img", size_t(blocks) * g.pagesPerBlock * g.pageBytes(), 7);
    const std::string otp = writeRandom("bench_job_ops_otp", size_t(30) * g.pageBytes(), 11);
    for (std::string& a : args) {
        if (a == "IMAGE") a = image;
        if (a == "OTP") a = otp;
    }
    args.insert(args.begin(), {"--fpga", kind, "--bad-random", "2:3:10", "--bad-random", "4:5:10", "--set",
                               "Check BB Marker In DataFile=0"});
    for (auto _ : state) {
        std::ostringstream out, err;
        const double cpu0 = bench::cpuSeconds();
        const int rc = nandjob::run(args, out, err);
        const double cpu = bench::cpuSeconds() - cpu0;
        if (rc != 0) {
            bench::fail(state, what + " " + kind + ": the job did not pass (status " + std::to_string(rc) + ")");
            break;
        }
        if (whole) {
            const double dev = jobDeviceSeconds(out.str());
            if (dev <= 0) bench::fail(state, what + " " + kind + ": the runner printed no device time");
            else bench::ratio(state, what + " " + kind, cpu, dev, kGoal);
        }
        const std::vector<Figure> figures = figuresOf(out.str());
        if (figures.empty()) bench::fail(state, what + " " + kind + ": the runner printed no figures");
        for (const Figure& f : figures)
            if (f.device >= 0.2) {
                bench::ratio(state, what + " " + f.op + " " + kind, f.cpu, f.device, kGoal);
                state.counters[f.op + "_device_s"] = f.device;
            }
    }
    fs::remove(image);
    fs::remove(otp);
}

void BM_OtpJob(benchmark::State& state) {
    runJob(state, "otp job",
           {"--image", "IMAGE", "--otp", "OTP", "powerup", "erase", "blank", "program", "verify", "read", "protect",
            "powerdown"});
}

void BM_OnDieEccJob(benchmark::State& state) {
    runJob(state, "on-die ecc job",
           {"--set", "Bad block handling type=0x13D", "--image", "IMAGE", "powerup", "erase", "blank", "program",
            "verify", "read", "powerdown"});
}

// A job of power-up alone, rated as a whole: building the board and the
// image, and initialisation, count against the power-up's device time.
void BM_PowerUpJob(benchmark::State& state) { runJob(state, "power-up job", {"--image", "IMAGE", "powerup"}, true); }

// 0 standard, 1 accelerated, 2 Velocitor.
BENCHMARK(BM_OtpJob)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_OnDieEccJob)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PowerUpJob)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
