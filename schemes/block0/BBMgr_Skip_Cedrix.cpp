#include "BBMgr_Skip_Cedrix.h"

#include <cstdio>
#include <cstring>

#include "byteorder.h"
#include "Crc.h"
#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Skip_Cedrix";
static const char* const kNoMemory = "Not enough memory for the bad block list page";

BBMgr_Skip_Cedrix::BBMgr_Skip_Cedrix(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS), m_TablePage_p(*this, kFile), m_BBList_p(*this, kFile) {}

BadBlockMgr* BBMgr_Skip_Cedrix::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_Cedrix>(p); }

void BBMgr_Skip_Cedrix::Initialize() {
    m_StartMarker = 0xBAADFACEu;  // stored little-endian
    m_EndMarker = 0xCAFEDEAFu;
    for (UL& n : m_TableCount) n = 0;
    if (!m_TablePage_p.Allocate(MAX_SOCKET_NUM, m_page_sz_bytes, __LINE__, kNoMemory)) return;
    if (!m_BBList_p.Allocate(MAX_SOCKET_NUM, m_dev_blocks * 2, __LINE__, kNoMemory)) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_TablePage_p.Erased(s, m_page_sz_bytes);
        m_BBList_p.Erased(s, m_dev_blocks * 2);
    }
    // The mark offset also places the CRC: spare bytes 0-3 on 2048-word main
    // areas, 1-4 on others.
    m_BadBlkmarkOffset = m_mainarea_sz_words == 2048 ? 0 : 5;
    BadBlockMgr::Initialize();
}

void BBMgr_Skip_Cedrix::BlockNumTranslate(UL block, UL* phys) { SkipTranslateChecked(block, phys, 0, __LINE__, kFile); }

UL BBMgr_Skip_Cedrix::NumBlocksProgGet() { return SkipBlocksProg(); }
UL BBMgr_Skip_Cedrix::NumBlocksReadGet() { return NumBlocksProgGet(); }

UL BBMgr_Skip_Cedrix::ListRoom() const {
    const UL main = m_mainarea_sz_bytes;
    return main >= kHeaderBytes + kMarkerBytes ? (main - kHeaderBytes - kMarkerBytes) / 4 : 0;
}

void BBMgr_Skip_Cedrix::MapBlocks() {
    const UL room = ListRoom();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const int shown = int(SocketNumChange(UL(s) + 1));
        const BB_LIST_ENTRY* bad = m_BadBlkList_p[s].get();
        const UL listed = bad ? m_BadBlkListed[s] : 0;
        UL early = 0;
        for (UL i = 0; i < listed; ++i)
            if (bad[i].block < 4 && ++early > 2) {
                FailSocketf(s, "Too many early bad blocks on Skt%d", shown);
            }
        UC* list = m_BBList_p[s];
        for (UL i = 0; list && i < listed && i < m_dev_blocks / 2; ++i)
            bo::store_le32(list + 4 * i, bad[i].block & 0xFFFFu);
        m_TableCount[s] = listed;
        if (listed > room) FailSocketf(s, "%u bad blocks do not fit the list page on Skt%d", unsigned(listed), shown);
    }
}

int BBMgr_Skip_Cedrix::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    MapBlocks();
    return r;
}

void BBMgr_Skip_Cedrix::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    if (block != 0 || page != kListPage) return;
    const UL main = m_mainarea_sz_bytes;
    const UL room = ListRoom();
    const UL crcAt = main + (GetBadBlockMarkOffset() == 0 ? 0 : 1);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* p = m_TablePage_p.Erased(s, m_page_sz_bytes);
        const UC* list = m_BBList_p[s];
        if (!p || !list) return;
        // A list beyond the main area failed its socket at power-up; its page keeps what fits.
        const UL n = m_TableCount[s] < room ? m_TableCount[s] : room;
        if (main >= kHeaderBytes + kMarkerBytes) {
            bo::store_le32(p, m_StartMarker);
            bo::store_le32(p + 4, n);
            std::memcpy(p + kHeaderBytes, list, 4 * n);
            bo::store_le32(p + kHeaderBytes + 4 * n, m_EndMarker);
        }
        if (crcAt + 4 <= m_page_sz_bytes) bo::store_le32(p + crcAt, cedrix::calc_crc(p, main));
    }
    m_TablePage_p.HandOut(mode, buf, true);
}

BBMgr_Skip_Cedrix::~BBMgr_Skip_Cedrix() {
    dbgprintf("BBMgr_Skip_Cedrix: dtor\n");
    for (UL& n : m_TableCount) n = 0;
    m_TablePage_p.Release();
    m_BBList_p.Release();
}

BBM_REGISTER_SCHEME("Skip Cedrix", 0x27, "..\\BBMgr_Skip_Cedrix", &BBMgr_Skip_Cedrix::Construct)
