// Rows and table checks of the skip schemes with a remap map and two-bit
// table in the top good blocks ("Falcrest NAND"), a block-0 byte table in the
// image's sector format ("Skip With Block0 BBT") and patched boot and list
// pages ("Skip BBT With 7ByteECC"), with the expected pages worked from the
// formats and the codes checked apart from the codecs under test.
#pragma once
#include <set>
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

// The rows, in registry order.
void skipTableRows(std::vector<SchemeRow>& rows);

// A geometry of these schemes' tests (the harness's other defaults).
Geometry tableGeometry(UL dev, UL img, UL maxBad, UL pages = 4, UL mainWords = 2048, UL spareWords = 64, UC width = 8);

// ---- "Falcrest NAND" ----
// The geometry a table page is laid out on.
struct FalcrestGeo {
    UL devBlocks, maxBad, mainBytes, spareBytes, width;  // width: bytes per bus word
    UL pageBytes() const { return mainBytes + spareBytes; }
    UL reserve() const { return devBlocks - maxBad - 5; }
    UL bbtPages() const { return (devBlocks + 4 * mainBytes - 1) / (4 * mainBytes); }
    UL bbmPages() const;
};
FalcrestGeo falcrestGeo(const Geometry& g);
// Physical block of logical `l` on a socket with bad set `bad`, with an image
// of `imgBlocks` blocks: the image on its own blocks, a bad one on its reserve
// block; the five table copies on the highest good blocks; blocks from T on
// their own number.
UL falcrestPhys(const FalcrestGeo& g, UL imgBlocks, const std::set<UL>& bad, UL l);
// Page `page` of table copy k (0 "fN0i", 1 "bB0t", 2 "t1Bb": BBT; 3 "bB0m",
// 4 "m1Bb": BBM) for a socket, its ECC worked bit by bit from the line and
// column parities of each 512-byte chunk.
std::vector<u8> falcrestTablePage(const FalcrestGeo& g, const std::set<UL>& bad, UL k, UL page);

// ---- "Skip With Block0 BBT" ----
// Physical block of logical `l` on a socket with bad set `bad`: 0 for 0, else
// l + 4 skipped from block 5.
UL block0BbtPhys(const std::set<UL>& bad, UL l);
// Table pages of block 0: 1, or enough for 28 + D stream bytes.
UL block0BbtPages(UL devBlocks, UL mainBytes);
// Page `page` of block 0 for a socket: the image page with the table stream
// (count at stream byte 24, one byte a block from 28: 0xFF good, 0xA5 bad) in
// the sectors' data (512 bytes at 12 + 525 j); the parity bytes as the image has them.
std::vector<u8> block0BbtPage(std::vector<u8> image, const std::set<UL>& bad, UL devBlocks, UL mainBytes, UL page);
// A block-0 page without its parity fields: every byte but the 13 after each sector's data.
std::vector<u8> block0BbtData(std::vector<u8> page, UL mainBytes);
// Every sector of a block-0 page is a codeword of the t = 8 code over GF(2^13)
// read from bit 0 of each byte (sector 0 with the prefix): the sectors that are not.
std::vector<UL> block0BbtBadSectors(const std::vector<u8>& page, UL mainBytes);

// ---- "Skip BBT With 7ByteECC" ----
// The skip translation from block 0.
UL bbt7Phys(const std::set<UL>& bad, UL l);
// Boot page `page` of a socket: the image page with bytes 514-516 (pages 0
// to 7: the 24-bit page address of physical `second` x 64), 517 and 518 (the
// low bytes of the two list blocks); the parity bytes as the image has them.
std::vector<u8> bbt7BootPage(std::vector<u8> image, UL second, UL list0, UL list1, UL page);
// Page 0 of a list copy: the image page with the other copy's block at 514-515
// and the bad blocks from 1 up as 16-bit entries (256 in bytes 0-511, the next
// from 528); the parity bytes as the image has them.
std::vector<u8> bbt7ListPage(std::vector<u8> image, const std::set<UL>& bad, UL other);
// The seven bytes at codeAt are the t = 4 BCH code over GF(2^13) of the n bytes
// at `at`, read from bit 7 (the reference decoder's syndromes).
bool bbt7Coded(const std::vector<u8>& page, UL at, UL n, UL codeAt);
// The image edit of a job of this scheme: 0xC9 at byte 512 of the boot
// pages, 0xBB 0xFF at 512-513 of the list pages and their entry bytes blank.
void bbt7Image(UL block, UL pagesPerBlk, UL pageBytes, std::vector<u8>& bytes);
// The scheme walks every block of the part; a job selects the image's blocks only.
void bbt7Selection(sim::Host& host, const Geometry& g);

}  // namespace testkit
