#include "BBMgr_GenericMPF.h"

#include <cstdio>

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_GenericMPF";

BBMgr_GenericMPF::BBMgr_GenericMPF(BBM_CTOR_PARAMS) : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_mpf(*this, kFile, 16) {}

BadBlockMgr* BBMgr_GenericMPF::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_GenericMPF>(p); }

void BBMgr_GenericMPF::Initialize() {
    BadBlockMgr::Initialize();
    char line[100];
    std::snprintf(line, sizeof line, "Generic Multiple Partition was built on %s %s", __DATE__, __TIME__);
    m_flashapi_p->EvtLogPost(line);

    m_mpf.ReadPartitions();
    m_mpf.SelectImageAreas([this](UL p) { m_mpf.RefuseImageArea(p); });
    m_mpf.AllocMaps();
    // Nine codes allocated; the first and the sixth word read are compared.
    if (m_mpf.NewMarkDesc(7, 9)) {
        const US c = m_mpf.ByWidth(SpecialBBMarkDesc::BBMARK_POS_HIGH, SpecialBBMarkDesc::BBMARK_POS_WORD);
        m_mpf.SetMark(0, c);
        m_mpf.SetMark(5, c);
    }
}

void BBMgr_GenericMPF::BlockNumTranslate(UL block, UL* phys) { m_mpf.Translate(block, phys); }

UL BBMgr_GenericMPF::NumBlocksProgGet() { return m_dev_blocks; }

void BBMgr_GenericMPF::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_mpf.PageDataGet(block, page, mode, buf, impi);
}

int BBMgr_GenericMPF::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result == 0) MapBlocks();
    return result;
}

void BBMgr_GenericMPF::MapBlocks() {
    PartitionEngine::MapRule rule;
    rule.budgetMessage = "Not enough blocks in partition %d on DUT%d \n";
    m_mpf.MapBlocks(rule);
}

int BBMgr_GenericMPF::HasSpecialBBmark() { return m_mainarea_sz_words <= 512 ? 1 : 0; }

US* BBMgr_GenericMPF::GetSpecialBBmark() { return m_mpf.m_SpecialBBMark_p; }

BBMgr_GenericMPF::~BBMgr_GenericMPF() { dbgprintf("BBMgr_GenericMPF: dtor\n"); }

BBM_REGISTER_SCHEME("Generic Multiple Partition", 0x74, "..\\BBMgr_GenericMPF", &BBMgr_GenericMPF::Construct)
