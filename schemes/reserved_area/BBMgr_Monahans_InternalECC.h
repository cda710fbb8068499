// "Monahans with InternalECC": the Monahans NR layout with the part's on-die ECC
// on every block; the table page leaves the on-die code fields erased.
#pragma once
#include "BadBlockMgr.h"
#include "reserved_area/NrRemapPage.h"

class BBMgr_Monahans_InternalECC : public BadBlockMgr {
public:
    BBMgr_Monahans_InternalECC(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    NR_REMAP_SLOTS
    int QueryExpOnChipECCState(int block) override { return m_nr.OnChipEccState(block); }  // 39
    ~BBMgr_Monahans_InternalECC() override { m_nr.Release(); }                             // 44

    nr::NrRemap m_nr;
};
