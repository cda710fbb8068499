// What every benchmark program shares: the smoke mode that make test runs
// (each benchmark once, on a small case), CPU time, and failing a benchmark
// so that its program exits non-zero.
#pragma once
#include <benchmark/benchmark.h>

#include <string>

namespace bench {

// NAND_BENCH_SMOKE set (and not "0"): run each benchmark once, briefly.
bool smoke();

// This process's CPU time in seconds.
double cpuSeconds();

// Marks the benchmark failed (the program then exits with status 1).
void fail(benchmark::State& state, const std::string& why);

}  // namespace bench
