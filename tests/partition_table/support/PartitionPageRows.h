// Rows and page checks of the partition schemes that write a page of their
// own into the image's blocks: "T8100 Multiple Partition style" (signature
// and bad-block pages in the last logical block, BCH-4 coded), "BBM JQR" (the
// table page with its replacement table in the table partition) and "Skip ECC
// BL" (the boot list over page 0 of block 0, with the SmartMedia code of its
// first 2048 bytes).
#pragma once
#include <array>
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

// The JQR replacements of a socket: for each bad block i of S .. R - 1 below
// 340, in order, the next good block of R .. E - 1 below 340 (0xFFFF when
// none is left).
std::vector<std::pair<UL, UL>> jqrReplacements(const std::set<UL>& bad, UL S, UL R, UL E);
// The JQR table page of a socket, worked from the format: header with its
// sums, the table and replacement table, 0xFF, the complemented Hamming code
// of each 512-byte sector at spare d x k + 2 (from the line and column
// parities), "BM", zero, the length and the spare sum.
std::vector<u8> jqrTablePage(const std::set<UL>& bad, UL S, UL R, UL E, UL mainBytes, UL spareBytes);
// The JQR row's partitions: {Start, End, Size, ID} from setting 1 on.
std::vector<std::array<UL, 4>> jqrRowPartitions(const Geometry& g);
void jqrSettings(sim::Host& host, const std::vector<std::array<UL, 4>>& parts);

}  // namespace testkit
