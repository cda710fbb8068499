#include "hamming.h"

#include "byteorder.h"

namespace ecc {

LineColumnParity lineColumnParity(std::span<const u8> data) {
    // Eight bytes at a time: the parity of a chunk gives its index bits from 3 up;
    // the XOR of all chunks, lane by lane, gives index bits 0..2 and the columns.
    const std::size_t n = data.size();
    const u8* p = data.data();
    u64 acc = 0;
    u32 xhi = 0;  // XOR of the indices of the odd-parity bytes, bits 3 and up
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const u64 w = bo::load_le64(p + i);
        acc ^= w;
        if (__builtin_parityll(w)) xhi ^= u32(i);
    }
    u32 x = xhi;
    for (unsigned lane = 0; lane < 8; ++lane)
        if (__builtin_parity(unsigned(acc >> (8 * lane)) & 0xFF)) x ^= lane;
    u8 col = 0;
    for (unsigned lane = 0; lane < 8; ++lane) col ^= u8(acc >> (8 * lane));
    for (; i < n; ++i) {
        col ^= p[i];
        if (__builtin_parity(p[i])) x ^= u32(i);
    }

    LineColumnParity r;
    r.parity = __builtin_parity(col);
    u32 indexMask = 0;
    for (std::size_t top = n ? n - 1 : 0; top; top >>= 1) indexMask = indexMask << 1 | 1;
    r.lpHigh = x;
    r.lpLow = (r.parity ? ~x : x) & indexMask;
    auto par = [col](unsigned mask) { return u8(__builtin_parity(col & mask)); };
    r.cp = u8(par(0x55) | par(0xAA) << 1 | par(0x33) << 2 | par(0xCC) << 3 | par(0x0F) << 4 |
              par(0xF0) << 5);
    return r;
}

}  // namespace ecc
