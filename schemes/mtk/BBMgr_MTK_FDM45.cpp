#include "mtk/BBMgr_MTK_FDM45.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_MTK_FDM45";

BBMgr_MTK_FDM45::BBMgr_MTK_FDM45(BBM_CTOR_PARAMS) : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_mtk(*this, kFile, true) {
    dbgprintf("BBMgr_MTK_FDM45: ctor\n");
}

BadBlockMgr* BBMgr_MTK_FDM45::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_MTK_FDM45>(p, 0); }

void BBMgr_MTK_FDM45::Initialize() {
    BadBlockMgr::Initialize();
    m_mtk.Initialize();
}

void BBMgr_MTK_FDM45::BlockNumTranslate(UL block, UL* phys) { m_mtk.BlockNumTranslate(block, phys); }
UL BBMgr_MTK_FDM45::NumBlocksProgGet() { return m_mtk.NumBlocksProgGet(); }
void BBMgr_MTK_FDM45::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_mtk.PageDataGet(block, page, mode, buf, impi);
}
int BBMgr_MTK_FDM45::BadBlocksReadNotify() { return m_mtk.BadBlocksReadNotify(); }

BBMgr_MTK_FDM45::~BBMgr_MTK_FDM45() { dbgprintf("BBMgr_MTK_FDM45: dtor\n"); }

BBM_REGISTER_SCHEME("MTK NAND FDM 4.5", 0x9D, kFile, &BBMgr_MTK_FDM45::Construct)
