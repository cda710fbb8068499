// "Qualcomm MSM6280 EFS style": the MSM6100 EFS layout with the reserve-array
// check in place of the bad FS start block check.
#pragma once
#include "BBMgr_QualcommEFS.h"

class BBMgr_Qualcomm6280EFS : public BBMgr_QualcommEFS {
public:
    explicit BBMgr_Qualcomm6280EFS(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    int BadBlocksReadNotify() override;  // 12
    ~BBMgr_Qualcomm6280EFS() override;   // 44
};
