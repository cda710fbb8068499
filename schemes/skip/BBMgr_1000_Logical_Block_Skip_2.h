// "1000 Logical Block Skip 2.0": zones of 1024 blocks holding 1000 logical
// blocks each.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_2_1000_LogBlock_Skip : public BadBlockMgr {
public:
    explicit BBMgr_2_1000_LogBlock_Skip(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                           // 1
    void BlockNumTranslate(UL block, UL* phys) override;  // 2
    UL NumBlocksProgGet() override;                       // 3
    UL NumBlocksReadGet() override;                       // 4
    int BadBlocksReadNotify() override;                   // 12
    ~BBMgr_2_1000_LogBlock_Skip() override;               // 44

    US m_ZoneCount;  // whole zones, set by Initialize
};
