// "FlashFX Pro 3.0 with MarvelECC": the FlashFX 3.0 reserve and map pages of
// "Datalight FlashFX Pro 3.0", with the map filled strictly from the top of the
// reserve and the Monahans 6-byte code of every 512-byte sector of a map page
// at spare offset 40 + 6 x sector.
#pragma once
#include "BadBlockMgr.h"
#include "Fx3BmpPage.h"

class BBMgrDatalight_v3MVECC : public BadBlockMgr, public Fx3BlockMapArea {
public:
    static constexpr const char* kFile = "..\\BBMgr_Datalight_v3_MVECC";
    static constexpr UL kEccAt = 40;

    BBMgrDatalight_v3MVECC(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    UL NumWordsProgPerPageGet(UL block, UL page) override;                                           // 5
    UL NumWordsReadPerPageGet(UL block, UL page) override;                                           // 6
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    void NewImageDataNotify() override;                                                              // 13
    int HasSpecialBBmark() override;                                                                 // 20
    US* GetSpecialBBmark() override;                                                                 // 21
    ~BBMgrDatalight_v3MVECC() override;                                                              // 44
    virtual int BMPBufferGenerate();                                                                 // 45

    static void ECC_Monahans_6BYTE(const u8* sector, u8* out, u8 width);
};
