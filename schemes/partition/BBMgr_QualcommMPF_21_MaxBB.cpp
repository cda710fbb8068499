#include "BBMgr_QualcommMPF_21_MaxBB.h"

#include <cstdio>

#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"QMP Partition %d Attribute"};

static const char* const kFile = "..\\BBMgr_QualcommMPF_21_MaxBB";

BBMgr_QualcommMPF_21_MaxBB::BBMgr_QualcommMPF_21_MaxBB(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS),
      m_mpf(*this, kFile, 0,
            {.start = 245,
             .end = 248,
             .length = 251,
             .endCheck = 259,
             .width = 397,
             .assertEnd = 602,
             .assertStart = 603}) {}

BadBlockMgr* BBMgr_QualcommMPF_21_MaxBB::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_QualcommMPF_21_MaxBB>(p);
}

void BBMgr_QualcommMPF_21_MaxBB::Initialize() {
    BadBlockMgr::Initialize();
    mpf::V21Rule rule{.count = 212, .zeroCount = 214, .offset = 216, .offsetCheck = 232};
    rule.more = [this](UL p) {
        if (m_PartAttribute.size() != m_mpf.Count()) m_PartAttribute.assign(m_mpf.Count(), 0);
        char name[80];
        std::snprintf(name, sizeof name, "QMP Partition %d Attribute", int(p));
        SFValueGetPrivate(name, &m_PartAttribute[p], 254, kFile);
    };
    m_mpf.InitializeV21(rule);
}

void BBMgr_QualcommMPF_21_MaxBB::BlockNumTranslate(UL block, UL* phys) { m_mpf.Translate(block, phys); }

UL BBMgr_QualcommMPF_21_MaxBB::NumBlocksProgGet() { return m_dev_blocks; }

mpf::MapRule BBMgr_QualcommMPF_21_MaxBB::Rule() {
    mpf::MapRule r = m_mpf.V21MapRule();
    r.budgetMessage = "Not enough blocks in partition %d on Skt%d \n";
    r.activeOnly = true;
    r.alsoOver = [this](int, UL p, UL bad) { return p < m_PartAttribute.size() && m_PartAttribute[p] < bad; };
    return r;
}

int BBMgr_QualcommMPF_21_MaxBB::BadBlocksReadNotify() { return m_mpf.BadBlocksReadNotify(Rule()); }

void BBMgr_QualcommMPF_21_MaxBB::MapBlocks() { m_mpf.MapBlocks(Rule()); }

US* BBMgr_QualcommMPF_21_MaxBB::GetSpecialBBmark() { return m_mpf.m_SpecialBBMark_p; }

// The v2.1 destructor's body, its trace included.
BBMgr_QualcommMPF_21_MaxBB::~BBMgr_QualcommMPF_21_MaxBB() { dbgprintf("BBMgr_QualcommMPF_21: dtor\n"); }

BBM_REGISTER_SCHEME("QMP v2.1 with Max Bad Blocks", 0x13c, "..\\BBMgr_QualcommMPF_21_MaxBB",
                    &BBMgr_QualcommMPF_21_MaxBB::Construct)
