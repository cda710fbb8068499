// "Monahans BBM": the image in place, each socket's bad blocks replaced from a
// reserved area of N blocks below "MON: Next Block of Reserved Area", the NR
// table in the last page of block 0 with the Monahans 6-byte code when "Spare
// area" asks, optionally the 23 pages in front of it left blank.
#pragma once
#include "BadBlockMgr.h"
#include "reserved_area/NrRemapPage.h"

class BBMgr_Monahans : public BadBlockMgr {
public:
    BBMgr_Monahans(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    NR_REMAP_SLOTS
    ~BBMgr_Monahans() override { m_nr.Release(); }  // 44

    nr::NrRemap m_nr;
};
