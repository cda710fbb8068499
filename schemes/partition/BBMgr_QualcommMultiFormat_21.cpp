#include "BBMgr_QualcommMultiFormat_21.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_QualcommMultiFormat_21";

BBMgr_QualcommMultiFormat_21::BBMgr_QualcommMultiFormat_21(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS),
      m_mpf(*this, kFile, 0,
            {.start = 250,
             .end = 253,
             .length = 256,
             .endCheck = 264,
             .width = 403,
             .assertEnd = 602,
             .assertStart = 603}) {}

BadBlockMgr* BBMgr_QualcommMultiFormat_21::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_QualcommMultiFormat_21>(p);
}

void BBMgr_QualcommMultiFormat_21::Initialize() {
    BadBlockMgr::Initialize();
    m_mpf.InitializeV21({.count = 214,
                         .zeroCount = 219,
                         .offset = 221,
                         .offsetCheck = 237,
                         .logSettings = true,
                         .offsetOneShort = true,
                         .lengthBit31 = true});
}

void BBMgr_QualcommMultiFormat_21::BlockNumTranslate(UL block, UL* phys) { m_mpf.Translate(block, phys); }

UL BBMgr_QualcommMultiFormat_21::NumBlocksProgGet() { return m_dev_blocks; }

int BBMgr_QualcommMultiFormat_21::BadBlocksReadNotify() { return m_mpf.BadBlocksReadNotify(m_mpf.V21MapRule()); }

void BBMgr_QualcommMultiFormat_21::MapBlocks() { m_mpf.MapBlocks(m_mpf.V21MapRule()); }

US* BBMgr_QualcommMultiFormat_21::GetSpecialBBmark() { return m_mpf.m_SpecialBBMark_p; }

BBMgr_QualcommMultiFormat_21::~BBMgr_QualcommMultiFormat_21() { dbgprintf("BBMgr_QualcommMultiFormat_21: dtor\n"); }

BBM_REGISTER_SCHEME("Qualcomm Multi PartFormat 2.1", 0x132, "..\\BBMgr_QualcommMultiFormat_21",
                    &BBMgr_QualcommMultiFormat_21::Construct)
