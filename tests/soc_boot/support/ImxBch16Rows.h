// "Skip DBBT MPF BCH16 iMX6" (0x14d): an independent builder of its BCH-16
// boot pages (the DBBT page from its template, the table page, the CHIP-ID
// page, each 512-byte chunk coded by a serial divider over the t = 16
// generator, 6 zero bytes after the last code, the x16 swap), a reference
// codeword check, and its sweep row.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "ImxDbbtRows.h"
#include "LayoutChecker.h"

namespace imxbch16 {

constexpr UL kScheme = 0x14d;
constexpr std::size_t kMeta = 10, kData = 512, kEcc = 26, kStride = kData + kEcc;

// The 26 ECC bytes of n bytes: the remainder by the t = 16 generator (degree 208).
std::vector<u8> refBch16(const u8* data, std::size_t n);
// The page code: chunks of 512 bytes, 26 ECC bytes each, 6 zero bytes after the last code.
inline constexpr imxdbbt::ChunkCode kCode{refBch16, kEcc, 16, 6};

// The pages and checks of the BCH-8 row, over this code.
inline void codeChunks(std::vector<u8>& page) { imxdbbt::codeChunks(page, kMeta, kCode); }
inline bool chunksAreCodewords(std::vector<u8> page, bool x16) {
    return imxdbbt::chunksAreCodewords(std::move(page), x16, kMeta, kCode);
}
inline std::vector<u8> refDbbtPage(std::vector<u8> tmpl, std::size_t listed, std::size_t mainBytes, bool x16) {
    return imxdbbt::refDbbtPage(std::move(tmpl), listed, mainBytes, x16, kCode);
}
inline std::vector<u8> refTablePage(const std::vector<UL>& bad, std::size_t pageBytes, std::size_t mainWords,
                                    bool x16) {
    return imxdbbt::refTablePage(bad, pageBytes, mainWords, x16, kCode);
}
inline std::vector<u8> refChipIdPage(std::vector<u8> image, const u8* signature, bool x16) {
    return imxdbbt::refChipIdPage(std::move(image), signature, x16, kCode);
}

// The row's geometry: 64 blocks of 8 pages of 4096 + 224 bytes (the page this
// code fills); x16 with the same bytes.
testkit::Geometry geometry(UC width = 8);
// The sweep row: the partitions, image and settings of the BCH-8 row without
// the "Attribute" settings, on geometry(); its tables check compares each
// socket's DBBT and table pages with the reference builder, and the first
// socket's chunks with the reference decoder.
testkit::SchemeRow row();

}  // namespace imxbch16
