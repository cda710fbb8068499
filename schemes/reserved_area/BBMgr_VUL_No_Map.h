// "VUL No Map style": the image's blocks of a boot storage area at the start
// of the part, bad blocks replaced from the pool at its end, no table
// (vul::BootArea); all listed bad blocks together are limited to the pool's size.
#pragma once
#include "BadBlockMgr.h"
#include "reserved_area/VulBootArea.h"

class BBMgrVUL_No_Map : public BadBlockMgr {
public:
    BBMgrVUL_No_Map(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                             // 1
    void BlockNumTranslate(UL block, UL* phys) override { m_area.Translate(block, phys); }  // 2
    UL NumBlocksProgGet() override { return m_area.NumBlocksProg(); }                       // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                           // 4
    int BadBlocksReadNotify() override;                                                     // 12
    ~BBMgrVUL_No_Map() override;                                                            // 44

    vul::BootArea m_area;
};
