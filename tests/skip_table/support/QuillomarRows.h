// Rows and references of the management-page schemes "Quillomar2" (0x33) and
// "Quillomar2" (0x41, language count): the management page and the layout's
// block map worked from the format tables and a socket's bad blocks, and the
// line/column parity code worked bit by bit.
#pragma once
#include <array>
#include <set>
#include <vector>

#include "LayoutChecker.h"

namespace testkit::quillomar_ref {

constexpr UL kMgmt = 0x33, kLanguage = 0x41;

// The 24-bit code of n bytes (n = 128 or 4), bit by bit from its definition.
u32 parity(const u8* data, u32 n);
// The first good block from x, and the first start y >= x of n good blocks.
UL firstGood(const std::set<UL>& bad, UL x);
UL runOf(const std::set<UL>& bad, UL n, UL x);

// The layout's numbers of one socket.
struct Numbers {
    std::vector<UL> runs;                   // R0..R7 or W0..W9
    std::vector<std::array<UL, 2>> groups;  // Fm, Sm
    UL d0 = 0;
};
Numbers numbers(UL id, const std::set<UL>& bad, UL devBlocks, UL groups);
// Groups of the layout (0x41: the language count).
inline UL groupCount(UL id, UL language) { return id == kMgmt ? 3 : language; }

// The management page of a socket (main plus spare bytes).
std::vector<u8> mgmtPage(UL id, const std::set<UL>& bad, const Geometry& g, UL language = 4);

// The block map of a socket by the layout's tables: the block a logical block
// lands on, all ones where bad blocks push it out of its region (or it would
// take a bad shared block).
UL mapped(UL id, const std::set<UL>& bad, UL devBlocks, UL language, UL block);

// The rows, in registry order.
void quillomarRows(std::vector<SchemeRow>& rows);

}  // namespace testkit::quillomar_ref
