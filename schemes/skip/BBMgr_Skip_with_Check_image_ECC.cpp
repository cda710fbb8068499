#include "BBMgr_Skip_with_Check_image_ECC.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Skip_with_Check_image_ECC";

BBMgr_Skip_with_Check_image_ECC::BBMgr_Skip_with_Check_image_ECC(BBM_CTOR_PARAMS) : BBMgr_Skip(BBM_CTOR_ARGS) {}

BadBlockMgr* BBMgr_Skip_with_Check_image_ECC::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_Skip_with_Check_image_ECC>(p);
}

// A bad block 0 still counts in the skip translation of the other blocks.
void BBMgr_Skip_with_Check_image_ECC::BlockNumTranslate(UL block, UL* phys, UL from) {
    if (block == 0) {
        for (int n = 0; n < MAX_SOCKET_NUM; ++n) phys[n] = 0;
        return;
    }
    SkipTranslateChecked(block, phys, from, __LINE__, kFile);
}

int BBMgr_Skip_with_Check_image_ECC::BadBlocksReadNotify() { return BadBlockChecks(false); }

BBMgr_Skip_with_Check_image_ECC::~BBMgr_Skip_with_Check_image_ECC() {
    dbgprintf("BBMgr_Skip_with_Check_image_ECC: dtor\n");
}

BBM_REGISTER_SCHEME("Skip with Check image ECC", 0xfe, "..\\BBMgr_Skip_with_Check_image_ECC",
                    &BBMgr_Skip_with_Check_image_ECC::Construct)
