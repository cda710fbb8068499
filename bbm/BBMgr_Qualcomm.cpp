#include "BBMgr_Qualcomm.h"

#include "dbg.h"

BBMgr_Qualcomm::BBMgr_Qualcomm(BBM_CTOR_PARAMS) : BBMgr_Skip(BBM_CTOR_ARGS) {}

BadBlockMgr* BBMgr_Qualcomm::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Qualcomm>(p); }

void BBMgr_Qualcomm::NewImageDataNotify() {}

BBMgr_Qualcomm::~BBMgr_Qualcomm() { dbgprintf("BBMgr_Qualcomm: dtor\n"); }

BBM_REGISTER_SCHEME("Qualcomm MSM6100 style", 0x6, "..\\BBMgr_Qualcomm", &BBMgr_Qualcomm::Construct)
