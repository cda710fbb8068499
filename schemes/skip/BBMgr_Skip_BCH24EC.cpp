#include "BBMgr_Skip_BCH24EC.h"

#include "dbg.h"

BBMgr_Skip_BCH24EC::BBMgr_Skip_BCH24EC(BBM_CTOR_PARAMS) : BBMgr_Skip(BBM_CTOR_ARGS) {}

BadBlockMgr* BBMgr_Skip_BCH24EC::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_BCH24EC>(p); }

BBMgr_Skip_BCH24EC::~BBMgr_Skip_BCH24EC() { dbgprintf("BBMgr_Skip_BCH24EC: dtor\n"); }

BBM_REGISTER_SCHEME("Skip BCH24-EC", 0xfb, "..\\BBMgr_Skip_BCH24EC", &BBMgr_Skip_BCH24EC::Construct)
