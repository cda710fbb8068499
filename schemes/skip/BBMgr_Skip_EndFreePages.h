// "Skip End Free Pages": the skip layout; the free pages at the end of the
// last block the job programs are left erased.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_SkipEndFreePages : public BBMgr_Skip {
public:
    static constexpr UL kNone = 0xFFFFFFFFu;

    explicit BBMgr_SkipEndFreePages(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    ~BBMgr_SkipEndFreePages() override;                                                              // 44
    // 46: no block from this one on is selected for programming (this one included).
    virtual bool IsLastProgBlk(UL block);
    // 47: the last page of the block that holds data, or kNone when the block's
    // last page holds data or no page does (the block is then programmed in full).
    virtual UL GetLastProgPage(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi);
    // 48: the page's main area is all 0xFF.
    virtual bool IsPageFree(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi);

    UL m_lastprogblk;   // kNone until found
    UL m_lastprogpage;  // kNone: no page left erased
};
