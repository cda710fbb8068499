// "Skip with Segger Emfile": the image with the plain skip translation, the
// same data for every socket; the part's on-die ECC is off for block 0 and on
// for every other block.
#pragma once
#include "BBMgr_Skip.h"
#include "GeneratedPages.h"

class BBMgr_Ship_With_Segger_Emfile : public BBMgr_Skip {
public:
    BBMgr_Ship_With_Segger_Emfile(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;  // 1
    // 2: the skip translation of slot 25 (40 only for an active socket).
    void BlockNumTranslate(UL block, UL* phys) override { BlockNumTranslate_Skip(block, phys, 0); }
    using BBMgr_Skip::BlockNumTranslate;
    UL NumBlocksProgGet() override { return SkipBlocksProg(); }                                      // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                                    // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override { return BadBlockMgr::BadBlocksReadNotify(); }                // 12
    int QueryExpOnChipECCState(int block) override { return block == 0 ? 0 : 0xF; }                  // 39
    ~BBMgr_Ship_With_Segger_Emfile() override;                                                       // 44

    UC* m_PageBuf_p[MAX_SOCKET_NUM];  // one erased page per socket (host memory; read by no operation)

private:
    GeneratedPages m_Pages;
};
