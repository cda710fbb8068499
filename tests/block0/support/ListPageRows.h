// Rows and table checks of the skip schemes that write lists or tables of a
// socket's bad blocks: "Marlowen Mode4 style" and "Marlowen Mode5 style" (the
// list page on every page of block 0), "Skip Cedrix" (the list page at block 0
// page 15 with its CRC), "Skip with HKT" (the header pages of the four top
// blocks) and "Skip BBT" (block 0's table of every logical block).
#pragma once
#include <set>
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

// The rows, in registry order.
void listPageRows(std::vector<SchemeRow>& rows);

// Expected pages, worked from the format tables and a socket's bad blocks.
// The Mode4 (mode 4) or Mode5 (mode 5) list page of `pageBytes` bytes.
std::vector<u8> modeListPage(int mode, const std::set<UL>& bad, UL pageBytes);
// The Cedrix list page: header, list, end marker, fill, and the CRC (worked
// bit by bit as CRC-32/MPEG-2) at spare 0-3 (2048-byte main areas) or 1-4.
std::vector<u8> cedrixListPage(const std::set<UL>& bad, UL mainBytes, UL pageBytes);
// Page `page` of the Skip BBT table: entry i the i-th good block, entries
// from N - m on 0xFFFF.
std::vector<u8> skipBbtPage(const std::set<UL>& bad, UL n, UL page, UL mainBytes, UL pageBytes);
// The HKT header page of a socket from the image's page: block number,
// count, table entries with the K rule, top entry, sector codes (worked bit
// by bit from the line and column parities).
std::vector<u8> hktHeaderPage(const std::set<UL>& bad, std::vector<u8> image);
// The (d - 1)-th good block counted down from the part's top (d = 1..4).
UL topGood(const std::set<UL>& bad, UL devBlocks, UL d);

}  // namespace testkit
