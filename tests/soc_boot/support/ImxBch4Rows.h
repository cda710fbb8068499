// "Skip DBBT MPF BCH4 iMX6" (0x152) and "Mixed DBBT MPF BCH4 iMX6" (0x15a): an
// independent builder of their BCH-4 packed boot pages (a serial divider over
// the generator as the code defines it, the bit stream laid nibble by nibble),
// a cutter of the chunks of a packed page, the FCB page with its marker
// offset, and their sweep rows.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "LayoutChecker.h"

namespace imxbch4 {

constexpr UL kSkip = 0x152, kMixed = 0x15a;
// The byte of image page 0 holding the marker offset's low byte.
inline UL markerAt(UL id) { return id == kSkip ? 156 : 136; }

// The 7 ECC bytes of n bytes (bits from bit 0, the first the highest power),
// the parity highest power first, packed from bit 0; byte 6 bits 4..7 zero.
std::vector<u8> refBch4(const u8* data, std::size_t n);
// The packed raw page of `page` (10 metadata bytes, then M main bytes).
std::vector<u8> refPack(const std::vector<u8>& page, std::size_t M, std::size_t P, std::size_t x);
// Bit `bit` of the stream of a raw page, bytes from bit 0.
inline unsigned streamBit(const std::vector<u8>& raw, std::size_t bit) { return (raw[bit / 8] >> (bit % 8)) & 1u; }
// The first stream bit of chunk k and its length with parity.
std::size_t chunkStart(std::size_t k);
std::size_t chunkBits(std::size_t k);
// True when every chunk of a packed page with its parity is a codeword of the t
// = 4 code.
bool chunksAreCodewords(const std::vector<u8>& raw, std::size_t M);
// The metadata and data bytes of a packed page, the marker nibbles given back
// from metadata byte 0.
std::vector<u8> unpack(const std::vector<u8>& raw, std::size_t M, std::size_t x);
void swapPairs(std::vector<u8>& page);

// The FCB page: bytes 16 .. 523 from `seed` with the marker offset x at bytes
// 136..137 and 156..157 (x2 at 156..157 when given), the checksum and the
// Hamming parity worked from their definitions.
void putFcb(std::vector<u8>& page, u8 seed, UL x, UL x2 = 0xFFFFFFFFu);

// The pages a socket with these bad blocks gets.
std::vector<u8> refDbbtPage(std::size_t listed, std::size_t M, std::size_t P, std::size_t x);
std::vector<u8> refTablePage(const std::vector<UL>& bad, std::size_t M, std::size_t P, std::size_t mainWords,
                             std::size_t x, bool x16);

// The marker offset whose nibbles the packed stream puts on raw byte M (4040
// for M = 4096, 2018 for 2048): the offset the image's FCB gives.
std::size_t markerFor(std::size_t M);
// The sweep row of scheme `id`: 2048 + 64 pages, 8 per block; the boot
// partition 0 .. 7, a second one in place and a third that skips; the tables
// check compares each socket's DBBT and table pages with the reference builder
// and every chunk with the reference decoder.
testkit::SchemeRow row(UL id);
void rowSettings(sim::Host& host, const testkit::Geometry& g);
void rowImage(const testkit::Geometry& g, UL block, std::vector<u8>& bytes);

}  // namespace imxbch4
