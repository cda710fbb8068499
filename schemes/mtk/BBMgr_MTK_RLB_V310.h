// "MTK RLB/TF4/JM8 Style V310": an MTK handset image that describes its own
// layout in an "IM File" header (boot-image table, image table of code and
// file-system images, control-information list of physical blocks). Per
// socket every image block is placed around the bad blocks, the boot and code
// control pages (BRLYT, CBR, list, space, mapping tables) and the patched
// file-system data are rebuilt with the controller's BCH-4 sector code, and
// the last good block is kept as the re-mark block (image block 0). At the
// next power-up the re-mark block is looked for by the page-check mark style,
// which reads the part's factory marks in the same pages (a factory bad block
// stays bad and is never taken for the re-mark block), and re-marked parts
// mixed with fresh ones are refused for programming.
#pragma once
#include <memory>
#include <vector>

#include "BBMgr_Qualcomm.h"
#include "HostBuffer.h"
#include "mtk/MtkImageReader.h"

class BBMgr_MTK_RLB_V310 : public BBMgr_Qualcomm {
public:
    static constexpr char REMARK_PATTERN[] = "REMARKED BLOCK";
    static_assert(sizeof(REMARK_PATTERN) == 15);
    // Element 1 is replaced by "MTK: Rmark pattern BI" (reset at every Initialize).
    static US GOOD_BI[2];
    static constexpr UL BI_OFFSET[2] = {0x200, 0x200};

    static constexpr UL IMG_ATTR_MAPPED = 0x01;
    static constexpr UL IMG_ATTR_FS_START = 0x04;
    static constexpr UL IMG_ATTR_U_IMAGE = 0x10;
    static constexpr UL IMG_ATTR_MAP_FROM_P1 = 0x20;
    static constexpr UL IMG_ATTR_FIRST_BLOCK_LAST = 0x40;
    static constexpr UL IMG_ATTR_B_IMAGE = 0x80;
    static constexpr UL kUnmapped = 0xFFFFFFFFu;
    static constexpr UL kSector = 528;

    // The "IM File" header (values as the target reads them).
    struct ImHeader {
        US pageSize = 0, blockSize = 0;
        UC ioWidth = 0;
        UL FeatureSet = 0;
        US FDMVer = 0, ECCVer = 0;
        UL IMEXVer = 0;
        UL bootTableOffset = 0, imageTableOffset = 0, ctrlInfoOffset = 0;
        US bootCount = 0, imageCount = 0;
    };
    struct tImage {
        UL startBlock = 0, blocks = 0, attr = 0, maxBlocks = 0;
    };
    struct FsRegionHeader {
        UL headBlocks = 0, groupCnt = 0, mapEntryCnt = 0, mappedBlocks = 0;
        UL firstSpareIndex = 0, dataBytes = 0;
    };
    struct FsRegion {
        UL start = 0;  // image block of the region record
        FsRegionHeader h;
        std::vector<UL> map;  // FsMapEntry: block << 8 | group
    };
    struct FsImage {
        std::vector<FsRegion> regions;
    };
    struct RemapSpan {
        UL startPage = 0, spanEndPage = 0, usedEndPage = 0;
    };

    explicit BBMgr_MTK_RLB_V310(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    void NewDevicesNotify() override;                                                                // 11
    int BadBlocksReadNotify() override;                                                              // 12
    int BB_QueryStyle() override { return BBMARK_PAGECHECK; }                                        // 29
    int BB_MarkQueryPage(int index, int block, int& page, US* data, US* mask) override;              // 31
    int BB_MarkAnalyzePageResult(int index, int block, US* result) override;                         // 32
    int BB_MarkGetNumPages(int /*block*/) override { return 2; }                                     // 33
    int BB_GetBadBlockInfo(UC* info) override;                                                       // 37
    ~BBMgr_MTK_RLB_V310() override;                                                                  // 44

    // Reads the image (raw offset) into dst; see the .cpp for the rules.
    bool GetImageData(u64 offset, UC* dst, UL size, bool skipSpare, bool swap32, bool swap16);
    // The image page's sectors moved into the device's 528-byte sector layout.
    void ConvertFormat(UC* dev, const UC* img) const;
    // A 32-bit field of a generated page in the target's order.
    void PutField(UC* page, UL at, UL value) const;

    // ---- members (layout per socket, built at power-up) ----
    ImHeader m_header;
    std::vector<tImage> m_bootTable, mImage;
    UL m_codeImageCnt = 0, m_fsImageCnt = 0;
    int m_UImageIdx = -1;
    UL m_normalCBRBlockCount = 0;
    std::vector<UL> m_ctrlInfo;  // phyBlkIdx[]
    std::vector<FsImage> m_fs;

    UL* m_BlockMap[MAX_SOCKET_NUM] = {};
    UL* m_blockPos[MAX_SOCKET_NUM] = {};
    UC* m_usedBlk[MAX_SOCKET_NUM] = {};
    RemapSpan* m_bootSpan[MAX_SOCKET_NUM] = {};
    RemapSpan* m_codeSpan[MAX_SOCKET_NUM] = {};
    UL m_brlytFirstStart[MAX_SOCKET_NUM] = {}, m_bootEnd[MAX_SOCKET_NUM] = {};
    UL m_cbrPrev[MAX_SOCKET_NUM] = {}, m_cbrStart[MAX_SOCKET_NUM] = {}, m_cbrEnd[MAX_SOCKET_NUM] = {};
    // Per socket, per file-system image, per region: the patched raw data pages.
    std::vector<std::vector<std::unique_ptr<HostBuffer>>> m_fsData[MAX_SOCKET_NUM];
    UL* m_validBytes[MAX_SOCKET_NUM] = {};
    UC* m_PageBuf[MAX_SOCKET_NUM] = {};
    UC* m_workPage = nullptr;
    UC* m_imagePage = nullptr;  // the image's page in the device layout, for the sockets that take it
    UC* m_biCheck[2] = {};
    UC* m_factoryMarked = nullptr;  // per block, bit n: socket n's factory mark reads bad
    char* m_remarkPattern = nullptr;
    UL m_remarkLength = 0;

private:
    Tracef Trace;  // the scheme's debug-channel lines
    void ReadHeader();
    void ReadTables();
    void InitCodeData();
    void InitFSData();
    void CheckSpan(const tImage& t);
    bool Fail(int s);
    bool NotEnough(int s);
    bool BadBlockOverNum(int s, const tImage& t);
    bool MakeLastGoodBlockTable(int s);
    bool MakeBootRemapTable(int s);
    bool MakeCodeRemapTable(int s);
    bool MakeFSRemapTable(int s);
    bool Patch(int s, UL fsImage, UL region, UL k, UL g, UL row);
    const FsRegion* RegionOf(UL block, UL& fsImage, UL& region) const;
    void BuildRemarkPage(UC* page) const;
    bool BuildPage(int s, UL block, UL page, const UC* img);
    void SealPage(int s);

    mtk::ImageReader m_reader;
    std::unique_ptr<HostBuffer> m_mapBuf[MAX_SOCKET_NUM], m_posBuf[MAX_SOCKET_NUM], m_usedBuf[MAX_SOCKET_NUM];
    std::unique_ptr<HostBuffer> m_bootBuf[MAX_SOCKET_NUM], m_codeBuf[MAX_SOCKET_NUM], m_validBuf[MAX_SOCKET_NUM];
    std::unique_ptr<HostBuffer> m_pageBufs[MAX_SOCKET_NUM], m_workBuf, m_imageBuf, m_biBuf[2], m_factoryBuf;
    bool m_noneLeft = false;  // a failure left no socket in the job
    u16 m_failed = 0;         // sockets failed by the layout at this power-up
};
