// "Monahans with InternalECC V2": the Monahans NR layout with on-die ECC from
// block "OMAP ECC Block Cnt" on; the blocks below it, the table's among them,
// carry the Monahans 6-byte code.
#pragma once
#include "BadBlockMgr.h"
#include "ParityCodes.h"
#include "reserved_area/NrRemapPage.h"

class BBMgr_Monahans_InternalECC_V2 : public BadBlockMgr {
public:
    BBMgr_Monahans_InternalECC_V2(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    NR_REMAP_SLOTS
    int QueryExpOnChipECCState(int block) override { return m_nr.OnChipEccState(block); }  // 39
    ~BBMgr_Monahans_InternalECC_V2() override { m_nr.Release(); }                          // 44
    // The 6-byte code of the table page's sectors.
    static void ECC_Monahans_6BYTE(const u8* data, u8* ecc, u8 width) {
        monahans::ECC_Monahans_6BYTE(data, ecc, width);
    }

    nr::NrRemap m_nr;
};
