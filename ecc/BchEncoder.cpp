#include "BchEncoder.h"

#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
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
inline u64 reverseBitsInBytes(u64 w) {
    w = ((w >> 1) & 0x5555555555555555ull) | ((w & 0x5555555555555555ull) << 1);
    w = ((w >> 2) & 0x3333333333333333ull) | ((w & 0x3333333333333333ull) << 2);
    return ((w >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((w & 0x0F0F0F0F0F0F0F0Full) << 4);
}
inline u32 swapBytePairs(u32 w) { return ((w >> 8) & 0x00FF00FFu) | ((w & 0x00FF00FFu) << 8); }
inline u64 swapBytePairs(u64 w) { return ((w >> 8) & 0x00FF00FF00FF00FFull) | ((w & 0x00FF00FF00FF00FFull) << 8); }
inline u32 reverseBits32(u32 w) { return bo::bswap32(reverseBitsInBytes(w)); }

constexpr std::size_t kMaxWords64 = BchEncoder::kMaxParityBits / 64;

}  // namespace

BchEncoder::BchEncoder(std::span<const u8> generator, std::size_t codeBits) {
    const int r = int(generator.size()) - 1;
    if (r < 1 || r > kMaxParityBits || generator[0] != 1 || generator[std::size_t(r)] != 1) return;
    if (codeBits != 0 && codeBits <= std::size_t(r)) return;
    m_gen.assign(generator.begin(), generator.end());
    m_r = r;
    m_maxMessageBits = codeBits ? codeBits - std::size_t(r) : std::numeric_limits<std::size_t>::max();
    m_words = std::size_t(r + 31) / 32;
    m_words64 = std::size_t(r + 63) / 64;
    const std::size_t W = m_words64;

    m_low.assign(m_words, 0);
    std::vector<u64> low(W, 0);
    for (int i = 0; i < r; ++i)
        if (generator[std::size_t(i)] & 1) {
            const int pos = r - 1 - i;
            m_low[std::size_t(pos >> 5)] |= 0x80000000u >> (pos & 31);
            low[std::size_t(pos >> 6)] |= 0x8000000000000000ull >> (pos & 63);
        }

    // basis[q] = x^(r + q) mod g, q = 0 .. 63.
    std::vector<u64> basis(64 * W);
    std::copy(low.begin(), low.end(), basis.begin());
    for (std::size_t q = 1; q < 64; ++q) {
        const u64* prev = &basis[(q - 1) * W];
        u64* cur = &basis[q * W];
        const bool carry = prev[0] >> 63;
        for (std::size_t i = 0; i < W; ++i) cur[i] = (prev[i] << 1) | (i + 1 < W ? prev[i + 1] >> 63 : 0);
        if (carry)
            for (std::size_t i = 0; i < W; ++i) cur[i] ^= low[i];
    }

    // Table p, value v: v(x) * x^(8p + r) mod g, built from the lower set bits.
    m_tab.assign(8 * 256 * W, 0);
    for (std::size_t p = 0; p < 8; ++p) {
        u64* tab = &m_tab[p * 256 * W];
        for (unsigned v = 1; v < 256; ++v) {
            const unsigned lower = v & (v - 1);
            const unsigned bit = unsigned(__builtin_ctz(v));
            const u64* b = &basis[(8 * p + bit) * W];
            for (std::size_t i = 0; i < W; ++i) tab[v * W + i] = tab[lower * W + i] ^ b[i];
        }
    }
}

template <std::size_t WC>
void BchEncoder::fold(u64* Rio, const u8* p, std::size_t len, const MessageForm& form) const {
    const std::size_t W = WC ? WC : m_words64;
    const bool Lsb = form.bits == BitOrder::LsbFirst, Swap = form.swap16, Invert = form.invert;
    const u64* t = m_tab.data();
    const std::size_t T = 256 * W;
    // A remainder of known size stays in registers.
    u64 R[WC ? WC : kMaxWords64];
    for (std::size_t i = 0; i < W; ++i) R[i] = Rio[i];

    for (; len >= 8; len -= 8, p += 8) {
        u64 w = bo::load_be64(p);
        if (Swap) w = swapBytePairs(w);
        if (Lsb) w = reverseBitsInBytes(w);
        if (Invert) w = ~w;
        const u64 x = R[0] ^ w;
        const u64* a0 = t + (x & 0xFF) * W;
        const u64* a1 = t + T + ((x >> 8) & 0xFF) * W;
        const u64* a2 = t + 2 * T + ((x >> 16) & 0xFF) * W;
        const u64* a3 = t + 3 * T + ((x >> 24) & 0xFF) * W;
        const u64* a4 = t + 4 * T + ((x >> 32) & 0xFF) * W;
        const u64* a5 = t + 5 * T + ((x >> 40) & 0xFF) * W;
        const u64* a6 = t + 6 * T + ((x >> 48) & 0xFF) * W;
        const u64* a7 = t + 7 * T + (x >> 56) * W;
#pragma GCC unroll 16
        for (std::size_t i = 0; i < W; ++i)
            R[i] = (i + 1 < W ? R[i + 1] : 0) ^ a0[i] ^ a1[i] ^ a2[i] ^ a3[i] ^ a4[i] ^ a5[i] ^ a6[i] ^ a7[i];
    }
    for (std::size_t j = 0; j < len; ++j) {
        u8 v = p[Swap && (j ^ 1) < len ? j ^ 1 : j];
        if (Lsb) v = u8(reverseBitsInBytes(u32(v)));
        if (Invert) v = u8(~v);
        const u64* a = t + ((R[0] >> 56) ^ v) * W;
        for (std::size_t i = 0; i + 1 < W; ++i) R[i] = (R[i] << 8 | R[i + 1] >> 56) ^ a[i];
        R[W - 1] = (R[W - 1] << 8) ^ a[W - 1];
    }
    for (std::size_t i = 0; i < W; ++i) Rio[i] = R[i];
}

void BchEncoder::CheckRemainder(std::size_t words, const char* face) const {
    if (words >= m_words) return;
    throw std::length_error(std::string("BchEncoder::") + face + ": a remainder of " + std::to_string(words) +
                            " words; the code needs " + std::to_string(m_words));
}

void BchEncoder::update(std::span<u32> rem, std::span<const u8> data, const MessageForm& form) const {
    CheckRemainder(rem.size(), "update");
    u64 R[kMaxWords64];
    for (std::size_t i = 0; i < m_words64; ++i)
        R[i] = u64(rem[2 * i]) << 32 | (2 * i + 1 < m_words ? rem[2 * i + 1] : 0);
    const u8* p = data.data();
    const std::size_t n = data.size();
    switch (m_words64) {
        case 1: fold<1>(R, p, n, form); break;
        case 2: fold<2>(R, p, n, form); break;
        case 3: fold<3>(R, p, n, form); break;
        case 4: fold<4>(R, p, n, form); break;
        case 5: fold<5>(R, p, n, form); break;
        case 6: fold<6>(R, p, n, form); break;
        case 7: fold<7>(R, p, n, form); break;
        case 8: fold<8>(R, p, n, form); break;
        case 9: fold<9>(R, p, n, form); break;
        default: fold<0>(R, p, n, form); break;
    }
    for (std::size_t i = 0; i < m_words; ++i) rem[i] = u32(R[i / 2] >> (i % 2 ? 0 : 32));
}

void BchEncoder::updateZeroBits(std::span<u32> rem, std::size_t n) const {
    static constexpr u8 kZeros[64] = {};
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
    CheckRemainder(rem.size(), "coefficient");
    if (i < 0 || i >= m_r)
        throw std::out_of_range("BchEncoder::coefficient: x^" + std::to_string(i) + " of a remainder of degree below " +
                                std::to_string(m_r));
    const int pos = m_r - 1 - i;
    return (rem[std::size_t(pos >> 5)] >> (31 - (pos & 31))) & 1;
}

void BchEncoder::pack(std::span<const u32> rem, std::span<u8> out, const ParityLayout& layout) const {
    CheckRemainder(rem.size(), "pack");
    const std::size_t W = m_words;
    const int spare = int(32 * W) - m_r;  // unused low bits of the last word
    const u32 pad = layout.padOnes ? ~0u : 0u;

    // The parity stream, first bit in bit 31 of s[1]; s[0] and s[W + 1] are padding.
    u32 s[BchEncoder::kMaxParityBits / 32 + 2];
    s[0] = s[W + 1] = pad;
    if (layout.highFirst) {
        for (std::size_t i = 0; i < W; ++i) s[i + 1] = rem[i];
    } else {
        // Reverse all 32W bits, then move the stream up over the spare bits.
        for (std::size_t i = 0; i < W; ++i) s[i + 1] = reverseBits32(rem[W - 1 - i]);
        if (spare)
            for (std::size_t i = 1; i <= W; ++i) s[i] = s[i] << spare | (i < W ? s[i + 1] >> (32 - spare) : 0);
    }
    const u32 tailMask = spare ? ~0u << spare : ~0u;  // stream bits of the last word
    if (layout.complement) {
        for (std::size_t i = 1; i <= W; ++i) s[i] = ~s[i];
    }
    s[W] = (s[W] & tailMask) | (pad & ~tailMask);

    // Output bit q is stream bit q + off; outside the stream it is padding.
    const long bits = long(out.size()) * 8;
    const long off = layout.padFront ? long(m_r) - bits : 0;
    const auto word = [&](long k) { return k >= 0 && k <= long(W) + 1 ? s[k] : pad; };
    u8* o = out.data();
    for (std::size_t i = 0; i < out.size(); i += 4) {
        const long v = off + long(8 * i) + 32;  // bit index into s
        const long k = v >> 5;                  // arithmetic shift: floor
        const int sh = int(v & 31);
        u32 w = sh ? (word(k) << sh | word(k + 1) >> (32 - sh)) : word(k);
        if (layout.words16Le) w = swapBytePairs(w);
        if (layout.bits == BitOrder::LsbFirst) w = reverseBitsInBytes(w);
        if (i + 4 <= out.size()) {
            bo::store_be32(o + i, w);
        } else {
            for (std::size_t j = 0; i + j < out.size(); ++j) o[i + j] = u8(w >> (24 - 8 * j));
        }
    }
}

void BchEncoder::encode(std::span<const u8> data, const MessageForm& form, std::span<u8> out,
                        const ParityLayout& layout) const {
    if (data.size() > m_maxMessageBits / 8)
        throw std::length_error("BchEncoder::encode: a message of " + std::to_string(data.size()) +
                                " bytes; a codeword takes " + std::to_string(m_maxMessageBits) + " message bits");
    Remainder rem{};
    update(std::span<u32>(rem.data(), m_words), data, form);
    pack(std::span<const u32>(rem.data(), m_words), out, layout);
}

const BchEncoder* bchCode(int m, u32 poly, int t) {
    static std::mutex lock;
    static std::map<std::tuple<int, u32, int>, std::unique_ptr<BchEncoder>> codes;
    std::lock_guard<std::mutex> guard(lock);
    const auto key = std::make_tuple(m, poly, t);
    if (auto it = codes.find(key); it != codes.end()) return it->second.get();
    if (m < 2 || m > 16 || t < 1 || t > (1 << m)) return nullptr;
    auto enc = std::make_unique<BchEncoder>(bchGenerator(m, poly, t), (std::size_t(1) << m) - 1);
    if (!enc->valid()) return nullptr;
    return (codes[key] = std::move(enc)).get();
}

}  // namespace ecc
