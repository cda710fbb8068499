// "Monahans with BCH ECC": the Monahans NR layout with the boot-ROM BCH code of
// the table page in its spare area.
#pragma once
#include "BadBlockMgr.h"
#include "reserved_area/NrRemapPage.h"

class BBMgr_Monahans_with_BCH_ECC : public BadBlockMgr {
public:
    BBMgr_Monahans_with_BCH_ECC(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    NR_REMAP_SLOTS
    ~BBMgr_Monahans_with_BCH_ECC() override { m_nr.Release(); }  // 44

    nr::NrRemap m_nr;
};
