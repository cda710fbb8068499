#include "BBMgr_SkipMPF_MLC.h"

#include <cstring>

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_SkipMPF_MLC";

// Source lines of the raises.
static constexpr PartitionEngine::Lines kLines{
    .start = 276, .end = 277, .length = 278, .endCheck = 283, .width = 411, .assertEnd = 606, .assertStart = 607};

BBMgr_SkipMPF_MLC::BBMgr_SkipMPF_MLC(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_FFPage_p(new UC[m_page_sz_bytes]), m_mpf(*this, kFile, 16, kLines) {
    std::memset(m_FFPage_p.get(), 0xFF, m_page_sz_bytes);
}

BadBlockMgr* BBMgr_SkipMPF_MLC::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_SkipMPF_MLC>(p); }

void BBMgr_SkipMPF_MLC::Initialize() {
    BadBlockMgr::Initialize();
    m_mpf.ReadPartitions({}, {}, [this](UL p) { m_mpf.RefuseUnsound(p); });
    m_mpf.DeselectGaps();
    m_mpf.AllocMaps();
    if (m_mpf.NewMarkDesc(64)) m_mpf.PlaceStandardMarks();
}

// The whole page is compared, spare area included: verify and the other steps
// keep the data, so an erased page compares with its 0xFF image.
void BBMgr_SkipMPF_MLC::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    ErasedPageLeftOut(block, page, buf, m_FFPage_p.get());
}

int BBMgr_SkipMPF_MLC::BadBlocksReadNotify() { return m_mpf.BadBlocksReadNotify(); }

BBMgr_SkipMPF_MLC::~BBMgr_SkipMPF_MLC() { dbgprintf("BBMgr_SkipMPF_MLC: dtor\n"); }

BBM_REGISTER_SCHEME("Multiple Parition Skip for MLC", 0x99, "..\\BBMgr_SkipMPF_MLC", &BBMgr_SkipMPF_MLC::Construct)
