// "Multiple Parition Skip for MLC": the QMP layout; while programming, a page
// whose image data is all 0xFF is left erased.
#pragma once
#include <memory>

#include "BBMgr_Qualcomm.h"
#include "PartitionEngine.h"

class BBMgr_SkipMPF_MLC : public BBMgr_Qualcomm {
public:
    BBMgr_SkipMPF_MLC(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                                                             // 45
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override { m_mpf.Translate(block, phys); }            // 2
    UL NumBlocksProgGet() override { return m_dev_blocks; }                                          // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int HasSpecialBBmark() override { return 1; }                                                    // 20
    US* GetSpecialBBmark() override { return m_mpf.m_SpecialBBMark_p; }                              // 21
    ~BBMgr_SkipMPF_MLC() override;                                                                   // 44

    void MapBlocks() { m_mpf.MapBlocks(); }
    bool IsPartitionUsed(UL p) const { return m_mpf.IsPartitionUsed(p); }

    // A page of 0xFF bytes: the whole page with its spare area.
    std::unique_ptr<UC[]> m_FFPage_p;
    PartitionEngine m_mpf;
};
