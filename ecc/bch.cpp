/*
 * Computes BCH parity as the remainder of data(x) * x^r modulo a generator of degree r, four bytes
 * at a time. The constructor derives the reduction tables from the generator; update and
 * updateZeroBits advance a caller-held remainder, so a message can be fed in pieces, and pack lays
 * the result into bytes. Throughout, the remainder is left-justified: the coefficient of x^(r-1)
 * is bit 31 of word 0, and unused low bits of the last word are zero. bchCode keeps one encoder
 * per parameter set.
 */
#include "bch.h"

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "byteorder.h"

namespace ecc {
namespace {

// Reverses the bit order within each byte of a word.
inline u32 reverseBitsInBytes(u32 w) {
    w = ((w >> 1) & 0x55555555u) | ((w & 0x55555555u) << 1);
    w = ((w >> 2) & 0x33333333u) | ((w & 0x33333333u) << 2);
    return ((w >> 4) & 0x0F0F0F0Fu) | ((w & 0x0F0F0F0Fu) << 4);
}

inline u8 reverseBits8(u8 v) { return u8(reverseBitsInBytes(v)); }

}  // namespace

BchEncoder::BchEncoder(std::span<const u8> generator) {
    const int r = int(generator.size()) - 1;
    // generator[i] is the coefficient of x^i; both end coefficients must be 1, otherwise no table
    // is built.
    if (r < 1 || r > kMaxParityBits || generator[0] != 1 || generator[std::size_t(r)] != 1) return;
    m_gen.assign(generator.begin(), generator.end());
    m_r = r;
    m_words = std::size_t(r + 31) / 32;
    const std::size_t W = m_words;

    m_low.assign(W, 0);
    for (int i = 0; i < r; ++i)
        if (generator[std::size_t(i)] & 1) {
            // x^r mod g is g without its top term. For r = 13, x^12 lands in bit 31 and x^0 in bit
            // 19 of word 0.
            const int pos = r - 1 - i;
            m_low[std::size_t(pos >> 5)] |= 0x80000000u >> (pos & 31);
        }

    // basis[q] = x^(r + q) mod g, q = 0 .. 31.
    std::vector<u32> basis(32 * W);
    std::copy(m_low.begin(), m_low.end(), basis.begin());
    for (std::size_t q = 1; q < 32; ++q) {
        const u32* prev = &basis[(q - 1) * W];
        u32* cur = &basis[q * W];
        // Each row is the previous one times x: if x^(r-1) was set, the shift pushes out an x^r,
        // which is put back reduced as m_low.
        const bool carry = prev[0] >> 31;
        for (std::size_t i = 0; i < W; ++i)
            cur[i] = (prev[i] << 1) | (i + 1 < W ? prev[i + 1] >> 31 : 0);
        if (carry)
            for (std::size_t i = 0; i < W; ++i) cur[i] ^= m_low[i];
    }

    // Table p, value v: v(x) * x^(8p + r) mod g, built from the lower set bits.
    m_tab.assign(4 * 256 * W, 0);
    for (std::size_t p = 0; p < 4; ++p) {
        u32* tab = &m_tab[p * 256 * W];
        for (unsigned v = 1; v < 256; ++v) {
            // Clearing the lowest set bit gives a smaller value whose entry is already filled:
            // entry 6 is entry 4 XOR the basis row for bit 1.
            const unsigned low = v & (v - 1);
            const unsigned bit = unsigned(__builtin_ctz(v));
            const u32* b = &basis[(8 * p + bit) * W];
            for (std::size_t i = 0; i < W; ++i) tab[v * W + i] = tab[low * W + i] ^ b[i];
        }
    }
}

void BchEncoder::update(std::span<u32> rem, std::span<const u8> data, BitOrder order) const {
    const std::size_t W = m_words;
    u32* R = rem.data();
    const u8* p = data.data();
    std::size_t len = data.size();
    const bool lsb = order == BitOrder::LsbFirst;
    const u32* t0 = m_tab.data();
    const u32* t1 = t0 + 256 * W;
    const u32* t2 = t1 + 256 * W;
    const u32* t3 = t2 + 256 * W;

    for (; len >= 4; len -= 4, p += 4) {
        // Big-endian loading puts the first byte at the highest coefficients. For LsbFirst only
        // the bits inside each byte turn round; the byte order stays.
        u32 w = bo::load_be32(p);
        if (lsb) w = reverseBitsInBytes(w);
        // The next 32 data bits line up with the top 32 remainder bits, so one XOR joins them and
        // four lookups reduce the result. This also holds for r below 32, where the spare bits of
        // R[0] are zero.
        const u32 x = R[0] ^ w;
        const u32* a = t0 + (x & 0xFF) * W;
        const u32* b = t1 + ((x >> 8) & 0xFF) * W;
        const u32* c = t2 + ((x >> 16) & 0xFF) * W;
        const u32* d = t3 + (x >> 24) * W;
        // Moving up one word at a time reads R[i + 1] before it is overwritten; the last word has
        // nothing to shift in.
        for (std::size_t i = 0; i + 1 < W; ++i) R[i] = R[i + 1] ^ a[i] ^ b[i] ^ c[i] ^ d[i];
        R[W - 1] = a[W - 1] ^ b[W - 1] ^ c[W - 1] ^ d[W - 1];
    }
    for (; len; --len, ++p) {
        const u8 v = lsb ? reverseBits8(*p) : *p;
        const u32* a = t0 + ((R[0] >> 24) ^ v) * W;
        // The same step for the one to three leftover bytes, shifting by 8 bits instead of a whole
        // word.
        for (std::size_t i = 0; i + 1 < W; ++i) R[i] = (R[i] << 8 | R[i + 1] >> 24) ^ a[i];
        R[W - 1] = (R[W - 1] << 8) ^ a[W - 1];
    }
}

void BchEncoder::updateZeroBits(std::span<u32> rem, std::size_t n) const {
    static constexpr u8 kZeros[64] = {};
    // Whole 64-byte blocks first, then whole bytes, then single bits: n = 1043 takes two blocks,
    // two bytes and three single shifts.
    for (; n >= 8 * sizeof kZeros; n -= 8 * sizeof kZeros) update(rem, kZeros, BitOrder::MsbFirst);
    update(rem, std::span<const u8>(kZeros, n / 8), BitOrder::MsbFirst);
    const std::size_t W = m_words;
    for (n %= 8; n; --n) {
        const bool carry = rem[0] >> 31;
        for (std::size_t i = 0; i + 1 < W; ++i) rem[i] = rem[i] << 1 | rem[i + 1] >> 31;
        rem[W - 1] <<= 1;
        if (carry)
            for (std::size_t i = 0; i < W; ++i) rem[i] ^= m_low[i];
    }
}

bool BchEncoder::coefficient(std::span<const u32> rem, int i) const {
    // Inverse of the constructor's placement; i must lie in 0 .. r-1.
    const int pos = m_r - 1 - i;
    return (rem[std::size_t(pos >> 5)] >> (31 - (pos & 31))) & 1;
}

void BchEncoder::pack(std::span<const u32> rem, std::span<u8> out, const ParityLayout& layout) const {
    const long bits = long(out.size()) * 8;
    // With r = 13 and two output bytes, padFront puts three zero bits before the parity; otherwise
    // they follow it.
    const long pad = layout.padFront ? bits - m_r : 0;
    for (std::size_t b = 0; b < out.size(); ++b) {
        u8 v = 0;
        for (int k = 0; k < 8; ++k) {
            const long s = long(b) * 8 + k - pad;  // position in the parity stream
            if (s < 0 || s >= m_r) continue;
            const int coeff = layout.highFirst ? int(m_r - 1 - s) : int(s);
            if (coefficient(rem, coeff)) v |= u8(layout.bits == BitOrder::MsbFirst ? 0x80 >> k : 1 << k);
        }
        out[b] = v;
    }
}

void BchEncoder::encode(std::span<const u8> data, BitOrder order, std::span<u8> out,
                        const ParityLayout& layout) const {
    // Division starts from zero; of the fixed-size array only the first m_words words are used.
    Remainder rem{};
    update(std::span<u32>(rem.data(), m_words), data, order);
    pack(std::span<const u32>(rem.data(), m_words), out, layout);
}

const BchEncoder* bchCode(int m, u32 poly, int t) {
    static std::mutex lock;
    static std::map<std::tuple<int, u32, int>, std::unique_ptr<BchEncoder>> codes;
    std::lock_guard<std::mutex> guard(lock);
    const auto key = std::make_tuple(m, poly, t);
    if (auto it = codes.find(key); it != codes.end()) return it->second.get();
    // Limits m before the shift and t before the generator is built. Refused parameters are not
    // stored, so the lookup above cannot find them.
    if (m < 2 || m > 16 || t < 1 || t > (1 << m)) return nullptr;
    auto enc = std::make_unique<BchEncoder>(bchGenerator(m, poly, t));
    if (!enc->valid()) return nullptr;
    return (codes[key] = std::move(enc)).get();
}

}  // namespace ecc
