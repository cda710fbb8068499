// "VUL No Map Config style": "VUL No Map style" with a settable limit on the
// listed bad blocks inside the boot storage area ("# of Allowable Bad Blocks
// in Boot Area", the pool's size when absent).
#pragma once
#include "BadBlockMgr.h"
#include "reserved_area/VulBootArea.h"

class BBMgrVUL_No_Map_Config : public BadBlockMgr {
public:
    BBMgrVUL_No_Map_Config(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                             // 1
    void BlockNumTranslate(UL block, UL* phys) override { m_area.Translate(block, phys); }  // 2
    UL NumBlocksProgGet() override { return m_area.NumBlocksProg(); }                       // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                           // 4
    int BadBlocksReadNotify() override;                                                     // 12
    ~BBMgrVUL_No_Map_Config() override;                                                     // 44

    vul::BootArea m_area;
    UL m_AllowedBootBad;  // listed bad blocks allowed below A; R unless set
};
