// The schemes' binary BCH codes, one namespace per code, each routine under the
// name (and argument order) its schemes call it by. All of them run on the one
// table encoder of BchEncoder.h and take no host memory; the routines whose schemes give
// them host buffers have faces in BchHostFaces.h.
//
// "MSB stream": the message from bit 7 of each byte, the parity highest
// coefficient first from bit 7, zero bits after it. "LSB stream": the same from
// bit 0, so that data bytes and parity bytes read from bit 0 up are one codeword
// from its highest coefficient down.
#pragma once
#include <cstddef>

#include "types.h"

// GF(2^13) x^13 + x^11 + x^10 + x^9 + x^7 + x^4 + 1, t = 4: bad-block table sectors.
namespace BlockGroupBch4 {
// MSB stream: the parity of length data bytes into outLength bytes (7 carry the 52
// parity bits; bytes past them are 0). Nothing is written for a negative length
// or one above the 1017 bytes a codeword of length 8191 takes.
void BCH_4bits_m13(const u8* data, u8* output, int length, int outLength);
}  // namespace BlockGroupBch4

// GF(2^13) x^13 + x^4 + x^3 + x + 1, t = 4, MSB stream, 7 bytes (low nibble of byte 6 zero).
namespace Bch4Ecc7 {
// Returns 0; -1 and nothing written when n is negative or above 520.
int ecc_caculator(const u8* data, int n, u8* parity);
// The same code: ecc_caculator(data, length, output).
int CalculateECC(u8* output, const u8* data, int length);
}  // namespace Bch4Ecc7

// Remainder of m(x) x^53 by g(x) = (x + 1) g4(x), g4 the code above: 53 bits, MSB
// stream, left-aligned in 7 bytes (low 3 bits of byte 6 zero).
namespace PocketMoryBchEcc {
// A negative length counts as 0.
void enc_reg(int length, const u8* data, u8* out);
// f(x) x^53 mod g(x) of one byte f, in the same 7-byte form.
void enc_mult(u8 f, u8* out);
}  // namespace PocketMoryBchEcc

// GF(2^13) x^13 + x^4 + x^3 + x + 1, t = 4, LSB stream: the i.MX nibble-packed page
// code and the 528-byte sector code of the V310 controller.
namespace ImxBch4Page {
constexpr std::size_t kMetaBytes = 10;
// Parity of the first k message bits (k a multiple of 8, 8 .. 8136: a codeword
// of length 8191 takes 8139 message bits; the schemes use 4176 and 4096) into
// ecc[0..7]: 52 bits, byte 7 zero. Reads exactly k / 8 bytes. False, nothing
// written, for any other k.
bool CalcBCH4ECC7(int k, const u8* data, u8* ecc);
// In place over a 528-byte sector: parity of bytes 0..519 into bytes 520..525 and
// the low nibble of 526; the high nibble of 526 and byte 527 are kept.
void make_ecc_512_4bit_v31(u8* sector);
// The packed raw page: page holds 10 metadata bytes, then the main bytes; out
// receives rawBytes bytes: chunks and parities one bit stream from bit 0 of byte 0,
// chunk 0 = metadata (byte 0 replaced by the marker swap byte) + data 0..511,
// chunk k = data 512k..512k+511, the last chunk's parity over its data with the
// marker nibbles (high half of data[marker], low half of data[marker + 1]) as
// ones; byte mainBytes and the bytes after the stream 0xFF. False, nothing
// written, for the layouts the format leaves open or that cannot be read back:
// mainBytes not a positive multiple of 1024, rawBytes above 8192 or too short
// for the stream, or a marker other than markerOnSpare (mainBytes) (any other
// one puts data bits on raw byte mainBytes, which reads 0xFF, and codes the
// last chunk over nibbles the part does not hold). out must not overlap page.
// The marker offset whose two nibbles the packed stream puts on raw byte
// mainBytes (4040 for 4096, 2018 for 2048); 0 where the layout is open.
std::size_t markerOnSpare(std::size_t mainBytes);
bool packPage(const u8* page, std::size_t mainBytes, std::size_t rawBytes, std::size_t marker, u8* out);
// The inverse for reading: the 10 metadata bytes and the main bytes of a packed
// page into out (10 + mainBytes bytes), the marker nibbles of the data given back
// from metadata byte 0 (which stays as read). False, nothing written, where
// packPage refuses the layout.
bool unpackPage(const u8* raw, std::size_t mainBytes, std::size_t rawBytes, std::size_t marker, u8* out);
}  // namespace ImxBch4Page

// i.MX51 boot-block codes over GF(2^13) x^13 + x^4 + x^3 + x + 1: the message as
// little-endian 16-bit words from bit 15, every bit inverted; the parity highest
// first, inverted, then one bits, as little-endian 16-bit words from bit 15.
namespace Mx51Bch4Ecc8 {
// t = 4: 520 bytes in, 8 bytes out (52 parity bits, 12 one bits).
void ECC_Skip_iMX51_8BYTE(const u8* input, u8* output);
}  // namespace Mx51Bch4Ecc8
namespace Mx51Bch8Ecc14 {
// t = 8: 524 bytes in, 14 bytes out (104 parity bits, 8 one bits).
void ECC_Skip_MX51_14BYTE(const u8* input, u8* output);
}  // namespace Mx51Bch8Ecc14

// GF(2^13) x^13 + x^4 + x^3 + x + 1, t = 8, MSB stream: 512 data bytes, 13 parity bytes.
namespace Bch8Ecc512 {
void encode(const u8* data, u8* parity);
}  // namespace Bch8Ecc512

// The same code over a sector and three spare bytes: the first length - 3 bytes
// with the two bytes of every pair exchanged, then the last three bytes from the
// last one back, each from bit 0; the parity from x^0 up, from bit 0, 13 bytes.
namespace SpwtBch13 {
// length 515 in the scheme; false, nothing written, unless length - 3 is even and >= 0.
bool Ecc_13B_BCH(const u8* data, u8* out, int length);
}  // namespace SpwtBch13

// The i.MX BCH-8 code (LSB stream, 13 bytes), the t = 8 code of BCH_ECC_IMX::BCHx_ECCx.
namespace ImxBch8Encoder {
// maxErrors 8 over selector 0 (GF(2^13)) only, lengthBits a multiple of 8: the
// parity of lengthBits / 8 bytes into parity[0..12]; returns 0. -1, nothing
// written, for anything else.
int CalcBCH8m3ECC(int maxErrors, int lengthBits, int selector, const u8* data, u8* parity);
// Chunk 0 (flag 0) takes the 10 bytes before data, then 512 data bytes; any other
// chunk its 512 data bytes. 13 bytes into ecc.
void BCH_8bits_m13(const u8* data, u8* ecc, int flag);
}  // namespace ImxBch8Encoder

// GF(2^13) x^13 + x^4 + x^3 + x + 1, t = 12, MSB stream: 518 bytes in, 20 bytes out
// (156 bits, low nibble of byte 19 zero).
namespace Bch12Ecc518 {
void encode(const u8* chunk, u8* parity);
}  // namespace Bch12Ecc518

// GF(2^13) 0x25AF (x^13 + x^10 + x^8 + x^7 + x^5 + x^3 + x^2 + x + 1), t = 4, LSB
// stream in 8 bytes (parity bits 0-31 and 32-51 as two little-endian words).
namespace IceraBch4Ecc {
// length in bytes, a multiple of 4 with at most 8136 bits (callers pass 528 and
// 520): returns 0; -1, nothing written, for any other length.
int CalculateParity(const u8* data, u32 length, u8* ecc);
// The page in its natural byte order (a 16-bit part's pages swapped by the caller):
// chunks of 528 bytes (the last 520) from page byte 0, each chunk's 8 bytes at
// mainBytes + 8 + 16j, computed in order; chunks = pageBytes / 528. Returns 0; -1,
// nothing written, when a check field would reach past pageBytes.
int Calculate4bitECC(u8* page, u32 mainBytes, u32 pageBytes);
}  // namespace IceraBch4Ecc

// GF(2^14) x^14 + x^13 + x^12 + x^9 + x^8 + x + 1, t = 16, MSB stream: 1024 bytes
// in, 28 bytes stored.
namespace Bch16Ecc1k {
void ECC_Calculate(const u8* data, u8* parity);
}  // namespace Bch16Ecc1k

// GF(2^14) x^14 + x^5 + x^3 + x + 1, t = 18, LSB stream: 1024 bytes in, 32 bytes out
// (252 bits, high nibble of byte 31 zero).
namespace Bch18Ecc1k {
constexpr std::size_t kSectorBytes = 1024;
constexpr std::size_t kEccBytes = 32;
constexpr std::size_t kCodedBytes = kSectorBytes + kEccBytes;
void Ecc_bch_1kIn_Out32Byte(const u8* sector, u8* ecc);
// In place: the first sectors * 1024 bytes of page become sector i at 1056i followed
// by its 32 ECC bytes; the bytes from sectors * 1056 to pageBytes are 0xFF.
// False, nothing written, when pageBytes < sectors * 1056.
bool pageImage(u8* page, std::size_t sectors, std::size_t pageBytes);
// The placing step of pageImage with the sectors' ECC given (32 bytes each, in
// order); pageBytes >= sectors * 1056.
void placeSectors(u8* page, std::size_t sectors, std::size_t pageBytes, const u8* eccs);
}  // namespace Bch18Ecc1k

// BCM reserved-area sector code: BRCM_bch(data, ecc, 13, 4224, 4172, 4, 521, 7),
// 512 data bytes and nine spare bytes, seven ECC bytes.
namespace BcmReservedBch4 {
int CalculateECC(const u8* data, u8* ecc);
}  // namespace BcmReservedBch4
