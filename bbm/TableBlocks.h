// Helpers of the schemes that keep tables of their own on the part: where a
// socket's table blocks and replacements lie (its good blocks counted up or
// down from a start), the host work space the table pages are built in, and
// the guard that keeps image data off the table blocks.
#pragma once
#include <functional>
#include <initializer_list>
#include <span>
#include <type_traits>

#include "BadBlockMgr.h"

namespace tableblocks {
constexpr UL kNone = 0xFFFFFFFFu;

// Which way a rank counts from its start.
enum class Toward { Up, Down };

// The n-th block (n = 0: the first) not in the ascending list `bad` (i), i
// below `listed` (a block listed twice counts once), counting from `from`
// toward `bound` (both included). kNone when fewer than n + 1 such blocks lie
// there, i.e. the count would cross the bound (a start beyond the bound
// included).
template <class BadAt>
requires std::is_invocable_r_v<UL, BadAt, UL> UL NthNotListed(BadAt bad, UL listed, UL n, UL from, Toward dir,
                                                              UL bound) {
    if (dir == Toward::Up) {
        if (from > bound) return kNone;
        UL i = 0;
        while (i < listed && bad(i) < from) ++i;
        for (u64 b = from;;) {  // b: the next block to count
            const u64 next = i < listed ? bad(i) : u64(bound) + 1;
            const u64 end = next < u64(bound) + 1 ? next : u64(bound) + 1;
            if (n < end - b) return UL(b + n);
            n -= UL(end - b);
            if (end > bound) return kNone;
            b = next + 1;
            while (i < listed && bad(i) < b) ++i;
        }
    }
    if (from < bound) return kNone;
    UL i = listed;
    while (i > 0 && bad(i - 1) > from) --i;
    for (u64 b = u64(from) + 1;;) {                                 // blocks below b are still to count
        const u64 next = i > 0 ? u64(bad(i - 1)) + 1 : u64(bound);  // one past the next listed block
        const u64 end = next > bound ? next : u64(bound);
        if (n < b - end) return UL(b - 1 - n);
        n -= UL(b - end);
        if (end <= bound) return kNone;
        b = next - 1;
        while (i > 0 && bad(i - 1) >= b) --i;
    }
}
// The same over socket s's bad-block list.
UL NthNotListed(const BadBlockMgr& scheme, int s, UL n, UL from, Toward dir, UL bound);

// The n-th good block (n = 0: the highest) counting down from `top` and not
// below `floor`, over the ascending list `bad` (i), i below `listed`. kNone
// when fewer than n + 1 blocks of [floor, top] are good.
template <class BadAt>
UL NthGoodFromTop(BadAt bad, UL listed, UL n, UL top, UL floor = 0) {
    return NthNotListed(bad, listed, n, top, Toward::Down, floor);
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
// table blocks land on, off the socket's listed bad blocks and off a block an
// earlier selected logical block takes. A socket where
// one does not is failed with operation 6 and a line naming the block, once.
// Returns the sockets failed.
u16 GuardTableBlocks(BadBlockMgr& scheme, UL blocks, const std::function<UL(int s, UL logical)>& phys,
                     std::initializer_list<UL> tables);
}  // namespace tableblocks
