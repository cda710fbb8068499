// "Skip with Required Good Blocks": the skip layout on large-page parts with no
// bad block allowed in the required good block area of the job.
#pragma once
#include "BadBlockMgr.h"
#include "PartitionEngine.h"

class BBMgr_Skip_RGB : public BadBlockMgr {
public:
    explicit BBMgr_Skip_RGB(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                            // 1
    void BlockNumTranslate(UL block, UL* phys) override;                   // 2
    UL NumBlocksProgGet() override;                                        // 3
    UL NumBlocksReadGet() override;                                        // 4
    int ReportBadBlock(US socketMask, UL block) override;                  // 9
    int HasSpecialBBmark() override { return 0; }                          // 20
    US* GetSpecialBBmark() override { return m_marks.m_SpecialBBMark_p; }  // 21
    ~BBMgr_Skip_RGB() override;                                            // 44
    virtual void BlockNumTranslate(UL block, UL* phys, UL from);           // 45

    UL m_GoodAreaStart;
    UL m_GoodAreaNum;
    PartitionEngine m_marks;  // the mark descriptor (m_SpecialBBMark_p)
};
