// "FlashFX Pro 3.3 with BCM5892": the FlashFX 3.3 layout whose header pages
// carry a block tag, the BCM5892 software code of every 512 main bytes and a
// two-byte code over the tag in their spare area (512- and 2048-byte pages).
#pragma once
#include "BBMgr_Datalight_v33.h"

class BBMgrDatalight_v33_BCM5892 : public BBMgrDatalight_v33 {
public:
    BBMgrDatalight_v33_BCM5892(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgrDatalight_v33_BCM5892() override;                                                          // 44

    US m_EccResultStoreFrom = 32;
};
