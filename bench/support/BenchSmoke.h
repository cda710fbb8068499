// What every benchmark program shares: the smoke mode that make test runs
// (each benchmark once, on a small case), CPU time, and failing a benchmark
// so that its program exits non-zero.
#pragma once
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "types.h"

namespace bench {

// NAND_BENCH_SMOKE set (and not "0"): run each benchmark once, briefly.
bool smoke();

// This process's CPU time in seconds.
double cpuSeconds();

// Host CPU seconds cpu over virtual device seconds dev of what is named:
// a counter "<name>_cpu_per_device" (spaces as '_'), and a line against the
// goal that the program prints after its benchmarks.
void ratio(benchmark::State& state, const std::string& name, double cpu, double dev, double goal);

// n bytes of a xorshift generator seeded with seed (distinct inputs for
// benchmarks that encode data).
void randomBytes(u8* out, std::size_t n, u64 seed);

// Marks the benchmark failed (the program then exits with status 1).
void fail(benchmark::State& state, const std::string& why);

}  // namespace bench
