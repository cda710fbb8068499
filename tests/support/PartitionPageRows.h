// Rows and page checks of the partition schemes that write a page of their
// own into the image's blocks: "Skip ECC BL" (the boot list over page 0 of
// block 0, with the SmartMedia code of its first 2048 bytes).
#pragma once
#include <set>
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

// The rows, in registry order.
void partitionPageRows(std::vector<SchemeRow>& rows);

// Physical block of logical block l in a partition starting at `start` on a
// socket with bad blocks `bad`, by walking the blocks one by one; all ones
// at or beyond `dev`.
UL skipWalkBlock(const std::set<UL>& bad, UL start, UL l, UL dev);

// The SmartMedia code of 256 bytes, worked bit by bit from the line and
// column parities: ~LP7..~LP0, ~LP15..~LP8, ~CP5..~CP0 1 1.
std::vector<u8> smartMediaCode(const u8* data);

// Page 0 of block 0 of "Skip ECC BL": the image page's main bytes with
// `list` (32 entries) at bytes 8 to 39, the code of each 256-byte chunk j of
// the first 2048 bytes at spare 4j, the rest of the spare 0xFF.
std::vector<u8> bootListPage(const std::vector<u8>& image, const std::vector<u8>& list, UL mainBytes);

}  // namespace testkit
