#include "BBMgr_Qualcomm6280EFS.h"

#include "dbg.h"

BBMgr_Qualcomm6280EFS::BBMgr_Qualcomm6280EFS(BBM_CTOR_PARAMS) : BBMgr_QualcommEFS(BBM_CTOR_ARGS) {}

BadBlockMgr* BBMgr_Qualcomm6280EFS::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Qualcomm6280EFS>(p); }

int BBMgr_Qualcomm6280EFS::BadBlocksReadNotify() { return m_efs.BadBlocksReadNotify(efs::CHECKS_6280, false); }

BBMgr_Qualcomm6280EFS::~BBMgr_Qualcomm6280EFS() { dbgprintf("BBMgr_Qualcomm6280EFS: dtor\n"); }

BBM_REGISTER_SCHEME("Qualcomm MSM6280 EFS style", 0x38, "..\\BBMgr_Qualcomm6280EFS", &BBMgr_Qualcomm6280EFS::Construct)
