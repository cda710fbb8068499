// "MTK NAND FDM 4.5": the file-transfer layout of "MTK File Trans format" for
// the FDM 4.5 flash driver. Five settings per partition (the mark flag knows
// a reserved tag, and a partition may reserve its blocks), "Version" (2: the
// second spare layout) and "Feature set": with bit 0 clear the code
// partitions form a chain with reserved extents, and partition 2's first
// block carries the FOTA header, the partition table and the mark page.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "mtk/MtkFileTrans.h"

class BBMgr_MTK_FDM45 : public BBMgr_Qualcomm {
public:
    BBMgr_MTK_FDM45(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_MTK_FDM45() override;                                                                     // 44

    mtk::MtkFileTrans m_mtk;
};
