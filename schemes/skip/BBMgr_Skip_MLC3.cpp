#include "BBMgr_Skip_MLC3.h"

#include <cstring>

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Skip_MLC3";

BBMgr_Skip_MLC3::BBMgr_Skip_MLC3(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_FFPage_p(new UC[m_page_sz_bytes]) {
    std::memset(m_FFPage_p.get(), 0xFF, m_page_sz_bytes);
}

BadBlockMgr* BBMgr_Skip_MLC3::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_MLC3>(p); }

void BBMgr_Skip_MLC3::BlockNumTranslate(UL block, UL* phys) { BlockNumTranslate(block, phys, 0); }
void BBMgr_Skip_MLC3::BlockNumTranslate(UL block, UL* phys, UL from) {
    SkipTranslateChecked(block, phys, from, __LINE__, kFile);
}
UL BBMgr_Skip_MLC3::NumBlocksProgGet() { return SkipBlocksProg(); }
UL BBMgr_Skip_MLC3::NumBlocksReadGet() { return NumBlocksProgGet(); }

// The whole page is compared, spare area included, on either bus width: a
// page is left erased only when every byte of it is 0xFF. Verify and the
// other steps keep the data, so an erased page compares with its 0xFF image.
void BBMgr_Skip_MLC3::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    mode = DATA_MODE_GANG;
    ErasedPageLeftOut(block, page, buf, m_FFPage_p.get());
}

BBMgr_Skip_MLC3::~BBMgr_Skip_MLC3() { dbgprintf("BBMgr_Skip_MLC3: dtor\n"); }

BBM_REGISTER_SCHEME("Skip bad blocks MLC3", 0x8b, "..\\BBMgr_Skip_MLC3", &BBMgr_Skip_MLC3::Construct)
