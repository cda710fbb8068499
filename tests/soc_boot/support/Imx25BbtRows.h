// "Generic MPF NFC IMX25 BBT" (0xfc): an independent builder of its table
// pages (two bits per block in 528-byte sectors, table byte i at i + 16 x
// (i / 512), "Bbt0" / "1tbB" at 512 with the code of an empty table at 519,
// the x16 swap, then the nine Reed-Solomon check bytes of sector 0 and, when
// the table reaches sector 1, of sector 1 by the libfec reference), where its
// four table blocks land, and its sweep row.
#pragma once
#include <array>
#include <set>
#include <vector>

#include "LayoutChecker.h"

namespace imx25bbt {

constexpr UL kId = 0xfc;

// The code of sector 0 of a table page listing no bad block ("Bbt0" / "1tbB"),
// worked out by libfec apart from the scheme.
extern const std::vector<u8> kMainEcc, kMirrorEcc;

// Page 0 of logical block D - 1 (`mirror` false) or D - 2 as written for a
// socket with these bad blocks on geometry g.
std::vector<u8> refTablePage(const testkit::Geometry& g, const std::set<UL>& bad, bool mirror);

// Where logical blocks D - 1 .. D - 4 land (index 0 .. 3) for these bad
// blocks: the highest good blocks of the device, top down, in order.
std::array<UL, 4> tableBlocks(UL devBlocks, const std::set<UL>& bad);

// The sweep row: `r` (three partitions over the image, the last the table
// partition) with its tables check, which compares each passing socket's table
// pages (page 0 with refTablePage, the other pages all 0xFF) and where the four
// table blocks landed with tableBlocks. Where the image ends below the device's
// top (this part in the sweep) the last partition ends with it, and the layout
// is refused.
testkit::SchemeRow row(testkit::SchemeRow r);

}  // namespace imx25bbt
