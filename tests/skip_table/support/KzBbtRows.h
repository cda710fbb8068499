// Rows and the table check of the two-copy table family ("Skip_KZ_BBT",
// "Skip_KZ_BBT_MPF" and the four "Skip KZ BBT MPF" members): each socket's
// BBT0 and BBT1 pages, decoded here from the definitions (header fields, two
// bits per block, Hamming256Ecc2 bit by bit, every Bch18Ecc1k sector a
// codeword of the reference decoder), on the blocks the top-good rule gives.
#pragma once
#include <vector>

#include "LayoutChecker.h"
#include "RefBch.h"

namespace testkit {

// The rows, in registry order.
void kzBbtRows(std::vector<SchemeRow>& rows);
// The row of member `id` (0xE3, 0xF4, 0x110, 0x12F, 0x135, 0x13A) on geometry g.
SchemeRow kzBbtRow(UL id, const Geometry& g);
// The rows' geometry: 64 blocks of four 2048 + 64-byte pages.
Geometry kzBbtGeometry(UL mainWords = 2048, UL spareWords = 64, UC width = 8);

namespace kzref {
// Hamming256Ecc2 of 256 bytes, from its definition over the bit addresses.
u16 hamming(const u8* d);
// Where logical block dev - 1 - n goes by the walk from the top over `bad`:
// the n-th good block (0: the highest).
UL goodFromTop(const std::set<UL>& bad, UL dev, UL n);
// The page a member builds before its ECC: header (copy 0 or 1) or map page.
std::vector<u8> header(std::size_t pageBytes, UL zeroRun, UL copy, UL mapLength, UL entries);
std::vector<u8> map(std::size_t pageBytes, std::size_t mainBytes, const std::set<UL>& bad);
// The Bch18Ecc1k field.
const refbch::Field& bch18Field();
// True when the 1024 data bytes and the 32 ECC bytes form a codeword (bits 4-7
// of the last ECC byte zero).
bool bch18Codeword(const u8* data, const u8* ecc);
// The two-sector image of a page whose data (first 2048 bytes) is `data`
// checked: data in place, both sectors codewords, the rest of the page as data.
// Empty when it holds; else what differs.
std::string checkTwoSector(const std::vector<u8>& page, const std::vector<u8>& data);
}  // namespace kzref

// The table check of member `id`: BBT0 on the highest good block, BBT1 on the
// next, each with the pages the member serves.
void kzBbtTables(UL id, const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults);

}  // namespace testkit
