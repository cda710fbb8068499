// "Generic MPF NFC BBT ECC" of the i.MX35 NAND controller (0xdc): an
// independent builder of its table pages (two bits per block in 528-byte
// sectors, the signature at 512, each of the first four sectors' nine
// Reed-Solomon check bytes by the libfec reference, the x16 exchange when job
// option 8 is 0) and its sweep row.
#pragma once
#include <set>
#include <vector>

#include "LayoutChecker.h"

namespace imx35bbt {

constexpr UL kId = 0xdc;

// Page 0 of the main table (`mirror` false, "Bbt0") or of the mirror ("1tbB")
// for a socket with these bad blocks on geometry g; `swapped`: a 16-bit part
// whose job option 8 is 0.
std::vector<u8> refTablePage(const testkit::Geometry& g, const std::set<UL>& bad, bool mirror, bool swapped);

// The sweep row: three partitions, the last the table partition ("BBT
// Enabled" 0) with both table blocks selected; its tables check compares each
// socket's table pages with refTablePage over its listed bad blocks. On this
// part the table blocks lie beyond the sweep's image: the range error (40).
testkit::SchemeRow row();

}  // namespace imx35bbt
