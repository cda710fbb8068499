// "Monahans with AtmelECC": the Monahans NR layout with two Compute256 codes a
// sector in the table page's spare area, their byte order on a 16-bit bus set by
// "ECC Byte Swap Enable".
#pragma once
#include "BadBlockMgr.h"
#include "reserved_area/NrRemapPage.h"

class BBMgr_Monahans_AtmelECC : public BadBlockMgr {
public:
    BBMgr_Monahans_AtmelECC(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    NR_REMAP_SLOTS
    ~BBMgr_Monahans_AtmelECC() override { m_nr.Release(); }  // 44

    nr::NrRemap m_nr;
};
