// Rows and table checks of the i.MX boot work-space schemes "Skip_MX31" and
// "Skip_MX51" and of the table scheme "Skip_iMX51_2Kpage": the template put
// into the image's block D - 4, each socket's copy and table pages worked out
// here from its bad blocks (plain skip, the highest good blocks) and checked
// byte for byte, their codes against the code definitions.
#pragma once
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

// The rows, in registry order.
void imxBootRows(std::vector<SchemeRow>& rows);

namespace imxboot {
// The row geometries: "Skip_MX31" 2048 + 64 bytes of 8 pages a block (8 or
// 16 bits), "Skip_MX51" 4096 + 224 bytes of 4 pages, "Skip_iMX51_2Kpage"
// 2048 + 64 bytes of 4 pages; 64 blocks, 6 bad blocks allowed, the image as
// large as the part.
Geometry mx31Geometry(UC width = 8);
Geometry mx51Geometry();
Geometry imx51_2kGeometry(UC width = 8);

// Template entries of the rows: {selector, block}.
struct Entry {
    u32 selector, block;
};
// "Skip_MX31": entry 0 (1, 3), entry 1 free naming 0xABCDEF, entry 9 used
// with an all-ones selector naming block 10, the rest free naming 0.
std::vector<Entry> mx31Entries();
// "Skip_MX51": entry 0 (1, 2), entry 1 (1, 5): entry 2 names 0, so block 5
// carries the "BADT" page; entry 9 used naming block 0.
std::vector<Entry> mx51Entries();
constexpr u32 kMx51BadtBlock = 5;
// Offset of entry j's fields in the work space with `gap` spare bytes.
std::size_t entryAt(std::size_t j, std::size_t gap);
// Writes the signature and `entries` into a work-space template.
void putTemplate(std::vector<u8>& ws, std::size_t gap, const std::vector<Entry>& entries);

// Rank-k good block counted up from 0, and the k-th highest good block, of a bad set.
UL goodUp(const std::set<UL>& bad, UL k);
UL goodDown(const std::set<UL>& bad, UL k, UL dev);

// The checks of one socket's generated pages, for the schemes' own tests too:
// `got` the copy (pages 0 .. n - 1 joined), `tmpl` the template.
void mx31Copy(const std::vector<u8>& tmpl, const std::vector<u8>& got, const std::set<UL>& bad, UL dev, UL max,
              const std::vector<Entry>& entries, const std::string& who, std::vector<std::string>& faults);
void mx51Copy(const std::vector<u8>& tmpl, const std::vector<u8>& got, const std::set<UL>& bad, UL dev, UL max,
              const std::vector<Entry>& entries, const std::string& who, std::vector<std::string>& faults);
// The "BADT" page from its image page.
void mx51Badt(const std::vector<u8>& image, const std::vector<u8>& got, const std::set<UL>& bad, const std::string& who,
              std::vector<std::string>& faults);
// A table page: two bits a block, the signature, the code, 0xFF beyond.
void imx51Table(const std::vector<u8>& got, const std::set<UL>& bad, UL dev, bool mirror, const std::string& who,
                std::vector<std::string>& faults);
// The i.MX51 BCH codes undone (16-bit little-endian words from bit 15, the
// message inverted, the parity inverted): true when `n` bytes at `d`
// followed by the code at `code` form a codeword of the t-error code.
bool mx51Codeword(const u8* d, std::size_t n, const u8* code, int t);
// The NFC Hamming codes of a 528-byte sector from the line and column parities.
std::vector<u8> nfcCodes(const u8* sector);

// The table checks of the rows.
void mx31Tables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults);
void mx51Tables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults);
void imx51_2kTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults);
}  // namespace imxboot

}  // namespace testkit
