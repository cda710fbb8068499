// "MTK RLB/TF4/JM8 Style": the raw image of an MTK handset whose flash driver
// is FMD 4 or FMD 5. Code partitions and an optional file-system area come
// from the job's settings (layout mode 1, 2 or 3 by "Feature set"), each
// socket's block map is built at power-up around its bad blocks, and the
// pages that record block numbers are rebuilt per socket (mtk::RlbScheme).
#pragma once
#include "BBMgr_Qualcomm.h"
#include "mtk/RlbScheme.h"

class BBMgr_MTK_RLB : public BBMgr_Qualcomm {
public:
    BBMgr_MTK_RLB(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_MTK_RLB() override;                                                                       // 44

    mtk::RlbScheme m_rlb;
};
