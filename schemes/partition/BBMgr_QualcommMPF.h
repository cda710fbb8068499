// "Qualcomm Multiple Partition style", the QMP multiple-partition pattern: up
// to 16 partitions from the job settings, each with Length image blocks at its
// start and the rest as a reserve; per socket, bad blocks inside a partition
// are skipped; the gaps between the image areas are deselected.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "PartitionEngine.h"

class BBMgr_QualcommMPF : public BBMgr_Qualcomm {
public:
    BBMgr_QualcommMPF(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                  // 45
    void Initialize() override;                           // 1
    void BlockNumTranslate(UL block, UL* phys) override;  // 2
    UL NumBlocksProgGet() override;                       // 3
    // The base page, withheld from every socket on which the block has no physical block.
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int HasSpecialBBmark() override { return 1; }                                                    // 20
    US* GetSpecialBBmark() override;                                                                 // 21
    ~BBMgr_QualcommMPF() override;                                                                   // 44

    void MapBlocks();
    bool IsPartitionUsed(UL p) const { return m_mpf.IsPartitionUsed(p); }

    // Partition table, gap counts, maps and mark descriptor.
    PartitionEngine m_mpf;
};
