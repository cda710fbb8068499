/*
 * Computes Reed-Solomon check symbols by table-driven polynomial division and lays them into
 * bytes. The constructor builds the generator and a table of its multiples; each remainder
 * overload checks its input, clears the register and hands divide a lambda that yields the next
 * symbol. encode runs remainder and then pack, while rsCode keeps one encoder per parameter set so
 * that the tables are built once.
 */
#include "RsEncoder.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace ecc {
namespace {

// Bit j of v moved to bit 7 - j.
constexpr u8 mirror8(u8 v) {
    u8 r = 0;
    for (int j = 0; j < 8; ++j) r = u8(r | (((v >> j) & 1) << (7 - j)));
    return r;
}

constexpr auto kMirror = [] {
    std::array<u8, 256> t{};
    for (int v = 0; v < 256; ++v) t[std::size_t(v)] = mirror8(u8(v));
    return t;
}();

}  // namespace

RsEncoder::RsEncoder(const RsCode& code) : m_gf(code.m, code.poly) {
    // Returning here leaves m_nroots at 0, which is what valid() tests; it is set last, when both
    // tables are complete.
    if (!m_gf.valid() || code.nroots < 1 || code.nroots > kMaxRoots || u32(code.nroots) >= m_gf.n()) return;
    const std::size_t r = std::size_t(code.nroots);
    // Multiply in one root at a time: g <- g * (x + alpha^(fcr + i)).
    m_gen.assign(r + 1, 0);
    m_gen[0] = 1;
    for (std::size_t i = 0; i < r; ++i) {
        const u32 root = m_gf.exp(u64(code.fcr) + i);
        // j runs downward because m_gen[j - 1] must still hold its value from before this root.
        // The first round turns 1 into x + root: m_gen[1] = 1, m_gen[0] = root.
        for (std::size_t j = i + 1; j > 0; --j) m_gen[j] = m_gen[j - 1] ^ m_gf.mul(m_gen[j], root);
        m_gen[0] = m_gf.mul(m_gen[0], root);
    }
    const std::size_t q = std::size_t(m_gf.n()) + 1;
    m_mul.assign(q * r, 0);
    // Row 0 stays zero. g[r] = 1 has no column, since the leading term cancels in the division.
    for (std::size_t f = 1; f < q; ++f)
        for (std::size_t i = 0; i < r; ++i) m_mul[f * r + i] = u16(m_gf.mul(m_gen[i], u32(f)));
    m_nroots = code.nroots;
}

std::size_t RsEncoder::symbolCount(std::size_t bytes, const RsSymbols& how) const {
    if (!valid()) return 0;
    if (how.kind == RsSymbols::Kind::BitStream) {
        if (how.bits == 0 || (how.bits + 7) / 8 > bytes) return 0;
        // Rounds up so that a partial last symbol counts: 4152 bits at m = 9 give 4160 / 9 = 462
        // symbols.
        return (how.bits + std::size_t(m()) - 1) / std::size_t(m());
    }
    if (m() < 8) return 0;
    if (how.group != 0 && how.group != 2 && how.group != 4) return 0;
    if (how.group && bytes % std::size_t(how.group)) return 0;
    return bytes;
}

std::size_t RsEncoder::packedBytes(const RsPacking& how) const {
    if (how.leadZeroBits < 0) return 0;
    // Six 10-bit symbols after four zero bits make 64 bits, so (64 + 7) / 8 = 8 bytes.
    return (std::size_t(how.leadZeroBits) + std::size_t(m_nroots) * std::size_t(m()) + 7) / 8;
}

// Feeds `count` symbols, next() giving each in turn, through the division register.
template <class Next>
void RsEncoder::divide(std::size_t count, Next next, u32* rem) const {
    const std::size_t r = std::size_t(m_nroots);
    const u16* mul = m_mul.data();
    for (std::size_t k = 0; k < count; ++k) {
        // The incoming symbol plus the top coefficient is the factor of g to subtract, and it
        // selects the row. It must stay below 2^m to index the table, so next() may not return
        // wider values.
        const u16* row = mul + std::size_t(next() ^ rem[r - 1]) * r;
        // Downward again, so that each step reads the neighbour's old value.
        for (std::size_t i = r - 1; i > 0; --i) rem[i] = rem[i - 1] ^ row[i];
        rem[0] = row[0];
    }
}

bool RsEncoder::remainder(std::span<const u32> symbols, std::span<u32> rem) const {
    // An empty symbol list is accepted here and gives a zero remainder; the byte overload below
    // refuses an empty message.
    if (!valid() || symbols.size() > maxSymbols() || rem.size() < std::size_t(m_nroots)) return false;
    std::fill_n(rem.begin(), m_nroots, 0u);
    // n() is 2^m - 1, so it doubles as the mask for m bits.
    const u32 mask = m_gf.n();
    const u32* s = symbols.data();
    divide(
        symbols.size(), [&] { return *s++ & mask; }, rem.data());
    return true;
}

bool RsEncoder::remainder(std::span<const u8> data, const RsSymbols& how, std::span<u32> rem) const {
    const std::size_t count = symbolCount(data.size(), how);
    if (count == 0 || count > maxSymbols() || rem.size() < std::size_t(m_nroots)) return false;
    std::fill_n(rem.begin(), m_nroots, 0u);
    const u8* p = data.data();
    const int m = this->m();
    if (how.kind == RsSymbols::Kind::BitStream) {
        const std::size_t nb = (how.bits + 7) / 8;
        const u8 flip = how.invert ? 0xFF : 0x00;
        const u8 lastMask = how.bits % 8 ? u8((1u << (how.bits % 8)) - 1) : u8(0xFF);
        const u32 mask = (1u << m) - 1;
        std::size_t i = 0;
        u64 acc = 0;
        int have = 0;
        divide(
            count,
            [&] {
                while (have < m && i < nb) {
                    u8 v = u8(p[i] ^ flip);
                    // Masking follows the inversion, so bits beyond the stream enter as zeros and
                    // not as inverted ones. With 4158 bits the last byte keeps its low six (mask
                    // 0x3F).
                    if (++i == nb) v &= lastMask;
                    acc |= u64(v) << have;
                    have += 8;
                }
                const u32 s = u32(acc) & mask;
                acc >>= m;
                // The last symbol may take fewer than m bits, which would make the count negative.
                have = std::max(have - m, 0);
                return s;
            },
            rem.data());
        return true;
    }
    // Reversing groups of 2 or 4 bytes: symbol k comes from byte k XOR (group - 1).
    const std::size_t flip = how.group ? std::size_t(how.group) - 1 : 0;
    const u8 x = how.xorMask;
    std::size_t k = 0;
    if (how.reverseBits) {
        // Moves the mirrored byte to the top of the symbol: for m = 10, byte 0x01 mirrors to 0x80
        // and becomes 0x200, bit 9.
        const int shift = m - 8;
        divide(
            count, [&] { return u32(kMirror[u8(p[k++ ^ flip] ^ x)]) << shift; }, rem.data());
    } else {
        divide(
            count, [&] { return u32(u8(p[k++ ^ flip] ^ x)); }, rem.data());
    }
    return true;
}

bool RsEncoder::pack(std::span<const u32> rem, std::span<u8> out, const RsPacking& how) const {
    const std::size_t bytes = packedBytes(how);
    if (!valid() || bytes == 0 || rem.size() < std::size_t(m_nroots) || out.size() < bytes) return false;
    const int m = this->m();
    std::fill_n(out.begin(), bytes, u8(0));
    // The leading bits are skipped, not written, so they stay zero even with complement.
    std::size_t pos = std::size_t(how.leadZeroBits);
    for (int k = 0; k < m_nroots; ++k) {
        const u32 s = rem[std::size_t(how.highFirst ? m_nroots - 1 - k : k)];
        for (int t = 0; t < m; ++t, ++pos) {
            const bool bit = ((s >> (how.symbolMsbFirst ? m - 1 - t : t)) & 1) != how.complement;
            if (bit) out[pos / 8] |= u8(how.byteMsbFirst ? 0x80 >> (pos % 8) : 1 << (pos % 8));
        }
    }
    // With an odd byte count the last byte has no partner and stays in place.
    if (how.le16Words)
        for (std::size_t b = 0; b + 1 < bytes; b += 2) std::swap(out[b], out[b + 1]);
    return true;
}

bool RsEncoder::encode(std::span<const u8> data, const RsSymbols& sym, std::span<u8> out, const RsPacking& how) const {
    std::array<u32, kMaxRoots> rem;
    // The size is tested before the division. A negative leadZeroBits gives packedBytes 0 and
    // passes here, but pack refuses it.
    if (out.size() < packedBytes(how) || !remainder(data, sym, rem)) return false;
    return pack(rem, out, how);
}

const RsEncoder* rsCode(const RsCode& code) {
    static std::mutex lock;
    static std::map<std::tuple<int, u32, u32, int>, std::unique_ptr<RsEncoder>> codes;
    // Held while building too, so two threads cannot build the same code twice.
    std::lock_guard<std::mutex> guard(lock);
    const auto key = std::make_tuple(code.m, code.poly, code.fcr, code.nroots);
    if (auto it = codes.find(key); it != codes.end()) return it->second.get();
    auto enc = std::make_unique<RsEncoder>(code);
    if (!enc->valid()) return nullptr;
    // The map owns the encoder and nothing erases entries, so the returned pointer stays good as
    // the map grows.
    return (codes[key] = std::move(enc)).get();
}

}  // namespace ecc
