// Rows and page checks of the partition schemes that keep bad-block records
// of their own on the part: "Skip MPF KWMZ" (list and status pages in block
// 0, CRC-16 and BCH-8 coded), "TAMSOR Multiple Partition style" (main and
// mirror tables in 540-byte units with the 10-bit Reed-Solomon code) and
// "NewPLV MP With BBT" (tables with two bits a block and a 3-byte Hamming
// code, partitions filled from their end). Every expected page is worked
// out here from the format, apart from the schemes' code.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

void partitionBbtRows(std::vector<SchemeRow>& rows);

// "QMP Partition N" Start, End, Length (and Attribute when `attributes` is
// not empty) for partitions 1 .. 16; those past `parts` not used.
struct QmpPart {
    UL start, end, length;
};
void qmpSettings(sim::Host& host, const std::vector<QmpPart>& parts, const std::vector<UL>& attributes = {});

// ---- Skip MPF KWMZ ----
// The list page (pages 0 to 2 of block 0) and status page (page 3) of a
// socket with bad blocks `bad`, main then spare; the BCH fields are 0xFF.
std::vector<u8> kwmzListPage(const std::set<UL>& bad, UL mainBytes, UL spareBytes);
std::vector<u8> kwmzStatPage(UL listed, UL mainBytes, UL spareBytes);
// "" when `got` has the bytes of `want` outside the four BCH fields and each
// field is the BCH-8 codeword of its sector by the reference decoder.
std::string kwmzPageFault(const std::vector<u8>& got, const std::vector<u8>& want, UL mainBytes);

// ---- TAMSOR Multiple Partition style ----
// The ten check bytes of `len` message bytes by libfec: each byte complemented
// is a symbol of GF(2^10) x^10 + x^3 + 1 (roots alpha^1 .. alpha^8), the first
// the highest; the check symbols from x^7 down, complemented, packed as one
// little-endian stream of 10-bit fields.
std::vector<u8> tamsorCheck(const u8* msg, std::size_t len);
// A table page of `devBlocks` blocks (4320 bytes, as on an 8-bit part) with
// bad blocks `bad`: the map in 540-byte units, the descriptor at 522 and every
// code.
std::vector<u8> tamsorPage(const std::set<UL>& bad, bool main, UL devBlocks);
// The main (n = 0) and mirror (n = 1) table blocks of a socket: its n-th good
// block from the top.
UL tamsorLocation(const std::set<UL>& bad, UL devBlocks, UL n);

// ---- NewPLV MP With BBT ----
// The 3-byte code of 512 bytes worked from the line and column parities:
// ~LP7..~LP0, ~LP15..~LP8, ~CP5..~CP0 ~LP17 ~LP16.
std::vector<u8> plvCode(const u8* data);
// The table page of a socket with bad blocks `bad` (main then spare): pair
// 10 for each, the codes at spare 16j + 2, the copy's signature at spare 8,
// the version's low byte at 12.
std::vector<u8> plvPage(const std::set<UL>& bad, bool main, UL version, UL mainBytes, UL spareBytes);
// The row's partitions and Attributes: one upward, two packed against their End.
std::vector<QmpPart> plvParts(const Geometry& g);
std::vector<UL> plvAttributes();

}  // namespace testkit
