// "Pristane RBA style": the image in place, each bad block replaced by a block
// of a reserved area counted down from "Tql: Next Block of Reserved Area".
// Page 0 of block 0 carries a parameter header and one page of block 0 (30 on
// 512-byte pages, 63 on 2048-byte pages) the (bad block, replacement) table,
// each sector with its CRC byte and Hamming word in the spare area. The table
// is read back at power-up in place of the factory marks.
#pragma once
#include "BadBlockMgr.h"
#include "GeneratedPages.h"
#include "TableReadback.h"

class BBMgrPristaneRBA : public BadBlockMgr {
public:
    static constexpr UL kHeaderAt = 68, kEntriesAt = 176, kMaxEntries = 64;

    BBMgrPristaneRBA(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override { BlockNumTranslate(block, phys, 0); }       // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                                    // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int BB_QueryStyle() override { return BBMARK_TABLE; }                                            // 29
    int BB_InitialHandleBBMark() override;                                                           // 30
    int BB_TableQueryPage(int index, int& block, int& page) override;                                // 34
    int BB_TableAnalyzeResult(int index, US** data) override;                                        // 35
    int BB_TableGetNumPages() override { return 1; }                                                 // 36
    int BB_GetBadBlockInfo(UC* info) override;                                                       // 37
    int ErrorBitsAllowedPerSector(int block) override;                                               // 42
    int TotallyErrorBitsAllowedInBlock(int /*block*/) override { return m_MaxErrBitsBlk; }           // 43
    ~BBMgrPristaneRBA() override;                                                                    // 44
    virtual void BlockNumTranslate(UL block, UL* phys, UL from);                                     // 45

    // A 32-bit value in the swap mode's byte order, and back.
    void PutValue(UC* at, UL v) const;
    UL GetValue(const UC* at) const;
    // The table's page of block 0 and where its entries start in that page.
    UL TablePage() const { return m_mainarea_sz_bytes == 512 ? 30 : 63; }
    UL TableColumn() const { return m_mainarea_sz_bytes == 512 ? 0 : 1024; }

    UL m_RsvBlkNum;
    UL m_RsvNextBlk;
    UL m_SwapMode = 2;
    GeneratedPages m_pTablePage;  // per socket: header at 68, entries from 176
    UL* m_pRepl[MAX_SOCKET_NUM] = {};
    UL m_ReplCount[MAX_SOCKET_NUM] = {};  // entries of m_pRepl given at the last power-up
    UL m_ManufID = 0, m_DeviceID = 0;
    UL m_TableOffset = 0;
    s32 m_TableRead[MAX_SOCKET_NUM] = {-1, -1, -1, -1};
    TableReadback m_readback;   // m_BadBlockInfo_p; the copies go to m_pTablePage
    GeneratedPages m_pPageBuf;  // the two pages handed out
    s32 m_MaxErrBitsBlk = -1;
    UL m_NoErrStart = 0, m_NoErrNum = 0;

private:
    const int* Order() const;
    // The sector's CRC byte and Hamming word into its spare slot (sector `sector` of the page).
    void SealSector(UC* page, UL sector) const;
};
