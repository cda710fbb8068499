#include "BBMgr_Skip_ECC_BL.h"

#include <cstring>

#include "ParityCodes.h"
#include "dbg.h"

namespace {
const char* const kFile = "..\\BBMgr_Skip_ECC_BL";
}  // namespace

BBMgr_Skip_ECC_BL::BBMgr_Skip_ECC_BL(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_mpf(*this, kFile, 16), m_TablePage(*this, kFile) {
    std::memset(m_BootList, 0xFF, sizeof m_BootList);
}

BadBlockMgr* BBMgr_Skip_ECC_BL::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_ECC_BL>(p); }

void BBMgr_Skip_ECC_BL::Initialize() {
    BadBlockMgr::Initialize();
    // The code covers the first 2048 bytes of the page in eight chunks.
    if (m_mainarea_sz_bytes < kEccChunks * kEccChunk) {
        Raise(553, __LINE__, kFile, "Skip ECC BL needs a main area of 2048 bytes at least.");
        return;
    }
    m_mpf.ReadPartitions();
    m_mpf.DeselectGaps();
    m_mpf.AllocMaps();
    m_TablePage.Allocate(MAX_SOCKET_NUM, m_page_sz_bytes + 100, __LINE__, "Malloc is not successful.");
}

void BBMgr_Skip_ECC_BL::BlockNumTranslate(UL block, UL* phys) { m_mpf.Translate(block, phys); }

UL BBMgr_Skip_ECC_BL::NumBlocksProgGet() { return m_dev_blocks; }

int BBMgr_Skip_ECC_BL::BadBlocksReadNotify() {
    const int result = m_mpf.BadBlocksReadNotify();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const UL* map = m_mpf.m_dwBlockMap[s];
        for (UL i = 0; i < kBootEntries; ++i)
            m_BootList[s][i] = UC(map && i + 1 < m_dev_blocks ? map[i + 1] & 0xFF : 0xFF);
    }
    return result;
}

void BBMgr_Skip_ECC_BL::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_mpf.PageDataGet(block, page, mode, buf, impi);
    if (block != 0 || page != 0) return;
    const UC* image = mode == DATA_MODE_GANG ? buf[0] : nullptr;
    UC* out[MAX_SOCKET_NUM] = {};
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const UC* src = mode == DATA_MODE_GANG ? image : buf[s];
        UC* p = m_TablePage[s];
        if (!src || !p) continue;  // no block 0 on this socket
        std::memset(p, 0xFF, m_page_sz_bytes);
        std::memcpy(p, src, m_mainarea_sz_bytes);
        std::memcpy(p + kListAt, m_BootList[s], kListed);
        UC* spare = p + m_mainarea_sz_bytes;
        for (UL j = 0; j < kEccChunks; ++j) skip_ecc_bl::SmartMediaEcc21(p + kEccChunk * j, spare + 4 * j);
        out[s] = p;
    }
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = out[s];
}

BBMgr_Skip_ECC_BL::~BBMgr_Skip_ECC_BL() { dbgprintf("BBMgr_Skip_ECC_BL: dtor\n"); }

BBM_REGISTER_SCHEME("Skip ECC BL", 0x105, "..\\BBMgr_Skip_ECC_BL", &BBMgr_Skip_ECC_BL::Construct)
