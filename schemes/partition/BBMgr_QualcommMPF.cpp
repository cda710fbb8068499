#include "BBMgr_QualcommMPF.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_QualcommMPF";

BBMgr_QualcommMPF::BBMgr_QualcommMPF(BBM_CTOR_PARAMS) : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_mpf(*this, kFile, 16) {}

BadBlockMgr* BBMgr_QualcommMPF::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_QualcommMPF>(p); }

void BBMgr_QualcommMPF::Initialize() {
    BadBlockMgr::Initialize();
    m_mpf.ReadPartitions({}, {}, [this](UL p) { m_mpf.RefuseUnsound(p); });
    m_mpf.DeselectGaps();
    m_mpf.AllocMaps();
    m_mpf.CheckMainAreaBytes({512, 2048, 4096, 8192});
    // One code per spare byte.
    if (m_mpf.NewMarkDesc(m_bytes_per_word * m_spare_sz_words)) m_mpf.PlaceStandardMarks();
}

void BBMgr_QualcommMPF::BlockNumTranslate(UL block, UL* phys) { m_mpf.Translate(block, phys); }

UL BBMgr_QualcommMPF::NumBlocksProgGet() { return m_dev_blocks; }

void BBMgr_QualcommMPF::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_mpf.PageDataGet(block, page, mode, buf, impi);
}

int BBMgr_QualcommMPF::BadBlocksReadNotify() { return m_mpf.BadBlocksReadNotify(); }

void BBMgr_QualcommMPF::MapBlocks() { m_mpf.MapBlocks(); }

US* BBMgr_QualcommMPF::GetSpecialBBmark() { return m_mpf.m_SpecialBBMark_p; }

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() { dbgprintf("BBMgr_QualcommMPF: dtor\n"); }

BBM_REGISTER_SCHEME("Qualcomm Multiple Partition style", 0x1a, "..\\BBMgr_QualcommMPF", &BBMgr_QualcommMPF::Construct)
