// The line/column parity codes of the table and boot formats, one namespace per
// code, each a layout of the parities that ecc/LineColumnParity.h gives, grouped by the
// kind of code. Pure functions: no state, no host memory; callers place the
// bytes.
#pragma once
#include <array>
#include <span>

#include "types.h"

// ---- line/column codes over bytes, 24 bits at most ----

// Sector ECC of the YQLT tables: EccGen3's layout over size bytes, not complemented.
namespace yqlt {
void stm_ecc_gen(const u8* data, u32 size, u8* ecc);
// LP16 + 2 x LP17 of the same code (0 to 3).
u8 stm_afm_lp1617(const u8* data, u32 size);
}  // namespace yqlt

// SmartMedia code of 256 bytes, complemented: LP7..LP0, LP15..LP8, CP5..CP0 1 1.
namespace skip_ecc_bl {
void SmartMediaEcc21(const u8* data, u8* ecc);
}

// EccGen_S over 512 bytes.
namespace newplv {
void ECC_Wexholm_3BYTE(const u8* data, u32 length, u8* ecc);
}

// EccGen_S, then F0 / A0 by the total parity (even / odd).
namespace gbbm2_rfs121 {
void GetECC(const u8* data, u8* out);
}

// Controller codes of the 512 bytes page[offset ..].
namespace xilinx {
void Compute512_Xil(const u8* page, u8* code, int offset);
}
namespace mpc8313 {
void Compute512_MPC8313(const u8* page, u8* code, int offset);
}

// BCM5892 software code: 24 bits, index taken modulo 512.
namespace bcm5892 {
u32 NANDCalcSwEcc(const u8* data, u32 count);
// The three stored bytes: the complement of result bits 0-7, 8-15, 16-23.
void SectorCode(const u8* data, u8* code);
// Tag code over spare[0 .. n - 1] followed by 0xFF to 512 bytes.
void TagCode(const u8* spare, u32 n, u8* code);
}  // namespace bcm5892

// Line/column code of 128 or 4 bytes; 24 bits (CP in 16-21, LP8-13 in 8-13, LP0-7 in 0-7).
namespace quillomar2 {
u32 tools_calculate_ecc(const u8* data, u32 n);
}

// i.MX NFC Hamming code: parities preset to 1.
namespace nfc {
void parity_code(u8 byte, u32* flags);
u32 make_ecc_512byte(const u8* data);
u32 make_ecc_3byte(const u8* data);
}  // namespace nfc

// The ADI sector code per bus width (bytes per word 1 or 2).
namespace movro {
// bytesPerWord 1: the 8-bit bus's address bits; any other value: the 16-bit bus's.
void MakeECC(const u8* data, u8* ecc, u32 bytesPerWord);
}  // namespace movro
namespace adi_xsr {
inline void GetECC(const u8* data, u8* out, u32 bytesPerWord) { movro::MakeECC(data, out, bytesPerWord); }
}  // namespace adi_xsr

// MTK spare-area codes.
namespace mtk {
extern const std::array<u8, 256> XORTable;
void GetECCVal(const u8* data, u8* ecc);
void make_ecc_256_ECC2(u8* ecc, const u8* data);
void make_ecc_8_ECC2(u8* ecc, const u8* data);
}  // namespace mtk

// ---- line/column codes over 16-bit words or the byte streams split from them ----

// Complemented code of 256 little-endian 16-bit words (512 bytes).
namespace hkt {
void make_ecc_256word(const u8* data, u8* ecc);
}

// 12-bit-address code of 256 16-bit words; width 1: words low byte first, 2: high byte first.
namespace falcrest {
void ECC_Hamming_3BYTE(const u8* data, u8* ecc, u8 width);
}

// Complemented selector-pair codes of the XSR control pages.
namespace gbbm2_xsr {
inline constexpr u32 BW_X08 = 8;
void ECC_GenM(u8* ecc, const u32* words, u8 width);
void ECC_GenS(u8* ecc, const u8* data, u8 width);
}  // namespace gbbm2_xsr

// Monahans codes.
namespace monahans {
void ECC_Monahans_6BYTE(const u8* data, u8* ecc, u8 width);
inline void ECC_Monahans_6BYTE_2(const u8* data, u8* ecc, u8 width) { ECC_Monahans_6BYTE(data, ecc, width); }
}  // namespace monahans
namespace monahans_atmel {
void Compute256(const u8* data, u8* code);
void ECC_Monahans_2_3BByte(const u8* sector, u8* ecc);
}  // namespace monahans_atmel

// ---- 16-bit codes of 256-byte chunks ----

// 16-bit code per 256 bytes over the bit addresses 8 x byte + bit.
namespace kz_bbt {
u16 Hamming256Ecc2(const u8* data);
// One value per 256 bytes into ecc[]; answers the place after the last one.
u16* NAND_m_Ecc1Calculate(const u8* data, u16* ecc, u32 length);
}  // namespace kz_bbt

// 16-bit code of a chunk (length a multiple of 4).
namespace icera {
u16 mphalnand_ECCCalculate(const u8* data, u32 length);
}

// Table page codes of 256-byte chunks over the bit addresses 8 x byte + bit.
namespace znq {
u16 calculate_ecc1(const u8* chunk);
u16 calculate_ecc2(const u8* chunk);
// Both values of chunks 0..7 of main[0..2047] into spare at 16 (j / 2) + 8 + 4 (j % 2).
// Refuses (false, nothing written) a main area below 2048 or a spare area below 64 bytes.
bool UpdateECCLargeBlk(std::span<const u8> main, std::span<u8> spare);
}  // namespace znq

// ---- parity-word codes ----

// FlashFX 3 sector parity word and its parity bit.
namespace datalight_v3 {
extern const std::array<u8, 256> ECC_CP_TABLE;
extern const std::array<u8, 16> merge;
u32 DclEccGenerate(const u8* data, u32 length);
// Sets bit pos so that (mode 1) the value holds an odd number of ones, or (other
// modes) an even one. A position outside the value answers false, value untouched.
bool InsertParityBit(u16& value, int mode, int pos);
bool InsertParityBit(u32& value, int mode, int pos);
}  // namespace datalight_v3

// FlashFX 4.1 sector code: DclEccGenerate packed as E >> 14, E >> 6, E << 2 | 3.
namespace datalight_v41 {
void SectorEcc(const u8* data, u8* ecc);
}

// ---- address-XOR codes ----

// Position code: XOR over the one bits k of 0xFFFF x (k + 1).
namespace hcc_effs {
u32 CalculateECC_SpareArea(const u8* data, u32 length);
}

// RBA table codes over a sector read in reversed 4-byte groups.
namespace pristane {
struct SectorCodes {
    u32 ecc;  // bits 0-11: XOR of the one bits' addresses, 16-27: of 4095 - address
    u8 crc;   // low byte of CRC-16/MCRF4XX
};
SectorCodes GenerateECCandCRC_512(const u8* sector);
}  // namespace pristane

// ---- the Hamming (13,8) code of one byte ----

// i.MX boot control block codes.
namespace imx {
// Hamming (13,8) parity of one data byte (bits 0-4; the top three bits 0).
u8 Hamming13_8Parity(u8 d);
}  // namespace imx
