#include "BrcmBch.h"

#include <utility>
#include <cstring>

#include "BchEncoder.h"

namespace {

constexpr u32 kPoly13 = 0x201B;  // x^13 + x^4 + x^3 + x + 1
constexpr u32 kPoly14 = 0x5803;  // x^14 + x^12 + x^11 + x + 1
constexpr int kMaxT = 40;

constexpr u32 polyOf(int m) { return m == 13 ? kPoly13 : kPoly14; }
constexpr std::size_t familySize(int m) { return std::size_t(m) * (kMaxT * (kMaxT + 1) / 2) + kMaxT; }
constexpr std::size_t offsetOf(int m, int t) { return std::size_t(m) * (t * (t - 1) / 2) + std::size_t(t - 1); }

// The 40 tables of one field, one after another.
template <int M>
constexpr std::array<int, familySize(M)> buildFamily() {
    std::array<int, familySize(M)> out{};
    const auto gens = ecc::bchGenerators(M, polyOf(M), kMaxT);
    if (gens.size() != std::size_t(kMaxT)) throw "field polynomial is not primitive";
    for (int t = 1; t <= kMaxT; ++t) {
        const auto& g = gens[std::size_t(t - 1)];
        if (g.size() != std::size_t(M * t + 1)) throw "generator degree is not m * t";
        for (std::size_t j = 0; j < g.size(); ++j) out[offsetOf(M, t) + j] = g[j];
    }
    return out;
}

constexpr auto kFamily13 = buildFamily<13>();
constexpr auto kFamily14 = buildFamily<14>();

template <int M, int T>
constexpr std::array<int, M * T + 1> slice() {
    const int* fam = M == 13 ? kFamily13.data() : kFamily14.data();
    std::array<int, M * T + 1> a{};
    for (std::size_t j = 0; j < a.size(); ++j) a[j] = fam[offsetOf(M, T) + j];
    return a;
}

}  // namespace

#define ECC_GTX_DEFINE(M, T) constexpr std::array<int, M* T + 1> gtx##M##_##T = slice<M, T>();
ECC_GTX_FOR_EACH_T(ECC_GTX_DEFINE, 13)
ECC_GTX_FOR_EACH_T(ECC_GTX_DEFINE, 14)
#undef ECC_GTX_DEFINE

std::span<const int> gtxTable(int m, int t) {
    if ((m != 13 && m != 14) || t < 1 || t > kMaxT) return {};
    const int* base = m == 13 ? kFamily13.data() : kFamily14.data();
    return {base + offsetOf(m, t), std::size_t(m * t + 1)};
}

int BRCM_bch(const u8* data, u8* ecc, int m, int n, int k, int t, int dataLen, int eccLen) {
    const std::span<const int> table = gtxTable(m, t);
    if (table.empty() || k < 0 || n - k != m * t || dataLen < 0 || eccLen < 0 || 8L * dataLen > k || 8L * eccLen > n)
        return -1;

    // The encoder's generator is the table (both come from the field polynomial).
    const ecc::BchEncoder* code = ecc::bchCode(m, polyOf(m), t);
    if (!code) return -1;

    ecc::BchEncoder::Remainder rem{};
    const std::span<u32> r(rem.data(), code->words());
    code->update(r, std::span<const u8>(data, std::size_t(dataLen)), ecc::BitOrder::MsbFirst);
    const int zeroBits = k - 8 * dataLen;
    code->updateZeroBits(r, std::size_t(zeroBits));
    code->pack(r, std::span<u8>(ecc, std::size_t(eccLen)), {.highFirst = true, .padFront = true});

    // Bytes reaching above the parity hold the lowest message coefficients.
    const int r0 = n - k;
    for (int c = r0; c < 8 * eccLen; ++c) {
        const int mbit = c - r0;  // message coefficient
        const int fromTop = k - 1 - mbit;
        if (mbit < zeroBits || fromTop < 0) continue;
        const int byte = fromTop / 8, bit = 7 - fromTop % 8;
        if ((data[byte] >> bit) & 1) {
            const int q = 8 * eccLen - 1 - c;  // position in ecc, from its first bit
            ecc[q / 8] |= u8(0x80 >> (q % 8));
        }
    }
    return 0;
}

int BCH_ECC_General(const u8* data, u8* ecc, int t, u8* eccLen) {
    if (gtxTable(14, t).empty()) {
        *eccLen = 0;
        return -1;
    }
    const int k = 4224 - 14 * t;
    const int dataLen = k / 8;
    *eccLen = u8(528 - dataLen);
    return BRCM_bch(data, ecc, 14, 4224, k, t, dataLen, 528 - dataLen);
}

int Swap4Byte(u8* buf, u32 len, u8* dst) {
    if (dst) {
        std::memmove(dst, buf, len);
        buf = dst;
    }
    if (len % 4) return 0;
    for (u32 i = 0; i < len; i += 4) {
        std::swap(buf[i], buf[i + 3]);
        std::swap(buf[i + 1], buf[i + 2]);
    }
    return 1;
}
