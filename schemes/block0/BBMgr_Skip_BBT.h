// "Skip BBT": plain skipping; block 0 of each part holds that socket's table
// of where every logical block landed (16-bit big-endian physical block
// numbers from page 0 on), the last m entries (m = the socket's bad blocks)
// left 0xFFFF. "Special partition end block" stops programming there.
#pragma once
#include "BBMgr_Skip.h"
#include "GeneratedPages.h"

class BBMgr_Skip_BBT : public BBMgr_Skip {
public:
    BBMgr_Skip_BBT(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;                                                                      // 1
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_Skip_BBT() override;                                                                      // 44

    US m_SpecialPartEndBlock = 0;
    GeneratedPages m_BbtTable_p;   // per socket: N + 1 entries, big-endian as on the part
    GeneratedPages m_TablePage_p;  // per socket: one page (and 100 bytes)
    UL m_NumLogBlocks = 0;         // N: device blocks less the bad blocks allowed
};
