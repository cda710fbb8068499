// "FlashFX Pro 4.1 with OMAP": the FlashFX 3.0 layout of BBMgrDatalight_v3 with
// spare byte 3 of page 0 of both map blocks cleared, and the part's on-die ECC
// off in the first blocks of the device and on in all others.
#pragma once
#include "BBMgr_Datalight_v3.h"

class BBMgrDatalight_v41_OMAP : public BBMgrDatalight_v3 {
public:
    static constexpr const char* kFile = "..\\BBMgr_Datalight_v41_OMAP";

    BBMgrDatalight_v41_OMAP(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int QueryExpOnChipECCState(int block) override;                                                  // 39
    ~BBMgrDatalight_v41_OMAP() override;                                                             // 44

    US m_OmapEccPos = 2;       // reported only
    UL m_OmapEccBlockCnt = 4;  // blocks at the device's start programmed without on-die ECC
};
