// "Skip with Specail Bad Block Mark": the skip layout; the factory mark is
// tested at the spare-area words that two job settings give.
#pragma once
#include "BadBlockMgr.h"
#include "PartitionEngine.h"

class BBMgr_Skip_BBMark : public BadBlockMgr {
public:
    static constexpr UL kMarkEntries = 32;

    explicit BBMgr_Skip_BBMark(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                            // 1
    void BlockNumTranslate(UL block, UL* phys) override;                   // 2
    UL NumBlocksProgGet() override;                                        // 3
    UL NumBlocksReadGet() override;                                        // 4
    int HasSpecialBBmark() override { return 1; }                          // 20
    US* GetSpecialBBmark() override { return m_marks.m_SpecialBBMark_p; }  // 21
    ~BBMgr_Skip_BBMark() override;                                         // 44
    virtual void BlockNumTranslate(UL block, UL* phys, UL from);           // 45

    // The mark descriptor (m_SpecialBBMark_p), built once by Initialize.
    PartitionEngine m_marks;
};
