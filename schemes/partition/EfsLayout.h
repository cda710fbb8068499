// The EFS layout of the MSM handset schemes: a boot/code partition from block
// 0 with skipping, a gap of image blocks that is not written, and the EFS
// partition, which begins at a fixed device block however many bad blocks lie
// before it. A scheme holds one layout (its file text) and chooses its checks
// and whether the gap is mapped.
//
// Vocabulary: logical blocks 0 .. m_CodeSize - 1 are the code partition,
// m_CodeSize .. m_ImgFSStart - 1 the gap, m_ImgFSStart on the EFS partition
// (on the part from m_DevFSStart); a map entry of all ones means "no physical
// block on that socket".
#pragma once
#include "BadBlockMgr.h"
#include "PartitionEngine.h"

namespace efs {

enum Checks {
    CHECKS_EFS,   // too many, a bad FS start block, the padding
    CHECKS_6280,  // the reserve array (count above the maximum or the padding budget), the padding
    CHECKS_SKIP,  // too many, the padding
};

class EfsLayout {
public:
    static constexpr UL kAllOnes = 0xFFFFFFFFu;

    EfsLayout(BadBlockMgr& owner, const char* file);

    // After the owner's BadBlockMgr::Initialize: the settings and their checks,
    // the maps, the gap out of the program job.
    void Initialize();
    // The base checks, then `checks` per socket; the maps when no failure left
    // the host without sockets. With `mapGap` the code partition's walk goes on
    // through the gap below m_DevFSStart.
    int BadBlocksReadNotify(Checks checks, bool mapGap);
    // phys[s] = the map entry; a gap block without one answers the entry of
    // the last gap block; all ones otherwise.
    void Translate(UL block, UL* phys) const;

    // ---- members, named as the schemes name them ----
    UL m_ImgFSStart;
    UL m_DevFSStart;
    UL m_PadBudget;
    UL m_CodeSize;
    const char* m_SettingNames[3];  // device start, image start, code size

private:
    bool InGap(UL block) const { return block >= m_CodeSize && block < m_ImgFSStart; }
    void MapBlocks(bool mapGap);

    BadBlockMgr& m_owner;
    const char* m_file;
    PartitionEngine m_mpf;  // the maps and the walk
};

}  // namespace efs
