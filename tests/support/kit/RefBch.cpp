/*
 * Checks binary BCH words by plain field arithmetic on the exp and log tables that Field builds.
 * syndromes evaluates a word at successive powers of alpha; isCodeword only looks for zeros there,
 * while locateErrors turns them into an error locator and searches its roots. msbFirstWord brings
 * stored bytes into the power order the others expect.
 */
#include "RefBch.h"

#include <algorithm>

namespace refbch {

Field::Field(int m_, u32 poly) : m(m_), n((1u << m_) - 1), exp(n), log(std::size_t(n) + 1, 0) {
    u32 a = 1;
    // With m = 4 and poly 0x13, exp[3] = 8 doubles to 0x10 and reduces to exp[4] = 3. log[0] keeps
    // its filler 0, as zero has no logarithm.
    for (u32 e = 0; e < n; ++e) {
        exp[e] = a;
        log[a] = e;
        a <<= 1;
        if (a & (1u << m)) a ^= poly;
    }
}

u32 Field::mul(u32 a, u32 b) const { return (a && b) ? exp[(log[a] + log[b]) % n] : 0; }
// The modulo covers a = 1, whose log 0 would otherwise index exp[n]. The argument must not be 0.
u32 Field::inv(u32 a) const { return exp[(n - log[a]) % n]; }

std::vector<u32> syndromes(const Field& f, const Word& bits, int count) {
    std::vector<u32> s(std::size_t(count), 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            for (int j = 1; j <= count; ++j) s[std::size_t(j - 1)] ^= f.alphaPow(u64(i) * u64(j));
    return s;
}

bool isCodeword(const Field& f, const Word& bits, int t) {
    const auto s = syndromes(f, bits, 2 * t);
    return std::all_of(s.begin(), s.end(), [](u32 v) { return v == 0; });
}

std::optional<std::vector<std::size_t>> locateErrors(const Field& f, const Word& bits, int t) {
    const auto S = syndromes(f, bits, 2 * t);
    std::vector<u32> C{1}, B{1};
    int L = 0, shift = 1;
    u32 b = 1;
    for (int k = 0; k < 2 * t; ++k) {
        u32 d = S[std::size_t(k)];
        for (int i = 1; i <= L && i < int(C.size()); ++i) d ^= f.mul(C[std::size_t(i)], S[std::size_t(k - i)]);
        if (d == 0) {
            ++shift;
            continue;
        }
        const u32 coef = f.mul(d, f.inv(b));
        // B must become the locator from before this update, so it is saved before C changes.
        std::vector<u32> T = C;
        if (C.size() < B.size() + std::size_t(shift)) C.resize(B.size() + std::size_t(shift), 0);
        for (std::size_t i = 0; i < B.size(); ++i) C[i + std::size_t(shift)] ^= f.mul(coef, B[i]);
        if (2 * L <= k) {
            L = k + 1 - L;
            B = T;
            b = d;
            shift = 1;
        } else {
            ++shift;
        }
    }
    if (L > t) return std::nullopt;
    std::vector<std::size_t> pos;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        // Lambda(alpha^-i) = 0 marks an error at x^i.
        u32 v = 0;
        for (std::size_t j = 0; j < C.size(); ++j)
            if (C[j]) v ^= f.mul(C[j], f.alphaPow((u64(f.n) - (u64(i) % f.n)) * j));
        if (v == 0) pos.push_back(i);
    }
    // A locator with repeated roots, or roots beyond the word's length, yields fewer positions
    // than its degree L: not decodable.
    if (int(pos.size()) != L) return std::nullopt;
    return pos;
}

Word msbFirstWord(const u8* data, std::size_t n, const u8* parity, std::size_t parityBits) {
    Word w(8 * n + parityBits);
    // With n = 1 and 4 parity bits the word has 12 bits: bit 7 of data[0] goes to w[11], bit 7 of
    // parity[0] to w[3].
    const std::size_t top = w.size() - 1;
    for (std::size_t k = 0; k < w.size(); ++k) {
        const u8 byte = k < 8 * n ? data[k / 8] : parity[(k - 8 * n) / 8];
        w[top - k] = u8((byte >> (7 - k % 8)) & 1);
    }
    return w;
}

bool isEvenCodeword(const Field& f, const Word& bits, int t) {
    return std::count(bits.begin(), bits.end(), 1) % 2 == 0 && isCodeword(f, bits, t);
}

u32 evalAt(const Field& f, const std::vector<int>& coeffs, u64 e) {
    u32 v = 0;
    for (std::size_t j = 0; j < coeffs.size(); ++j)
        if (coeffs[j]) v ^= f.alphaPow(e * j);
    return v;
}

}  // namespace refbch
