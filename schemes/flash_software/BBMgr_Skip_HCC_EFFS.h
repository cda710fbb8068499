// "Skip HCC EFFS": the image with the plain skip translation; the last page of
// block 0 of every socket is its bad-block page: signature 42 23 1A BB, the
// CRC of bytes 8 to 2047, the count and the listed blocks (16-bit
// little-endian), the position code of bytes 0 to 2047 at 2052 and signature
// 53 74 98 78 at 2056; every other byte 0xFF.
#pragma once
#include "BBMgr_Skip.h"
#include "GeneratedPages.h"

class BBMgr_Skip_HCC_EFFS : public BBMgr_Skip {
public:
    BBMgr_Skip_HCC_EFFS(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;                                                                      // 1
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_Skip_HCC_EFFS() override;                                                                 // 44

    // The layout's fixed sizes: the page holds bytes 0 to 2059; the list ends
    // before byte 2048.
    static constexpr UL kPageNeeds = 2060, kMaxListed = (2048 - 10) / 2;

    UL m_PageBytes;                  // main + spare bytes
    UC* m_BbPage_p[MAX_SOCKET_NUM];  // each socket's bad-block page (host memory)

private:
    GeneratedPages m_Pages;
};
