// The i.MX boot work space: a template read from the image's block D - 4,
// one copy per socket in the host work space (template at 0, copy s at
// W x (s + 1)), its entry table of logical blocks, the block map (plain skip
// below D - M, the four highest good blocks for D - 4 .. D - 1) and the
// per-socket patches. Each scheme gives its size, its sector gap and its
// patches and codes.
#pragma once
#include <functional>
#include <initializer_list>

#include "BBMgr_Skip.h"

namespace imxws {
constexpr UL kNone = 0xFFFFFFFFu;
constexpr UL kEntries = 16;
constexpr UL kFreeEntry = 255;

// The maps of the boot layouts: every entry kNone, logical blocks below
// D - M by the skip translation from block 0, and the `top` highest logical
// blocks on the socket's good blocks counted down from D - 1 (D - 1 on the
// highest; kNone where there are too few).
void MapSockets(BBMgr_Skip& m, UL* const (&maps)[MAX_SOCKET_NUM], UL top);
// Host maps of D entries each, where missing (553 when the host has none).
void AllocMaps(BadBlockMgr& m, const char* file, UL* (&maps)[MAX_SOCKET_NUM]);
void FreeMaps(BadBlockMgr& m, UL* (&maps)[MAX_SOCKET_NUM]);
// phys[s] = map entry of s at `block` (kNone without a map or beyond D).
void Translate(const BadBlockMgr& m, UL* const (&maps)[MAX_SOCKET_NUM], UL block, UL* phys);
// The guard after the maps: a socket whose selected block lands on one of
// the `tables` blocks' physical blocks, a listed bad block or beyond the
// part fails (operation 6). Returns 1 when no socket is left.
int Guard(BadBlockMgr& m, UL* const (&maps)[MAX_SOCKET_NUM], std::initializer_list<UL> tables);

struct Format {
    UL size;       // W: template bytes
    UL spareGap;   // bytes behind every 512 data bytes (16 or 26)
    UL copyPages;  // pages 0 .. copyPages - 1 of the top blocks come from the copies
};

struct Entry {
    UL selector;
    UL block;
};

class WorkSpace {
public:
    WorkSpace(BBMgr_Skip& owner, const char* file, Format f);
    ~WorkSpace();
    WorkSpace(const WorkSpace&) = delete;
    WorkSpace& operator=(const WorkSpace&) = delete;

    // Initialize: the missing maps (553 when the host has no memory).
    void AllocMaps();
    // Initialize: the host work space (545 below five times W) and the
    // template from the image at block D - 4 (552 when the image ends first).
    void ReadTemplate();
    // Initialize: the sixteen entries; a used one naming a block of D or more
    // raises 552. `each` (j) runs after entry j is read.
    void ReadEntries(const std::function<void(UL j)>& each = {});
    // Offset of entry j's fields (selector at +4, block at +8).
    UL EntryAt(UL j) const;

    // NewDevicesNotify: every copy from the template.
    void FreshCopies();
    // BadBlocksReadNotify, after the base checks: the maps, then per copy the
    // words at 52 and 68, the used entries' physical blocks, then `patch`
    // (s, copy) for the scheme's further bytes and codes. Then the guard:
    // a socket whose selected block lands on a work-space block, a listed
    // bad block or beyond the part fails. Returns 1 when no socket is left.
    int Build(const std::function<void(int s, UC* copy)>& patch);

    // The map entries; kept in m_PhysBlk too.
    void Translate(UL block, UL* phys);
    // Socket copy s.
    UC* Copy(int s) const { return m_WorkSpace_p + m_f.size * UL(s + 1); }
    // True for pages of the top four blocks served from the copies.
    bool IsCopyPage(UL block, UL page) const;
    // Data mode 1 with each socket's copy at the page.
    void CopyPages(UL page, BadBlockMgr::DATA_MODE_E& mode, UC** buf) const;

    UL* m_SktBlockMap_p[MAX_SOCKET_NUM];
    UL m_PhysBlk[MAX_SOCKET_NUM];
    Entry m_WsEntry[kEntries];
    UC* m_WorkSpace_p;

private:
    BBMgr_Skip& m_m;
    const char* m_file;
    Format m_f;
};
}  // namespace imxws
