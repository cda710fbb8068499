/*
 * Writes 32-bit words to a byte buffer in big-endian order, either from an array or as the
 * multiples 0, m, 2m and so on. Each public call without a Build picks one through best() and
 * passes it to the overload that takes it, which runs the AVX2 loop or the 128-bit one. Each loop
 * stores whole blocks with vectors and the remaining words with bo::store_be32, so the bytes are
 * the same whichever way is used. The output needs room for 4 n bytes.
 */
#include "SelfTestImage.h"

#include <bit>
#include <cstring>

#include "byteorder.h"

namespace selftest {
namespace {

// Big-endian words stored four at a time (the vector type's lanes are the
// host's words: on a little-endian host their bytes are swapped in place).
using Lanes32 = u32 __attribute__((vector_size(16)));
using Lanes16 = u16 __attribute__((vector_size(16)));
constexpr bool kSwapLanes = std::endian::native == std::endian::little;
inline void storeBe32x4(u8* out, Lanes32 w) {
    if constexpr (kSwapLanes) {
        // Swapping the 16-bit halves and then the two bytes in each half reverses the word:
        // 0x11223344 becomes 0x33441122, then 0x44332211, which a little-endian host stores as 11
        // 22 33 44.
        Lanes16 h = reinterpret_cast<Lanes16>(w);
        h = __builtin_shufflevector(h, h, 1, 0, 3, 2, 5, 4, 7, 6);
        h = Lanes16((h << 8) | (h >> 8));
        std::memcpy(out, &h, sizeof h);
    } else {
        for (int k = 0; k < 4; ++k) bo::store_be32(out + 4 * k, w[k]);
    }
}

void wordsLanes128(u8* out, const u32* w, u32 n) {
    // Rounds down to whole blocks: n = 37 gives 32 words by vector and 5 by the tail loop, and n
    // below 16 leaves all to the tail.
    const u32 blocks = n / 16 * 16;
    for (u32 k = 0; k < blocks; k += 16)
        for (u32 j = 0; j < 16; j += 4) {
            Lanes32 v;
            // Copying with memcpy means neither w nor out has to be aligned for vectors.
            std::memcpy(&v, w + k + j, sizeof v);
            storeBe32x4(out + 4 * (k + j), v);
        }
    for (u32 k = blocks; k < n; ++k) bo::store_be32(out + 4 * k, w[k]);
}

void multiplesLanes128(u8* out, u32 m, u32 n) {
    const u32 blocks = n / 16 * 16;
    Lanes32 v0 = {0, m, 2 * m, 3 * m};
    const Lanes32 step = {4 * m, 4 * m, 4 * m, 4 * m};
    Lanes32 v1 = v0 + step, v2 = v1 + step, v3 = v2 + step;
    // The four vectors cover 16 words, so each advances by 16 m per round. With m = 5 they start
    // at 0, 20, 40 and 60 and move by 80. Lanes wrap mod 2^32 just as k * m does in the tail.
    const Lanes32 step4 = step * 4;
    for (u32 k = 0; k < blocks; k += 16) {
        storeBe32x4(out + 4 * k, v0);
        storeBe32x4(out + 4 * k + 16, v1);
        storeBe32x4(out + 4 * k + 32, v2);
        storeBe32x4(out + 4 * k + 48, v3);
        v0 += step4, v1 += step4, v2 += step4, v3 += step4;
    }
    for (u32 k = blocks; k < n; ++k) bo::store_be32(out + 4 * k, k * m);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SELFTEST_AVX2 1
// Eight little-endian words a vector, each one's bytes reversed by one byte shuffle.
using Wide32 = u32 __attribute__((vector_size(32)));
using Wide8 = u8 __attribute__((vector_size(32)));
// Enables AVX2 for the marked functions, so they may run only after hostHasAvx2() has said yes.
#define SELFTEST_AVX2_TARGET __attribute__((target("avx2")))
SELFTEST_AVX2_TARGET inline void storeBe32x8(u8* out, Wide32 w) {
    Wide8 b = reinterpret_cast<Wide8>(w);
    b = __builtin_shufflevector(b, b, 3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 19, 18, 17, 16, 23, 22, 21,
                                20, 27, 26, 25, 24, 31, 30, 29, 28);
    std::memcpy(out, &b, sizeof b);
}

SELFTEST_AVX2_TARGET void wordsAvx2(u8* out, const u32* w, u32 n) {
    const u32 blocks = n / 8 * 8;
    for (u32 k = 0; k < blocks; k += 8) {
        Wide32 v;
        std::memcpy(&v, w + k, sizeof v);
        storeBe32x8(out + 4 * k, v);
    }
    for (u32 k = blocks; k < n; ++k) bo::store_be32(out + 4 * k, w[k]);
}

SELFTEST_AVX2_TARGET void multiplesAvx2(u8* out, u32 m, u32 n) {
    const u32 blocks = n / 16 * 16;
    Wide32 v0 = {0, m, 2 * m, 3 * m, 4 * m, 5 * m, 6 * m, 7 * m};
    Wide32 v1 = v0 + 8 * m;
    const u32 step = 16 * m;
    for (u32 k = 0; k < blocks; k += 16) {
        storeBe32x8(out + 4 * k, v0);
        storeBe32x8(out + 4 * k + 32, v1);
        v0 += step, v1 += step;
    }
    for (u32 k = blocks; k < n; ++k) bo::store_be32(out + 4 * k, k * m);
}
#endif

bool hostHasAvx2() {
#ifdef SELFTEST_AVX2
    // The processor is asked once, on the first call, and the answer is kept.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

Build best() { return hostHasAvx2() ? Build::Avx2 : Build::Lanes128; }

}  // namespace

bool canBuild(Build b) { return b == Build::Lanes128 || hostHasAvx2(); }

void storeWords(u8* out, const u32* w, u32 n) { storeWords(out, w, n, best()); }
void storeMultiples(u8* out, u32 m, u32 n) { storeMultiples(out, m, n, best()); }

void storeWords(u8* out, const u32* w, u32 n, Build b) {
#ifdef SELFTEST_AVX2
    // The processor is not checked again here, so canBuild(b) must hold. Where the AVX2 code is
    // not compiled in, every Build takes the 128-bit path.
    if (b == Build::Avx2) return wordsAvx2(out, w, n);
#endif
    (void)b;
    wordsLanes128(out, w, n);
}

void storeMultiples(u8* out, u32 m, u32 n, Build b) {
#ifdef SELFTEST_AVX2
    if (b == Build::Avx2) return multiplesAvx2(out, m, n);
#endif
    (void)b;
    multiplesLanes128(out, m, n);
}

}  // namespace selftest
