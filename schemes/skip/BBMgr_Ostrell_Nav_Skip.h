// "Ostrell Navigation Skip": the skip layout alone.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_Ostrell_Nav_Skip : public BadBlockMgr {
public:
    explicit BBMgr_Ostrell_Nav_Skip(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    ~BBMgr_Ostrell_Nav_Skip() override;                                                              // 44
};
