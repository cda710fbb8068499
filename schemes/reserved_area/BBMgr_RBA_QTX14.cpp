// "RBAQTX14": the RBA table in block 0 (no duplicate), user area 1 to 959, RBA
// 960 to the device's last block; the table page in 528-byte sectors with
// little-endian words and a Reed-Solomon code in each sector's spare chunk.
#include "LM_Phapi.h"
#include "TableReadback.h"
#include "dbg.h"
#include "reserved_area/RbaTable.h"

static const char* const kFile = "..\\BBMgr_RBA_QTX14";

class BBMgrRBAQTX14 : public BadBlockMgr {
public:
    BBMgrRBAQTX14(BBM_CTOR_PARAMS)
        : BadBlockMgr(BBM_CTOR_ARGS), m_rba(*this, kFile), m_own(*this, kFile, m_rba.m_BMPBuf) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgrRBAQTX14>(p); }

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override { return m_rba.m_UBASize + 1; }                                   // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                                    // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int ReportBadBlock(US socketMask, UL block) override;                                            // 9
    int ReportBackBadBlock(UC* info) override;                                                       // 10
    int BadBlocksReadNotify() override;                                                              // 12
    int BB_QueryStyle() override { return BBMARK_TABLE; }                                            // 29
    int BB_InitialHandleBBMark() override;                                                           // 30
    int BB_TableQueryPage(int index, int& block, int& page) override;                                // 34
    int BB_TableAnalyzeResult(int index, US** data) override;                                        // 35
    int BB_TableGetNumPages() override { return 1; }                                                 // 36
    ~BBMgrRBAQTX14() override;                                                                       // 44

    int MapBlocks();

    rba::RbaTable m_rba;
    // The sockets whose block 0 page 0 holds this scheme's table: their
    // block-0 mark is the table's byte, not a factory mark.
    TableReadback m_own;
};

void BBMgrRBAQTX14::Initialize() {
    m_rba.m_UBAStart = 1;
    m_rba.m_usRBAStart = 960;
    m_rba.m_BBTBlock = m_rba.m_BBTDupBlock = 0;
    m_rba.m_UBASize = 959;
    m_rba.m_RBABlkCnt = m_dev_blocks - 960;
    rba::Params p{};
    p.head = 0x8192A5A6;
    p.littleEndian = true;
    p.wordBytes = 4;
    p.sectors528 = true;
    p.code = rba::Code::ReedSolomon;
    p.mainFill = 0x00;
    p.firstCandidate = m_dev_blocks - 1;
    p.lowestCandidate = p.replaceBelow = p.countBelow = p.entriesBelow = 960;
    p.block0Fails = true;
    p.capacity = ((m_mainarea_sz_bytes + 511) / 512 * 512 - 12) / 8;
    m_rba.Setup(*this, kFile, p, {343, 346, 349, 352, 372}, true, true);
    m_rba.SelectProgram(*this, 960, m_dev_blocks - 1, {0});
    // The 528-byte sectors can put a data byte (0x00 in the blank page) on
    // the factory mark of every page of block 0 (byte 4096 of this part's
    // pages). Only the table read of "bad block detection" 2 tells that byte
    // from a factory mark: the job says so before it writes.
    const UL mark = m_mainarea_sz_bytes + m_BadBlkmarkOffset;
    if (m_rba.m_PBankpage[0] && mark < m_page_sz_bytes && m_rba.m_PBankpage[0][mark] != 0xFF)
        PostOwnMarkNote("RBAQTX14", "0x00 on", "block 0", "2", "tells its table from a factory mark");
}

// The table page is read first; the factory marks are read after it (the
// table does not name every bad block of the part).
int BBMgrRBAQTX14::BB_InitialHandleBBMark() {
    m_own.Begin();
    return 1;
}

int BBMgrRBAQTX14::BB_TableQueryPage(int index, int& block, int& page) {
    if (index != 0) return 0;
    block = int(m_rba.m_BBTBlock);
    page = 0;
    return 1;
}

int BBMgrRBAQTX14::BB_TableAnalyzeResult(int index, US** data) {
    if (index != 0 || !data) return 0;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s))) continue;
        const UC* page = m_own.CopyOut(s, data[s]);
        if (page && m_rba.IsOwnPage(*this, page)) m_own.Found(s, m_rba.m_BBTBlock, index);
    }
    return 1;
}

int BBMgrRBAQTX14::ReportBadBlock(US socketMask, UL block) {
    if (block == m_rba.m_BBTBlock) socketMask = US(socketMask & ~m_own.FoundMask());
    return socketMask ? BadBlockMgr::ReportBadBlock(socketMask, block) : 0;
}

int BBMgrRBAQTX14::ReportBackBadBlock(UC* info) {
    // The power-up's array as well: the erase then takes block 0 on those sockets.
    if (info) info[m_rba.m_BBTBlock] = UC(info[m_rba.m_BBTBlock] & ~m_own.FoundMask());
    return 0;
}

void BBMgrRBAQTX14::BlockNumTranslate(UL block, UL* phys) {
    if (block == 0) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = 0;
        return;
    }
    m_rba.Translate(block, phys, m_dev_blocks);
}

void BBMgrRBAQTX14::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_rba.PageDataGet(*this, block, page, mode, buf, impi);
}

int BBMgrRBAQTX14::BadBlocksReadNotify() {
    // Its own socket check passes block 0 over: MapBlocks tests it.
    return m_rba.Rebuild(*this, BadBlockChecks(false), [this] { return MapBlocks(); });
}

int BBMgrRBAQTX14::MapBlocks() {
    int result = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        result |= m_rba.MapSocket(*this, s);
        m_rba.dwBlockMap[s][0] = 0;  // the table always goes to block 0
    }
    return result;
}

BBMgrRBAQTX14::~BBMgrRBAQTX14() {
    dbgprintf("BBMgrRBAQTX14: dtor\n");
    m_rba.Release(m_flashapi_p);
}

BBM_REGISTER_SCHEME("RBAQTX14", 0x115, "..\\BBMgr_RBA_QTX14", &BBMgrRBAQTX14::Construct)
