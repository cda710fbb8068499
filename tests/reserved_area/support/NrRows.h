// Rows and the table check of the NR relocation-table schemes (0x6C, 0xC9,
// 0xF8, 0xE1, 0xE6, 0xE9, 0x11E): a reserve of N blocks [Next - N, Next), the
// "NR" table page in the last page of block 0.
#pragma once
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

// What a job of an NR scheme sets, and what its table check expects.
struct NrSettings {
    UL n = 15;             // blocks in the reserve
    UL next = 0;           // the block above it (0: the device's block count)
    bool bootRom = false;  // "RBA area" settings
    bool down = true;      // replacements counted down from Next - 1, else up from Next - N
    UL spareArea = 1;      // "Spare area"
    UL forceFF = 0;        // "MON: Force filling FF to reserved bad block tables"
    // Spare bytes (offsets in the 64-byte spare area) the scheme's code may
    // change in the table page; every other byte from 4N + 4 on is the image's.
    std::vector<std::pair<UL, UL>> codeFields;  // [first, last]
};

// 2048 + 64-byte pages of 64 pages a block, 4096 blocks, at most 16 bad
// blocks a socket, an image of 48 blocks, on either bus width.
Geometry nrGeometry(UC width);

void setNrSettings(sim::Host& host, const Geometry& g, const NrSettings& nr);
// The block above the reserve on geometry g.
UL nrNext(const Geometry& g, const NrSettings& nr);

// Each passing socket's table page, decoded on the bus width of the part: "NR",
// its listed count, one (bad block, replacement) entry per listed block in
// ascending order, each replacement worked out here (0xFFFF for a block in the
// reserve, else the rank-th block not listed counted from the reserve's top
// down, or from its start up), inside the reserve and the block the bad block
// translates to; 0xFF to byte 4N + 3, the image's bytes after it but in the
// code fields. Every other selected block stays in place, and no block of the
// reserve is selected.
void nrTables(const SchemeHarness& h, const Layout& L, const NrSettings& nr, std::vector<std::string>& faults);

// The rows, in registry order.
void nrRows(std::vector<SchemeRow>& rows);

}  // namespace testkit
