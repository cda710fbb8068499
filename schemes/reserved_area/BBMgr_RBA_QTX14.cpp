// "RBAQTX14": the RBA table in block 0 (no duplicate), user area 1 to 959, RBA
// 960 to the device's last block; the table page in 528-byte sectors with
// little-endian words and a Reed-Solomon code in each sector's spare chunk.
#include "dbg.h"
#include "reserved_area/RbaTable.h"

static const char* const kFile = "..\\BBMgr_RBA_QTX14";

class BBMgrRBAQTX14 : public BadBlockMgr {
public:
    BBMgrRBAQTX14(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_rba(*this, kFile) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgrRBAQTX14>(p); }

    void Initialize() override;                                                                     // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                            // 2
    UL NumBlocksProgGet() override { return m_rba.m_UBASize + 1; }                                  // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                                   // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                             // 12
    ~BBMgrRBAQTX14() override;                                                                      // 44

    int MapBlocks();

    rba::RbaTable m_rba;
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
    // pages). The power-up scan shows the scheme no page, so that mark cannot
    // be told from a factory one: the job says so before it writes.
    const UL mark = m_mainarea_sz_bytes + m_BadBlkmarkOffset;
    if (m_rba.m_PBankpage[0] && mark < m_page_sz_bytes && m_rba.m_PBankpage[0][mark] != 0xFF)
        m_flashapi_p->EvtLogPost("RBAQTX14 writes 0x00 on the bad-block mark of block 0: a part it programmed reads "
                                 "block 0 as bad at its next power-up and is refused\n");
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
