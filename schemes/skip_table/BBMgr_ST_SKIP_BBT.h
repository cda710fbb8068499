// "ST Skip Bad Blocks": the image skips bad blocks from block 0, and the two
// highest good blocks of every part take its flash bad-block table, "Bbt0"
// (programmed before the image) and the mirror "1tbB": the table in page 0 and
// a ready-made signature page in the last page, both coded with the BCH-18
// sector code. The table read back from the last four blocks gives the bad
// blocks of parts programmed before.
#pragma once
#include <memory>

#include "BBMgr_Skip.h"
#include "GeneratedPages.h"
#include "TableReadback.h"

class BBMgr_ST_SKIP_BBT : public BBMgr_Skip {
public:
    explicit BBMgr_ST_SKIP_BBT(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_ST_SKIP_BBT>(p); }

    void Initialize() override;  // 1
    using BBMgr_Skip::BlockNumTranslate;
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                                    // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    UL GetNumBlocksPreProg() override { return 1; }                                                  // 23
    int GetPreProgBlock(UL index, UL* phys) override;                                                // 24
    int BB_QueryStyle() override { return BBMARK_TABLE; }                                            // 29
    int BB_InitialHandleBBMark() override;                                                           // 30
    int BB_TableQueryPage(int index, int& block, int& page) override;                                // 34
    int BB_TableAnalyzeResult(int index, US** data) override;                                        // 35
    int BB_TableGetNumPages() override { return 8; }                                                 // 36
    int BB_GetBadBlockInfo(UC* info) override;                                                       // 37
    ~BBMgr_ST_SKIP_BBT() override;                                                                   // 44
    void BlockNumTranslate(UL block, UL* phys, UL from) override;                                    // 45

    // The signature page of a copy (MtdBbtPage::COPY_MAIN or COPY_MIRROR) as
    // stored, in page byte order: `bytes` bytes, at least 2112.
    static void PutSignaturePage(UC* page, UL bytes, int copy);
    // The table page of socket s: its map, then the sectors of the main area
    // each followed by its code (CalculateECC).
    void MapBlocks();
    // The main area's 1024-byte sectors each followed by its 32 code bytes,
    // 0xFF after the last one.
    void CalculateECC(UC* page) const;

    std::unique_ptr<UC[]> m_bBBT_mirror_sig, m_bBBT_main_sig;
    std::unique_ptr<UC[]> m_TablePage_p[MAX_SOCKET_NUM];
    UC m_FoundTableInDevice[MAX_SOCKET_NUM];
    UL m_location_mirror[MAX_SOCKET_NUM], m_location_main[MAX_SOCKET_NUM];
    UL m_BbtBlockMirror, m_BbtBlockMain;
    char m_MsgBuf[128];
    GeneratedPages m_ReadPage_p;  // the read-back copies
    TableReadback m_readback;     // the information array
};
