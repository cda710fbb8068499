// "Qualcomm MSM6100 EFS style": a code partition from block 0, a gap the
// program job leaves out, and the EFS partition at "EFS: Device Start block"
// on the part (EfsLayout); a bad FS start block fails the socket.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "EfsLayout.h"

class BBMgr_QualcommEFS : public BBMgr_Qualcomm {
public:
    explicit BBMgr_QualcommEFS(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                  // 45
    void Initialize() override;                           // 1
    void BlockNumTranslate(UL block, UL* phys) override;  // 2
    int BadBlocksReadNotify() override;                   // 12
    ~BBMgr_QualcommEFS() override;                        // 44

    efs::EfsLayout m_efs;
};
