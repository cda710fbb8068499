// Reed-Solomon sector encoding: the table-driven encoder behind the RS9 (519-byte
// sector, GF(2^9)) and RS10 (512-byte sector, GF(2^10)) codes, against a
// symbol-serial divider that multiplies every register by shift and reduce.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchSmoke.h"
#include "RbaQtx14Rs.h"
#include "ReedSolomonECC.h"
#include "Rs10Ecc512.h"
#include "Rs9Ecc519.h"
#include "RuskaraRs.h"
#include "GaloisField.h"

namespace {

// Distinct random sectors: every iteration takes the next sector of a 1 MiB
// pool, so neither the data nor the parity repeats between iterations.
constexpr std::size_t kPool = 1 << 20;
const std::vector<u8>& pool() {
    static const std::vector<u8> p = [] {
        std::vector<u8> v(kPool);
        bench::randomBytes(v.data(), v.size(), 1);
        return v;
    }();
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

// Encodes the pool's next sector of `bytes` bytes per iteration with run(data, out).
template <class Run>
void sectorBench(benchmark::State& st, std::size_t bytes, Run run) {
    const u8* base = pool().data();
    std::size_t at = 0;
    u8 out[600] = {};
    for (auto _ : st) {
        if (at + bytes > kPool) at = 0;
        run(base + at, out);
        at += bytes;
        benchmark::DoNotOptimize(out);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(bytes));
}

// The symbols of each serial row, formed as plainly as the division works.
std::vector<u32> rs9Symbols(const u8* data) {
    std::vector<u32> sym(462, 0);
    for (std::size_t k = 0; k < 4152; ++k) sym[k / 9] |= u32(((data[k / 8] >> (k % 8)) & 1) ^ 1) << (k % 9);
    return sym;
}
std::vector<u32> byteSymbols(const u8* data) { return std::vector<u32>(data, data + 512); }

constexpr u32 kRs9Gen[8] = {0x0C5, 0x0A2, 0x17D, 0x003, 0x09E, 0x13A, 0x1AD, 0x1FE};
constexpr u32 kRs10Gen[8] = {0x344, 0x24B, 0x03A, 0x3A0, 0x297, 0x143, 0x033, 0x1FE};

void BM_Rs9Sector_calc_ecc(benchmark::State& st) {
    sectorBench(st, 519, [](const u8* d, u8* o) { Rs9Ecc519::calc_ecc(d, o); });
}
void BM_Rs9Sector_serial(benchmark::State& st) {
    sectorBench(st, 519, [](const u8* d, u8* o) {
        u32 rem[8];
        serialDivide(rs9Symbols(d), kRs9Gen, 8, 9, 0x211, rem);
        o[0] = u8(rem[0]);
    });
}
void BM_Rs10Sector_Compute512_ReedSolomon(benchmark::State& st) {
    sectorBench(st, 512, [](const u8* d, u8* o) { Compute512_ReedSolomon(d, o); });
}
void BM_Rs10Sector_serial(benchmark::State& st) {
    sectorBench(st, 512, [](const u8* d, u8* o) {
        u32 rem[8];
        serialDivide(byteSymbols(d), kRs10Gen, 8, 10, 0x409, rem);
        o[0] = u8(rem[0]);
    });
}
// The other faces over the same encoder.
void BM_Rs10Ecc512(benchmark::State& st) {
    sectorBench(st, 512, [](const u8* d, u8* o) { Rs10Ecc512::Encode(d, 512, o); });
}
void BM_Calculate_ECC(benchmark::State& st) {
    sectorBench(st, 512, [](const u8* d, u8* o) { RbaQtx14Rs::Calculate_ECC(d, o); });
}
void BM_shm_gen_ecc520(benchmark::State& st) {
    sectorBench(st, 520, [](const u8* d, u8* o) { RuskaraRs::shm_gen_ecc520(d, o); });
}
BENCHMARK(BM_Rs9Sector_calc_ecc);
BENCHMARK(BM_Rs9Sector_serial);
BENCHMARK(BM_Rs10Sector_Compute512_ReedSolomon);
BENCHMARK(BM_Rs10Sector_serial);
BENCHMARK(BM_Rs10Ecc512);
BENCHMARK(BM_Calculate_ECC);
BENCHMARK(BM_shm_gen_ecc520);

}  // namespace
