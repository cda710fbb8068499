// The spare areas of the pages the MTK schemes generate: the platform's
// Hamming codes (ecc/ParityCodes, namespace mtk) per 512-byte sector, and for
// the first layout the spare sum or the file-system value.
//
// Two page kinds: code pages (headers, mark, list and table pages) and
// file-system pages (region pattern pages). A main area of the size the
// scheme names (`fourSectors`) is coded as four 512-byte sectors, any other
// as its first 512 bytes; file-system pages code `fsSectors` of the four.
#pragma once
#include <span>

#include "types.h"

namespace mtk {

struct SpareLayout {
    UL mainBytes = 0;
    UL spareBytes = 0;
    bool fourSectors = false;  // the main area is coded as four sectors
    UL fsSectors = 2;          // sectors coded on a file-system page of four-sector layout
    bool fsValue = true;       // first layout: file-system pages carry `value`
};

// The smallest page the layout can take: four sectors need 2048 main and 64
// spare bytes, one sector 512 and 16.
bool SpareFits(const SpareLayout& layout);

// First layout. Code page, four sectors: the 4-byte GetECCVal of sector k at
// spare + 44 + 4k; one sector: at spare + 8; then the u16 sum of the spare
// area's first (spare bytes / 2) - 1 little-endian words in its last two
// bytes. File-system page, four sectors: `value` at spare + 4, sector k's code
// at spare + 16k + 8 (k < fsSectors); one sector: the code at spare + 0,
// `value` at spare + 12. `page` holds the main area, then the spare area.
// False (nothing written) when the page is smaller than the layout needs.
bool SetSpareAreaValues(std::span<u8> page, const SpareLayout& layout, bool fsPage, u32 value);

// Second layout: per coded sector k at spare + 16k + 8 (one sector: spare +
// 8) the 3-byte make_ecc_256_ECC2 of its two 256-byte halves; file-system
// pages also the 2-byte make_ecc_8_ECC2 of spare bytes 16k .. 16k + 7 at
// spare + 16k + 14. No sum, no value.
bool SetSpareAreaValues_Ver2(std::span<u8> page, const SpareLayout& layout, bool fsPage);

// True when the file-system pages of the first layout put their code on the
// first spare byte (one sector), where the part keeps its factory mark.
inline bool FsCodeOnFirstSpareByte(const SpareLayout& l) { return !l.fourSectors; }

// The spare sum alone: the u16 sum of the first (spare bytes / 2) - 1
// little-endian words of `spare`.
u16 SpareSum(std::span<const u8> spare);

}  // namespace mtk
