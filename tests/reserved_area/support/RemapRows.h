// Rows and table checks of the simple remap and skip layouts: "File System
// style" (its map page in block 0, page 0), the VUL no-map boot areas, QOB,
// "Skip HCC EFFS" (its bad-block page in the last page of block 0) and the
// Segger emFile skip layout.
#pragma once
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

// The rows, in registry order.
void remapRows(std::vector<SchemeRow>& rows);

// Table checks, for the schemes' own tests too.
// Each socket's map page: the image's first eight bytes, then one (bad block,
// replacement) pair per listed block in list order, each replacement the
// k-th RBA block not listed counted up from D - M and the block its bad block
// translates to; 0xFF to the end of the page.
void fsTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults);
// Each socket's bad-block page: signatures, count, list, CRC and position code
// (worked bit by bit here), and the translation of every selected block the
// skip over the list it names.
void hccTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults);

// The HCC page CRC and position code, bit by bit as described: a reference
// of the tests.
u32 hccCrcBitwise(const u8* d, std::size_t n);
u32 hccPositionBitwise(const u8* d, std::size_t n);

}  // namespace testkit
