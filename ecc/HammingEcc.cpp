#include "HammingEcc.h"

#include <cstring>

#include "TestReset.h"
#include "LineColumnParity.h"

UC ecc_gen[3];

namespace {

const bool kResetHooked = testreset::add([] { std::memset(ecc_gen, 0, sizeof ecc_gen); });

// LP(2k+1) LP(2k) pairs for k = k0 .. k0 + 3, LP(2k0) in bit 0.
u8 linePairs(const ecc::LineColumnParity& p, int k0) {
    u8 v = 0;
    for (int k = 0; k < 4; ++k) v |= u8((((p.lpLow >> (k0 + k)) & 1) | ((p.lpHigh >> (k0 + k)) & 1) << 1) << (2 * k));
    return v;
}

std::array<u8, 3> layoutL(const ecc::LineColumnParity& p) {
    return {linePairs(p, 0), linePairs(p, 4), u8(p.cp << 2 | (linePairs(p, 8) & 3))};
}

}  // namespace

namespace ecc {

std::array<u8, 3> hamming3Ecc512(std::span<const u8, 512> data, bool invert) {
    auto e = layoutL(lineColumnParity(data));
    if (invert)
        for (auto& b : e) b = u8(~b);
    return e;
}

std::array<u8, 3> hamming3EccWord(std::span<const u8, 512> data) {
    auto e = layoutL(lineColumnParity(data));
    e[0] = u8((e[0] & 0xF0) | (e[0] & 0x0A) >> 1 | (e[0] & 0x05) << 1);
    return e;
}

}  // namespace ecc

void EccGen3(const UC* data, bool invert) {
    const auto e = ecc::hamming3Ecc512(std::span<const u8, 512>(data, 512), invert);
    std::memcpy(ecc_gen, e.data(), 3);
}

void EccGen_S(const UC* data, UC* out) {
    const auto e = ecc::hamming3Ecc512(std::span<const u8, 512>(data, 512), true);
    std::memcpy(out, e.data(), 3);
}

void make_ecc_512(const UC* data) {
    const auto e = ecc::hamming3EccWord(std::span<const u8, 512>(data, 512));
    std::memcpy(ecc_gen, e.data(), 3);
}

void stream_split(const US* src, UC* s1, UC* s2, ecc::ByteOrder order) {
    ecc::streamSplit(reinterpret_cast<const u8*>(src), order, s1, s2);
}

void yaffs_ECCCalculate(const UC* d1, const UC* d2, UC* out) {
    struct Stream {
        u8 lp, lpp, col;
    } s[2];
    const UC* d[2] = {d1, d2};
    for (int x = 0; x < 2; ++x) {
        const auto p = ecc::lineColumnParity(std::span<const u8>(d[x], 256));
        // lp: XOR of the indices of the odd-parity bytes; lpp: of their complements;
        // col: the XOR of the column parity table entries of all bytes.
        s[x] = {u8(p.lpHigh), u8(p.lpLow), u8(p.cp << 2 | u8(p.parity))};
    }
    enum Field : u8 { LPP, COL, LP, ZERO };
    struct Src {
        Field f;
        u8 bit;
    };
    // Per output byte 8..13, bit pairs from bit 7 down: (stream 1, stream 2) of one field bit.
    static constexpr Src kLayout[6][4] = {
        {{LPP, 4}, {LPP, 3}, {LPP, 2}, {LPP, 1}}, {{LPP, 0}, {COL, 6}, {COL, 4}, {COL, 2}},
        {{LP, 1}, {LP, 0}, {COL, 7}, {COL, 5}},   {{COL, 3}, {LPP, 7}, {LPP, 6}, {LPP, 5}},
        {{ZERO, 0}, {ZERO, 0}, {LP, 7}, {LP, 6}}, {{LP, 5}, {LP, 4}, {LP, 3}, {LP, 2}},
    };
    std::memset(out, 0xFF, 16);
    for (int b = 0; b < 6; ++b) {
        u8 v = 0;
        for (int q = 0; q < 4; ++q) {
            const Src src = kLayout[b][q];
            for (int x = 0; x < 2; ++x) {
                const u8 field = src.f == LPP ? s[x].lpp : src.f == COL ? s[x].col : src.f == LP ? s[x].lp : 0;
                v = u8(v << 1 | ((field >> src.bit) & 1));
            }
        }
        out[8 + b] = v;
    }
}

void EccGen_QEV6B(const US* data, UC* out) {
    UC streams[512];
    stream_split(data, streams, streams + 256);
    yaffs_ECCCalculate(streams, streams + 256, out);
}
