// "Samsung GBBM2 XSR": the GBBM control pages with three control blocks (the
// first and second UPCB block from the bottom of the RBA, the LPCB block at the
// top), one-sector maps (the LBMP marked FE FC 00 00), a zero-filled "PARTI"
// partition page, and on 1024-word pages the word Hamming code of every sector
// in its spare chunk when the page is handed out.
//
// Logical blocks: 0 .. m_UserBlkCount - 1 the user blocks, then the first
// UPCB, the second UPCB and the LPCB block.
#pragma once
#include "BadBlockMgr.h"
#include "XsrControlPages.h"

class BBMgr_Samsung_GBBM2_XSR : public BadBlockMgr, public XsrControlPages {
public:
    BBMgr_Samsung_GBBM2_XSR(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override { return m_UserBlkCount + 3; }                                    // 3
    UL NumBlocksReadGet() override { return m_UserBlkCount; }                                        // 4
    UL NumWordsProgPerPageGet(UL block, UL) override { return ProgWords(*this, block); }             // 5
    UL NumWordsReadPerPageGet(UL, UL) override { return ReadWords(*this); }                          // 6
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    void NewImageDataNotify() override {}                                                            // 13
    ~BBMgr_Samsung_GBBM2_XSR() override;                                                             // 44
    virtual int PCBBufferGenerate();                                                                 // 45
    virtual int CalculateReplacementBlks();                                                          // 46

    void InitializePartInfo();
    // Each sector's code into its chunk of an assembled 2048 + 64-byte page:
    // ECC_GenM (width 0) over the sector with the 16-bit halves of every
    // 32-bit group exchanged, at chunk bytes 8-10, then bytes 8/9 and 10/11 exchanged.
    static void SectorCodes(UC* page);
    static UL SwapEndian(UL v);
    static void SwapEndianBuff(UC* buf, UL length);
    static void SwapEndianBuff_4BYTE(UC* buf, UL length);

    static const XsrVariant kVariant;

    UC m_BusWidth;
    UC m_partition_num = 0;
};
