// "BBM_Reserve_BBT": the Monahans NR layout on parts whose block 4015 must be
// good on every socket.
#pragma once
#include "BadBlockMgr.h"
#include "ParityCodes.h"
#include "reserved_area/NrRemapPage.h"

class BBMgr_Reserve_BBT : public BadBlockMgr {
public:
    BBMgr_Reserve_BBT(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    NR_REMAP_SLOTS
    ~BBMgr_Reserve_BBT() override { m_nr.Release(); }  // 44
    // The 6-byte code of the table page's sectors.
    static void ECC_Monahans_6BYTE_2(const u8* data, u8* ecc, u8 width) {
        monahans::ECC_Monahans_6BYTE_2(data, ecc, width);
    }

    nr::NrRemap m_nr;
};
