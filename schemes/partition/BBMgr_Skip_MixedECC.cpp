#include "BBMgr_Skip_MixedECC.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Skip_MixedECC";

static PartitionEngine::Lines RaiseLines() {
    PartitionEngine::Lines l;
    l.start = 284, l.end = 285, l.length = 286;
    l.endCheck = 291, l.width = 417;
    l.assertEnd = 614, l.assertStart = 615;
    return l;
}

BBMgr_Skip_MixedECC::BBMgr_Skip_MixedECC(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_mpf(*this, kFile, 16, RaiseLines()) {}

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

int BBMgr_Skip_MixedECC::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result == 0) MapBlocks();
    return result;
}

int BBMgr_Skip_MixedECC::QueryExpOnChipECCState(int block) { return UL(block) < m_mpf.m_PartStart[1] ? 0 : 15; }

BBMgr_Skip_MixedECC::~BBMgr_Skip_MixedECC() { dbgprintf("BBMgr_Skip_MixedECC: dtor\n"); }

BBM_REGISTER_SCHEME("Skip with mixed ECC", 0x103, "..\\BBMgr_Skip_MixedECC", &BBMgr_Skip_MixedECC::Construct)
