// "Datalight FlashFX Pro 4.1": the FlashFX 3.0 layout of BBMgrDatalight_v3 with
// a block status byte and two copies of the FlashFX 4.1 sector code in the
// spare area of page 0 of both map blocks. Also built by identifier as the
// inner scheme of the composites that keep a FlashFX area.
#pragma once
#include "BBMgr_Datalight_v3.h"

class BBMgrDatalight_v41 : public BBMgrDatalight_v3 {
public:
    static constexpr const char* kFile = "..\\BBMgr_Datalight_v41";

    BBMgrDatalight_v41(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    ~BBMgrDatalight_v41() override;                                                                  // 44

    US m_Ecc1Pos = 12;
    US m_Ecc2Pos = 8;
    US m_StatusPos = 7;
    UC m_bHwEcc = 0;
    UC m_bHeaderEcc = 1;
};
