// "MPF IECC": the QMP layout with a stricter partition table, exactly the
// partitions' image blocks selected, blocks outside the partitions mapped to
// themselves, and the parts' on-die ECC on from a set image block onward.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "PartitionEngine.h"

class BBMgr_MPF_IECC : public BBMgr_Qualcomm {
public:
    BBMgr_MPF_IECC(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                                 // 45
    void Initialize() override;                                          // 1
    void BlockNumTranslate(UL block, UL* phys) override;                 // 2
    UL NumBlocksProgGet() override { return m_dev_blocks; }              // 3
    int BadBlocksReadNotify() override;                                  // 12
    int HasSpecialBBmark() override { return 1; }                        // 20
    US* GetSpecialBBmark() override { return m_mpf.m_SpecialBBMark_p; }  // 21
    int BB_QueryStyle() override { return BBMARK_TABLE; }                // 29
    int BB_TableQueryPage(int index, int& block, int& page) override;    // 34
    int QueryExpOnChipECCState(int block) override;                      // 39
    ~BBMgr_MPF_IECC() override;                                          // 44

    void MapBlocks();
    bool IsPartitionUsed(UL p) const { return m_mpf.IsPartitionUsed(p); }
    void PrintPartitionTable(int s, int p);
    void PrintMappedBlocks(int s);

    UL m_IntEccStartBlk;  // first image block written with on-die ECC on
    UL m_bDbgMsg;         // shown in the start-up line only
    UL m_PartUsedCount;   // 1 + the highest used partition; 0 when none is used
    char m_MsgBuf[100];
    PartitionEngine m_mpf;

private:
    void Post();  // m_MsgBuf to the event log
};
