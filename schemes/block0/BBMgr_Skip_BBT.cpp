#include "BBMgr_Skip_BBT.h"

#include "byteorder.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Special partition end block"};

static const char* const kFile = "..\\BBMgr_Skip_BBT";
static const char* const kNoMemory = "Not enough memory for the block table";

BBMgr_Skip_BBT::BBMgr_Skip_BBT(BBM_CTOR_PARAMS)
    : BBMgr_Skip(BBM_CTOR_ARGS), m_BbtTable_p(*this, kFile), m_TablePage_p(*this, kFile) {}

BadBlockMgr* BBMgr_Skip_BBT::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_BBT>(p); }

void BBMgr_Skip_BBT::Initialize() {
    BadBlockMgr::Initialize();
    m_NumLogBlocks = m_dev_blocks - m_BlkBadMax;
    UL end = 0;
    m_SpecialPartEndBlock = US(m_flashapi_p->SFValueGet("Special partition end block", &end) ? end : m_dev_blocks);
    for (UL b = m_SpecialPartEndBlock; b < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(1, b, 0);
    m_flashapi_p->BlockEnableSet(1, 0, 1);
    m_flashapi_p->BlockEnableCommit();
    if (!m_BbtTable_p.Allocate(MAX_SOCKET_NUM, 2 * m_NumLogBlocks + 2, __LINE__, kNoMemory)) return;
    if (!m_TablePage_p.Allocate(MAX_SOCKET_NUM, m_page_sz_bytes + 100, __LINE__, kNoMemory)) return;
}

UL BBMgr_Skip_BBT::NumBlocksProgGet() { return m_img_blocks < m_NumLogBlocks ? m_img_blocks : m_NumLogBlocks; }
UL BBMgr_Skip_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Skip_BBT::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    // Whatever the checks found: every socket's table from its lists. Only
    // the entries below N - m are ever written, and those land inside the
    // part, so a failed socket's longer walk raises nothing here.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* t = m_BbtTable_p[s];
        if (!t) continue;
        for (UL i = 0; i < m_NumLogBlocks; ++i) bo::store_be16(t + 2 * i, US(SkipTranslateSocket(s, i, 0)));
    }
    return r;
}

void BBMgr_Skip_BBT::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    if (block != 0) return;
    const UL perPage = m_mainarea_sz_bytes / 2;
    const u64 first = u64(page) * perPage;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* p = m_TablePage_p.Erased(s, m_page_sz_bytes + 100);
        const UC* t = m_BbtTable_p[s];
        if (!p || !t) return;
        const UL m = m_BadBlkListed[s];
        const UL written = m < m_NumLogBlocks ? m_NumLogBlocks - m : 0;  // entries 0 .. N - m - 1
        for (u64 i = first; i < first + perPage && i < written; ++i) {
            p[2 * (i - first)] = t[2 * i];
            p[2 * (i - first) + 1] = t[2 * i + 1];
        }
    }
    m_TablePage_p.HandOut(mode, buf, true);
}

BBMgr_Skip_BBT::~BBMgr_Skip_BBT() {
    m_BbtTable_p.Release();
    m_TablePage_p.Release();
    dbgprintf("BBMgr_Skip: dtor\n");
}

BBM_REGISTER_SCHEME("Skip BBT", 0xF7, "..\\BBMgr_Skip_BBT", &BBMgr_Skip_BBT::Construct)
