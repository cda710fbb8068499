// Row and table check of "Pristane RBA style": the header page and the table
// page of block 0 per socket, worked from the settings and the bad blocks
// (replacements counted down from the next block, the sector's CRC byte and
// Hamming word re-derived bit by bit), and the translation.
#pragma once
#include <set>
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

constexpr UL kPristane = 0xDE;

SchemeRow pristaneRow();
// The row's settings: IDs 0x2C, 0x75 and `reserve` reserved blocks.
void pristaneSettings(sim::Host& host, UL reserve);

// Replacement of each listed block (ascending list): next - its rank from 1.
std::vector<std::pair<UL, UL>> pristaneReplacements(const std::set<UL>& bad, UL next);
// A 32-bit value in swap mode `mode`'s byte order.
std::vector<u8> pristaneValue(UL v, UL mode);
// The sector's spare slot: 0x00, the CRC byte three times, the Hamming word
// three times, each worked bit by bit from the sector in reversed 4-byte groups.
std::vector<u8> pristaneSlot(const u8* sector);
// Page 0 (`table` false) or the table page of block 0 as the scheme hands it
// to a socket with `bad`, over the image page: header fields or entries, and
// the sector's slot.
std::vector<u8> pristanePage(const Geometry& g, std::vector<u8> image, const std::set<UL>& bad, bool table, UL reserve,
                             UL next, UL mode = 2);

}  // namespace testkit
