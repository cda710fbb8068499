// Rows and page checks of the partition schemes that write a page of their
// own into the image's blocks: "T8100 Multiple Partition style" (signature
// and bad-block pages in the last logical block, BCH-4 coded) and "Skip ECC
// BL" (the boot list over page 0 of block 0, with the SmartMedia code of its
// first 2048 bytes).
#pragma once
#include <set>
#include <string>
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

// The T8100 pages (2112 bytes, as the part holds them on 8 bits) without
// their check bytes: the signature page (page 0) when `bad` is null, else the
// bad-block page (page 1) of those blocks. The check fields are 0xFF.
std::vector<u8> t8100Page(const std::set<UL>* bad);
// "" when `got` (unswapped) has the data bytes of `want` and each of its five
// check fields is the BCH-4 codeword of its data by the reference decoder,
// else the first fault.
std::string t8100PageFault(const std::vector<u8>& got, const std::vector<u8>& want);

}  // namespace testkit
