#include "mtk/BBMgr_MTK.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_MTK";

BBMgr_MTK::BBMgr_MTK(BBM_CTOR_PARAMS) : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_mtk(*this, kFile, false) {
    dbgprintf("BBMgr_MTK: ctor\n");
}

BadBlockMgr* BBMgr_MTK::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_MTK>(p, 0); }

void BBMgr_MTK::Initialize() {
    BadBlockMgr::Initialize();
    m_mtk.Initialize();
    if (m_mtk.FsCodeOnMark()) PostOwnMarkNote("MTK File Trans format", "its code on", "its file-system pattern pages");
}

void BBMgr_MTK::BlockNumTranslate(UL block, UL* phys) { m_mtk.BlockNumTranslate(block, phys); }
UL BBMgr_MTK::NumBlocksProgGet() { return m_mtk.NumBlocksProgGet(); }
void BBMgr_MTK::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_mtk.PageDataGet(block, page, mode, buf, impi);
}
int BBMgr_MTK::BadBlocksReadNotify() { return m_mtk.BadBlocksReadNotify(); }

BBMgr_MTK::~BBMgr_MTK() { dbgprintf("BBMgr_MTK: dtor\n"); }

BBM_REGISTER_SCHEME("MTK File Trans format", 0x63, kFile, &BBMgr_MTK::Construct)
