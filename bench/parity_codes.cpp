// Throughput of the parity engine over 8-, 16- and 32-bit units, and of each
// format CRC table-driven beside the bit-serial register of its definition.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Crc.h"
#include "LineColumnParity.h"

namespace {

std::vector<u8> page(std::size_t n) {
    std::mt19937 rng(1);
    std::vector<u8> p(n);
    for (auto& v : p) v = u8(rng());
    return p;
}

// Args: unit bits, byte order (0 little, 1 big), page bytes.
void BM_UnitParity(benchmark::State& st) {
    const auto data = page(std::size_t(st.range(2)));
    const unsigned bits = unsigned(st.range(0));
    const auto order = st.range(1) ? ecc::ByteOrder::Big : ecc::ByteOrder::Little;
    for (auto _ : st) {
        for (std::size_t off = 0; off < data.size(); off += 512)
            benchmark::DoNotOptimize(ecc::unitParity(std::span<const u8>(data.data() + off, 512), bits, order));
    }
    st.SetBytesProcessed(std::int64_t(st.iterations()) * st.range(2));
}
BENCHMARK(BM_UnitParity)
    ->Args({8, 0, 4096})
    ->Args({16, 0, 4096})
    ->Args({16, 1, 4096})
    ->Args({32, 0, 4096})
    ->Args({32, 1, 4096});

const ecc::CrcModel kModels[] = {
    {32, 0x04C11DB7, 0xFFFFFFFF, true, 0xFFFFFFFF},  // IEEE 802.3
    {32, 0x00011021, 1, true, 0},                    // EFFS bad-block page
    {16, 0x1021, 0xFFFF, true, 0},                   // MCRF4XX
    {16, 0x8005, 0x4F4E, false, 0},                  // KWMZ records
    {32, 0x04C11DB7, 0xFFFFFFFF, false, 0},          // MSB-first register of 0x04C11DB7
};

u32 bitSerial(const ecc::CrcModel& m, const std::vector<u8>& d) {
    const u32 mask = m.width == 32 ? 0xFFFFFFFFu : (1u << m.width) - 1;
    const u32 rpoly = ecc::reflectBits(m.poly, m.width);
    u32 reg = m.init;
    for (const u8 byte : d)
        for (int b = 0; b < 8; ++b) {
            if (m.reflected) {
                reg = ((reg ^ (byte >> b)) & 1) ? (reg >> 1) ^ rpoly : reg >> 1;
            } else {
                const u32 top = ((reg >> (m.width - 1)) ^ (byte >> (7 - b))) & 1;
                reg = (reg << 1) & mask;
                if (top) reg ^= m.poly;
            }
        }
    return reg ^ m.xorOut;
}

// Args: model index, serial (0 table, 1 bit-serial).
void BM_Crc(benchmark::State& st) {
    const auto data = page(4096);
    const ecc::CrcModel& m = kModels[st.range(0)];
    const ecc::Crc crc(m);
    for (auto _ : st) benchmark::DoNotOptimize(st.range(1) ? bitSerial(m, data) : crc(data));
    st.SetBytesProcessed(std::int64_t(st.iterations()) * 4096);
    st.SetLabel(st.range(1) ? "bit-serial" : "table");
}
BENCHMARK(BM_Crc)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}});

}  // namespace
