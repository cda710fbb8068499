// "Skip Bad Blocks within PrivateArea": the skip layout, the image cut to the
// blocks of the private area.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_Skip_PRA : public BadBlockMgr {
public:
    explicit BBMgr_Skip_PRA(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                   // 1
    void BlockNumTranslate(UL block, UL* phys) override;          // 2
    UL NumBlocksProgGet() override;                               // 3
    UL NumBlocksReadGet() override;                               // 4
    ~BBMgr_Skip_PRA() override;                                   // 44
    virtual void BlockNumTranslate(UL block, UL* phys, UL from);  // 45

    UL m_PrivateAreaBlocks;  // "Blocks of Private Area"
};
