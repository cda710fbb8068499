// "Samsung GBBM2.2 For VEM File": the GBBM control pages with six control
// blocks, one-sector maps, the "XSRPARTI" partition page from up to 31
// "Partition N ..." setting groups (read up to the first missing one), and on
// large pages a four-byte sector code in the spare when the page is built.
//
// Logical blocks: 0 .. m_UserBlkCount - 1 the user blocks, then the two free
// blocks, the first and second UPCB block, the first and second LPCB block.
#pragma once
#include "BadBlockMgr.h"
#include "XsrControlPages.h"

class BBMgr_GBBM2_VEM_RFS121 : public BadBlockMgr, public XsrControlPages {
public:
    BBMgr_GBBM2_VEM_RFS121(BBM_CTOR_PARAMS);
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
    ~BBMgr_GBBM2_VEM_RFS121() override;                                                              // 44
    virtual int PCBBufferGenerate();                                                                 // 45
    virtual int CalculateReplacementBlks();                                                          // 46

    // The partition settings into the value tables, up to the first missing one.
    void InitializePartInfo();
    // The four-byte sector code: EccGen3 (inverted), then F0 / A0 by the parity.
    static void GetECC(const UC* data, UC* out);
    static UL SwapEndian(UL v);
    static void SwapEndianBuff(UC* buf, UL length);

    static const XsrVariant kVariant;

    UC m_BusWidth;
    UC m_partition_num = 0;
};
