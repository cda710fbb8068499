// "TI X-Loader and FFX3.0": two X-Loader images, each placed on the next good
// blocks from its start block within its padding, in front of a FlashFX 3
// file-system partition from the FS start block F to the end of the part. The
// partition keeps a reserve of Rt = 3 x (N - F) / 128 blocks at the top, its
// map filled strictly from the top; replacement entries hold the block less F
// with an odd-parity bit 31.
#pragma once
#include "BadBlockMgr.h"
#include "Fx3BmpPage.h"

class BBMgr_TI_XL_FFX3 : public BadBlockMgr, public Fx3BlockMapArea {
public:
    static constexpr const char* kFile = "..\\BBMgr_TI_XL_FFX3";
    static constexpr UL kMapTable = 1024;  // entries of the fixed map table

    BBMgr_TI_XL_FFX3(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    UL NumWordsProgPerPageGet(UL block, UL page) override;                                           // 5
    UL NumWordsReadPerPageGet(UL block, UL page) override;                                           // 6
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    void NewImageDataNotify() override;                                                              // 13
    ~BBMgr_TI_XL_FFX3() override;                                                                    // 44
    virtual int BMPBufferGenerate();                                                                 // 45

    // The four X-Loader maps (logical blocks below F).
    void MapBlocks();

    UL* m_XlMap_p[MAX_SOCKET_NUM] = {};
    UL m_Img1Pad = 0;
    UL m_Img2Pad = 0;
    UL m_Img1Start = 0, m_Img2Start = 0, m_FsStart = 0, m_Img1Blocks = 0, m_Img2Blocks = 0;
    const char* m_Img1StartName = "TI Parition: 1st Image Start Block";
    const char* m_Img2StartName = "TI Partition: 2nd Image Start Block";
    const char* m_FsStartName = "TI Partition: FS Image Start Block";
    const char* m_Img1BlocksName = "TI Partition: 1st Image Code Size (blocks)";
    const char* m_Img2BlocksName = "TI Partition: 2nd Image Code Size (blocks)";
};
