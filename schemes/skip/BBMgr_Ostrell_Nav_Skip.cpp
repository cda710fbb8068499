#include "BBMgr_Ostrell_Nav_Skip.h"

#include "dbg.h"

BBMgr_Ostrell_Nav_Skip::BBMgr_Ostrell_Nav_Skip(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS) {}

BadBlockMgr* BBMgr_Ostrell_Nav_Skip::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Ostrell_Nav_Skip>(p); }

// The service routine's translation: a block beyond the device raises 40 on active sockets only.
void BBMgr_Ostrell_Nav_Skip::BlockNumTranslate(UL block, UL* phys) { BlockNumTranslate_Skip(block, phys, 0); }
UL BBMgr_Ostrell_Nav_Skip::NumBlocksProgGet() { return SkipBlocksProg(); }
UL BBMgr_Ostrell_Nav_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Ostrell_Nav_Skip::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    mode = DATA_MODE_GANG;
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
}

BBMgr_Ostrell_Nav_Skip::~BBMgr_Ostrell_Nav_Skip() { dbgprintf("BBMgr_Ostrell_Nav_Skip: dtor\n"); }

BBM_REGISTER_SCHEME("Ostrell Navigation Skip", 0x17, "..\\BBMgr_Ostrell_Nav_Skip", &BBMgr_Ostrell_Nav_Skip::Construct)
