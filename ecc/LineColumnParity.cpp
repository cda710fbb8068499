#include "LineColumnParity.h"

#include "byteorder.h"

namespace ecc {

UnitParity unitParity(std::span<const u8> data, unsigned unitBits, ByteOrder order) {
    // Eight bytes at a time: the parity of a chunk gives the unit-index bits above
    // the chunk's lanes; the XOR of all chunks, lane by lane, gives the lane bits
    // and the XOR of all units.
    const unsigned width = unitBits / 8;
    const unsigned lanes = 8 / width;
    const std::size_t n = data.size();
    const u8* p = data.data();
    u64 acc = 0;
    u32 x = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const u64 w = bo::load_le64(p + i);
        acc ^= w;
        if (__builtin_parityll(w)) x ^= u32(i / width);
    }
    const u64 laneMask = unitBits == 32 ? 0xFFFFFFFFull : (1ull << unitBits) - 1;
    u32 ux = 0;  // units read least significant byte first
    for (unsigned lane = 0; lane < lanes; ++lane) {
        const u32 v = u32((acc >> (unitBits * lane)) & laneMask);
        ux ^= v;
        if (__builtin_parity(v)) x ^= lane;
    }
    for (std::size_t unit = i / width; i < n; i += width, ++unit) {
        u32 v = 0;
        for (unsigned b = 0; b < width && i + b < n; ++b) v |= u32(p[i + b]) << (8 * b);
        ux ^= v;
        if (__builtin_parity(v)) x ^= u32(unit);
    }
    if (order == ByteOrder::Big) ux = width == 4 ? bo::bswap32(ux) : width == 2 ? bo::bswap16(u16(ux)) : ux;

    UnitParity r;
    r.unitBits = unitBits;
    r.oddIndexXor = x;
    r.unitXor = ux;
    r.parity = __builtin_parity(ux);
    return r;
}

namespace {
// Positions within a unit whose bit k is 1.
constexpr u32 kPositionMask[5] = {0xAAAAAAAA, 0xCCCCCCCC, 0xF0F0F0F0, 0xFF00FF00, 0xFFFF0000};

bool oddHalf(const UnitParity& u, AddrBit a) {
    if (a.index) return a.k < 32 && ((u.oddIndexXor >> a.k) & 1);
    return a.k < 5 && __builtin_parity(u.unitXor & kPositionMask[a.k]);
}
}  // namespace

PairParity pairParity(const UnitParity& u, std::span<const AddrBit> address) {
    PairParity r;
    r.parity = u.parity;
    for (std::size_t a = 0; a < address.size(); ++a) {
        const bool p1 = oddHalf(u, address[a]);
        r.p1 |= u32(p1) << a;
        r.p0 |= u32(p1 != u.parity) << a;
    }
    return r;
}

u64 interleavedPairs(const PairParity& p, unsigned n) {
    u64 v = 0;
    for (unsigned a = 0; a < n; ++a) v |= u64((p.p0 >> a) & 1) << (2 * a) | u64((p.p1 >> a) & 1) << (2 * a + 1);
    return v;
}

u32 setBitAddressXor(const UnitParity& u) {
    unsigned log2 = 0;
    while ((1u << log2) < u.unitBits) ++log2;
    u32 v = u.oddIndexXor << log2;
    for (unsigned k = 0; k < log2; ++k) v |= u32(oddHalf(u, bt(k))) << k;
    return v;
}

namespace {
// Per byte: its odd bits 7, 5, 3, 1 as a nibble (high half) and its even bits
// 6, 4, 2, 0 (low half), most significant first.
constexpr std::array<u8, 256> kOddEven = [] {
    std::array<u8, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned odd = 0, even = 0;
        for (int k = 3; k >= 0; --k) {
            odd = odd << 1 | ((v >> (2 * k + 1)) & 1);
            even = even << 1 | ((v >> (2 * k)) & 1);
        }
        t[v] = u8(odd << 4 | even);
    }
    return t;
}();
}  // namespace

void streamSplit(const u8* page, ByteOrder order, u8* odd, u8* even) {
    const int hiByte = order == ByteOrder::Little ? 1 : 0;
    for (int i = 0; i < 256; ++i) {
        const u8 hi = kOddEven[page[2 * i + hiByte]], lo = kOddEven[page[2 * i + 1 - hiByte]];
        odd[i] = u8((hi & 0xF0) | lo >> 4);
        even[i] = u8((hi & 0x0F) << 4 | (lo & 0x0F));
    }
}

LineColumnParity lineColumnParity(std::span<const u8> data) {
    const UnitParity u = unitParity(data, 8, ByteOrder::Little);
    const std::size_t n = data.size();
    LineColumnParity r;
    r.parity = u.parity;
    u32 indexMask = 0;
    for (std::size_t top = n ? n - 1 : 0; top; top >>= 1) indexMask = indexMask << 1 | 1;
    r.lpHigh = u.oddIndexXor;
    r.lpLow = (r.parity ? ~u.oddIndexXor : u.oddIndexXor) & indexMask;
    const u8 col = u8(u.unitXor);
    auto par = [col](unsigned mask) { return u8(__builtin_parity(col & mask)); };
    r.cp = u8(par(0x55) | par(0xAA) << 1 | par(0x33) << 2 | par(0xCC) << 3 | par(0x0F) << 4 | par(0xF0) << 5);
    return r;
}

}  // namespace ecc
