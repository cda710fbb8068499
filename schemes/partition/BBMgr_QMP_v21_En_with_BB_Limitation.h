// "QMP v21 En with BB Limitation": the QMP v2.1 layout with up to sixteen
// special areas ("BBL Partition N Start", "End", "Maximum Num of BB Allowed"),
// area N - 1 paired with partition N - 1: while that partition is used, a
// socket also fails when the area holds more bad blocks than its maximum.
#pragma once
#include <vector>

#include "BBMgr_Qualcomm.h"
#include "PartitionEngine.h"

class BBMgr_QMP_v21_En_with_BB_Limitation : public BBMgr_Qualcomm {
public:
    static constexpr UL kAreas = 16;

    BBMgr_QMP_v21_En_with_BB_Limitation(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                  // 45
    void Initialize() override;                           // 1
    void BlockNumTranslate(UL block, UL* phys) override;  // 2
    UL NumBlocksProgGet() override;                       // 3
    int BadBlocksReadNotify() override;                   // 12
    int HasSpecialBBmark() override { return 1; }         // 20
    US* GetSpecialBBmark() override;                      // 21
    ~BBMgr_QMP_v21_En_with_BB_Limitation() override;      // 44

    void MapBlocks();
    bool IsPartitionUsed(UL p) const { return m_mpf.IsPartitionUsed(p); }

    PartitionEngine m_mpf;
    // Special area a (settings number a + 1); absent settings: all ones.
    UL m_BBLStart[kAreas], m_BBLEnd[kAreas], m_BBLMaxBad[kAreas], m_BBLSize[kAreas];
    // Per socket, per partition: listed bad blocks in the paired area.
    std::vector<UL> m_BBLBadBlks[MAX_SOCKET_NUM];
    const char* m_BBLStartName[kAreas];
    const char* m_BBLEndName[kAreas];
    const char* m_BBLMaxBadName[kAreas];

private:
    void ReadAreas();
    mpf::MapRule Rule();
    // The area's count and limit for partition p of socket s.
    void CheckArea(int s, UL p);
};
