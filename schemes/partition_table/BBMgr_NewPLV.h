// "NewPLV MP With BBT": sixteen partitions from the "QMP Partition N"
// settings, each filled from its Start upward (Attribute all ones) or packed
// against its End and filled downward (any other Attribute), and a bad-block
// table of two bits a block (10 = bad) with "Version Number" and the 3-byte
// Hamming code of every 512 bytes, in page 0 of the last two logical blocks
// (main "Bbt0", mirror "1tbB"), programmed before the image. In the table
// style the tables are read back from the last blocks of the part. 8-bit
// parts only.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "GeneratedPages.h"
#include "PartitionEngine.h"
#include "TableReadback.h"

class BBMgr_NewPLV : public BBMgr_Qualcomm {
public:
    static constexpr UL kSigAt = 8, kVersionAt = 12;

    BBMgr_NewPLV(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                                                             // 45
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    // The image-window place of the page; none for a table block past the image.
    void PageDataGetRead(UL block, UL page, UC*& dest, ImagePageInfo& impi) override;       // 8
    int BadBlocksReadNotify() override;                                                     // 12
    US* GetSpecialBBmark() override { return m_mpf.m_SpecialBBMark_p; }                     // 21
    UL GetNumBlocksPreProg() override { return 2; }                                         // 23
    int GetPreProgBlock(UL index, UL* phys) override;                                       // 24
    int BB_QueryStyle() override { return BBMARK_TABLE; }                                   // 29
    int BB_InitialHandleBBMark() override;                                                  // 30
    int BB_TableQueryPage(int index, int& block, int& page) override;                       // 34
    int BB_TableAnalyzeResult(int index, US** data) override;                               // 35
    int BB_TableGetNumPages() override { return int(m_BlkBadMax); }                         // 36
    int BB_GetBadBlockInfo(UC* info) override { return m_readback.GetBadBlockInfo(info); }  // 37
    ~BBMgr_NewPLV() override;                                                               // 44

    // True when partition p is packed against its End.
    bool Downward(UL p) const { return m_mpf.m_PartFourth[p] != PartitionEngine::kAllOnes; }
    // Maps of every socket: upward partitions by the skip walk, downward ones from End down.
    void MapBlocks();
    // Socket s's table bit map.
    void CreateBBT();

    UL m_VersionNumber = 1;
    PartitionEngine m_mpf;          // partitions, Attribute as the fourth setting, gaps, maps, descriptor
    GeneratedPages m_TablePage_p;   // per-socket table pages
    GeneratedPages m_ReadBackPage;  // per-socket read-back copies
    TableReadback m_readback;       // information array and the sockets a table was found on

private:
    void RefuseWide();
    void MapDownward(UL* map, UL p, const BB_LIST_ENTRY* list, UL listed);
};
