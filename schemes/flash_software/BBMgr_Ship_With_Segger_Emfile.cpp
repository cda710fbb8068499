#include "flash_software/BBMgr_Ship_With_Segger_Emfile.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Ship_With_Segger_Emfile";

BBMgr_Ship_With_Segger_Emfile::BBMgr_Ship_With_Segger_Emfile(BBM_CTOR_PARAMS)
    : BBMgr_Skip(BBM_CTOR_ARGS), m_PageBuf_p{}, m_Pages(*this, kFile) {
    dbgprintf("BBMgr_Ship_With_Segger_Emfile: Ctor\n");
}

BadBlockMgr* BBMgr_Ship_With_Segger_Emfile::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_Ship_With_Segger_Emfile>(p);
}

void BBMgr_Ship_With_Segger_Emfile::Initialize() {
    BadBlockMgr::Initialize();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(m_PageBuf_p[s] = m_Pages.Get(s, m_page_sz_bytes, __LINE__, "Malloc is not successful.\n"))) return;
        m_Pages.Erased(s, m_page_sz_bytes);
    }
}

void BBMgr_Ship_With_Segger_Emfile::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    mode = DATA_MODE_GANG;
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    mode = DATA_MODE_GANG;
}

BBMgr_Ship_With_Segger_Emfile::~BBMgr_Ship_With_Segger_Emfile() {
    dbgprintf("BBMgr_Ship_With_Segger_Emfile: dtor\n");
    m_Pages.Release();
    for (auto& p : m_PageBuf_p) p = nullptr;
}

BBM_REGISTER_SCHEME("Skip with Segger Emfile", 0x13D, "..\\BBMgr_Ship_With_Segger_Emfile",
                    &BBMgr_Ship_With_Segger_Emfile::Construct)
