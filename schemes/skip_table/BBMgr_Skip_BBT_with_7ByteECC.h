// "Skip BBT With 7ByteECC": skipping from block 0 on 8-bit parts of 2048 +
// 64-byte pages laid out as four 528-byte sectors. The image's blocks 0 and 1
// are boot copies, patched per socket with where the second copy and the two
// list copies landed; blocks 2 and 3 carry in page 0 the socket's bad-block
// list and the location of the other copy. Every sector changed gets its
// seven-byte BCH-4 code again. The lists are read back from programmed parts
// when the job asks for the scheme's mark style.
#pragma once
#include "BBMgr_Skip.h"
#include "GeneratedPages.h"

class BBMgr_SkipWithBBT7ByteECC : public BBMgr_Skip {
public:
    static constexpr UL kSector = 528, kCodeAt = 520, kCodedBytes = 520;
    // The list's second sector: its 512 data bytes coded into 1041 .. 1047.
    static constexpr UL kSecondCodedBytes = 512, kSecondCodeAt = 1041;
    static constexpr UL kBootAddrAt = 514, kListBlkAt = 517, kOtherCopyAt = 514;
    static constexpr UC kBootMark = 0xC9, kListMark = 0xBB;
    static constexpr UL kEntriesPerSector = 256, kMaxEntries = 512;
    static constexpr UL kTablePages = 5;

    BBMgr_SkipWithBBT7ByteECC(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int BB_QueryStyle() override { return BBMARK_TABLE; }                                            // 29
    int BB_InitialHandleBBMark() override;                                                           // 30
    int BB_TableQueryPage(int index, int& block, int& page) override;                                // 34
    int BB_TableAnalyzeResult(int index, US** data) override;                                        // 35
    int BB_TableGetNumPages() override { return int(kTablePages); }                                  // 36
    int BB_GetBadBlockInfo(UC* info) override;                                                       // 37
    ~BBMgr_SkipWithBBT7ByteECC() override;                                                           // 44

    int CreateBootPage(UL block, UL page, UC** buf);
    int CreateBBTablePage(UL block, UL page, UC** buf);
    int BBT_PageAnalyzeResult(UC** pages);
    int ecc_caculator(const UC* data, int n, UC* parity);
    // Byte offset of list entry i (256 in each of the first two sectors).
    static UL EntryAt(UL i) { return i < kEntriesPerSector ? 2 * i : kSector + 2 * (i - kEntriesPerSector); }

    UC m_TableSktMask;
    GeneratedPages m_PageBuf_p;      // per socket: the boot or list page being built
    GeneratedPages m_TableBBInfo_p;  // buffer 0: one byte per block, bit n = listed bad on socket n's list page
    US m_TableBlk[MAX_SOCKET_NUM];
    GeneratedPages m_ReadPage_p;  // per socket: the list page read back, as bytes
};
