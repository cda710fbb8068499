// "GBBM v2.2 for KLT Image Format": the GBBM v2.2 layout (Gbbm22Layout.h):
// the user blocks from the UBA start on, six control blocks per socket in the
// RBA, all control pages generated.
//
// Logical blocks: 0 .. m_UserBlkCount - 1 the user blocks, then the two free
// blocks, the first and second UPCB block, the first and second LPCB block.
#pragma once
#include "BadBlockMgr.h"
#include "XsrControlPages.h"

class BBMgr_GBBM22_KLTImageFormat : public BadBlockMgr, public XsrControlPages {
public:
    BBMgr_GBBM22_KLTImageFormat(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    UL NumWordsProgPerPageGet(UL block, UL page) override;                                           // 5
    UL NumWordsReadPerPageGet(UL block, UL page) override;                                           // 6
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    void NewImageDataNotify() override {}                                                            // 13
    ~BBMgr_GBBM22_KLTImageFormat() override;                                                         // 44
    virtual int PCBBufferGenerate();                                                                 // 45
    virtual int CalculateReplacementBlks();                                                          // 46

    static const XsrVariant kVariant;

    UC m_DataWidth;  // bus width in bits
    const char* m_UnlockedAreaName = "Unlocked area: Start block";
};
