// "Quillomar2" (0x33): the management-page layout of one handheld product:
// block 0 and 1-64, eight runs of good blocks from 65, the shared block 192,
// regions from 193, 449 and 513, three groups of 398 blocks and a tail of 330
// at the device's end (see QuillomarLayout.h).
#pragma once
#include "BBMgr_Skip.h"
#include "QuillomarLayout.h"

class BBMgr_Quillomar2 : public BBMgr_Skip {
public:
    BBMgr_Quillomar2(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;                                                                     // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                            // 2
    UL NumBlocksProgGet() override;                                                                 // 3
    UL NumBlocksReadGet() override;                                                                 // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    void NewDevicesNotify() override;                                                               // 11
    int BadBlocksReadNotify() override;                                                             // 12
    ~BBMgr_Quillomar2() override;                                                                   // 44

    static const quillomar::Rules kRules;
    quillomar::MgmtLayout m_Layout;
};
