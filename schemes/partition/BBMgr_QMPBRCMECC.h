// "QMP with BRCM ECC": the QMP layout unchanged, with its own trace lines; it
// computes no ECC.
#pragma once
#include "BBMgr_QualcommMPF.h"

class BBMgr_QMP_BRCM_ECC : public BBMgr_QualcommMPF {
public:
    BBMgr_QMP_BRCM_ECC(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;      // 1
    ~BBMgr_QMP_BRCM_ECC() override;  // 44
};
