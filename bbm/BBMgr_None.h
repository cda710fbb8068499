// "None": the image block for block, no bad-block handling.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_None : public BadBlockMgr {
public:
    BBMgr_None(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void BlockNumTranslate(UL block, UL* phys) override;  // 2
    UL NumBlocksProgGet() override;                       // 3
    UL NumBlocksReadGet() override;                       // 4
    int BadBlocksReadNotify() override;                   // 12
    ~BBMgr_None() override;                               // 44
};

// The optional setting "Bad Block Marker Offset": 1 on a 2048-word page moves
// the scheme's mark offset to `offset`; 1 on any other page raises 553 (naming `file`).
void BBMgr_MarkerOffsetSettingApply(BadBlockMgr& mgr, const char* file, UL offset = 48);
