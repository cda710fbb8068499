// "Multiple Partition Uboot": the partitions of "Generic Multiple Partition",
// and a flash bad-block table of each socket's bad blocks in page 0 of the
// last two blocks ("Bbt0" in the last, the "1tbB" mirror before it): built in
// the plain layout with the nine-byte Reed-Solomon code of each 512-byte
// chunk in its spare share, then rearranged into 528-byte sectors. The other
// pages of the two blocks are erased pages. At power-up a block is bad on a
// socket when page bytes 512, 517 and 2048 of its page 0 all differ from 0xFF,
// or when the part's factory mark there (byte 2048) reads 0x00.
// Made for 2048 + 64-byte pages on 8-bit parts.
#pragma once
#include <memory>

#include "BBMgr_GenericMPF.h"

class BBMgr_MPF_Uboot : public BBMgr_GenericMPF {
public:
    BBMgr_MPF_Uboot(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                                                             // 45
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int BB_QueryStyle() override;                                                                    // 29
    int BB_InitialHandleBBMark() override;                                                           // 30
    int BB_MarkQueryPage(int index, int block, int& page, US* expect, US* mask) override;            // 31
    int BB_MarkAnalyzePageResult(int index, int block, US* result) override;                         // 32
    int BB_MarkGetNumPages(int block) override;                                                      // 33
    int BB_GetBadBlockInfo(UC* info) override;                                                       // 37
    ~BBMgr_MPF_Uboot() override;                                                                     // 44

    // Its own operations, after the inherited ones.
    virtual void GetBlankPage(DATA_MODE_E& mode, UC** buf);
    virtual void GetBBTable(int copy, DATA_MODE_E& mode, UC** buf);
    // The plain-layout page: 0xFF, the descriptor of copy 1 ("Bbt0") or 2
    // ("1tbB") at the first spare byte with a terminating 0x00 at spare byte
    // 7 (any other copy: none), then the listed blocks' pairs cleared.
    virtual void GenerateBBTable(int copy, UC* page, const BB_LIST_ENTRY* list, UL count);
    virtual void InsertECCInPage(UC* page);
    // Main bytes 512c .. 512c + 511 and spare bytes 16c .. 16c + 6.
    virtual void PopulateSubPageBuffer(UL chunk, const UC* page, UC* sector);
    // Spare bytes 16c + 7 .. 16c + 15 from spare image bytes 7 .. 15.
    virtual void CopyECCToPageBuffer(UL chunk, UC* page, const UC* spare);
    // [2048 main][64 spare] into four sectors of [512 main][16 spare].
    virtual void RearrangePageBuffer(UC* page);

    std::unique_ptr<UC[]> m_BlankPage_p;
    std::unique_ptr<UC[]> m_TablePage_p[MAX_SOCKET_NUM];
    std::unique_ptr<US[]> m_MarkExpected_p;
    std::unique_ptr<US[]> m_MarkMask_p;
    std::unique_ptr<UC[]> m_BadBlockInfo_p;
};
