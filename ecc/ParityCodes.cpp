#include "ParityCodes.h"

#include <cstring>

#include "HammingEcc.h"
#include "byteorder.h"
#include "Crc.h"
#include "LineColumnParity.h"

using ecc::AddrBit;
using ecc::bt;
using ecc::ByteOrder;
using ecc::ix;
using ecc::PairParity;

namespace {

template <std::size_t N>
PairParity pairs(const u8* data, std::size_t n, unsigned unitBits, ByteOrder order, const AddrBit (&address)[N]) {
    return ecc::pairParity(ecc::unitParity(std::span<const u8>(data, n), unitBits, order), address);
}
template <std::size_t N>
PairParity bytePairs(const u8* data, std::size_t n, const AddrBit (&address)[N]) {
    return pairs(data, n, 8, ByteOrder::Little, address);
}

void storeLe24(u8* out, u32 v) {
    out[0] = u8(v);
    out[1] = u8(v >> 8);
    out[2] = u8(v >> 16);
}

// Byte-index bits, then bit-in-byte bits: EccGen3's pairs.
constexpr AddrBit kLinesThenColumns[] = {ix(0), ix(1), ix(2), ix(3), ix(4), ix(5),
                                         ix(6), ix(7), ix(8), bt(0), bt(1), bt(2)};
// The bit address 8 x byte + bit.
constexpr AddrBit kBitAddress[] = {bt(0), bt(1), bt(2), ix(0), ix(1), ix(2), ix(3), ix(4), ix(5), ix(6), ix(7), ix(8)};
constexpr AddrBit kBitAddress256[] = {bt(0), bt(1), bt(2), ix(0), ix(1), ix(2), ix(3), ix(4), ix(5), ix(6), ix(7)};

}  // namespace

// ---- line/column codes over bytes, 24 bits at most ----

namespace yqlt {
void stm_ecc_gen(const u8* data, u32 size, u8* ecc) {
    storeLe24(ecc, u32(ecc::interleavedPairs(bytePairs(data, size, kLinesThenColumns), 12)));
}
u8 stm_afm_lp1617(const u8* data, u32 size) {
    const PairParity p = bytePairs(data, size, {ix(8)});
    return u8((p.p0 & 1) | (p.p1 & 1) << 1);
}
}  // namespace yqlt

namespace skip_ecc_bl {
void SmartMediaEcc21(const u8* data, u8* ecc) {
    static constexpr AddrBit kMap[] = {ix(0), ix(1), ix(2), ix(3), ix(4), ix(5), ix(6), ix(7), bt(0), bt(1), bt(2)};
    const u32 v = u32(ecc::interleavedPairs(bytePairs(data, 256, kMap), 11));
    ecc[0] = u8(~v);
    ecc[1] = u8(~v >> 8);
    ecc[2] = u8(~((v >> 16) << 2));
}
}  // namespace skip_ecc_bl

namespace newplv {
void ECC_Wexholm_3BYTE(const u8* data, u32 /*length: always 512*/, u8* ecc) { EccGen_S(data, ecc); }
}  // namespace newplv

namespace gbbm2_rfs121 {
void GetECC(const u8* data, u8* out) {
    EccGen_S(data, out);
    out[3] = ecc::unitParity(std::span<const u8>(data, 512), 8, ByteOrder::Little).parity ? 0xA0 : 0xF0;
}
}  // namespace gbbm2_rfs121

namespace xilinx {
// P0 in bits 0-11, P1 in 12-23, complemented when the total parity is even: the
// same bytes as the complemented P1-low/P0-high code.
void Compute512_Xil(const u8* page, u8* code, int offset) { bcm5892::SectorCode(page + offset, code); }
}  // namespace xilinx

namespace mpc8313 {
void Compute512_MPC8313(const u8* page, u8* code, int offset) { EccGen_S(page + offset, code); }
}  // namespace mpc8313

namespace bcm5892 {
u32 NANDCalcSwEcc(const u8* data, u32 count) {
    const PairParity p = bytePairs(data, count, kBitAddress);
    return p.p1 | p.p0 << 12;
}
void SectorCode(const u8* data, u8* code) { storeLe24(code, ~NANDCalcSwEcc(data, 512)); }
void TagCode(const u8* spare, u32 n, u8* code) {
    u8 block[512];
    std::memset(block, 0xFF, sizeof block);
    std::memcpy(block, spare, n < 512 ? n : 512);
    u8 c[3];
    SectorCode(block, c);
    code[0] = c[0];
    code[1] = u8(c[1] >> 4 | (c[2] & 0x0F) << 4);
}
}  // namespace bcm5892

namespace quillomar2 {
u32 tools_calculate_ecc(const u8* data, u32 n) {
    static constexpr AddrBit kMap[] = {ix(0), ix(1), ix(2), ix(3), ix(4), ix(5), ix(6), bt(0), bt(1), bt(2)};
    const PairParity p = bytePairs(data, n, kMap);
    const u32 all = u32(ecc::interleavedPairs(p, 10));
    const u32 lines = all & (n > 4 ? 0x3FFF : 0xF);
    return (all >> 14) << 16 | lines;
}
}  // namespace quillomar2

namespace nfc {
void parity_code(u8 byte, u32* flags) {
    for (int k = 0; k < 8; ++k) flags[k] = (byte >> k) & 1;
    flags[8] = u32(__builtin_parity(byte));
}
u32 make_ecc_512byte(const u8* data) {
    static constexpr AddrBit kMap[] = {ix(1), ix(2), ix(3), ix(4), ix(5), ix(6),
                                       ix(7), ix(8), bt(0), bt(1), bt(2), ix(0)};
    return ~u32(ecc::interleavedPairs(bytePairs(data, 512, kMap), 12)) & 0xFFFFFF;
}
u32 make_ecc_3byte(const u8* data) {
    static constexpr AddrBit kMap[] = {ix(1), bt(0), bt(1), bt(2), ix(0)};
    return ~u32(ecc::interleavedPairs(bytePairs(data, 3, kMap), 5)) & 0x3FF;
}
}  // namespace nfc

namespace movro {
void MakeECC(const u8* data, u8* ecc, u32 bytesPerWord) {
    static constexpr AddrBit k8[] = {ix(2), ix(3), ix(4), ix(5), ix(6), ix(7),
                                     ix(8), bt(0), bt(1), bt(2), ix(0), ix(1)};
    static constexpr AddrBit k16[] = {ix(3), ix(4), ix(5), ix(6), ix(7), ix(8),
                                      bt(0), bt(1), bt(2), ix(0), ix(1), ix(2)};
    const PairParity p = bytesPerWord == 1 ? bytePairs(data, 512, k8) : bytePairs(data, 512, k16);
    storeLe24(ecc, ~u32(ecc::interleavedPairs(p, 12)));
}
}  // namespace movro

namespace mtk {
const std::array<u8, 256> XORTable = [] {
    std::array<u8, 256> t{};
    for (unsigned v = 0; v < 256; ++v) t[v] = u8(__builtin_parity(v));
    return t;
}();

void GetECCVal(const u8* data, u8* ecc) {
    const PairParity p = bytePairs(data, 512, kBitAddress);
    ecc[0] = u8(p.p0);
    ecc[1] = u8(p.p0 >> 8);
    ecc[2] = u8(p.p1);
    ecc[3] = u8(p.p1 >> 8);
}
void make_ecc_256_ECC2(u8* ecc, const u8* data) {
    const PairParity p = bytePairs(data, 256, kBitAddress256);
    const u32 w = ~(p.p0 << 12 | p.p1) & 0x7FF7FF;
    ecc[0] = u8(w >> 16);
    ecc[1] = u8(w >> 8);
    ecc[2] = u8(w);
}
void make_ecc_8_ECC2(u8* ecc, const u8* data) {
    static constexpr AddrBit kMap[] = {bt(0), bt(1), bt(2), ix(0), ix(1), ix(2)};
    const PairParity p = bytePairs(data, 8, kMap);
    ecc[0] = u8(~(u32(p.parity) << 6 | p.p0) & 0x7F);
    ecc[1] = u8((~p.p1 & 0x3F) | 0x40);
}
}  // namespace mtk

// ---- line/column codes over 16-bit words or the byte streams split from them ----

namespace hkt {
void make_ecc_256word(const u8* data, u8* ecc) {
    static constexpr AddrBit kMap[] = {ix(0), ix(1), ix(2), ix(3), ix(4), ix(5),
                                       ix(6), ix(7), bt(0), bt(1), bt(2), bt(3)};
    storeLe24(ecc, ~u32(ecc::interleavedPairs(pairs(data, 512, 16, ByteOrder::Little, kMap), 12)));
}
}  // namespace hkt

namespace falcrest {
void ECC_Hamming_3BYTE(const u8* data, u8* ecc, u8 width) {
    static constexpr AddrBit kMap[] = {bt(0), bt(1), bt(2), bt(3), ix(0), ix(1),
                                       ix(2), ix(3), ix(4), ix(5), ix(6), ix(7)};
    const PairParity p = pairs(data, 512, 16, width == 1 ? ByteOrder::Little : ByteOrder::Big, kMap);
    ecc[0] = u8(p.p0);
    ecc[1] = u8(p.p1);
    ecc[2] = u8(((p.p0 >> 8) & 0xF) | ((p.p1 >> 8) & 0xF) << 4);
}
}  // namespace falcrest

namespace gbbm2_xsr {
void ECC_GenM(u8* ecc, const u32* words, u8 width) {
    static constexpr AddrBit kX08[] = {bt(3), bt(4), ix(0), ix(1), ix(2), ix(3),
                                       ix(4), ix(5), ix(6), bt(0), bt(1), bt(2)};
    static constexpr AddrBit kOther[] = {bt(4), ix(0), ix(1), ix(2), ix(3), ix(4),
                                         ix(5), ix(6), bt(0), bt(1), bt(2), bt(3)};
    u8 bytes[512];
    for (int w = 0; w < 128; ++w) bo::store_le32(bytes + 4 * w, words[w]);
    const PairParity p = width == BW_X08 ? pairs(bytes, 512, 32, ByteOrder::Little, kX08)
                                         : pairs(bytes, 512, 32, ByteOrder::Little, kOther);
    storeLe24(ecc, ~u32(ecc::interleavedPairs(p, 12)));
}
void ECC_GenS(u8* ecc, const u8* data, u8 width) {
    static constexpr AddrBit kX08[] = {ix(0), ix(1), bt(0), bt(1), bt(2)};
    static constexpr AddrBit kOther[] = {ix(0), bt(0), bt(1), bt(2), bt(3)};
    const PairParity p = width == BW_X08 ? pairs(data, 3, 8, ByteOrder::Little, kX08)
                                         : pairs(data, 3, 16, ByteOrder::Little, kOther);
    const u32 t = ~u32(ecc::interleavedPairs(p, 5)) & 0x3FF;
    ecc[0] = u8(t);
    ecc[1] = u8(0xFC + (t >> 8));
}
}  // namespace gbbm2_xsr

namespace monahans {
void ECC_Monahans_6BYTE(const u8* data, u8* ecc, u8 width) {
    static constexpr AddrBit kMap[] = {bt(0), bt(1), bt(2), ix(0), ix(1), ix(2), ix(3), ix(4), ix(5), ix(6), ix(7)};
    u8 odd[256], even[256];
    ecc::streamSplit(data, width == 1 ? ByteOrder::Little : ByteOrder::Big, odd, even);
    const PairParity e = bytePairs(even, 256, kMap), o = bytePairs(odd, 256, kMap);
    const u32 se = e.p0 | e.p1 << 11, so = o.p0 | o.p1 << 11;
    u64 v = 0;
    for (int i = 0; i < 22; ++i) v |= u64((se >> i) & 1) << (2 * i) | u64((so >> i) & 1) << (2 * i + 1);
    for (int k = 0; k < 6; ++k) ecc[k] = u8(v >> (8 * k));
}
}  // namespace monahans

namespace monahans_atmel {
void Compute256(const u8* data, u8* code) {
    u8 sm[3];
    skip_ecc_bl::SmartMediaEcc21(data, sm);
    code[0] = sm[1];
    code[1] = sm[0];
    code[2] = sm[2];
}
void ECC_Monahans_2_3BByte(const u8* sector, u8* ecc) {
    for (int h = 0; h < 2; ++h) {
        u8 half[256];
        for (int i = 0; i < 256; i += 2) {
            half[i] = sector[256 * h + i + 1];
            half[i + 1] = sector[256 * h + i];
        }
        Compute256(half, ecc + 3 * h);
    }
}
}  // namespace monahans_atmel

// ---- 16-bit codes of 256-byte chunks ----

namespace kz_bbt {
u16 Hamming256Ecc2(const u8* data) {
    const auto u = ecc::unitParity(std::span<const u8>(data, 256), 8, ByteOrder::Little);
    const PairParity low = ecc::pairParity(u, std::array{bt(0), bt(1)});
    u32 v = (ecc::setBitAddressXor(u) & 0x7FF) | (low.p0 & 3) << 12;
    v |= u32(__builtin_parity(v & 0x27FE)) << 15;
    return u16(v);
}
u16* NAND_m_Ecc1Calculate(const u8* data, u16* ecc, u32 length) {
    for (u32 off = 0; off + 256 <= length; off += 256) *ecc++ = Hamming256Ecc2(data + off);
    return ecc;
}
}  // namespace kz_bbt

namespace icera {
u16 mphalnand_ECCCalculate(const u8* data, u32 length) {
    const auto u = ecc::unitParity(std::span<const u8>(data, length), 8, ByteOrder::Little);
    const u32 x = u.unitXor;
    const u32 c = u32(__builtin_parity(x & 0xE3)) | u32(__builtin_parity(x & 0x9A)) << 1 |
                  u32(__builtin_parity(x & 0x57)) << 2 | u32(__builtin_parity(x & 0x2D)) << 3;
    return u16(c | u.oddIndexXor << 4);
}
}  // namespace icera

namespace znq {
u16 calculate_ecc1(const u8* chunk) {
    return u16(ecc::setBitAddressXor(ecc::unitParity(std::span<const u8>(chunk, 256), 8, ByteOrder::Little)) & 0x7FF);
}
u16 calculate_ecc2(const u8* chunk) { return u16(bytePairs(chunk, 256, kBitAddress256).p0); }
bool UpdateECCLargeBlk(std::span<const u8> main, std::span<u8> spare) {
    if (main.size() < 2048 || spare.size() < 64) return false;
    for (unsigned j = 0; j < 8; ++j) {
        u8* at = spare.data() + 16 * (j / 2) + 8 + 4 * (j % 2);
        bo::store_le16(at, calculate_ecc1(main.data() + 256 * j));
        bo::store_le16(at + 2, calculate_ecc2(main.data() + 256 * j));
    }
    return true;
}
}  // namespace znq

// ---- parity-word codes ----

namespace datalight_v3 {
const std::array<u8, 256> ECC_CP_TABLE = [] {
    std::array<u8, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
        auto par = [v](unsigned mask) { return unsigned(__builtin_parity(v & mask)); };
        t[v] = u8(par(0x55) | par(0xAA) << 1 | par(0x33) << 2 | par(0xCC) << 3 | par(0x0F) << 4 | par(0xF0) << 5 |
                  par(0xFF) << 6);
    }
    return t;
}();
const std::array<u8, 16> merge = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15,
                                  0x40, 0x41, 0x44, 0x45, 0x50, 0x51, 0x54, 0x55};

u32 DclEccGenerate(const u8* data, u32 length) {
    // Bits 0-5 the column pairs, bit 6 + 2k / 7 + 2k the pair of byte-index bit k; complemented.
    static constexpr AddrBit kMap[] = {bt(0), bt(1), bt(2), ix(0), ix(1), ix(2),  ix(3),  ix(4),
                                       ix(5), ix(6), ix(7), ix(8), ix(9), ix(10), ix(11), ix(12)};
    return ~u32(ecc::interleavedPairs(bytePairs(data, length, kMap), 16));
}

namespace {
template <class T>
bool insertParityBit(T& value, int mode, int pos) {
    if (pos < 0 || pos >= int(8 * sizeof(T))) return false;
    const T bit = T(T(1) << pos);
    value = T(value & ~bit);
    const bool even = __builtin_popcount(unsigned(value)) % 2 == 0;
    if (mode == 1 ? even : !even) value = T(value | bit);
    return true;
}
}  // namespace
bool InsertParityBit(u16& value, int mode, int pos) { return insertParityBit(value, mode, pos); }
bool InsertParityBit(u32& value, int mode, int pos) { return insertParityBit(value, mode, pos); }
}  // namespace datalight_v3

namespace datalight_v41 {
void SectorEcc(const u8* data, u8* ecc) {
    const u32 e = datalight_v3::DclEccGenerate(data, 512);
    ecc[0] = u8(e >> 14);
    ecc[1] = u8(e >> 6);
    ecc[2] = u8(e << 2 | 3);
}
}  // namespace datalight_v41

// ---- address-XOR codes ----

namespace hcc_effs {
u32 CalculateECC_SpareArea(const u8* data, u32 length) {
    // Below 2^16 bit addresses 0xFFFF (k + 1) = k << 16 | (0xFFFF - k).
    const u32 fast = length < 8192 ? length : 8192;
    const auto u = ecc::unitParity(std::span<const u8>(data, fast), 8, ByteOrder::Little);
    const u32 x = ecc::setBitAddressXor(u);
    u32 code = x << 16 | ((u.parity ? 0xFFFF : 0) ^ x);
    for (u32 i = fast; i < length; ++i)
        for (u32 b = 0; b < 8; ++b)
            if ((data[i] >> b) & 1) code ^= 0xFFFFu * (8 * i + b + 1);
    return code;
}
}  // namespace hcc_effs

namespace pristane {
SectorCodes GenerateECCandCRC_512(const u8* sector) {
    const auto u = ecc::unitParity(std::span<const u8>(sector, 512), 32, ByteOrder::Big);
    const u32 x = ecc::setBitAddressXor(u);
    u32 reg = kCrc16Mcrf4xx.model().init;
    for (int g = 0; g < 512; g += 4) {
        const u8 reversed[4] = {sector[g + 3], sector[g + 2], sector[g + 1], sector[g]};
        reg = kCrc16Mcrf4xx.update(reg, reversed);
    }
    return {x | ((u.parity ? 0xFFF : 0) ^ x) << 16, u8(reg)};
}
}  // namespace pristane

// ---- the Hamming (13,8) code of one byte ----

namespace imx {
u8 Hamming13_8Parity(u8 d) {
    static constexpr u8 kMask[5] = {0x6C, 0xB6, 0xE3, 0x99, 0x5F};
    u8 p = 0;
    for (int k = 0; k < 5; ++k) p |= u8(__builtin_parity(d & kMask[k]) << k);
    return p;
}
}  // namespace imx
