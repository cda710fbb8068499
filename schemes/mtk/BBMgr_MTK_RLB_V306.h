// "MTK RLB/TF4/JM8 Style V306": "MTK RLB/TF4/JM8 Style" for the later boot
// layout: a B-Image closes the code partitions and a U-Image may stand before
// it, the ex-header is patched while its page is built, and no traces are
// written (mtk::RlbScheme with its V306 rules).
#pragma once
#include "BBMgr_Qualcomm.h"
#include "mtk/RlbScheme.h"

class BBMgr_MTK_RLB_V306 : public BBMgr_Qualcomm {
public:
    BBMgr_MTK_RLB_V306(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    void NewDevicesNotify() override;                                                                // 11
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_MTK_RLB_V306() override;                                                                  // 44

    mtk::RlbScheme m_rlb;
};
