#include "BBMgr_Skip.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Skip";

BBMgr_Skip::BBMgr_Skip(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS) {}

BadBlockMgr* BBMgr_Skip::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip>(p); }

void BBMgr_Skip::BlockNumTranslate(UL block, UL* phys) { BlockNumTranslate(block, phys, 0); }

void BBMgr_Skip::BlockNumTranslate(UL block, UL* phys, UL from) {
    SkipTranslateChecked(block, phys, from, __LINE__, kFile);
}

UL BBMgr_Skip::NumBlocksProgGet() { return SkipBlocksProg(); }

UL BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

BBMgr_Skip::~BBMgr_Skip() { dbgprintf("BBMgr_Skip: dtor\n"); }

BBM_REGISTER_SCHEME("Skip Bad Blocks", 0x1, "..\\BBMgr_Skip", &BBMgr_Skip::Construct)
