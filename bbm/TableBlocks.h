// Helpers of the schemes that keep tables of their own on the part: where a
// socket's table blocks lie (its good blocks counted from the top), the host
// work space the table pages are built in, and the guard that keeps image
// data off the table blocks.
#pragma once
#include <functional>
#include <initializer_list>
#include <span>

#include "BadBlockMgr.h"

namespace tableblocks {
constexpr UL kNone = 0xFFFFFFFFu;

// The n-th good block (n = 0: the highest) counting down from `top` and not
// below `floor`, passing over the ascending bad blocks `bad` (i), i below
// `listed` (a block listed twice counts once). kNone when fewer than n + 1
// blocks of [floor, top] are good.
template <class BadAt>
UL NthGoodFromTop(BadAt bad, UL listed, UL n, UL top, UL floor = 0) {
    UL i = listed;
    for (u64 b = u64(top) + 1; b-- > floor;) {
        while (i > 0 && bad(i - 1) > b) --i;
        if (i > 0 && bad(i - 1) == b) continue;
        if (n-- == 0) return UL(b);
    }
    return kNone;
}
// The same over socket s's bad-block list.
UL NthGoodFromTop(const BadBlockMgr& scheme, int s, UL n, UL top, UL floor = 0);

// Bytes of `blocks` whole blocks plus `pages` pages (main plus spare) of the
// scheme's part.
u64 GeometryBytes(const BadBlockMgr& scheme, u64 blocks, u64 pages = 0);

// The host work space (all the bytes the host reports). One smaller than
// `need` bytes raises 545 with `prefix` followed by "Work Space not large
// enough, check Database !!!" at the caller's line and file.
std::span<UC> WorkSpace(BadBlockMgr& scheme, u64 need, US line, const char* file, const char* prefix = "");

// The guard after the maps are built: on every active socket, each logical
// block below `blocks` that the host selected for programming, other than
// the `tables` blocks, must land (`phys` (s, logical); kNone = nowhere, the
// socket sits the block out) inside the device, off the physical blocks the
// table blocks land on and off the socket's listed bad blocks. A socket where
// one does not is failed with operation 6 and a line naming the block, once.
// Returns the sockets failed.
u16 GuardTableBlocks(BadBlockMgr& scheme, UL blocks, const std::function<UL(int s, UL logical)>& phys,
                     std::initializer_list<UL> tables);
}  // namespace tableblocks
