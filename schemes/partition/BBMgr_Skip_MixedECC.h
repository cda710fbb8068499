// "Skip with mixed ECC": the QMP layout, with the parts' on-die ECC on from
// the first block of partition 2 onward. No special bad-block mark.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "PartitionEngine.h"

class BBMgr_Skip_MixedECC : public BBMgr_Qualcomm {
public:
    BBMgr_Skip_MixedECC(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                                                             // 45
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override { m_mpf.Translate(block, phys); }            // 2
    UL NumBlocksProgGet() override { return m_dev_blocks; }                                          // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int QueryExpOnChipECCState(int block) override;                                                  // 39
    ~BBMgr_Skip_MixedECC() override;                                                                 // 44

    void MapBlocks() { m_mpf.MapBlocks(); }
    bool IsPartitionUsed(UL p) const { return m_mpf.IsPartitionUsed(p); }

    PartitionEngine m_mpf;
};
