// "Tovenna Multiple Partition V2 style": the QMP layout; from partition 5 on,
// the pages of a partition's last image block beyond its valid page count are
// left erased, in program and verify alike.
#pragma once
#include <string>

#include "BBMgr_Qualcomm.h"
#include "PartitionEngine.h"

class BBMgr_TovennaMPF_V2 : public BBMgr_Qualcomm {
public:
    BBMgr_TovennaMPF_V2(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                                                             // 45
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override { m_mpf.Translate(block, phys); }            // 2
    UL NumBlocksProgGet() override { return m_dev_blocks; }                                          // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int HasSpecialBBmark() override { return 1; }                                                    // 20
    US* GetSpecialBBmark() override { return m_mpf.m_SpecialBBMark_p; }                              // 21
    ~BBMgr_TovennaMPF_V2() override;                                                                 // 44

    void MapBlocks() { m_mpf.MapBlocks(); }
    bool IsPartitionUsed(UL p) const { return m_mpf.IsPartitionUsed(p); }

    PartitionEngine m_mpf;
    UL m_PartChainCount;  // used partitions from partition 1 up to the first unused one
    UL m_PartValidPages[16];
    std::string m_PartValidPagesName[16];
};
