// "MTK File Trans format": an MTK handset image in the file-transfer format.
// Up to sixteen partitions from settings; the leading code partitions are
// one skip sequence from block 0, the FS partition is cut into regions of 256
// blocks (see FsRegionMapper). Block 0 carries a header page, partition 2's
// first block a mark page, marked code partitions block-list pages and each
// FS region a pattern page, each with its own spare-area ECC.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "mtk/MtkFileTrans.h"

class BBMgr_MTK : public BBMgr_Qualcomm {
public:
    BBMgr_MTK(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_MTK() override;                                                                           // 44

    mtk::MtkFileTrans m_mtk;
};
