// "ZNQ NAND Training": the image's unlocked area programmed block for block,
// its bad blocks replaced per socket from a reserved area at the end of the
// device; the two highest good blocks of each socket carry the header, the
// bit-mask table and the bad-block table in the image's own pages, with a
// parity code in the spare area.
#pragma once
#include "BadBlockMgr.h"
#include "GeneratedPages.h"

class BBMgr_MTK_ZNQ : public BadBlockMgr {
public:
    explicit BBMgr_MTK_ZNQ(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override { return m_dev_blocks; }                                          // 3
    UL NumBlocksReadGet() override { return m_dev_blocks; }                                          // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    void NewImageDataNotify() override {}                                                            // 13
    ~BBMgr_MTK_ZNQ() override;                                                                       // 44
    virtual int CalculateReplacementBlks();                                                          // 45

    UL m_usBBTSize = 0;
    UL m_usBitMaskSize = 0;
    UL m_RbaStart = 0;      // R
    UL m_RbaSize = 0;       // m_usBBTSize + 2
    UL m_UbaStart = 0;      // always 0
    UL m_UnlockedBlks = 0;  // U
    UC* m_bbTable[MAX_SOCKET_NUM] = {};
    UC* m_bitMask[MAX_SOCKET_NUM] = {};
    GeneratedPages m_PageBuf;
    UL m_tableBlk[MAX_SOCKET_NUM][2] = {};
    UL m_nextRsv[MAX_SOCKET_NUM] = {};

private:
    bool Listed(int s, UL block) const;
    void FailSocket(int s, const char* fmt, UL count, int& result);
    // The generated table page `page` of socket s over the image page.
    void BuildPage(int s, UL page, const UC* image, UC* out);
};
