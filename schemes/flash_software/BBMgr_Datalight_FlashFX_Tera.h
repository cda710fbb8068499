// "Datalight FlashFX Tera": the FlashFX 3.3 reserve and header page with the
// header block on top (logical block I - 1), the next header block below it,
// and a block tag with the BCM5892 sector codes in the header pages' spare area.
#pragma once
#include "BadBlockMgr.h"
#include "DlBlockMapPage.h"

class BBMgr_Datalight_FlashFX_Tera : public BadBlockMgr, public DlBlockMapArea {
public:
    static constexpr DlVariant kVariant{"..\\BBMgr_Datalight_FlashFX_Tera", 20, 1, true};

    BBMgr_Datalight_FlashFX_Tera(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    void NewImageDataNotify() override;                                                              // 13
    ~BBMgr_Datalight_FlashFX_Tera() override;                                                        // 44
    virtual int BMPBufferGenerate();                                                                 // 45

    UL m_ECCStoreFrom_Byte = 0;
};
