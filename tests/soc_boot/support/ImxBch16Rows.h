// "Skip DBBT MPF BCH16 iMX6" (0x14d): an independent builder of its BCH-16
// boot pages (the DBBT page from its template, the table page, the CHIP-ID
// page, each 512-byte chunk coded by a serial divider over the t = 16
// generator, 6 zero bytes after the last code, the x16 swap), a reference
// codeword check, and its sweep row.
#pragma once
#include <string>
#include <vector>

#include "LayoutChecker.h"

namespace imxbch16 {

constexpr UL kScheme = 0x14d;
constexpr std::size_t kMeta = 10, kData = 512, kEcc = 26, kStride = kData + kEcc;

// The 26 ECC bytes of n bytes: the bits of each byte from bit 0, the first the
// highest power; the remainder by g(x) from x^207 down, packed from bit 0.
std::vector<u8> refBch16(const u8* data, std::size_t n);
// Every chunk of a raw page coded: chunk 0 over bytes 0 .. 521, chunk j over
// its 512 data bytes at 10 + 538j, the code at 522 + 538j; 6 zero bytes after
// the last code.
void codeChunks(std::vector<u8>& page);
// True when each chunk with its ECC field is a codeword of the t = 16 code (the
// reference decoder's syndromes), after undoing the x16 swap.
bool chunksAreCodewords(std::vector<u8> page, bool x16);

// The pages a socket with these bad blocks gets (DBBT listing all of them).
std::vector<u8> refDbbtPage(std::vector<u8> tmpl, std::size_t listed, std::size_t mainBytes, bool x16);
std::vector<u8> refTablePage(const std::vector<UL>& bad, std::size_t pageBytes, std::size_t mainWords, bool x16);
std::vector<u8> refChipIdPage(std::vector<u8> image, const u8* signature, bool x16);

// The row's geometry: 64 blocks of 8 pages of 4096 + 224 bytes (the page this
// code fills); x16 with the same bytes.
testkit::Geometry geometry(UC width = 8);
// The sweep row: the partitions, image and settings of the BCH-8 row without
// the "Attribute" settings, on geometry(); its tables check compares each
// socket's DBBT and table pages with the reference builder, and the first
// socket's chunks with the reference decoder.
testkit::SchemeRow row();

}  // namespace imxbch16
