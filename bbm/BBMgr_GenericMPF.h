// "Generic Multiple Partition": up to 16 partitions from the job settings; in
// each, per socket, the logical blocks go onto the partition's good blocks in
// order, the first Length carry image data and the rest is the reserve. Only
// the image blocks of the used partitions are selected for programming.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "PartitionEngine.h"

class BBMgr_GenericMPF : public BBMgr_Qualcomm {
public:
    BBMgr_GenericMPF(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                  // 45
    void Initialize() override;                           // 1
    void BlockNumTranslate(UL block, UL* phys) override;  // 2
    UL NumBlocksProgGet() override;                       // 3
    // The base page, withheld from every socket on which the block has no physical block.
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int HasSpecialBBmark() override;                                                                 // 20
    US* GetSpecialBBmark() override;                                                                 // 21
    ~BBMgr_GenericMPF() override;                                                                    // 44

    void MapBlocks();
    bool IsPartitionUsed(UL p) const { return m_mpf.IsPartitionUsed(p); }

    // Partition table, maps and mark descriptor.
    PartitionEngine m_mpf;
};
