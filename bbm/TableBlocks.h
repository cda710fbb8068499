// Helpers of the schemes that keep tables of their own on the part: where a
// socket's table blocks lie (its good blocks counted from the top).
#pragma once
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

}  // namespace tableblocks
