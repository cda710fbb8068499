// Reed-Solomon sector encoding: the table-driven encoder behind the RS9 (519-byte
// sector, GF(2^9)) and RS10 (512-byte sector, GF(2^10)) codes, against a
// symbol-serial divider that multiplies every register by shift and reduce.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "RbaQtx14Rs.h"
#include "ReedSolomonECC.h"
#include "Rs10Ecc512.h"
#include "Rs9Ecc519.h"
#include "RuskaraRs.h"
#include "gf.h"

namespace {

std::vector<u8> sector(std::size_t n) {
    std::mt19937 rng(1);
    std::vector<u8> p(n);
    for (auto& v : p) v = u8(rng());
    return p;
}

// Division of the symbols (highest first) by g, one gfMulSlow per register and symbol.
void serialDivide(const std::vector<u32>& sym, const u32* g, int nroots, int m, u32 poly, u32* rem) {
    for (int i = 0; i < nroots; ++i) rem[i] = 0;
    for (u32 s : sym) {
        const u32 f = s ^ rem[nroots - 1];
        for (int i = nroots - 1; i > 0; --i) rem[i] = rem[i - 1] ^ ecc::gfMulSlow(g[i], f, m, poly);
        rem[0] = ecc::gfMulSlow(g[0], f, m, poly);
    }
}

void BM_Rs9Sector_calc_ecc(benchmark::State& st) {
    const auto data = sector(519);
    u8 spare[16];
    for (auto _ : st) {
        Rs9Ecc519::calc_ecc(data.data(), spare);
        benchmark::DoNotOptimize(spare);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * 519);
}
BENCHMARK(BM_Rs9Sector_calc_ecc);

void BM_Rs9Sector_serial(benchmark::State& st) {
    const auto data = sector(519);
    static constexpr u32 g[8] = {0x0C5, 0x0A2, 0x17D, 0x003, 0x09E, 0x13A, 0x1AD, 0x1FE};
    std::vector<u32> sym(462);
    u32 rem[8];
    for (auto _ : st) {
        for (std::size_t k = 0; k < 4152; ++k) {
            if (k % 9 == 0) sym[k / 9] = 0;
            sym[k / 9] |= u32(((data[k / 8] >> (k % 8)) & 1) ^ 1) << (k % 9);
        }
        serialDivide(sym, g, 8, 9, 0x211, rem);
        benchmark::DoNotOptimize(rem);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * 519);
}
BENCHMARK(BM_Rs9Sector_serial);

void BM_Rs10Sector_Compute512_ReedSolomon(benchmark::State& st) {
    const auto data = sector(512);
    u8 ecc[10];
    for (auto _ : st) {
        Compute512_ReedSolomon(data.data(), ecc);
        benchmark::DoNotOptimize(ecc);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * 512);
}
BENCHMARK(BM_Rs10Sector_Compute512_ReedSolomon);

void BM_Rs10Sector_serial(benchmark::State& st) {
    const auto data = sector(512);
    static constexpr u32 g[8] = {0x344, 0x24B, 0x03A, 0x3A0, 0x297, 0x143, 0x033, 0x1FE};
    std::vector<u32> sym(512);
    u32 rem[8];
    for (auto _ : st) {
        for (std::size_t k = 0; k < 512; ++k) sym[k] = data[k];
        serialDivide(sym, g, 8, 10, 0x409, rem);
        benchmark::DoNotOptimize(rem);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * 512);
}
BENCHMARK(BM_Rs10Sector_serial);

// The other faces over the same encoder, per sector.
void BM_Rs10Ecc512(benchmark::State& st) {
    const auto data = sector(512);
    u8 ecc[10];
    for (auto _ : st) {
        Rs10Ecc512::Encode(data.data(), 512, ecc);
        benchmark::DoNotOptimize(ecc);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * 512);
}
BENCHMARK(BM_Rs10Ecc512);

void BM_Calculate_ECC(benchmark::State& st) {
    const auto data = sector(528);
    u8 spare[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (auto _ : st) {
        RbaQtx14Rs::Calculate_ECC(data.data(), spare);
        benchmark::DoNotOptimize(spare);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * 518);
}
BENCHMARK(BM_Calculate_ECC);

void BM_shm_gen_ecc520(benchmark::State& st) {
    const auto data = sector(520);
    u8 out[528];
    for (auto _ : st) {
        RuskaraRs::shm_gen_ecc520(data.data(), out);
        benchmark::DoNotOptimize(out);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * 520);
}
BENCHMARK(BM_shm_gen_ecc520);

}  // namespace
