// The benchmark programs' main: Google Benchmark's, plus the smoke mode and a
// non-zero exit status when a benchmark failed.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "BenchSmoke.h"

namespace bench {

bool smoke() {
    const char* v = std::getenv("NAND_BENCH_SMOKE");
    return v && *v && std::strcmp(v, "0") != 0;
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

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
    if (bench::smoke()) args.insert(args.begin() + 1, brief.data());
    int n = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 2;
    bench::Reporter reporter;
    const size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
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
