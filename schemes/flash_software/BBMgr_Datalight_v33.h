// "Datalight FlashFX Pro 3.3": image blocks keep their numbers; a reserve of
// M + 2 blocks at the top of the part replaces bad blocks and holds, per
// socket, the header block whose first page carries the DlBlockMapPage.
#pragma once
#include "BadBlockMgr.h"
#include "DlBlockMapPage.h"

class BBMgrDatalight_v33 : public BadBlockMgr, public DlBlockMapArea {
public:
    static constexpr DlVariant kVariant{"..\\BBMgr_Datalight_v33", 24, 2, false};

    BBMgrDatalight_v33(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    void NewImageDataNotify() override;                                                              // 13
    ~BBMgrDatalight_v33() override;                                                                  // 44
    virtual int BMPBufferGenerate();                                                                 // 45
};
