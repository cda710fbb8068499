#include "mtk/BBMgr_MTK_RLB_V306.h"

static const char* const kFile = "..\\BBMgr_MTK_RLB_V306";

BBMgr_MTK_RLB_V306::BBMgr_MTK_RLB_V306(BBM_CTOR_PARAMS) : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_rlb(*this, kFile, true) {}

BadBlockMgr* BBMgr_MTK_RLB_V306::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_MTK_RLB_V306>(p, 0); }

void BBMgr_MTK_RLB_V306::Initialize() {
    BadBlockMgr::Initialize();
    m_rlb.Initialize();
}

void BBMgr_MTK_RLB_V306::BlockNumTranslate(UL block, UL* phys) { m_rlb.BlockNumTranslate(block, phys); }

UL BBMgr_MTK_RLB_V306::NumBlocksProgGet() { return m_dev_blocks - m_BlkBadMax; }

void BBMgr_MTK_RLB_V306::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_rlb.PageDataGet(block, page, mode, buf, impi);
}

void BBMgr_MTK_RLB_V306::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    m_rlb.NewDevicesNotify();
}

int BBMgr_MTK_RLB_V306::BadBlocksReadNotify() { return m_rlb.BadBlocksReadNotify(); }

BBMgr_MTK_RLB_V306::~BBMgr_MTK_RLB_V306() = default;

BBM_REGISTER_SCHEME("MTK RLB/TF4/JM8 Style V306", 0xb9, kFile, &BBMgr_MTK_RLB_V306::Construct)
