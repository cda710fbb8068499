// The page-RAM self-test's images: 32-bit words as the big-endian bytes a RAM
// block write takes (bo::store_be32 of each word, in order). Built with the
// host's 128-bit vector lanes, or 256-bit ones where the processor has AVX2;
// the Build forms are there for the tests that compare them.
#pragma once
#include "types.h"

namespace selftest {

enum class Build { Lanes128, Avx2 };
// Whether this host can build the image that way.
bool canBuild(Build b);

// The big-endian bytes of w[0, n), the best way the host has.
void storeWords(u8* out, const u32* w, u32 n);
// The big-endian bytes of the words k m (mod 2^32), k < n.
void storeMultiples(u8* out, u32 m, u32 n);

// The same built way b (canBuild(b)).
void storeWords(u8* out, const u32* w, u32 n, Build b);
void storeMultiples(u8* out, u32 m, u32 n, Build b);

}  // namespace selftest
