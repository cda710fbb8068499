#include "BBMgr_Datalight_v33.h"

#include "dbg.h"

BBMgrDatalight_v33::BBMgrDatalight_v33(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS), DlBlockMapArea(devBlocks - 2, devBlocks - 1) {}

BadBlockMgr* BBMgrDatalight_v33::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgrDatalight_v33>(p); }

void BBMgrDatalight_v33::Initialize() {
    ReserveSize(*this, kVariant);
    SerialNumberGet(*this);
    dbgprintf("Serial Number = 0x%X\n", unsigned(m_SerialNumber));
    AreaInitialize(*this, kVariant);
}

void BBMgrDatalight_v33::BlockNumTranslate(UL block, UL* phys) { Translate(*this, kVariant, block, phys); }

UL BBMgrDatalight_v33::NumBlocksProgGet() { return m_img_blocks; }
UL BBMgrDatalight_v33::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrDatalight_v33::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    PageData(*this, kVariant, block, page, mode, buf, impi);
}

int BBMgrDatalight_v33::BadBlocksReadNotify() {
    if (const int r = BadBlockMgr::BadBlocksReadNotify()) return r;
    if (HeaderBlocksAssign(*this, kVariant)) return 1;
    return BMPBufferGenerate();
}

void BBMgrDatalight_v33::NewImageDataNotify() {}

int BBMgrDatalight_v33::BMPBufferGenerate() { return Generate(*this, kVariant); }

BBMgrDatalight_v33::~BBMgrDatalight_v33() { dbgprintf("BBMgrDatalight_v33: dtor\n"); }

BBM_REGISTER_SCHEME("Datalight FlashFX Pro 3.3", 0xCE, "..\\BBMgr_Datalight_v33", &BBMgrDatalight_v33::Construct)
