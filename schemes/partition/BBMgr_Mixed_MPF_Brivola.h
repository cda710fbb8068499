// "BBM Mixed MPF Brivola": the QMP pattern over 256 partitions, each with a
// bad-block handling of its own ("QMP Partition %d Attribute"): SKIP shifts
// the partition's image past a socket's bad blocks within its reserve; IGNORE
// keeps every block in place and leaves a bad block unwritten on its socket.
#pragma once
#include <vector>

#include "BBMgr_Qualcomm.h"
#include "PartitionEngine.h"

class BBMgr_Mixed_MPF_Brivola : public BBMgr_Qualcomm {
public:
    enum : UL { IGNORE = 1, SKIP = 2 };

    BBMgr_Mixed_MPF_Brivola(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                  // 45
    void Initialize() override;                           // 1
    void BlockNumTranslate(UL block, UL* phys) override;  // 2
    UL NumBlocksProgGet() override;                       // 3
    // A page outside the programmed blocks raises 40; else the base page,
    // withheld from every socket on which the block has no physical block.
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int BBMDisturbBlankCheck() override { return 1; }                                                // 27
    ~BBMgr_Mixed_MPF_Brivola() override;                                                             // 44

    void MapBlocks();
    bool IsPartitionUsed(UL p) const { return m_mpf.IsPartitionUsed(p); }

    PartitionEngine m_mpf;
    std::vector<UL> m_PartHandling;   // per partition: IGNORE, SKIP or all ones (none)
    std::vector<UL> m_BlockHandling;  // per device block: SKIP unless an IGNORE partition covers it
};
