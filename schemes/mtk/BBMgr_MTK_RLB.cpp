#include "mtk/BBMgr_MTK_RLB.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_MTK_RLB";

BBMgr_MTK_RLB::BBMgr_MTK_RLB(BBM_CTOR_PARAMS) : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_rlb(*this, kFile, false) {
    dbgprintf("BBMgr_MTK_RLB: ctor\n");
}

BadBlockMgr* BBMgr_MTK_RLB::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_MTK_RLB>(p, 0); }

void BBMgr_MTK_RLB::Initialize() {
    BadBlockMgr::Initialize();
    m_rlb.Initialize();
}

void BBMgr_MTK_RLB::BlockNumTranslate(UL block, UL* phys) { m_rlb.BlockNumTranslate(block, phys); }

UL BBMgr_MTK_RLB::NumBlocksProgGet() { return m_dev_blocks - m_BlkBadMax; }

void BBMgr_MTK_RLB::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_rlb.PageDataGet(block, page, mode, buf, impi);
}

int BBMgr_MTK_RLB::BadBlocksReadNotify() { return m_rlb.BadBlocksReadNotify(); }

BBMgr_MTK_RLB::~BBMgr_MTK_RLB() { dbgprintf("BBMgr_MTK_RLB: dtor\n"); }

BBM_REGISTER_SCHEME("MTK RLB/TF4/JM8 Style", 0xb2, kFile, &BBMgr_MTK_RLB::Construct)
