// "Skip With Monahans ECC": the skip layout on a class of its own; no code is
// computed.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_Skip_Monahans_ECC : public BadBlockMgr {
public:
    explicit BBMgr_Skip_Monahans_ECC(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void BlockNumTranslate(UL block, UL* phys) override;          // 2
    UL NumBlocksProgGet() override;                               // 3
    UL NumBlocksReadGet() override;                               // 4
    ~BBMgr_Skip_Monahans_ECC() override;                          // 44
    virtual void BlockNumTranslate(UL block, UL* phys, UL from);  // 45
};
