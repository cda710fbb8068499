#include "BBMgr_Skip_EndFreePages.h"

#include "dbg.h"

BBMgr_SkipEndFreePages::BBMgr_SkipEndFreePages(BBM_CTOR_PARAMS)
    : BBMgr_Skip(BBM_CTOR_ARGS), m_lastprogblk(kNone), m_lastprogpage(kNone) {}

BadBlockMgr* BBMgr_SkipEndFreePages::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_SkipEndFreePages>(p); }

void BBMgr_SkipEndFreePages::Initialize() {
    m_lastprogblk = kNone;
    m_lastprogpage = kNone;
    BBMgr_Skip::Initialize();
}

void BBMgr_SkipEndFreePages::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    mode = DATA_MODE_GANG;
    // Asked once per call until found: a block that is not the last leaves
    // the search to a later block.
    if (m_lastprogblk == kNone && IsLastProgBlk(block)) {
        m_lastprogblk = block;
        m_lastprogpage = GetLastProgPage(block, page, mode, buf, impi);
        dbgprintf("m_lastprogblk = %X, m_lastprogpage = %X\n", unsigned(m_lastprogblk), unsigned(m_lastprogpage));
    }
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    if (m_lastprogblk <= block && m_lastprogpage < page)
        for (int n = 0; n < MAX_SOCKET_NUM; ++n) buf[n] = nullptr;
}

bool BBMgr_SkipEndFreePages::IsLastProgBlk(UL block) {
    if (!m_flashapi_p->BlockEnableGet(1, block)) return true;
    for (UL b = block + 1; b < m_dev_blocks; ++b)
        if (m_flashapi_p->BlockEnableGet(1, b)) return false;
    return true;
}

// The first page from which all pages to the block's end are free, less one.
// Looked for from the end: the last page that holds data.
UL BBMgr_SkipEndFreePages::GetLastProgPage(UL block, UL, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    for (UL p = m_pages_per_blk; p-- > 0;) {
        if (IsPageFree(block, p, mode, buf, impi)) continue;
        return p + 1 == m_pages_per_blk ? kNone : p;
    }
    return kNone;  // every page free (or none at all): the block is programmed in full
}

// A page is free only when every byte of it, spare area included, is 0xFF on
// either bus width: a page with data in its spare bytes alone is programmed.
bool BBMgr_SkipEndFreePages::IsPageFree(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    mode = DATA_MODE_GANG;
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    const UC* d = buf[0];
    if (!d) return true;
    for (UL i = 0; i < m_page_sz_bytes; ++i)
        if (d[i] != 0xFF) return false;
    return true;
}

BBMgr_SkipEndFreePages::~BBMgr_SkipEndFreePages() { dbgprintf("BBMgr_SkipEndFreePages: dtor\n"); }

BBM_REGISTER_SCHEME("Skip End Free Pages", 0x155, "..\\BBMgr_Skip_EndFreePages", &BBMgr_SkipEndFreePages::Construct)
