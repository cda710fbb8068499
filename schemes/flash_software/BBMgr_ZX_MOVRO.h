// "MTK_MTD_MP" (0xD6): M + 2 reserved blocks at the top of the part, two map
// blocks at their bottom (skipped upward over bad blocks) whose page 0 carries
// the Movro map sector of the reserved blocks, and replacements for bad data
// blocks from the last block down.
#pragma once
#include <memory>

#include "BadBlockMgr.h"

class BBMgr_ZX_MOVRO : public BadBlockMgr {
public:
    // The sector holds 120 entries, one per reserved block (M + 2).
    static constexpr UL kMaxBad = 118;

    BBMgr_ZX_MOVRO(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                           // 1
    void BlockNumTranslate(UL block, UL* phys) override;  // 2
    // min(I, D) blocks, but none of the reserve's: min(I, D - M).
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                                    // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_ZX_MOVRO() override;                                                                      // 44

    UL m_MapLogBlk_1 = 0;
    UL m_MapLogBlk_2 = 0;
    UL m_ReservedStart = 0;
    UL m_Map_PhyBlk_1[MAX_SOCKET_NUM] = {};
    UL m_Map_PhyBlk_2[MAX_SOCKET_NUM] = {};
    std::unique_ptr<UC[]> m_MapPage0_p[MAX_SOCKET_NUM];
    std::unique_ptr<UC[]> m_MapPage1_p[MAX_SOCKET_NUM];
};
