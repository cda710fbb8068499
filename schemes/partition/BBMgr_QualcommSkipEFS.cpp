#include "BBMgr_QualcommSkipEFS.h"

#include "dbg.h"

BBMgr_QualcommSkipEFS::BBMgr_QualcommSkipEFS(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_efs(*this, "..\\BBMgr_QualcommSkipEFS") {}

BadBlockMgr* BBMgr_QualcommSkipEFS::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_QualcommSkipEFS>(p); }

void BBMgr_QualcommSkipEFS::Initialize() {
    BadBlockMgr::Initialize();
    m_efs.Initialize();
}

void BBMgr_QualcommSkipEFS::BlockNumTranslate(UL block, UL* phys) { m_efs.Translate(block, phys); }

int BBMgr_QualcommSkipEFS::BadBlocksReadNotify() { return m_efs.BadBlocksReadNotify(efs::CHECKS_SKIP, true); }

BBMgr_QualcommSkipEFS::~BBMgr_QualcommSkipEFS() { dbgprintf("BBMgr_QualcommSkipEFS: dtor\n"); }

BBM_REGISTER_SCHEME("Qualcomm MSM EFS Skip", 0x2b, "..\\BBMgr_QualcommSkipEFS", &BBMgr_QualcommSkipEFS::Construct)
