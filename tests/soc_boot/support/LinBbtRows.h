// "Multi-Partition w NFC an BBT" (0xa0): an independent builder of its table
// page (two bits per block, "Bbt0" at byte 512, exchanged in pairs on a 16-bit
// bus, the nine Reed-Solomon check bytes at 519 by the libfec reference)
// and its sweep row.
#pragma once
#include <set>
#include <vector>

#include "LayoutChecker.h"

namespace linbbt {

constexpr UL kId = 0xa0;

// The table page of a socket with these bad blocks on geometry g (main plus
// spare bytes).
std::vector<u8> refTablePage(const testkit::Geometry& g, const std::set<UL>& bad);

// Three partitions over the part ([0, d/4), [d/4, d/2), [d/2, d)), the first
// 3/4 of each selected; table pages on page 0 of every block from d/2. On
// this part (4096 blocks) the scheme refuses with 553.
testkit::SchemeRow row();

}  // namespace linbbt
