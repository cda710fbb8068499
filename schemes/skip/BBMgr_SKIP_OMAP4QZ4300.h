// "SKIP OMAP4QZ4300": the skip layout with logical block 0 always in block 0;
// a bad block 0 fails its socket.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_SKIP_OMAP4QZ4300 : public BBMgr_Skip {
public:
    explicit BBMgr_SKIP_OMAP4QZ4300(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    ~BBMgr_SKIP_OMAP4QZ4300() override;                            // 44
    void BlockNumTranslate(UL block, UL* phys, UL from) override;  // 45
};
