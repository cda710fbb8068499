#include "BBMgr_QualcommMPF_21.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_QualcommMPF_21";

BBMgr_QualcommMPF_21::BBMgr_QualcommMPF_21(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS),
      m_mpf(*this, kFile, 0,
            {.start = 242,
             .end = 245,
             .length = 248,
             .endCheck = 253,
             .width = 392,
             .assertEnd = 591,
             .assertStart = 592}) {}

BadBlockMgr* BBMgr_QualcommMPF_21::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_QualcommMPF_21>(p); }

void BBMgr_QualcommMPF_21::Initialize() {
    BadBlockMgr::Initialize();
    m_mpf.InitializeV21({.count = 210, .zeroCount = 212, .offset = 214, .offsetCheck = 229});
}

void BBMgr_QualcommMPF_21::BlockNumTranslate(UL block, UL* phys) { m_mpf.Translate(block, phys); }

UL BBMgr_QualcommMPF_21::NumBlocksProgGet() { return m_dev_blocks; }

int BBMgr_QualcommMPF_21::BadBlocksReadNotify() { return m_mpf.BadBlocksReadNotify(m_mpf.V21MapRule()); }

void BBMgr_QualcommMPF_21::MapBlocks() { m_mpf.MapBlocks(m_mpf.V21MapRule()); }

US* BBMgr_QualcommMPF_21::GetSpecialBBmark() { return m_mpf.m_SpecialBBMark_p; }

BBMgr_QualcommMPF_21::~BBMgr_QualcommMPF_21() { dbgprintf("BBMgr_QualcommMPF_21: dtor\n"); }

BBM_REGISTER_SCHEME("Qualcomm Multiple Partition v2.1", 0x73, "..\\BBMgr_QualcommMPF_21",
                    &BBMgr_QualcommMPF_21::Construct)
