// Encoding throughput of the spare-area codes on 512- and 4096-byte pages
// (512-byte chunks, one parity per chunk), table-driven against the plain
// bit-serial register that shifts one message bit per step.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "BCH_ECC_iMX.h"
#include "BenchSmoke.h"
#include "BchCodes.h"
#include "BootRomBch.h"
#include "BrcmBch.h"
#include "HammingEcc.h"
#include "SimHost.h"
#include "BchEncoder.h"

namespace {

constexpr int kChunk = 512;

// The fixed seed gives the same bytes on every call and run, which keeps timings comparable.
std::vector<u8> page(std::size_t n) {
    std::mt19937 rng(1);
    std::vector<u8> p(n);
    for (auto& v : p) v = u8(rng());
    return p;
}

// Field polynomial with bit i standing for x^i: 0x201B is x^13 + x^4 + x^3 + x + 1. Any m other
// than 13 or 14 gets the degree-15 polynomial, so callers must stay within 13 to 15.
u32 polyOf(int m) { return m == 13 ? 0x201B : m == 14 ? 0x5803 : 0x8003; }

// Parity register of r cells, one message bit per step (bits taken MSB first).
void serialEncode(const ecc::BinPoly& g, const u8* data, std::size_t len, std::vector<u8>& reg) {
    // A generator of degree r has r + 1 coefficients. The caller's register needs r cells, with
    // cell i holding the coefficient of x^i.
    const std::size_t r = g.size() - 1;
    std::fill(reg.begin(), reg.end(), 0);
    for (std::size_t j = 0; j < len; ++j)
        for (int b = 7; b >= 0; --b) {
            // Feeding the message bit in at the top cell multiplies by x^r on the way, so no r
            // zero bits have to be pushed through after the message.
            const u8 f = reg[r - 1] ^ ((data[j] >> b) & 1);
            // Runs downwards so that reg[i - 1] still holds its value from before this step.
            for (std::size_t i = r - 1; i > 0; --i) reg[i] = reg[i - 1] ^ (f & g[i]);
            reg[0] = f & g[0];
        }
}

// Distinct random chunks: every iteration takes the next page of a 1 MiB buffer,
// so neither the data nor the parity repeats between iterations.
constexpr std::size_t kPool = 1 << 20;
// Built on the first call and shared by all benchmarks afterwards.
const std::vector<u8>& pool() {
    static const std::vector<u8> p = page(kPool);
    return p;
}
// Calls f on each chunk of one page per iteration. pageBytes must be a multiple of chunk, or the
// last call would read past the page.
template <class F>
void overPages(benchmark::State& st, std::size_t pageBytes, std::size_t chunk, F&& f) {
    const u8* base = pool().data();
    std::size_t at = 0;
    for (auto _ : st) {
        // Wraps before a page that would not fit whole. 4096-byte pages wrap after 256; 3668-byte
        // ones after 285, leaving the tail of the pool unused.
        if (at + pageBytes > kPool) at = 0;
        for (std::size_t off = 0; off < pageBytes; off += chunk) f(base + at + off);
        at += pageBytes;
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(pageBytes));
}

// The table encoder as it first landed, kept as the baseline: four byte tables
// fold 32 bits a step, and the parity is taken out one bit at a time.
class BaselineEncoder {
public:
    // The parity is held left-aligned in 32-bit words, rounded up: r = 52 takes 2 words. The
    // highest coefficient sits in bit 31 of word 0.
    explicit BaselineEncoder(const ecc::BinPoly& g) : m_r(int(g.size()) - 1), m_w(std::size_t(m_r + 31) / 32) {
        const std::size_t W = m_w;
        std::vector<u32> low(W, 0), basis(32 * W);
        // Collects g without its leading term, which is x^r mod g. With r = 52, coefficient 51
        // lands in bit 31 of word 0 and coefficient 0 in bit 12 of word 1.
        for (int i = 0; i < m_r; ++i)
            if (g[std::size_t(i)]) low[std::size_t((m_r - 1 - i) >> 5)] |= 0x80000000u >> ((m_r - 1 - i) & 31);
        std::copy(low.begin(), low.end(), basis.begin());
        // Row q becomes x^(r+q) mod g: the previous row times x, which is a left shift across the
        // words. When the bit of x^(r-1) falls out at the top, it has become x^r and is replaced
        // by low.
        for (std::size_t q = 1; q < 32; ++q) {
            const u32* prev = &basis[(q - 1) * W];
            u32* cur = &basis[q * W];
            for (std::size_t i = 0; i < W; ++i) cur[i] = (prev[i] << 1) | (i + 1 < W ? prev[i + 1] >> 31 : 0);
            if (prev[0] >> 31)
                for (std::size_t i = 0; i < W; ++i) cur[i] ^= low[i];
        }
        // Table p holds the remainder for each value of byte p of the folded word, byte 0 being
        // the lowest. An entry is built from the one without its lowest set bit, so v must rise:
        // entry 6 is entry 4 XOR basis row 8p + 1. Entry 0 stays zero from the assign.
        m_tab.assign(4 * 256 * W, 0);
        for (std::size_t p = 0; p < 4; ++p)
            for (unsigned v = 1; v < 256; ++v)
                for (std::size_t i = 0; i < W; ++i)
                    m_tab[(p * 256 + v) * W + i] = m_tab[(p * 256 + (v & (v - 1))) * W + i] ^
                                                   basis[(8 * p + unsigned(__builtin_ctz(v))) * W + i];
    }
    // Chunks are whole words; bit 7 of each byte first, parity highest first from bit 7.
    void encode(const u8* p, std::size_t len, u8* out) const {
        const std::size_t W = m_w;
        // Room for 32 words limits r to 1024 bits. The largest code benchmarked here, m = 14 with
        // t = 40, needs at most 560.
        u32 R[32] = {};
        const u32* t = m_tab.data();
        for (; len >= 4; len -= 4, p += 4) {
            // The top 32 parity bits leave the register in this step, so they are combined with
            // the next 32 message bits and reduced together through the four tables. The first
            // message byte goes in the highest position, as it is sent first.
            const u32 x = R[0] ^ (u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]);
            const u32* a = t + (x & 0xFF) * W;
            const u32* b = t + (256 + ((x >> 8) & 0xFF)) * W;
            const u32* c = t + (512 + ((x >> 16) & 0xFF)) * W;
            const u32* d = t + (768 + (x >> 24)) * W;
            for (std::size_t i = 0; i + 1 < W; ++i) R[i] = R[i + 1] ^ a[i] ^ b[i] ^ c[i] ^ d[i];
            // The last word has no successor to shift in, so it consists of table values alone.
            R[W - 1] = a[W - 1] ^ b[W - 1] ^ c[W - 1] ^ d[W - 1];
        }
        // Rounds up to whole bytes and leaves the unused low bits of the last one zero: r = 52
        // gives 7 bytes, the last with parity in its upper four bits only.
        for (int b = 0; b < (m_r + 7) / 8; ++b) {
            u8 v = 0;
            for (int k = 0; k < 8; ++k) {
                const int s = 8 * b + k;
                if (s < m_r && ((R[s >> 5] >> (31 - (s & 31))) & 1)) v |= u8(0x80 >> k);
            }
            out[b] = v;
        }
    }

private:
    int m_r;
    std::size_t m_w;
    std::vector<u32> m_tab;
};

// Args: m, t, page bytes.
void BM_BchBaseline(benchmark::State& st) {
    const int m = int(st.range(0)), t = int(st.range(1));
    const BaselineEncoder code(ecc::bchGenerator(m, polyOf(m), t));
    u8 out[160];
    overPages(st, std::size_t(st.range(2)), kChunk, [&](const u8* c) {
        code.encode(c, kChunk, out);
        benchmark::DoNotOptimize(out);
    });
}

// Also prints the baseline's CPU time over as many pages as a ratio (goal: at least 2).
void BM_BchTable(benchmark::State& st) {
    const int m = int(st.range(0)), t = int(st.range(1));
    const ecc::BchEncoder& code = *ecc::bchCode(m, polyOf(m), t);
    std::vector<u8> out(std::size_t(code.parityBytes()));
    const double t0 = bench::cpuSeconds();
    overPages(st, std::size_t(st.range(2)), kChunk, [&](const u8* c) {
        code.encode(std::span<const u8>(c, kChunk), ecc::BitOrder::MsbFirst, out);
        benchmark::DoNotOptimize(out.data());
    });
    const double t1 = bench::cpuSeconds();
    const BaselineEncoder base(code.generator());
    const u8* pool0 = pool().data();
    const std::size_t pageBytes = std::size_t(st.range(2));
    std::size_t at = 0;
    // Replays the timed loop: the same number of pages, taken from the pool in the same order with
    // the same wrap, so both encoders see identical chunks.
    for (std::size_t n = 0; n < std::size_t(st.iterations()); ++n, at += pageBytes) {
        if (at + pageBytes > kPool) at = 0;
        for (std::size_t off = 0; off < pageBytes; off += kChunk) {
            base.encode(pool0 + at + off, kChunk, out.data());
            benchmark::DoNotOptimize(out.data());
        }
    }
    const double t2 = bench::cpuSeconds();
    // Baseline time over table time, so 2.0 means the table encoder needed half the CPU time.
    st.counters["vs_baseline"] = (t2 - t1) / (t1 - t0);
}

void BM_BchSerial(benchmark::State& st) {
    const int m = int(st.range(0)), t = int(st.range(1));
    const ecc::BinPoly g = ecc::bchGenerator(m, polyOf(m), t);
    // One cell per parity bit. serialEncode clears it at the start of each chunk, so it can be
    // reused.
    std::vector<u8> reg(g.size() - 1);
    overPages(st, std::size_t(st.range(2)), kChunk, [&](const u8* c) {
        serialEncode(g, c, kChunk, reg);
        benchmark::DoNotOptimize(reg.data());
    });
}

// Twelve codes at two page sizes give 24 rows. The three BCH benchmarks share the list so that
// their rows can be compared one to one.
void bchArgs(benchmark::internal::Benchmark* b) {
    for (auto [m, t] : {std::pair{13, 4},
                        {13, 8},
                        {13, 12},
                        {13, 16},
                        {14, 4},
                        {14, 8},
                        {14, 16},
                        {14, 18},
                        {14, 24},
                        {14, 40},
                        {15, 16},
                        {15, 24}})
        for (int bytes : {512, 4096}) b->Args({m, t, bytes});
}
BENCHMARK(BM_BchBaseline)->Apply(bchArgs);
BENCHMARK(BM_BchTable)->Apply(bchArgs);
BENCHMARK(BM_BchSerial)->Apply(bchArgs);

// The schemes' codes with adapted input or packing, per chunk of a 4096-byte page
// (the bit-serial rows above with the same m and t are their reference).
template <std::size_t Chunk, std::size_t Out, void (*F)(const u8*, u8*)>
void BM_SchemeCode(benchmark::State& st) {
    u8 out[Out];
    // Rounds the page down to whole chunks, as overPages requires: 524-byte chunks fit 7 times, so
    // 3668 bytes are encoded and reported per iteration.
    overPages(st, 4096 / Chunk * Chunk, Chunk, [&](const u8* c) {
        F(c, out);
        benchmark::DoNotOptimize(out);
    });
}
// Fixes the length argument, giving the two-pointer signature that the template parameter F
// demands.
void spwt515(const u8* d, u8* o) { SpwtBch13::Ecc_13B_BCH(d, o, 515); }
BENCHMARK(BM_SchemeCode<524, 14, Mx51Bch8Ecc14::ECC_Skip_MX51_14BYTE>)->Name("BM_ECC_Skip_MX51_14BYTE");
BENCHMARK(BM_SchemeCode<515, 13, spwt515>)->Name("BM_Ecc_13B_BCH");
BENCHMARK(BM_SchemeCode<1024, 32, Bch18Ecc1k::Ecc_bch_1kIn_Out32Byte>)->Name("BM_Ecc_bch_1kIn_Out32Byte");
BENCHMARK(BM_SchemeCode<518, 20, Bch12Ecc518::encode>)->Name("BM_Bch12Ecc518");
BENCHMARK(BM_SchemeCode<1024, 28, Bch16Ecc1k::ECC_Calculate>)->Name("BM_ECC_Calculate");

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
            // The length passed as 26 matches the size of the ecc buffer; keep the two in step.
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
            // The parity is left in the global ecc_gen and not in an argument, so that is what
            // must be kept alive here.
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
                        // Each set bit toggles the parities that cover it: lp[1] gathers the byte
                        // index, lp[0] its 9-bit complement, and cp the bit position. A single set
                        // bit 3 in byte 5 leaves lp[1] = 5, lp[0] = 0x1FA and cp = 8.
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
    // Copying into 16-bit words gives the code properly typed and aligned input, which a cast of
    // the byte pointer would not guarantee.
    std::memcpy(words.data(), data.data(), data.size());
    u8 out[16];
    for (auto _ : st)
        for (std::size_t off = 0; off < words.size(); off += 256) {
            // Offsets count words here, so a step of 256 is one 512-byte chunk.
            EccGen_QEV6B(words.data() + off, out);
            benchmark::DoNotOptimize(out);
        }
    st.SetBytesProcessed(int64_t(st.iterations()) * st.range(0));
}
BENCHMARK(BM_EccGen_QEV6B)->Arg(512)->Arg(4096);

}  // namespace
