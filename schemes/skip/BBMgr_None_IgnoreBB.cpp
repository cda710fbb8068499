#include "BBMgr_None_IgnoreBB.h"

#include "BBMgr_None.h"
#include "LM_Phapi.h"
#include "dbg.h"

static const char* const kFile = "..\\BBMgr_None_IgnoreBB";

BBMgr_None_IgnoreBB::BBMgr_None_IgnoreBB(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_dwBlockMap{} {
    BBMgr_MarkerOffsetSettingApply(*this, kFile);
}

BadBlockMgr* BBMgr_None_IgnoreBB::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_None_IgnoreBB>(p); }

void BBMgr_None_IgnoreBB::Initialize() {
    BadBlockMgr::Initialize();
    for (auto& map : m_dwBlockMap) {
        if (map) continue;
        map = static_cast<UL*>(m_flashapi_p->MemAlloc(4 * m_dev_blocks));
        if (!map) {
            Raise(553, __LINE__, kFile, "Not enough memory for the block map");
            return;
        }
    }
}

UL BBMgr_None_IgnoreBB::MapEntry(int n, UL block) const {
    return (m_dwBlockMap[n] && block < m_dev_blocks) ? m_dwBlockMap[n][block] : block;
}

int BBMgr_None_IgnoreBB::BadBlocksReadNotify() {
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) {
        UL* map = m_dwBlockMap[n];
        if (!map) continue;
        for (UL i = 0; i < m_dev_blocks; ++i) map[i] = i;
        for (UL i = 0; i < m_BadBlkListed[n]; ++i) {
            const UL b = m_BadBlkList_p[n][i].block;
            if (b < m_dev_blocks) map[b] = 0;
        }
    }
    return 0;
}

void BBMgr_None_IgnoreBB::BlockNumTranslate(UL block, UL* phys) {
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) phys[n] = MapEntry(n, block);
}

void BBMgr_None_IgnoreBB::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    if (block == 0) return;
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) {
        if (MapEntry(n, block) != 0) continue;
        buf[n] = nullptr;
        mode = DATA_MODE_PER_SOCKET;
        if (page == 0) dbgprintf("   Drop Block %d, Skt %d\n", int(block), int(SocketNumChange(UL(n) + 1)));
    }
}

// A read takes one socket's part. A bad block of that socket holds nothing of
// the image (it translates to block 0), so its pages are not read, as they
// are not written.
void BBMgr_None_IgnoreBB::PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGetRead(block, page, buf, impi);
    if (block == 0) return;
    u16 dut = 1;
    LM_Phapi::ActiveReadDUTGet(&dut);
    if (MapEntry(int(dut) - 1, block) == 0) buf = nullptr;
}

UL BBMgr_None_IgnoreBB::NumBlocksProgGet() { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }
UL BBMgr_None_IgnoreBB::NumBlocksReadGet() { return m_img_blocks; }

BBMgr_None_IgnoreBB::~BBMgr_None_IgnoreBB() {
    dbgprintf("BBMgr_None: dtor\n");
    for (auto& map : m_dwBlockMap) {
        if (map) m_flashapi_p->MemFree(map);
        map = nullptr;
    }
}

BBM_REGISTER_SCHEME("None_IgnoreBB", 0x111, "..\\BBMgr_None_IgnoreBB", &BBMgr_None_IgnoreBB::Construct)
