// The "Generic MPF NFC BBT ECC" schemes of the Xilinx (0x121) and MPC8313
// (0x123) controllers: an independent builder of their table pages (entries,
// signature, the x16 swap, each chunk's 3-byte code worked from the P0/P1
// parities one data bit at a time) and their sweep rows.
#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "LayoutChecker.h"

namespace gmpfbbt {

constexpr UL kXilinx = 0x121, kMpc8313 = 0x123;

// Page 0 of logical block `logical` as generated for socket s at physical block phys, or null.
const testkit::PageSource* generatedAt(const testkit::Layout& L, int s, UL phys, UL logical);

// The tables check of a row: for every socket in the job that passes, page 0
// of the main table (logical block D - 1) and, `withMirror`, of the mirror
// (D - 2) as generated, against `want` (s, mirror, the page got). A table
// block the walk did not reach is a fault unless `walkOptional`.
using WantPage = std::function<std::vector<u8>(int s, bool mirror, const testkit::PageSource& got)>;
void checkTablePages(const testkit::SchemeHarness& h, const testkit::Layout& L, std::vector<std::string>& faults,
                     bool withMirror, bool walkOptional, const WantPage& want);

// The 3-byte code of the 512 bytes at data in scheme id's packing.
std::vector<u8> refCode(UL id, const u8* data);

// Page 0 of the main table (`mirror` false, "Bbt0") or the mirror ("1tbB") as
// scheme id writes it on geometry g for a socket with these bad blocks.
std::vector<u8> refTablePage(UL id, const testkit::Geometry& g, const std::set<UL>& bad, bool mirror);

// The geometry each scheme's table is made for: 2048 + 64 bytes (Xilinx) or
// 512 + 16 bytes (MPC8313) a page, `blocks` blocks, 8 or 16 bits wide.
testkit::Geometry tableGeometry(UL id, UL blocks = 64, UC width = 8);

// The sweep row: three partitions, the last the table partition ("BBT
// Enabled" 0) with both table blocks selected; its tables check compares each
// socket's generated pages with refTablePage over the socket's listed bad blocks.
testkit::SchemeRow row(UL id);

}  // namespace gmpfbbt
