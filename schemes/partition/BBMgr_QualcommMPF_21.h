// "Qualcomm Multiple Partition v2.1": the QMP layout over "QMP Max Partitions"
// partitions numbered from 0, whose data may begin "QMP Data Offset" words
// into the image file: partition p's data is image blocks Start + offset
// blocks on, laid onto the socket's good blocks from Start on; a socket fails
// when a partition holds more bad blocks than Size - Length. A fixed 64-entry
// mark descriptor with "BB Mark position".
#pragma once
#include "BBMgr_Qualcomm.h"
#include "PartitionEngine.h"

class BBMgr_QualcommMPF_21 : public BBMgr_Qualcomm {
public:
    BBMgr_QualcommMPF_21(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                  // 45
    void Initialize() override;                           // 1
    void BlockNumTranslate(UL block, UL* phys) override;  // 2
    UL NumBlocksProgGet() override;                       // 3
    int BadBlocksReadNotify() override;                   // 12
    int HasSpecialBBmark() override { return 1; }         // 20
    US* GetSpecialBBmark() override;                      // 21
    ~BBMgr_QualcommMPF_21() override;                     // 44

    void MapBlocks();
    bool IsPartitionUsed(UL p) const { return m_mpf.IsPartitionUsed(p); }

    // Partition table, data offset, maps and mark descriptor.
    PartitionEngine m_mpf;
};
