// "Skip Bad Blocks": the image over each socket's good blocks, in order.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
public:
    BBMgr_Skip(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    // Slot 45 overloads slot 2: a scheme that overrides either brings the
    // other into scope with `using BBMgr_Skip::BlockNumTranslate;`.
    void BlockNumTranslate(UL block, UL* phys) override;  // 2
    UL NumBlocksProgGet() override;                       // 3
    UL NumBlocksReadGet() override;                       // 4
    ~BBMgr_Skip() override;                               // 44
    // 45: the skip translation from `from`; a result beyond the device on any
    // socket, active or not, raises 40.
    virtual void BlockNumTranslate(UL block, UL* phys, UL from);
};
