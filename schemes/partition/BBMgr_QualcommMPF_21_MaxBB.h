// "QMP v2.1 with Max Bad Blocks": the QMP v2.1 layout with a second limit per
// partition, "QMP Partition %d Attribute": a socket also fails when a
// partition holds more bad blocks than that. Only the sockets in the job are
// mapped.
#pragma once
#include <vector>

#include "BBMgr_Qualcomm.h"
#include "PartitionEngine.h"

class BBMgr_QualcommMPF_21_MaxBB : public BBMgr_Qualcomm {
public:
    BBMgr_QualcommMPF_21_MaxBB(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                  // 45
    void Initialize() override;                           // 1
    void BlockNumTranslate(UL block, UL* phys) override;  // 2
    UL NumBlocksProgGet() override;                       // 3
    int BadBlocksReadNotify() override;                   // 12
    int HasSpecialBBmark() override { return 1; }         // 20
    US* GetSpecialBBmark() override;                      // 21
    ~BBMgr_QualcommMPF_21_MaxBB() override;               // 44

    void MapBlocks();
    bool IsPartitionUsed(UL p) const { return m_mpf.IsPartitionUsed(p); }

    PartitionEngine m_mpf;
    std::vector<UL> m_PartAttribute;  // most bad blocks a partition may hold on one socket

private:
    mpf::MapRule Rule();
};
