// The management-page layouts of the "Quillomar2" schemes. Fixed regions are
// skip-translated inside their bounds; runs of consecutive good blocks from
// block 65; groups of 398 blocks at the device's end hold dynamically placed
// data. Each socket gets a management page (page 0 of logical blocks 0 and 65)
// with the physical address of every region and its bad-block list, and its
// own copies of the image blocks that hold block addresses, rewritten to point
// at the blocks where that socket holds the data, each with an ECC word.
//
// A logical block that bad blocks push out of its region (or past the device),
// and the shared block where it is bad, get no data on that socket; a socket
// where such a block carries data fails at power-up, so that no block is
// written twice, nothing lands on a bad block and nothing is lost.
#pragma once
#include <vector>

#include "BBMgr_Skip.h"
#include "GeneratedPages.h"

namespace quillomar {

constexpr UL kNone = 0xFFFFFFFFu;
constexpr UL kGroupBlocks = 398;
constexpr UL kRunBase = 65;     // first logical block of the runs
constexpr UL kGroupSplit = 68;  // a group's second region starts here
constexpr UL kListIndex = 200;  // index of the first bad-block entry
constexpr UL kListMax = 200;    // entries the index placement keeps apart
constexpr UL kListAt = 256;     // byte offset of the first entry
constexpr UL kMaxRuns = 10, kMaxGroups = 5, kMaxAreas = 2, kMaxRegions = 4;
// Image blocks of a group kept in the work space, as offsets from its start;
// words of copies 0, 1 and 4 are patched, their ECC words go into 2, 3 and 5.
constexpr UL kGroupCopies[6] = {0, 1, 2, 3, 68, 69};
constexpr UL kWsPerGroup = 30;

// Run i starts at the first run of `len` good blocks from the previous run's
// start + step (run 0: from block 65); it takes `len` logical blocks in order.
// Its page entries are its start + each of offsets[0 .. entries - 1].
struct Run {
    UL len, step, entries;
    UL offsets[3];
};
// A fixed region: logical blocks first .. end - 1 skip-translated from first
// and bound to it (end 0: up to the first group).
struct Region {
    UL first, end;
};
// A page entry with a fixed block (fromEnd: the device blocks less `block`).
struct Fixed {
    UL index, block;
    bool fromEnd;
};
// A page entry holding the first good block from `from`.
struct FirstGood {
    UL index, from;
};
// Image block `source` (work-space block wsBase; its socket copies from
// wsBase + 2 + 2s) holds addresses of the block `offset` after run `run`'s
// start; the ECC words go into the copies of block source + 1.
struct Area {
    UL source, run, offset, wsBase;
};

struct Rules {
    const char* file;
    const char* trace;  // the destructor's trace line
    UL groups;          // 0: "Quillomar2 - language cnt" (4 or 5)
    UL tail;            // blocks after the groups, skip-translated from T = N - tail
    UL runCount;
    Run runs[kMaxRuns];
    UL shared;  // logical blocks after the runs up to it all take this block
    UL regionCount;
    Region regions[kMaxRegions];
    UL firstGoodCount;
    FirstGood firstGood[3];
    UL fixedCount;
    Fixed fixed[6];
    UL areaCount;
    Area areas[kMaxAreas];
    UL groupWs;       // work-space block of group 0's first source copy
    UL wsBlocks;      // work-space blocks for the fixed part (groups add 30 each)
    UL minD0;         // the first group must start above this block
    bool areasFirst;  // the areas' source blocks are read before the groups'
};

class MgmtLayout {
public:
    MgmtLayout(BBMgr_Skip& owner, const Rules& rules);
    MgmtLayout(const MgmtLayout&) = delete;
    MgmtLayout& operator=(const MgmtLayout&) = delete;

    void Initialize();
    void BlockNumTranslate(UL block, UL* phys);
    void PageDataGet(UL block, UL page, BadBlockMgr::DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi);
    void NewDevicesNotify();
    int BadBlocksReadNotify();
    void Release() { m_MgmtPage_p.Release(); }

    // Where logical `block` lies on socket s by the layout: the block the
    // management page and the patched words name (a region's last block when
    // the skip leaves the region), whether it left, and the region's bounds.
    struct Place {
        UL phys;
        bool out;
        UL first, end;
    };
    Place Map(int s, UL block) const;

    UL GroupCount() const { return m_LanguageCnt; }
    UL GroupStart(UL m) const { return D0() + kGroupBlocks * m; }
    UL D0() const { return m_owner.m_dev_blocks - kGroupBlocks * m_LanguageCnt - m_rules.tail; }
    UL AddressUnit() const { return m_MainBytes * m_owner.m_pages_per_blk; }
    u64 BlockBytes() const { return u64(m_PageBytes) * m_owner.m_pages_per_blk; }
    // Work-space block k.
    UC* WorkBlock(UL k) const { return m_WorkSpace_p + BlockBytes() * k; }
    // Entries of the bad-block list the page holds.
    UL ListRoom() const;

    // The page routines.
    void Store_Address_Into_Managment_Block(UC* page, UL index, UL block) const;
    void Store_ECC_Into_Managment_Block(UC* page, UL selector) const;
    UL Search_Valid_Block(int s, UL from) const;
    UL Assign_Dynamic_Region(int s, UL from, UL n) const;

    GeneratedPages m_MgmtPage_p;                     // per socket: the management page
    UL m_RunStart[MAX_SOCKET_NUM][kMaxRuns];         // per socket: the run starts
    UL m_GroupStart[MAX_SOCKET_NUM][kMaxGroups][2];  // per socket and group: F, S
    UC* m_WorkSpace_p;
    UL m_LanguageCnt;  // groups in use
    UL m_MainBytes, m_SpareBytes, m_PageBytes;

private:
    // Reads image block `block` into the work space's block k.
    void FetchSource(UL block, UL k, UL imageBytes);
    // The work-space block of socket s's copy (s < 0: the source) of image block `block`, or kNone.
    UL CopyOf(UL block, int s) const;
    void CompletePage(int s);
    void PatchCopies();
    // Socket copy dstCopy's word at `at` becomes v moved from block b to `to`; its ECC goes into eccCopy.
    void PatchWord(UL dstCopy, UL eccCopy, u64 at, UL v, UL b, UL to);
    // Fails socket s when a block the layout pushes out of its region would carry data.
    bool CheckOverflow(int s, UL imageBytes, std::vector<UC>& block);
    Place Skip(int s, UL x, UL from, UL first, UL end) const;

    BBMgr_Skip& m_owner;
    const Rules& m_rules;
};

}  // namespace quillomar
