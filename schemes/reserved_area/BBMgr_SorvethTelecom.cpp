// "SORVETH": 20 of every 1024 blocks at the top of the part are reserved; the
// last two blocks hold the table and its duplicate at fixed places: 16-bit
// little-endian {bad, replacement} pairs after a head and count, with an
// inverted three-byte Hamming code of the first 512 bytes at spare bytes 6 to 8.
#include <cstdio>

#include "dbg.h"
#include "reserved_area/RbaTable.h"

static const char* const kFile = "..\\BBMgr_SorvethTelecom";

class BBMgrSORVETH : public BadBlockMgr {
public:
    BBMgrSORVETH(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_rba(*this, kFile) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgrSORVETH>(p); }

    void Initialize() override;                                                                          // 1
    void BlockNumTranslate(UL block, UL* phys) override { m_rba.Translate(block, phys, m_dev_blocks); }  // 2
    UL NumBlocksProgGet() override { return m_dev_blocks; }                                              // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                                        // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;      // 7
    int BadBlocksReadNotify() override;                                                                  // 12
    ~BBMgrSORVETH() override;                                                                            // 44

    int MapBlocks();

    rba::RbaTable m_rba;
};

void BBMgrSORVETH::Initialize() {
    const UL d = m_dev_blocks, s = d - d / 1024 * 20 - 2;
    // The fixed table blocks are D - 2 and D - 1 on these sizes only.
    if (d != 1024 && d != 2048 && d != 4096) {
        char msg[64];
        std::snprintf(msg, sizeof msg, "Device size of %d blocks not supported.", int(d));
        Raise(553, __LINE__, kFile, msg);
        return;
    }
    m_rba.m_usRBAStart = s;
    m_rba.m_RBABlkCnt = d - s - 2;
    m_rba.m_UBAStart = 0;
    m_rba.m_BBTBlock = d - 2;
    m_rba.m_BBTDupBlock = d - 1;
    rba::Params p{};
    p.head = 0x817E;
    p.littleEndian = true;
    p.headBigEndian = true;
    p.wordBytes = 2;
    p.code = rba::Code::Hamming;
    p.mainFill = 0xFF;
    p.firstCandidate = d - 3;
    p.lowestCandidate = p.replaceBelow = s + 1;  // S itself is never given out
    p.countBelow = 0;
    p.countGiven = true;
    p.entriesBelow = d - 2;
    p.capacity = (512 - 4) / 4;  // the code covers the first 512 bytes
    m_rba.Setup(*this, kFile, p, {256, 259, 262, 266}, true, false);
    m_rba.SelectProgram(*this, s, d - 3, {d - 2, d - 1});
}

void BBMgrSORVETH::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_rba.PageDataGet(*this, block, page, mode, buf, impi);
}

int BBMgrSORVETH::BadBlocksReadNotify() {
    return m_rba.Rebuild(*this, BadBlockMgr::BadBlocksReadNotify(), [this] { return MapBlocks(); });
}

int BBMgrSORVETH::MapBlocks() {
    int result = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        result |= m_rba.MapSocket(*this, s);
        for (UL block : {m_rba.m_BBTBlock, m_rba.m_BBTDupBlock}) {
            if (m_rba.Listed(*this, s, block)) {
                char msg[96];
                std::snprintf(msg, sizeof msg, "Not enough blocks for bad block table area %d on DUT%d \n", int(block),
                              int(SocketNumChange(UL(s) + 1)));
                result |= rba::RbaTable::FailSocket(*this, s, msg);
            }
            m_rba.dwBlockMap[s][block] = block;
        }
    }
    return result;
}

BBMgrSORVETH::~BBMgrSORVETH() {
    dbgprintf("BBMgrSORVETH: dtor\n");
    m_rba.Release(m_flashapi_p);
}

BBM_REGISTER_SCHEME("SORVETH", 0xDA, "..\\BBMgr_SorvethTelecom", &BBMgrSORVETH::Construct)
