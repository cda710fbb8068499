// The boot storage area of the VUL no-map schemes: blocks 0 to A - R - 1 hold
// the image, A - R to A - 1 are the replacement pool, nothing is written from
// A on and no table is written at all: the k-th bad block of the image area
// takes the k-th pool block not listed, counted down from A - 1, as the
// part's reader counts them. A and R come from the part's geometry.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "BadBlockMgr.h"

namespace vul {

class BootArea {
public:
    // Picks the geometry row of the part (40 "Device with these parameters is
    // not found in table" at `notFoundLine` otherwise) and makes the four maps.
    // A pool that runs out raises 40 at `poolLine`; both with `file`.
    BootArea(BadBlockMgr& m, const char* file, US notFoundLine, US poolLine);
    BootArea(const BootArea&) = delete;
    BootArea& operator=(const BootArea&) = delete;

    // Members of the schemes, in their order.
    UL m_BootAreaBlocks = 0;                           // A
    UL m_PoolBlocks = 0;                               // R
    std::unique_ptr<UL[]> m_pBootMap[MAX_SOCKET_NUM];  // A entries each: boot-area block -> physical block

    // Initialize, after the base's: deselects A - R to the part's last block
    // and commits the selection. A part smaller than A is refused (553): its
    // pool would lie beyond it.
    void Select();
    // Power-up after the base checks, whose result is `checked`: a socket for
    // which `overLimit` (s) gives a line posts it, is failed with operation 6
    // and gets no map; every other socket is mapped. Returns `checked`, or 1
    // when a failure left the host without sockets.
    int MapSockets(int checked, const std::function<std::string(int s)>& overLimit);
    // The map of socket s: identity, each bad block of the image area replaced
    // from the top of the pool (40 when the pool runs out).
    void MapSocket(int s);
    // A failed socket's map: no physical block anywhere.
    void Unmap(int s);
    // Map entries; all ones from A on.
    void Translate(UL block, UL* phys) const;
    UL NumBlocksProg() const;

private:
    BadBlockMgr& m_m;
    const char* m_file;
    US m_poolLine;
};

}  // namespace vul
