// Rows and the tables check of the composite schemes (0x117, 0xEC): a
// FlashFX 4.1 area from outer block `base` on, whose two map pages carry the
// composite's spare signature and are decoded in the area's numbers against
// the listed bad blocks and the composite's translation.
#pragma once
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

void compositeRows(std::vector<SchemeRow>& rows);

// The 0x117 row's layout: 256 blocks, partitions 0-31, 32-63 and the FlashFX
// area `fxStart`-255, data offset `offset` blocks.
Geometry fx4Geometry();
void fx4Settings(sim::Host& host, const Geometry& g, UL fxStart = 64, UL offset = 0);

// The 0xEC row's layout: 256 blocks, a Monahans area of m blocks, a reserve
// of r at the end; the FlashFX area's map copy 0 at outer block monFxMapBlock.
Geometry monFxGeometry(UC width);
void monFxSettings(sim::Host& host, const Geometry& g, UL m, UL r);
UL monFxMapBlock(const Geometry& g, UL m, UL r);
void monFxRows(std::vector<SchemeRow>& rows);

// The map pages of the FlashFX area [base, areaEnd) (outer numbers), map
// copy 0 at outer block `x`; `dataFrom` is the first outer block of its data.
void compositeFxTables(const SchemeHarness& h, const Layout& L, UL base, UL areaEnd, UL dataFrom, UL x,
                       std::vector<std::string>& faults);

}  // namespace testkit
