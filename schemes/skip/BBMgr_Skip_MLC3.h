// "Skip bad blocks MLC3": the skip layout; while programming, a page whose
// image data is all 0xFF is left erased.
#pragma once
#include <memory>

#include "BadBlockMgr.h"

class BBMgr_Skip_MLC3 : public BadBlockMgr {
public:
    explicit BBMgr_Skip_MLC3(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    ~BBMgr_Skip_MLC3() override;                                                                     // 44
    virtual void BlockNumTranslate(UL block, UL* phys, UL from);                                     // 45

    // A page of 0xFF bytes: the whole page with its spare area.
    std::unique_ptr<UC[]> m_FFPage_p;
};
