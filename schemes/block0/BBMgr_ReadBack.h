// "BBM_ReadBack": for master-load and read jobs. Chooses the chip blocks read,
// where they land in the image (in place, or moved to image block 0 on) and
// whether bad blocks are read; writes nothing of its own and fails no socket.
// Can describe a factory mark at a chosen spare position for the scan.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_ReadBack : public BadBlockMgr {
public:
    BBMgr_ReadBack(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    void PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi) override;                 // 8
    int BadBlocksReadNotify() override { return 0; }                                                 // 12
    int HasSpecialBBmark() override { return !m_bDefaultBBMark; }                                    // 20
    US* GetSpecialBBmark() override { return m_pBBMarkDesc; }                                        // 21
    ~BBMgr_ReadBack() override;                                                                      // 44

    UC m_bReadBadBlocks;
    UC m_bMoveReadBlocks;
    UL m_ReadStartBlk;
    UL m_ReadBlkCount;
    UC m_bDefaultBBMark;
    US* m_pBBMarkDesc;

private:
    // The chip block that logical `block` reads.
    UL PhysBlock(UL block) const { return m_bMoveReadBlocks ? block + m_ReadStartBlk : block; }
    // True when socket s lists the chip block as bad.
    bool BadOnSocket(int s, UL phys) const;
    // The page's place in the window, or NULL for a block outside the range
    // read; a page outside the window raises 40.
    UC* PageInRange(UL block, UL page, ImagePageInfo& impi);
};
