// Arithmetic in GF(2^m), 2 <= m <= 16, for a given primitive polynomial.
//
// A polynomial is given as its bit pattern with the x^m bit included
// (x^13 + x^4 + x^3 + x + 1 = 0x201B). An element is a u32 < 2^m, bit j the
// coefficient of alpha^j, where alpha is a root of the polynomial.
//
// gfMulSlow / gfPowSlow / gfIsPrimitive need no tables and are usable at
// compile time; GaloisField holds power and log tables for fast use at run time
// (binary BCH builders, Reed-Solomon codecs).
#pragma once
#include <vector>

#include "types.h"

namespace ecc {

// a * b in GF(2^m) by shift and reduce.
constexpr u32 gfMulSlow(u32 a, u32 b, int m, u32 poly) {
    u32 r = 0;
    while (b) {
        if (b & 1) r ^= a;
        b >>= 1;
        a <<= 1;
        if ((a >> m) & 1) a ^= poly;
    }
    return r;
}

// a^e in GF(2^m).
constexpr u32 gfPowSlow(u32 a, u64 e, int m, u32 poly) {
    u32 r = 1;
    while (e) {
        if (e & 1) r = gfMulSlow(r, a, m, poly);
        a = gfMulSlow(a, a, m, poly);
        e >>= 1;
    }
    return r;
}

// True when poly has degree m (2 <= m <= 16) and x has order 2^m - 1 modulo it.
constexpr bool gfIsPrimitive(int m, u32 poly) {
    if (m < 2 || m > 16 || (poly >> m) != 1 || !(poly & 1)) return false;
    const u32 n = (1u << m) - 1;
    u32 a = 1;
    for (u32 i = 1; i <= n; ++i) {
        a <<= 1;
        if ((a >> m) & 1) a ^= poly;
        if (a == 1) return i == n;
    }
    return false;
}

class GaloisField {
public:
    // Builds the tables; valid() is false when poly is not primitive of degree m.
    GaloisField(int m, u32 poly);

    bool valid() const { return !m_exp.empty(); }
    int m() const { return m_m; }
    u32 poly() const { return m_poly; }
    // Multiplicative order 2^m - 1.
    u32 n() const { return m_n; }

    // alpha^e for any e >= 0.
    u32 exp(u64 e) const { return m_exp[e % m_n]; }
    // log_alpha(a) for a != 0, in 0 .. n - 1.
    u32 log(u32 a) const { return m_log[a]; }

    static u32 add(u32 a, u32 b) { return a ^ b; }
    u32 mul(u32 a, u32 b) const { return (a && b) ? m_exp[m_log[a] + m_log[b]] : 0; }
    // a / b for b != 0.
    u32 div(u32 a, u32 b) const { return a ? m_exp[m_log[a] + m_n - m_log[b]] : 0; }
    // 1 / a for a != 0.
    u32 inv(u32 a) const { return m_exp[m_n - m_log[a]]; }
    u32 pow(u32 a, u64 e) const;

private:
    int m_m;
    u32 m_poly;
    u32 m_n;
    std::vector<u16> m_exp;  // 2n entries, so sums of two logs need no reduction
    std::vector<u16> m_log;  // 2^m entries, m_log[0] unused
};

}  // namespace ecc
