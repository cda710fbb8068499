// Settings of the "Ruskara Bad Block Management" scheme (0x76), the layout of
// its sweep row, and the decoding of its system pages back into the system
// block image, checked against the translation.
#pragma once
#include <string>
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

// The three area sizes (boot and DMSS, data 1, data 2); a negative size is not set.
void setRuskaraSizes(sim::Host& host, long boot, long data1, long data2);

// A 2048 + 64 part of 4096 blocks of 8 pages; boot 10, data 1 20, data 2 76
// blocks, the image reaching the end of data 2 (block 1099).
SchemeRow ruskaraRow();

// The 16384-byte system block image from block 0's eight 2112-byte pages:
// each 528-byte piece's data part with its 4-byte groups put back, slice
// bytes 2000-2003 of pages 0 and 1 from piece 0.
std::vector<u8> ruskaraImageFromPages(const std::vector<std::vector<u8>>& pages);

// Each passing socket's system block image: its texts and partition entries,
// and every table listing exactly the bad blocks that its area's blocks skip
// in the translation (block x 16, ascending).
void ruskaraTables(const SchemeHarness& h, const Layout& L, UL boot, UL data1, std::vector<std::string>& faults);

}  // namespace testkit
