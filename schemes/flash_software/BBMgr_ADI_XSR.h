// "XSR with ADI solution": the GBBM control pages with six control blocks for
// targets that boot from blocks 0-7: the first "BootCode SizeBlock" image
// blocks skip bad blocks there, the user area starts at block 8 with blocks at
// their own numbers, boot-area bad blocks get no replacement, the large map
// pages end with an empty-map sector, and the spare carries the ADI code.
//
// Logical blocks: 0 .. U - 1 (U = I - RBA blocks) the user blocks, then the
// two free blocks, the first and second UPCB block, the first and second LPCB.
#pragma once
#include "BadBlockMgr.h"
#include "XsrControlPages.h"

class BBMgr_ADI_XSR : public BadBlockMgr, public XsrControlPages {
public:
    static constexpr UL kBootArea = 8;

    BBMgr_ADI_XSR(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override { return m_UserBlkCount + 6; }                                    // 3
    UL NumBlocksReadGet() override { return m_UserBlkCount + 6; }                                    // 4
    UL NumWordsProgPerPageGet(UL block, UL) override { return ProgWords(*this, block); }             // 5
    UL NumWordsReadPerPageGet(UL, UL) override { return ReadWords(*this); }                          // 6
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    void NewImageDataNotify() override {}                                                            // 13
    ~BBMgr_ADI_XSR() override;                                                                       // 44
    virtual int PCBBufferGenerate();                                                                 // 45
    virtual int CalculateReplacementBlks();                                                          // 46

    void InitializePartInfo();
    // The ADI sector code by bus width (the bytes of the Movro scheme's MakeECC).
    void GetECC(const UC* data, UC* out) const;
    // unit 2: exchange the bytes of each pair; unit 4: reverse each group of four.
    static void SwapEndianBuff(UC* buf, UL length, int unit);

    static const XsrVariant kVariant;

    UC m_BusWidth;
    UC m_partition_num = 0;
    UL m_dwBootLoaderBlks = 0;
    const char* m_UnlockedAreaName = "Unlocked area: Start block";
    const char* m_BootCodeSizeName = "BootCode SizeBlock";
};
