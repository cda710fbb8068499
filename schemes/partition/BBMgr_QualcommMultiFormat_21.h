// "Qualcomm Multi PartFormat 2.1": the QMP v2.1 layout with the data offset
// counted one image block short, bit 31 of each partition Length ignored, and
// the count, the offset and the Lengths posted to the event log as read.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "PartitionEngine.h"

class BBMgr_QualcommMultiFormat_21 : public BBMgr_Qualcomm {
public:
    BBMgr_QualcommMultiFormat_21(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                  // 45
    void Initialize() override;                           // 1
    void BlockNumTranslate(UL block, UL* phys) override;  // 2
    UL NumBlocksProgGet() override;                       // 3
    int BadBlocksReadNotify() override;                   // 12
    int HasSpecialBBmark() override { return 1; }         // 20
    US* GetSpecialBBmark() override;                      // 21
    ~BBMgr_QualcommMultiFormat_21() override;             // 44

    void MapBlocks();
    bool IsPartitionUsed(UL p) const { return m_mpf.IsPartitionUsed(p); }

    PartitionEngine m_mpf;
};
