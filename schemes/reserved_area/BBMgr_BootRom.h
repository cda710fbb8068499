// "Boot Rom": the NR layout with its reserve from the "RBA area" settings,
// replacements counted down from its top or up from its start, and the
// boot-ROM BCH code of the table page always.
#pragma once
#include "BadBlockMgr.h"
#include "reserved_area/NrRemapPage.h"

class BBMgr_BootRom : public BadBlockMgr {
public:
    BBMgr_BootRom(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    NR_REMAP_SLOTS
    ~BBMgr_BootRom() override { m_nr.Release(); }  // 44

    nr::NrRemap m_nr;
};
