// "BBM YQLT": the sixteen "QMP" partitions, skipped inside each partition,
// and three kinds of generated pages on every socket: a two-bit-a-block table
// (main copy "Bbt0" and mirror "1tbB", version 1, at spare bytes 8 to 12) in
// page 0 of the two highest good blocks of the last four, both pre-programmed;
// two 128 KB block-head tables (software version, per data block the offset
// the socket's bad blocks gave it, a word CRC last), each written whole into
// the first three blocks of a partition; and in the spare of every generated
// page a 3-byte Hamming code per 512 bytes with "AFM" and two line parities.
// The tables are read back at power-up from the highest good of the last
// four blocks. Made for 2048-byte pages, 64 pages a
// block, at most 8192 blocks.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "GeneratedPages.h"
#include "PartitionEngine.h"
#include "TableReadback.h"

class BBMgr_BBM_YQLT : public BBMgr_Qualcomm {
public:
    static constexpr UL kMainBytes = 2048, kPages = 64, kMaxBlocks = 8192;
    static constexpr UL kMapBytes = 2048, kHeadBytes = 131072, kHeadWords = kHeadBytes / 4;
    static constexpr UL BLOCKHEADTOTAL = 3;
    static constexpr UL kSigAt = 8;  // spare offset of the signature and version

    BBMgr_BBM_YQLT(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                                                             // 45
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    void NewDevicesNotify() override;                                                                // 11
    int BadBlocksReadNotify() override;                                                              // 12
    UL GetNumBlocksPreProg() override { return 2; }                                                  // 23
    int GetPreProgBlock(UL index, UL* phys) override;                                                // 24
    int BB_QueryStyle() override { return BBMARK_TABLE; }                                            // 29
    int BB_InitialHandleBBMark() override;                                                           // 30
    int BB_TableQueryPage(int index, int& block, int& page) override;                                // 34
    int BB_TableAnalyzeResult(int index, US** data) override;                                        // 35
    // Page 0 of the last four blocks, where GETBBTBLOCK puts the two copies.
    int BB_TableGetNumPages() override { return 4; }  // 36
    int BB_GetBadBlockInfo(UC* info) override;        // 37
    ~BBMgr_BBM_YQLT() override;                       // 44

    void MapBlocks();
    // Socket s's block of the main copy (L = D - 1) or the mirror (L = D - 2):
    // the highest good blocks from the top, one each; a copy below the last
    // four posts a line and fails the socket (operation 3), at every call.
    UL GETBBTBLOCK(int s, UL L);
    // Each socket's table map, in the word-reversed form the table page is built from.
    int mapBBT();
    // Each socket's two block-head tables with their CRCs.
    int GenerateBlockHead();
    // The Hamming code, "AFM" and the line parities of every 512-byte sector
    // of the page's main area into its spare area.
    void SetSpareECC(UC* page);
    // Index of the partition carrying block-head table t (0 or 1).
    UL HeadPartition(int t) const { return m_BlockHeadStartPartition - 1 + UL(t); }

    PartitionEngine m_mpf;
    GeneratedPages m_BbtMap_p, m_TablePage_p, m_BlockHead0_p, m_BlockHead1_p, m_ReadPage_p;
    TableReadback m_readback;
    UL m_SwVersion, m_TotalBlocks, m_BlockHeadStartPartition;

private:
    void BuildBlockHead(int s, int t, UC* table);
};
