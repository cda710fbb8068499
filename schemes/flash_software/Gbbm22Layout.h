// What the two GBBM v2.2 schemes share: six control blocks (two free blocks,
// two UPCB blocks, two LPCB blocks), four-sector maps, the "XSRPARTI" and
// EVEM pages in 28 pages of the host work space, and the hand-out with the
// inverted EccGen3 of every sector on large pages. The scheme classes keep
// their slots and names and call these.
#pragma once
#include "BadBlockMgr.h"
#include "XsrControlPages.h"

namespace gbbm22 {

// The variant of a scheme whose raises carry `file`.
XsrVariant Variant(const char* file);

// Slot 1's body.
void Initialize(BadBlockMgr& m, XsrControlPages& x, const XsrVariant& v);
// Slot 7's body for control blocks and user blocks, after its range check.
void PageDataGet(BadBlockMgr& m, XsrControlPages& x, const XsrVariant& v, UL block, UL page,
                 BadBlockMgr::DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi);
// The hand-out of 512-word pages (8-bit, or 16-bit with the first sector
// copied), kinds UPCB 0, PARTI 1, LPCB 2, UBMP 3, LBMP 4: the two free blocks
// erased (one buffer), the UPCB header, the UBMP map, the LPCB header, the
// partition page and the LBMP map by page.
std::span<const xsr::RuleRow> SmallRows(bool wide);
// The range check of slot 7 (40 at its lines).
void PageRangeCheck(BadBlockMgr& m, const XsrControlPages& x, const XsrVariant& v, UL block, UL page);

}  // namespace gbbm22
