// Hand-worked pieces of the GBBM control pages for the scheme tests: the
// EccGen3 bytes re-derived parity by parity, and a control header's main area.
#pragma once
#include <cstring>
#include <vector>

#include "RefParity.h"

namespace gbbmpages {

// EccGen3 over 512 bytes: LP7..LP0, LP15..LP8, CP5..CP0 LP17 LP16, every bit
// complemented when inverted.
inline std::vector<u8> ecc3(const u8* d, bool inverted) {
    const ref::BlockParity p = ref::blockParity(d, 512, 1, false);
    std::vector<u8> e = ref::pack(p, {"LP7 LP6 LP5 LP4 LP3 LP2 LP1 LP0", "LP15 LP14 LP13 LP12 LP11 LP10 LP9 LP8",
                                      "CP5 CP4 CP3 CP2 CP1 CP0 LP17 LP16"});
    if (inverted)
        for (u8& b : e) b = u8(~b);
    return e;
}

// Signature, version 1, the block's low 16 bits, 8 zero bytes, 0xFF.
inline std::vector<u8> header(const char* sig, UL block, UL mainBytes) {
    std::vector<u8> b(mainBytes, 0xFF);
    std::memcpy(b.data(), sig, 8);
    b[8] = 1, b[9] = 0, b[10] = u8(block), b[11] = u8(block >> 8);
    for (int i = 12; i < 20; ++i) b[size_t(i)] = 0;
    return b;
}

}  // namespace gbbmpages
