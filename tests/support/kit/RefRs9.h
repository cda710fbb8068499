// The nine check bytes of the 519-byte Reed-Solomon sector code, worked out by
// Debian's libfec (independent of the schemes' own code).
#pragma once
#include <vector>

#include "types.h"

namespace ref {

// The 519 bytes at `sector` inverted as one stream from bit 0 of byte 0, nine
// bits a symbol from its bit 0 (the last has three), over GF(2^9) x^9 + x^4 + 1
// with roots alpha^1 .. alpha^8; the check symbols from x^7 down, each from
// bit 0, into bytes from bit 0, inverted.
std::vector<u8> rs9Check(const u8* sector);

}  // namespace ref
