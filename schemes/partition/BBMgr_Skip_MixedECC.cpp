#include "BBMgr_Skip_MixedECC.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Skip_MixedECC";

// Source lines of the raises.
static constexpr PartitionEngine::Lines kLines{
    .start = 284, .end = 285, .length = 286, .endCheck = 291, .width = 417, .assertEnd = 614, .assertStart = 615};

BBMgr_Skip_MixedECC::BBMgr_Skip_MixedECC(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_mpf(*this, kFile, 16, kLines) {}

BadBlockMgr* BBMgr_Skip_MixedECC::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_MixedECC>(p); }

// The QMP pattern's set-up without the page-size check. The scan reads the
// factory mark, so no mark descriptor is built; the bus width is still checked.
void BBMgr_Skip_MixedECC::Initialize() {
    BadBlockMgr::Initialize();
    m_mpf.ReadPartitions({}, {}, [this](UL p) { m_mpf.RefuseUnsound(p); });
    m_mpf.DeselectGaps();
    m_mpf.AllocMaps();
    m_mpf.ByWidth(0, 0);
}

void BBMgr_Skip_MixedECC::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
}

int BBMgr_Skip_MixedECC::BadBlocksReadNotify() { return m_mpf.BadBlocksReadNotify(); }

int BBMgr_Skip_MixedECC::QueryExpOnChipECCState(int block) { return UL(block) < m_mpf.m_PartStart[1] ? 0 : 15; }

BBMgr_Skip_MixedECC::~BBMgr_Skip_MixedECC() { dbgprintf("BBMgr_Skip_MixedECC: dtor\n"); }

BBM_REGISTER_SCHEME("Skip with mixed ECC", 0x103, "..\\BBMgr_Skip_MixedECC", &BBMgr_Skip_MixedECC::Construct)
