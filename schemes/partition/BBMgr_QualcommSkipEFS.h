// "Qualcomm MSM EFS Skip": the EFS layout whose code partition's walk goes on
// through the gap, as long as it stays below the FS start; a bad FS start
// block is passed.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "EfsLayout.h"

class BBMgr_QualcommSkipEFS : public BBMgr_Qualcomm {
public:
    explicit BBMgr_QualcommSkipEFS(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                  // 45
    void Initialize() override;                           // 1
    void BlockNumTranslate(UL block, UL* phys) override;  // 2
    int BadBlocksReadNotify() override;                   // 12
    ~BBMgr_QualcommSkipEFS() override;                    // 44

    efs::EfsLayout m_efs;
};
