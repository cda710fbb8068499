#include "reserved_area/BBMgr_RBA_QTX25.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_RBA_QTX25";

BBMgrRBAQTX25::BBMgrRBAQTX25(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_rba(*this, kFile) {}

BadBlockMgr* BBMgrRBAQTX25::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgrRBAQTX25>(p); }

void BBMgrRBAQTX25::Initialize() { InitLayout({1976, 1976, 1984}, {306, 309, 312, 315}, kFile); }

void BBMgrRBAQTX25::InitLayout(const Layout& layout, const rba::Lines& lines, const char* file) {
    m_rba.m_UBAStart = 0;
    m_rba.m_BBTBlock = layout.bbtBlock;
    m_rba.m_usRBAStart = layout.rbaStart;
    m_rba.m_BBTDupBlock = layout.bbtBlock + 1;
    m_rba.m_UBASize = layout.ubaSize;
    m_rba.m_RBABlkCnt = m_dev_blocks - layout.rbaStart;
    rba::Params p{};
    p.head = 0x8192A5A7;
    p.wordBytes = 4;
    p.code = rba::Code::Bch14;
    p.mainFill = 0x00;
    p.firstCandidate = m_dev_blocks - 1;
    p.lowestCandidate = p.replaceBelow = p.entriesBelow = layout.rbaStart;
    p.countBelow = layout.bbtBlock;  // the table area's bad blocks are not counted
    p.block0Fails = true;
    p.capacity = (m_mainarea_sz_bytes - 12) / 8;
    m_rba.Setup(*this, file, p, lines, true, true);
    m_rba.SelectProgram(*this, m_rba.m_BBTBlock, m_dev_blocks - 1, {m_rba.m_BBTBlock, m_rba.m_BBTDupBlock});
}

void BBMgrRBAQTX25::BlockNumTranslate(UL block, UL* phys) { m_rba.Translate(block, phys, m_dev_blocks); }

UL BBMgrRBAQTX25::NumBlocksProgGet() { return m_rba.m_UBASize + 2; }
UL BBMgrRBAQTX25::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrRBAQTX25::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_rba.PageDataGet(*this, block, page, mode, buf, impi);
}

int BBMgrRBAQTX25::BadBlocksReadNotify() {
    return m_rba.Rebuild(*this, BadBlockMgr::BadBlocksReadNotify(), [this] { return MapBlocks(); });
}

int BBMgrRBAQTX25::MapBlocks() {
    int result = 0;
    const UL first = m_rba.m_BBTBlock, last = m_rba.m_usRBAStart - 1;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        result |= m_rba.MapSocket(*this, s);
        // The table in the lowest good block of the table area but its last, the
        // duplicate in the highest good block above it.
        UL primary = first;
        while (primary < last && m_rba.Listed(*this, s, primary)) ++primary;
        UL dup = last;
        while (dup > primary && m_rba.Listed(*this, s, dup)) --dup;
        if (primary >= last || dup <= primary) {
            Raise(553, 615, kFile, ".");
            return result;
        }
        m_rba.dwBlockMap[s][m_rba.m_BBTBlock] = primary;
        m_rba.dwBlockMap[s][m_rba.m_BBTDupBlock] = dup;
    }
    return result;
}

BBMgrRBAQTX25::~BBMgrRBAQTX25() {
    dbgprintf("BBMgrRBAQTX25: dtor\n");
    m_rba.Release(m_flashapi_p);
}

BBM_REGISTER_SCHEME("RBAQTX25", 0x113, "..\\BBMgr_RBA_QTX25", &BBMgrRBAQTX25::Construct)
