// Rows and table checks of the Movro block-map schemes: "ADI With Movro
// System" (0xA3: boot map, map blocks skipped upward, replacements from the
// top, map sectors with the ADI code in the spare) and "MTK_MTD_MP" (0xD6:
// two map blocks at the bottom of M + 2 reserved blocks). The maps are worked
// out here from the bad blocks alone and the map pages decoded against them
// and the translation.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

constexpr UL kAdiMovro = 0xA3, kZxMovro = 0xD6;

void movroRows(std::vector<SchemeRow>& rows);
void adiMovroSettings(sim::Host& host, UL version, UL bootBlocks);

// A socket's worked map: entries (one per reserved-area block from `first`),
// the physical map blocks and each replaced data block's replacement.
struct MovroMap {
    UL first = 0;
    std::vector<u32> entries;
    std::vector<UL> mapBlocks;
    std::vector<std::pair<UL, UL>> replaced;  // data block, replacement
};
// 0xA3 on D blocks with M allowed bad blocks and V map blocks.
MovroMap adiMovroMap(const std::set<UL>& bad, UL D, UL M, UL V);
// 0xD6 on D blocks with M allowed bad blocks.
MovroMap zxMovroMap(const std::set<UL>& bad, UL D, UL M);
// The 512-byte map sector of page `page`: signature, sequence, page, entries,
// zeros and the word sum, worked byte by byte.
std::vector<u8> movroSector(const std::vector<u32>& entries, u32 sequence, u32 page);
// The ADI sector code of 512 bytes, bit by bit from the address table (bus
// width 8 or 16).
std::vector<u8> adiCode(const u8* data, int width);

}  // namespace testkit
