#include "BBMgr_Skip_With_ReedSolomonECC.h"

#include <utility>

#include "dbg.h"

BBMgr_Skip_With_ReedSolomonECC::BBMgr_Skip_With_ReedSolomonECC(BBM_CTOR_PARAMS) : BBMgr_Skip(BBM_CTOR_ARGS) {}

BadBlockMgr* BBMgr_Skip_With_ReedSolomonECC::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_Skip_With_ReedSolomonECC>(p);
}

UL BBMgr_Skip_With_ReedSolomonECC::NumBlocksProgGet() { return SkipBlocksProg() + 1; }

void BBMgr_Skip_With_ReedSolomonECC::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    mode = DATA_MODE_GANG;
}

void BBMgr_Skip_With_ReedSolomonECC::SwapBuff(UC* buffer, UL length) {
    for (UL i = 0; i + 1 < length; i += 2) std::swap(buffer[i], buffer[i + 1]);
}

BBMgr_Skip_With_ReedSolomonECC::~BBMgr_Skip_With_ReedSolomonECC() { dbgprintf("BBMgr_MTK6516: dtor\n"); }

BBM_REGISTER_SCHEME("Skip With ReedSolomonECC", 0xf2, "..\\BBMgr_Skip_With_ReedSolomonECC",
                    &BBMgr_Skip_With_ReedSolomonECC::Construct)
