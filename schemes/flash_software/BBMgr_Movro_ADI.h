// "ADI With Movro System": a boot area of eight blocks whose boot code skips
// bad blocks into padding, data blocks in place with bad ones replaced from
// the top of a reserved block area, and V map blocks at the bottom of that area
// (skipped upward over bad blocks) carrying each socket's block map in Movro
// map sectors with the ADI Hamming code in the spare area.
#pragma once
#include <memory>

#include "BadBlockMgr.h"

class BBMgr_ADI_Movro : public BadBlockMgr {
public:
    static constexpr UL kBootEntries = 8;

    BBMgr_ADI_Movro(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override { return m_MapLogicalStart + m_MovroVersion; }                    // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                                    // 4
    UL NumWordsProgPerPageGet(UL block, UL page) override;                                           // 5
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    void NewImageDataNotify() override {}                                                            // 13
    ~BBMgr_ADI_Movro() override;                                                                     // 44
    // 45: the four block maps and the replacements; 0, or 1 when no socket is left.
    virtual int BMPBufferGenerate();

    void BootLoaderBlockMapGenerate();
    // The spare area of a map page: the code of main bytes 0-511 at 8-10, the
    // spare information's code at 11-12 and its zero-bit count at 14.
    void SetSpareAreaValues(const UC* mainArea, UC* spare) const;
    static void ECC_SpareGen(const UC* info, UC* code);
    static UC FMD_CountBits(const UC* data, UL count);
    // mode 2 swaps byte pairs, 4 reverses each four bytes.
    static void SwapEndianBuff(UC* buf, UL length, int mode);

    UL m_RbaStart = 0;
    UL m_RbaBlocks = 0;
    UL m_MapLogicalStart = 0;
    UL m_PageBytes = 0;
    UL m_BmpEntries = 0;
    std::unique_ptr<u32[]> m_Bmp_p[MAX_SOCKET_NUM];
    std::unique_ptr<UC[]> m_FFPage_p;
    std::unique_ptr<UC[]> m_PageBuf_p[MAX_SOCKET_NUM];
    std::unique_ptr<UL[]> m_BootMap_p[MAX_SOCKET_NUM];
    std::unique_ptr<UL[]> m_MapBlk_p[MAX_SOCKET_NUM];
    UL m_BootEntries = kBootEntries;
    UL m_BootCodeBlocks = 0;
    UL m_MovroVersion = 0;

private:
    // Map pages of one copy: ceil(S / 120).
    UL MapPages() const;
};
