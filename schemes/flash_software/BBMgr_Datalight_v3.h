// "Datalight FlashFX Pro 3.0": a reserve of N x 24 / 1024 blocks at the top of
// the part replaces each socket's bad data blocks and holds, on the highest
// pair of adjacent free reserved blocks, the two copies of the block map page
// (Fx3BmpPage.h). The base of the FlashFX Pro 4.1 schemes.
#pragma once
#include "BadBlockMgr.h"
#include "Fx3BmpPage.h"

class BBMgrDatalight_v3 : public BadBlockMgr, public Fx3BlockMapArea {
public:
    static constexpr const char* kFile = "..\\BBMgr_Datalight_v3";

    BBMgrDatalight_v3(BBM_CTOR_PARAMS);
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
    ~BBMgrDatalight_v3() override;                                                                   // 44
    // The map pages of all four sockets; 1 when a failed socket left none.
    virtual int BMPBufferGenerate();  // 45
    // Socket s's map in `map` and its replacements; the block of map copy 1,
    // or all ones when the reserve has no free adjacent pair (nothing assigned).
    virtual u32 BlockMapGenerate(int socket, u32* map, bool fromTop);  // 46

    // The sector parity word of FlashFX (datalight_v3::DclEccGenerate).
    static u32 DclEccGenerate(const u8* data, unsigned int length);
};
