#include "flash_software/BBMgr_GBBM22_VEXA.h"

#include "dbg.h"
#include "flash_software/Gbbm22Layout.h"

static const char* const kFile = "..\\BBMgr_GBBM22_VEXA";

const XsrVariant BBMgr_GBBM22_VEXA::kVariant = gbbm22::Variant(kFile);

BBMgr_GBBM22_VEXA::BBMgr_GBBM22_VEXA(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_DataWidth(dataWidth) {
    dbgprintf("BBMgr_GBBM22_VEXA::ctor\n");
}

BadBlockMgr* BBMgr_GBBM22_VEXA::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_GBBM22_VEXA>(p, 0); }

void BBMgr_GBBM22_VEXA::Initialize() { gbbm22::Initialize(*this, *this, kVariant); }

UL BBMgr_GBBM22_VEXA::NumBlocksProgGet() { return m_UserBlkCount + 6; }
UL BBMgr_GBBM22_VEXA::NumBlocksReadGet() { return m_UserBlkCount; }

UL BBMgr_GBBM22_VEXA::NumWordsProgPerPageGet(UL block, UL) { return ProgWords(*this, block); }
UL BBMgr_GBBM22_VEXA::NumWordsReadPerPageGet(UL, UL) { return ReadWords(*this); }

void BBMgr_GBBM22_VEXA::BlockNumTranslate(UL block, UL* phys) {
    Translate(*this, kVariant, block, phys, 2724, 2734, 2774);
}

void BBMgr_GBBM22_VEXA::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    gbbm22::PageRangeCheck(*this, *this, kVariant, block, page);
    // The pages are built again at the start of every pass; the result is not used.
    if (block == 0 && page == 0) PCBBufferGenerate();
    gbbm22::PageDataGet(*this, *this, kVariant, block, page, mode, buf, impi);
}

int BBMgr_GBBM22_VEXA::CalculateReplacementBlks() { return XsrControlPages::CalculateReplacementBlks(*this, kVariant); }

int BBMgr_GBBM22_VEXA::PCBBufferGenerate() {
    if (const int r = CalculateReplacementBlks()) return r;
    return BuildPages(*this, kVariant);
}

int BBMgr_GBBM22_VEXA::BadBlocksReadNotify() {
    if (const int r = BadBlockMgr::BadBlocksReadNotify()) return r;
    return PCBBufferGenerate();
}

BBMgr_GBBM22_VEXA::~BBMgr_GBBM22_VEXA() { dbgprintf("BBMgr_GBBM22_VEXA: dtor\n"); }

BBM_REGISTER_SCHEME("VEXA GBBM v2.2", 0x70, "..\\BBMgr_GBBM22_VEXA", &BBMgr_GBBM22_VEXA::Construct)
