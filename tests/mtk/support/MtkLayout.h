// Settings of the MTK file-transfer schemes ("MTK File Trans format" 0x63,
// "MTK NAND FDM 4.5" 0x9D), the image's FS region table, the reference
// spare codes worked bit by bit (tests/support/kit/RefParity), and the layout of
// their sweep rows with the check of their generated pages.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "LayoutChecker.h"

namespace testkit::mtkrows {

constexpr UL kUnused = 0xFFFFFFFF;

struct Part {
    UL start = kUnused, size = 0, code = 0, mflag = 0, max = 0;
};

// Partitions 1 to 16 (those not given: start all ones, the rest 0); for the
// FDM 4.5 scheme also the max-blocks settings, "Version" and "Feature set".
void setParts(sim::Host& host, const std::vector<Part>& parts, bool fdm45, UL version = 0, UL feature = 1);

// Little-endian u32 fields of page bytes.
u32 le32(const std::vector<u8>& b, std::size_t at);
void put32(std::vector<u8>& b, std::size_t at, u32 v);
// The n-th block (from 0) at or after `from` that the bad set does not hold.
UL goodFrom(const std::set<UL>& bad, UL from, UL n);

// A FOTA partition-table page over the image page's bytes: the count, the
// entries of partitions 3, 4, ... (three u32 each, from byte 8), zeros to
// byte 127, 16 bytes of 0xFF, zeros to byte 267, then the sum of the 67 words
// before it.
void fotaTable(std::vector<u8>& b, u32 count, const std::vector<u32>& entryWords);

// The FS region table's values as the image's bytes: little-endian u32
// values from byte 0 of image block `block`'s bytes.
void putTable(std::vector<u8>& blockBytes, const std::vector<UL>& values);

// The spare codes of the MTK pages, from the line and column parities of
// their definition: GetECCVal of 512 bytes, make_ecc_256_ECC2 of 256 bytes,
// make_ecc_8_ECC2 of 8 bytes.
std::vector<u8> refEcc512(const u8* data);
std::vector<u8> refEcc256(const u8* data);
std::vector<u8> refEcc8(const u8* data);
// The spare sum: the u16 sum of the first (n / 2) - 1 little-endian words.
u16 refSpareSum(const u8* spare, UL n);

// The rows' layout on geometry g (image blocks I): partitions 1 [0, 2),
// 2 from 2, 3 and (FDM 4.5) 4 code partitions up to F = I / 2 - 1 less a
// gap, the FS partition at F with two regions and L = I - F - 4 logical
// blocks, its table at block F + L + 2.
struct RowLayout {
    UL F, L, R;
    std::vector<Part> parts;
    std::vector<UL> values;
};
RowLayout rowLayout(const Geometry& g, bool fdm45);
// The two sweep rows: 0x63, and 0x9D with "Feature set" 0 and "Version" 2.
void mtkRows(std::vector<SchemeRow>& rows);
// "MTK_MTD_MP" (0xD5): partitions 0 [0, a) at block 0, 1 [a, 2a) at a + 4,
// 2 not used (two blocks), 3 four blocks at 2a + 8, with a = I / 3; the rest
// of the image belongs to no partition.
void mtdMpSettings(sim::Host& host, const Geometry& g);
SchemeRow mtdMpRow();
// "MTK Android Nand Writer 6516" (0xEE): the re-mark block on the last block
// of every passing socket, its marker pages (mark position `pos`), erased
// pages and the socket's big-endian bad-block list, worked here.
std::vector<u8> remarkPage(const Geometry& g, UL page, UL pos, const std::set<UL>& listed);
SchemeRow mtk6516Row();
// "ZNQ NAND Training" (0x94): the replacements, table blocks and table
// pages (without their spare code) worked here from socket s's listed blocks.
struct ZnqTables {
    std::map<UL, UL> replacement;  // replaced block -> reserved block
    UL next = 0;                   // the next free reserved block
    UL top = 0, second = 0;        // the table blocks
    std::vector<u8> mask, table;
};
ZnqTables znqTables(UL devBlocks, UL bbtSize, UL maskSize, const std::set<UL>& listed);
void znqSettings(sim::Host& host, UL bbtSize, UL maskSize);
// The table-page code, worked bit by bit: over the bits x = 8 x byte + bit of
// a 256-byte chunk, the parity of those with bit i of x set (first value) and
// clear (second), 11 bits each; and both values of the first 2048 main bytes
// placed in the spare area at 16 (j / 2) + 8 + 4 (j % 2), little-endian.
std::pair<u16, u16> znqRefCode(const u8* chunk);
void znqRefSpare(std::vector<u8>& page, UL mainBytes);
SchemeRow znqRow();

// Each passing socket's generated pages against the row's settings and the
// translation: header entries, mark page, block list, FOTA pages and the
// region pattern blocks with their counts.
void mtkTables(const SchemeHarness& h, const Layout& L, bool fdm45, std::vector<std::string>& faults);

}  // namespace testkit::mtkrows
