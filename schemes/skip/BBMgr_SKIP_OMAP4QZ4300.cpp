#include "BBMgr_SKIP_OMAP4QZ4300.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_SKIP_OMAP4QZ4300";

BBMgr_SKIP_OMAP4QZ4300::BBMgr_SKIP_OMAP4QZ4300(BBM_CTOR_PARAMS) : BBMgr_Skip(BBM_CTOR_ARGS) {}

BadBlockMgr* BBMgr_SKIP_OMAP4QZ4300::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_SKIP_OMAP4QZ4300>(p); }

void BBMgr_SKIP_OMAP4QZ4300::BlockNumTranslate(UL block, UL* phys, UL from) {
    if (block == 0) {
        for (int n = 0; n < MAX_SOCKET_NUM; ++n) phys[n] = 0;
        return;
    }
    SkipTranslateChecked(block, phys, from, __LINE__, kFile);
}

BBMgr_SKIP_OMAP4QZ4300::~BBMgr_SKIP_OMAP4QZ4300() { dbgprintf("BBMgr_SKIP_OMAP4QZ4300: dtor\n"); }

BBM_REGISTER_SCHEME("SKIP OMAP4QZ4300", 0xe4, "..\\BBMgr_SKIP_OMAP4QZ4300", &BBMgr_SKIP_OMAP4QZ4300::Construct)
