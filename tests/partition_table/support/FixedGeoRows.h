// Rows and table checks of the two fixed-geometry schemes: "MP BBT with
// 12BitECC" (4096 blocks of 2048 + 128 bytes: skip area with adjacent pairs,
// replacement area served from a pool at the top, the BCH-12 table page of
// logical blocks 1 and 2) and "Three Region With BBT and ECC" (1024 blocks:
// BOOT, program region with replacements from block 1023 down, the remap page
// with its BCH-16 fields on logical 1002 and 1003).
#pragma once
#include <set>
#include <string>
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

constexpr UL kMpBbt12 = 0x12E, kThreeRegion = 0x150;

// The rows, in registry order.
void fixedGeoRows(std::vector<SchemeRow>& rows);

// MP BBT: the row's partition records {Start, End, Length} for settings 2, 3
// and 4, and its settings (five records, blocks from the image's end on
// deselected as the host's job does).
struct MpBbtRecord {
    UL start, end, length;
};
std::vector<MpBbtRecord> mpBbtRowRecords();
void mpBbtSettings(sim::Host& host, const Geometry& g, const std::vector<MpBbtRecord>& recs);
// The pool of a socket: the dev * 5 / 100 highest good blocks, descending.
std::vector<UL> mpBbtPool(const std::set<UL>& bad, UL devBlocks);
// The table page (2176 bytes) without its parity: entries for the bad blocks
// of [replStart, replEnd) and the remaining pool, spread over the four chunks,
// the marker, 0xFF elsewhere; parity fields 0xFF.
std::vector<u8> mpBbtPage(const std::set<UL>& bad, UL devBlocks, UL replStart, UL replEnd);
// "" when `got` has `want`'s bytes outside the parity fields and each chunk
// is a BCH-12 codeword by the reference decoder, else the first fault.
std::string mpBbtPageFault(const std::vector<u8>& got, const std::vector<u8>& want);

// Three region: a socket's remap page without its parity (fields zero), and
// the data blocks of its program blocks (with the chains) into `map`.
std::vector<u8> threeRegionPage(const std::set<UL>& bad, UL progBlocks, std::vector<UL>* map = nullptr);
// "" when `got` has `want`'s bytes outside the parity fields and both sectors
// are BCH-16 codewords by the reference decoder, else the first fault.
std::string threeRegionPageFault(const std::vector<u8>& got, const std::vector<u8>& want);

}  // namespace testkit
