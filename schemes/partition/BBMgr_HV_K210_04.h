// "Helmvoy K210 0.4": the QMP v2.1 layout with partition 0 at fixed places
// (no skipping: a bad block there has no block on that socket, and its pages
// are withheld there), block 7 required good, and the later partitions'
// walks stepping over every listed bad block wherever it lies.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "PartitionEngine.h"

class BBMgr_HV_K210_04 : public BBMgr_Qualcomm {
public:
    BBMgr_HV_K210_04(BBM_CTOR_PARAMS);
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
    ~BBMgr_HV_K210_04() override;                                                                    // 44

    void MapBlocks();
    bool IsPartitionUsed(UL p) const { return m_mpf.IsPartitionUsed(p); }

    PartitionEngine m_mpf;

private:
    mpf::MapRule Rule();
    // Partition 0: entry i holds block i - offset unless that block is listed.
    void MapFixedPartition(int s, UL* map) const;
    // Partition p: from Start - offset, each entry on the next block not listed.
    void WalkWholeList(int s, UL p, UL* map) const;
};
