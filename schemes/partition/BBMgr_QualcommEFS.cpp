#include "BBMgr_QualcommEFS.h"

#include "dbg.h"

BBMgr_QualcommEFS::BBMgr_QualcommEFS(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_efs(*this, "..\\BBMgr_QualcommEFS") {}

BadBlockMgr* BBMgr_QualcommEFS::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_QualcommEFS>(p); }

void BBMgr_QualcommEFS::Initialize() {
    BadBlockMgr::Initialize();
    m_efs.Initialize();
}

void BBMgr_QualcommEFS::BlockNumTranslate(UL block, UL* phys) { m_efs.Translate(block, phys); }

int BBMgr_QualcommEFS::BadBlocksReadNotify() { return m_efs.BadBlocksReadNotify(efs::CHECKS_EFS, false); }

BBMgr_QualcommEFS::~BBMgr_QualcommEFS() { dbgprintf("BBMgr_QualcommEFS: dtor\n"); }

BBM_REGISTER_SCHEME("Qualcomm MSM6100 EFS style", 0x9, "..\\BBMgr_QualcommEFS", &BBMgr_QualcommEFS::Construct)
