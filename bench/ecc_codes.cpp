// Encoding throughput of the spare-area codes on 512- and 4096-byte pages
// (512-byte chunks, one parity per chunk), table-driven against the plain
// bit-serial register that shifts one message bit per step.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "BCH_ECC_iMX.h"
#include "BootRomBch.h"
#include "BrcmBch.h"
#include "HammingEcc.h"
#include "SimHost.h"
#include "bch.h"

namespace {

constexpr int kChunk = 512;

std::vector<u8> page(std::size_t n) {
    std::mt19937 rng(1);
    std::vector<u8> p(n);
    for (auto& v : p) v = u8(rng());
    return p;
}

u32 polyOf(int m) { return m == 13 ? 0x201B : m == 14 ? 0x5803 : 0x8003; }

// Parity register of r cells, one message bit per step (bits taken MSB first).
void serialEncode(const ecc::BinPoly& g, const u8* data, std::size_t len, std::vector<u8>& reg) {
    const std::size_t r = g.size() - 1;
    std::fill(reg.begin(), reg.end(), 0);
    for (std::size_t j = 0; j < len; ++j)
        for (int b = 7; b >= 0; --b) {
            const u8 f = reg[r - 1] ^ ((data[j] >> b) & 1);
            for (std::size_t i = r - 1; i > 0; --i) reg[i] = reg[i - 1] ^ (f & g[i]);
            reg[0] = f & g[0];
        }
}

// Args: m, t, page bytes.
void BM_BchTable(benchmark::State& st) {
    const int m = int(st.range(0)), t = int(st.range(1));
    const auto data = page(std::size_t(st.range(2)));
    const ecc::BchEncoder& code = *ecc::bchCode(m, polyOf(m), t);
    std::vector<u8> out(std::size_t(code.parityBytes()));
    for (auto _ : st) {
        for (std::size_t off = 0; off < data.size(); off += kChunk) {
            code.encode(std::span<const u8>(data.data() + off, kChunk), ecc::BitOrder::MsbFirst, out);
            benchmark::DoNotOptimize(out.data());
        }
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * st.range(2));
}

void BM_BchSerial(benchmark::State& st) {
    const int m = int(st.range(0)), t = int(st.range(1));
    const auto data = page(std::size_t(st.range(2)));
    const ecc::BinPoly g = ecc::bchGenerator(m, polyOf(m), t);
    std::vector<u8> reg(g.size() - 1);
    for (auto _ : st) {
        for (std::size_t off = 0; off < data.size(); off += kChunk) {
            serialEncode(g, data.data() + off, kChunk, reg);
            benchmark::DoNotOptimize(reg.data());
        }
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * st.range(2));
}

void bchArgs(benchmark::internal::Benchmark* b) {
    for (auto [m, t] : {std::pair{13, 8}, {13, 16}, {14, 4}, {14, 8}, {14, 24}, {14, 40}, {15, 16}, {15, 24}})
        for (int bytes : {512, 4096}) b->Args({m, t, bytes});
}
BENCHMARK(BM_BchTable)->Apply(bchArgs);
BENCHMARK(BM_BchSerial)->Apply(bchArgs);

// The named faces, per 512-byte chunk of a page (the boot-ROM code per 2080-byte stretch).
void BM_CalBootRomEcc(benchmark::State& st) {
    const auto data = page(kBootRomEccDataBytes);
    u8 ecc[kBootRomEccBytes];
    for (auto _ : st) {
        CalBootRomEcc(data.data(), ecc);
        benchmark::DoNotOptimize(ecc);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * kBootRomEccDataBytes);
}
BENCHMARK(BM_CalBootRomEcc);

void BM_BCHx_ECCx(benchmark::State& st) {
    sim::Host host;
    BCH_ECC_IMX bch(&host);
    const auto data = page(std::size_t(st.range(0)));
    u8 ecc[26];
    for (auto _ : st)
        for (std::size_t off = 0; off < data.size(); off += kChunk) {
            bch.BCHx_ECCx(data.data() + off, kChunk, 26, ecc);
            benchmark::DoNotOptimize(ecc);
        }
    st.SetBytesProcessed(int64_t(st.iterations()) * st.range(0));
}
BENCHMARK(BM_BCHx_ECCx)->Arg(512)->Arg(4096);

void BM_BCH_ECC_General_t4(benchmark::State& st) {
    const auto data = page(528);
    u8 ecc[16], len;
    for (auto _ : st) {
        BCH_ECC_General(data.data(), ecc, 4, &len);
        benchmark::DoNotOptimize(ecc);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * 521);
}
BENCHMARK(BM_BCH_ECC_General_t4);

// Hamming: the 3-byte code and the 16-bit part code, against parities summed bit by bit.
void BM_EccGen3(benchmark::State& st) {
    const auto data = page(std::size_t(st.range(0)));
    for (auto _ : st)
        for (std::size_t off = 0; off < data.size(); off += kChunk) {
            EccGen3(data.data() + off, true);
            benchmark::DoNotOptimize(ecc_gen);
        }
    st.SetBytesProcessed(int64_t(st.iterations()) * st.range(0));
}
BENCHMARK(BM_EccGen3)->Arg(512)->Arg(4096);

void BM_HammingSerial(benchmark::State& st) {
    const auto data = page(std::size_t(st.range(0)));
    for (auto _ : st)
        for (std::size_t off = 0; off < data.size(); off += kChunk) {
            u32 lp[2] = {}, cp = 0;
            for (int i = 0; i < kChunk; ++i)
                for (int j = 0; j < 8; ++j)
                    if ((data[off + std::size_t(i)] >> j) & 1) {
                        lp[1] ^= u32(i);
                        lp[0] ^= ~u32(i) & 0x1FF;
                        cp ^= 1u << j;
                    }
            benchmark::DoNotOptimize(lp);
            benchmark::DoNotOptimize(cp);
        }
    st.SetBytesProcessed(int64_t(st.iterations()) * st.range(0));
}
BENCHMARK(BM_HammingSerial)->Arg(512)->Arg(4096);

void BM_EccGen_QEV6B(benchmark::State& st) {
    const auto data = page(std::size_t(st.range(0)));
    std::vector<US> words(data.size() / 2);
    std::memcpy(words.data(), data.data(), data.size());
    u8 out[16];
    for (auto _ : st)
        for (std::size_t off = 0; off < words.size(); off += 256) {
            EccGen_QEV6B(words.data() + off, out);
            benchmark::DoNotOptimize(out);
        }
    st.SetBytesProcessed(int64_t(st.iterations()) * st.range(0));
}
BENCHMARK(BM_EccGen_QEV6B)->Arg(512)->Arg(4096);

}  // namespace
