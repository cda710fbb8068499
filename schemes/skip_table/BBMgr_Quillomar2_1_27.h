// "Quillomar2" (0x41): the same product's second layout: block 0 and 1-64, ten
// runs of good blocks from 65, the shared block 128, regions from 129, 385 and
// 449, and "Quillomar2 - language cnt" (4 or 5) groups of 398 blocks ending at
// the device's end (see QuillomarLayout.h).
#pragma once
#include "BBMgr_Skip.h"
#include "QuillomarLayout.h"

class BBMgr_Quillomar2_1 : public BBMgr_Skip {
public:
    BBMgr_Quillomar2_1(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;                                                                     // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                            // 2
    UL NumBlocksProgGet() override;                                                                 // 3
    UL NumBlocksReadGet() override;                                                                 // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    void NewDevicesNotify() override;                                                               // 11
    int BadBlocksReadNotify() override;                                                             // 12
    ~BBMgr_Quillomar2_1() override;                                                                 // 44

    static const quillomar::Rules kRules;
    quillomar::MgmtLayout m_Layout;  // m_LanguageCnt: the setting
};
