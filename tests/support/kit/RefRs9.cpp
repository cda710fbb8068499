/*
 * Packs the inverted sector into nine-bit symbols, lets libfec compute eight parity symbols and
 * packs those into nine inverted bytes.
 */
#include "RefRs9.h"

extern "C" {
#include <fec.h>
}

namespace ref {

std::vector<u8> rs9Check(const u8* sector) {
    std::vector<unsigned> data(462, 0), parity(8, 0);
    for (std::size_t k = 0; k < 519 * 8; ++k)
        if (!((sector[k / 8] >> (k % 8)) & 1)) data[k / 9] |= 1u << (k % 9);
    // The pad of 41 shortens the 511-symbol code to 462 data and 8 check symbols.
    void* rs = init_rs_int(9, 0x211, 1, 1, 8, 511 - 8 - 462);
    encode_rs_int(rs, data.data(), parity.data());
    free_rs_int(rs);
    std::vector<u8> e(9, 0);
    for (std::size_t i = 0; i < 8; ++i)
        for (int t = 0; t < 9; ++t) {
            const std::size_t k = i * 9 + std::size_t(t);
            if ((parity[i] >> t) & 1) e[k / 8] |= u8(1 << (k % 8));
        }
    for (auto& v : e) v = u8(~v);
    return e;
}

}  // namespace ref
