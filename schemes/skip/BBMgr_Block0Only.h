// "Block 0 Only": programs block 0 only.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Block0OnlyType : public BBMgr_Skip {
public:
    explicit BBMgr_Block0OnlyType(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;          // 1
    UL NumBlocksProgGet() override;      // 3
    UL NumBlocksReadGet() override;      // 4
    int BadBlocksReadNotify() override;  // 12
    ~BBMgr_Block0OnlyType() override;    // 44
};
