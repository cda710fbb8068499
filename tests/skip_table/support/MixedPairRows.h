// Rows and independent page builders of "Mixed style Multiple Partition"
// (table pages of 528-byte sectors with a ten-byte Reed-Solomon code) and
// "Skip in Partitions with Table" (pair skipping, block-map slots with a
// 13-byte BCH code per sector).
#pragma once
#include <set>
#include <string>
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

// The rows, in registry order.
void mixedPairRows(std::vector<SchemeRow>& rows);

// The ten check bytes of 512 bytes, worked by long division over GF(2^10)
// (x^10 + x^3 + 1) by (x + a)(x + a^2) .. (x + a^8): byte 0 the highest
// coefficient, the check symbols p0 .. p7 packed from bit 0.
std::vector<u8> rs10Ref(const u8* data);

// The mixed-style table page of device block `dev` on a part of `devBlocks`
// blocks over the image page `image` (main + spare bytes, 8-bit bus): every
// whole 528-byte sector with 0xFF data, the bad blocks' pairs cleared (page
// 0's sectors cover blocks 2048 j ..), the signature ("Bbt0" on the last
// device block, else "1tbB") at 514, version 1 at 1040, the check bytes at
// 518 of every sector.
std::vector<u8> mixedTablePage(std::vector<u8> image, const std::set<UL>& bad, UL dev, UL devBlocks);

// The pair-skipping map of one socket: logical pairs of [0, S) from physical
// 0 and of [S, devBlocks - F) from physical S onto the pairs without a bad
// block, walked block by block; then the free pairs while the physical pair
// lies inside the part. All ones: not mapped. `freePairs` counts the latter.
std::vector<UL> pairMap(const std::set<UL>& bad, UL devBlocks, UL S, UL L, UL F, UL* freePairs = nullptr);

// "" when `got` is the pair-skipping table page of table block `block`, page
// `page` over `image`, for a socket with bad blocks `bad`, worked from the
// format (slots from pairMap; every coded sector a codeword by the reference
// decoder after undoing the byte swaps), else the first fault.
std::string spwtPageFault(const std::vector<u8>& got, const std::vector<u8>& image, const std::set<UL>& bad, UL block,
                          UL page, const Geometry& g, UL S, UL L, UL D, UL F);

}  // namespace testkit
