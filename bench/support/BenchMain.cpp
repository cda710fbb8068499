// The benchmark programs' main: Google Benchmark's, plus the smoke mode and a
// non-zero exit status when a benchmark failed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "BenchSmoke.h"

namespace bench {

// An empty value counts as unset, and only the exact string "0" turns the mode off, so "00" or
// "no" turn it on.
bool smoke() {
    const char* v = std::getenv("NAND_BENCH_SMOKE");
    return v && *v && std::strcmp(v, "0") != 0;
}

// The clock adds up the CPU time of all threads of the process, so callers take the difference of
// two readings.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

namespace {
std::vector<std::string>& ratioLines() {
    static std::vector<std::string> lines;
    return lines;
}
}  // namespace

void ratio(benchmark::State& state, const std::string& name, double cpu, double dev, double goal) {
    std::string key = name;
    for (char& c : key)
        if (c == ' ') c = '_';
    // A device time of zero yields 0 here rather than a division by zero.
    const double r = dev > 0 ? cpu / dev : 0;
    state.counters[key + "_cpu_per_device"] = r;
    char line[160];
    std::snprintf(line, sizeof line, "%-28s host CPU %.4f of device time, goal %.3f: %s", name.c_str(), r, goal,
                  r <= goal ? "within" : "over");
    // A benchmark run again (more iterations) replaces its line.
    const std::string head = name + " ";
    // The line to replace must start with the name, with nothing but padding before "host CPU". So
    // "powerup" does not match the line of "powerup standard".
    for (std::string& l : ratioLines())
        if (l.compare(0, head.size(), head) == 0 &&
            l.find("host CPU", head.size()) == l.find_first_not_of(' ', head.size())) {
            l = line;
            return;
        }
    ratioLines().push_back(line);
}

void randomBytes(u8* out, std::size_t n, u64 seed) {
    // Xorshift never leaves the state 0, hence the forced low bit; seeds 2 and 3 therefore give
    // the same bytes.
    u64 x = seed | 1;
    std::size_t i = 0;
    for (; i < n; ++i) {
        // One generator step serves eight output bytes, taken from the lowest up.
        if (i % 8 == 0) x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        out[i] = u8(x >> (8 * (i % 8)));
    }
}

// The error set here reaches Reporter as error_occurred on the run, which main turns into the exit
// status.
void fail(benchmark::State& state, const std::string& why) { state.SkipWithError(why.c_str()); }

namespace {

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.error_occurred) ++failed;
        ConsoleReporter::ReportRuns(runs);
    }
    int failed = 0;
};

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string brief = "--benchmark_min_time=0.0001";
    // Placed right after the program name, so that a minimum time given on the command line is
    // parsed later and wins.
    if (bench::smoke()) args.insert(args.begin() + 1, brief.data());
    // Counted before the terminating null pointer is added. Initialize then lowers n as it removes
    // the flags it knows, and what remains is reported as unrecognized.
    int n = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 2;
    bench::Reporter reporter;
    const size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (!bench::ratioLines().empty()) std::cout << "\nhost CPU over virtual device time:\n";
    for (const std::string& l : bench::ratioLines()) std::cout << "  " << l << "\n";
    if (reporter.failed) {
        std::cerr << reporter.failed << " benchmark" << (reporter.failed == 1 ? "" : "s") << " failed\n";
        return 1;
    }
    if (ran == 0) {
        std::cerr << "no benchmark ran\n";
        return 1;
    }
    return 0;
}
