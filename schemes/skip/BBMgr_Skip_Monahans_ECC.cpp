#include "BBMgr_Skip_Monahans_ECC.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Skip_Monahans_ECC";

BBMgr_Skip_Monahans_ECC::BBMgr_Skip_Monahans_ECC(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS) {}

BadBlockMgr* BBMgr_Skip_Monahans_ECC::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_Monahans_ECC>(p); }

void BBMgr_Skip_Monahans_ECC::BlockNumTranslate(UL block, UL* phys) { BlockNumTranslate(block, phys, 0); }
void BBMgr_Skip_Monahans_ECC::BlockNumTranslate(UL block, UL* phys, UL from) {
    SkipTranslateChecked(block, phys, from, __LINE__, kFile);
}
UL BBMgr_Skip_Monahans_ECC::NumBlocksProgGet() { return SkipBlocksProg(); }
UL BBMgr_Skip_Monahans_ECC::NumBlocksReadGet() { return NumBlocksProgGet(); }

BBMgr_Skip_Monahans_ECC::~BBMgr_Skip_Monahans_ECC() { dbgprintf("BBMgr_Skip_Monahans_ECC: dtor\n"); }

BBM_REGISTER_SCHEME("Skip With Monahans ECC", 0xc0, "..\\BBMgr_Skip_Monahans_ECC", &BBMgr_Skip_Monahans_ECC::Construct)
