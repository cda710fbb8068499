// "Samsung GBBM2": the image's user blocks from the UBA start on, every bad
// block replaced from the RBA at the end of the part, and three control blocks
// per socket (first and second UPCB block at the bottom of the RBA, the LPCB
// block at its top) with the control headers and the UBMP / LBMP maps.
//
// Logical blocks: 0 .. m_UserBlkCount - 1 the user blocks, then the first
// UPCB, second UPCB and LPCB block.
#pragma once
#include "BadBlockMgr.h"
#include "XsrControlPages.h"

class BBMgr_GBBM2 : public BadBlockMgr, public XsrControlPages {
public:
    BBMgr_GBBM2(BBM_CTOR_PARAMS);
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
    ~BBMgr_GBBM2() override;                                                                         // 44
    virtual int PCBBufferGenerate();                                                                 // 45
    virtual int CalculateReplacementBlks();                                                          // 46

    static const XsrVariant kVariant;
    // The variant of the three-control-block schemes, by file text, 16-bit
    // 512-word spare rule and raise lines.
    static XsrVariant FamilyVariant(const char* file, XsrVariant::Wide512 wide512, XsrLines lines);
    // The control pages of 512-word parts, shared with "Samsung GBBM2_UPCB".
    static std::span<const xsr::RuleRow> SmallPageRows();

    UC m_DataWidth;  // bus width in bits
    const char* m_UnlockedAreaName = "Unlocked area: Start block";
};
