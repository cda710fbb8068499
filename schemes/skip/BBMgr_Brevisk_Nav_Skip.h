// "Brevisk Navigation large blocks": the skip layout on x8 parts, the factory
// mark tested in the sixth spare-area word.
#pragma once
#include "BadBlockMgr.h"
#include "PartitionEngine.h"

class BBMgr_Brevisk_Nav_Skip : public BadBlockMgr {
public:
    static constexpr UL kMarkEntries = 64;

    explicit BBMgr_Brevisk_Nav_Skip(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int HasSpecialBBmark() override { return 1; }                                                    // 20
    US* GetSpecialBBmark() override { return m_marks.m_SpecialBBMark_p; }                            // 21
    ~BBMgr_Brevisk_Nav_Skip() override;                                                              // 44

    PartitionEngine m_marks;  // the mark descriptor (m_SpecialBBMark_p)
};
