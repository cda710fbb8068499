#include "flash_software/BBMgr_GBBM22_KLTImageFormat.h"

#include "dbg.h"
#include "flash_software/Gbbm22Layout.h"

static const char* const kFile = "..\\BBMgr_GBBM22_KLTImageFormat";

const XsrVariant BBMgr_GBBM22_KLTImageFormat::kVariant = gbbm22::Variant(kFile);

BBMgr_GBBM22_KLTImageFormat::BBMgr_GBBM22_KLTImageFormat(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS), m_DataWidth(dataWidth) {
    dbgprintf("BBMgr_GBBM22_KLTImageFormat::ctor\n");
}

BadBlockMgr* BBMgr_GBBM22_KLTImageFormat::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_GBBM22_KLTImageFormat>(p, 0);
}

void BBMgr_GBBM22_KLTImageFormat::Initialize() { gbbm22::Initialize(*this, *this, kVariant); }

UL BBMgr_GBBM22_KLTImageFormat::NumBlocksProgGet() { return m_UserBlkCount + 6; }
UL BBMgr_GBBM22_KLTImageFormat::NumBlocksReadGet() { return m_UserBlkCount; }

UL BBMgr_GBBM22_KLTImageFormat::NumWordsProgPerPageGet(UL block, UL) { return ProgWords(*this, block); }
UL BBMgr_GBBM22_KLTImageFormat::NumWordsReadPerPageGet(UL, UL) { return ReadWords(*this); }

void BBMgr_GBBM22_KLTImageFormat::BlockNumTranslate(UL block, UL* phys) {
    Translate(*this, kVariant, block, phys, 2724, 2734, 2774);
}

void BBMgr_GBBM22_KLTImageFormat::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    gbbm22::PageRangeCheck(*this, *this, kVariant, block, page);
    gbbm22::PageDataGet(*this, *this, kVariant, block, page, mode, buf, impi);
}

int BBMgr_GBBM22_KLTImageFormat::CalculateReplacementBlks() {
    return XsrControlPages::CalculateReplacementBlks(*this, kVariant);
}

int BBMgr_GBBM22_KLTImageFormat::PCBBufferGenerate() {
    if (const int r = CalculateReplacementBlks()) return r;
    return BuildPages(*this, kVariant);
}

int BBMgr_GBBM22_KLTImageFormat::BadBlocksReadNotify() {
    if (const int r = BadBlockMgr::BadBlocksReadNotify()) return r;
    return PCBBufferGenerate();
}

BBMgr_GBBM22_KLTImageFormat::~BBMgr_GBBM22_KLTImageFormat() { dbgprintf("BBMgr_GBBM22_KLTImageFormat: dtor\n"); }

BBM_REGISTER_SCHEME("GBBM v2.2 for KLT Image Format", 0x5F, "..\\BBMgr_GBBM22_KLTImageFormat",
                    &BBMgr_GBBM22_KLTImageFormat::Construct)
