// "Qualcomm MSM6100 style": BBMgr_Skip under a class of its own, the base of
// the multiple-partition family.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
public:
    BBMgr_Qualcomm(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void NewImageDataNotify() override;  // 13
    ~BBMgr_Qualcomm() override;          // 44
};
