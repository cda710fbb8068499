// "Skip with Check image ECC": the skip layout with logical block 0 always in
// block 0, a bad block 0 tolerated, and the scheme-driven erase.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Skip_with_Check_image_ECC : public BBMgr_Skip {
public:
    explicit BBMgr_Skip_with_Check_image_ECC(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    int BadBlocksReadNotify() override;                            // 12
    int NeedBBMStyleErase() override { return 1; }                 // 40
    ~BBMgr_Skip_with_Check_image_ECC() override;                   // 44
    void BlockNumTranslate(UL block, UL* phys, UL from) override;  // 45
};
