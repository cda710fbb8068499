// "BCM Rererved Style": 32 of every 1024 blocks at the top of the part form the
// RBA; the table area lies below it (16 blocks deep on parts with pages above
// 2048 main bytes, 32 otherwise), the table in its first good block, the
// duplicate in its last good block; BCH-4 over GF(2^13) in each sector's spare chunk.
#include <cstdio>

#include "dbg.h"
#include "reserved_area/RbaTable.h"

static const char* const kFile = "..\\BBMgr_RBA4BCM";

class BBMgrRBA4BCM : public BadBlockMgr {
public:
    BBMgrRBA4BCM(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_rba(*this, kFile) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgrRBA4BCM>(p); }

    void Initialize() override;                                                                          // 1
    void BlockNumTranslate(UL block, UL* phys) override { m_rba.Translate(block, phys, m_dev_blocks); }  // 2
    UL NumBlocksProgGet() override { return m_rba.m_UBASize + 2; }                                       // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                                        // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;      // 7
    int BadBlocksReadNotify() override;                                                                  // 12
    ~BBMgrRBA4BCM() override;                                                                            // 44

    int MapBlocks();

    rba::RbaTable m_rba;
};

void BBMgrRBA4BCM::Initialize() {
    const UL d = m_dev_blocks, r = d / 1024 * 32, s = d - r;
    m_rba.m_RBABlkCnt = r;
    m_rba.m_usRBAStart = s;
    m_rba.m_UBAStart = 0;
    m_rba.m_UBASize = s;
    m_rba.m_BBTBlock = m_mainarea_sz_bytes <= 2048 ? s - 32 : s - 16;
    m_rba.m_BBTDupBlock = s - 1;
    rba::Params p{};
    p.head = 0x8192A5A7;
    p.wordBytes = 4;
    p.code = rba::Code::Bch13;
    p.mainFill = 0x00;
    p.firstCandidate = d - 1;
    p.lowestCandidate = s + 1;  // the RBA's first block is never given out
    p.replaceBelow = m_rba.m_BBTBlock + 1;
    p.countBelow = 0;
    p.countGiven = true;
    p.entriesBelow = m_rba.m_BBTBlock;
    p.capacity = (m_mainarea_sz_bytes - 12) / 8;
    m_rba.Setup(*this, kFile, p, {283, 286, 289, 293}, false, false);
    // The table area between the two table blocks is not programmed either.
    m_rba.SelectProgram(*this, m_rba.m_BBTBlock, d - 1, {m_rba.m_BBTBlock, m_rba.m_BBTDupBlock});
}

void BBMgrRBA4BCM::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_rba.PageDataGet(*this, block, page, mode, buf, impi);
}

int BBMgrRBA4BCM::BadBlocksReadNotify() {
    return m_rba.Rebuild(*this, BadBlockMgr::BadBlocksReadNotify(), [this] { return MapBlocks(); });
}

int BBMgrRBA4BCM::MapBlocks() {
    int result = 0;
    const UL p = m_rba.m_BBTBlock, q = m_rba.m_BBTDupBlock;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        result |= m_rba.MapSocket(*this, s);
        UL primary = p;
        while (primary < q && m_rba.Listed(*this, s, primary)) ++primary;
        UL dup = q;
        while (dup > primary && m_rba.Listed(*this, s, dup)) --dup;
        if (dup <= primary) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "Not enough blocks for bad block table area %d on DUT%d \n", int(dup),
                          int(SocketNumChange(UL(s) + 1)));
            result |= rba::RbaTable::FailSocket(*this, s, msg);
        }
        m_rba.dwBlockMap[s][p] = primary;
        m_rba.dwBlockMap[s][q] = dup;
    }
    return result;
}

BBMgrRBA4BCM::~BBMgrRBA4BCM() {
    dbgprintf("BBMgrRBA4BCM: dtor\n");
    m_rba.Release(m_flashapi_p);
}

BBM_REGISTER_SCHEME("BCM Rererved Style", 0xC1, "..\\BBMgr_RBA4BCM", &BBMgrRBA4BCM::Construct)
