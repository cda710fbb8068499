#include "BBMgr_QMP_v21_En_with_BB_Limitation.h"

#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{
    "BBL Partition 1 End",  "BBL Partition 1 Maximum Num of BB Allowed",  "BBL Partition 1 Start",
    "BBL Partition 10 End", "BBL Partition 10 Maximum Num of BB Allowed", "BBL Partition 10 Start",
    "BBL Partition 11 End", "BBL Partition 11 Maximum Num of BB Allowed", "BBL Partition 11 Start",
    "BBL Partition 12 End", "BBL Partition 12 Maximum Num of BB Allowed", "BBL Partition 12 Start",
    "BBL Partition 13 End", "BBL Partition 13 Maximum Num of BB Allowed", "BBL Partition 13 Start",
    "BBL Partition 14 End", "BBL Partition 14 Maximum Num of BB Allowed", "BBL Partition 14 Start",
    "BBL Partition 15 End", "BBL Partition 15 Maximum Num of BB Allowed", "BBL Partition 15 Start",
    "BBL Partition 16 End", "BBL Partition 16 Maximum Num of BB Allowed", "BBL Partition 16 Start",
    "BBL Partition 2 End",  "BBL Partition 2 Maximum Num of BB Allowed",  "BBL Partition 2 Start",
    "BBL Partition 3 End",  "BBL Partition 3 Maximum Num of BB Allowed",  "BBL Partition 3 Start",
    "BBL Partition 4 End",  "BBL Partition 4 Maximum Num of BB Allowed",  "BBL Partition 4 Start",
    "BBL Partition 5 End",  "BBL Partition 5 Maximum Num of BB Allowed",  "BBL Partition 5 Start",
    "BBL Partition 6 End",  "BBL Partition 6 Maximum Num of BB Allowed",  "BBL Partition 6 Start",
    "BBL Partition 7 End",  "BBL Partition 7 Maximum Num of BB Allowed",  "BBL Partition 7 Start",
    "BBL Partition 8 End",  "BBL Partition 8 Maximum Num of BB Allowed",  "BBL Partition 8 Start",
    "BBL Partition 9 End",  "BBL Partition 9 Maximum Num of BB Allowed",  "BBL Partition 9 Start"};

static const char* const kFile = "..\\BBMgr_QMP_v21_En_with_BB_Limitation";

namespace {
const char* const kStartNames[] = {"BBL Partition 1 Start",  "BBL Partition 2 Start",  "BBL Partition 3 Start",
                                   "BBL Partition 4 Start",  "BBL Partition 5 Start",  "BBL Partition 6 Start",
                                   "BBL Partition 7 Start",  "BBL Partition 8 Start",  "BBL Partition 9 Start",
                                   "BBL Partition 10 Start", "BBL Partition 11 Start", "BBL Partition 12 Start",
                                   "BBL Partition 13 Start", "BBL Partition 14 Start", "BBL Partition 15 Start",
                                   "BBL Partition 16 Start"};
const char* const kEndNames[] = {"BBL Partition 1 End",  "BBL Partition 2 End",  "BBL Partition 3 End",
                                 "BBL Partition 4 End",  "BBL Partition 5 End",  "BBL Partition 6 End",
                                 "BBL Partition 7 End",  "BBL Partition 8 End",  "BBL Partition 9 End",
                                 "BBL Partition 10 End", "BBL Partition 11 End", "BBL Partition 12 End",
                                 "BBL Partition 13 End", "BBL Partition 14 End", "BBL Partition 15 End",
                                 "BBL Partition 16 End"};
const char* const kMaxBadNames[] = {
    "BBL Partition 1 Maximum Num of BB Allowed",  "BBL Partition 2 Maximum Num of BB Allowed",
    "BBL Partition 3 Maximum Num of BB Allowed",  "BBL Partition 4 Maximum Num of BB Allowed",
    "BBL Partition 5 Maximum Num of BB Allowed",  "BBL Partition 6 Maximum Num of BB Allowed",
    "BBL Partition 7 Maximum Num of BB Allowed",  "BBL Partition 8 Maximum Num of BB Allowed",
    "BBL Partition 9 Maximum Num of BB Allowed",  "BBL Partition 10 Maximum Num of BB Allowed",
    "BBL Partition 11 Maximum Num of BB Allowed", "BBL Partition 12 Maximum Num of BB Allowed",
    "BBL Partition 13 Maximum Num of BB Allowed", "BBL Partition 14 Maximum Num of BB Allowed",
    "BBL Partition 15 Maximum Num of BB Allowed", "BBL Partition 16 Maximum Num of BB Allowed"};
}  // namespace

BBMgr_QMP_v21_En_with_BB_Limitation::BBMgr_QMP_v21_En_with_BB_Limitation(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS),
      m_mpf(*this, kFile, 0,
            {.start = 330,
             .end = 333,
             .length = 336,
             .endCheck = 341,
             .width = 484,
             .assertEnd = 711,
             .assertStart = 712}),
      m_BBLStartName{},
      m_BBLEndName{},
      m_BBLMaxBadName{} {
    for (UL a = 0; a < kAreas; ++a) m_BBLStart[a] = m_BBLEnd[a] = m_BBLMaxBad[a] = m_BBLSize[a] = mpf::kAllOnes;
}

BadBlockMgr* BBMgr_QMP_v21_En_with_BB_Limitation::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_QMP_v21_En_with_BB_Limitation>(p);
}

void BBMgr_QMP_v21_En_with_BB_Limitation::Initialize() {
    BadBlockMgr::Initialize();
    ReadAreas();
    m_mpf.InitializeV21({.count = 298, .zeroCount = 300, .offset = 302, .offsetCheck = 317});
    for (auto& c : m_BBLBadBlks) c.assign(m_mpf.Count(), 0);
}

void BBMgr_QMP_v21_En_with_BB_Limitation::ReadAreas() {
    for (UL a = 0; a < kAreas; ++a) {
        m_BBLStartName[a] = kStartNames[a];
        m_BBLEndName[a] = kEndNames[a];
        m_BBLMaxBadName[a] = kMaxBadNames[a];
    }
    for (UL a = 0; a < kAreas; ++a) {
        m_BBLStart[a] = m_BBLEnd[a] = m_BBLMaxBad[a] = mpf::kAllOnes;
        m_flashapi_p->SFValueGet(m_BBLStartName[a], &m_BBLStart[a]);
        m_flashapi_p->SFValueGet(m_BBLEndName[a], &m_BBLEnd[a]);
        m_flashapi_p->SFValueGet(m_BBLMaxBadName[a], &m_BBLMaxBad[a]);
        m_BBLSize[a] = m_BBLEnd[a] - m_BBLStart[a] + 1;
        if (m_BBLEnd[a] > m_dev_blocks && m_BBLEnd[a] != mpf::kAllOnes)
            Raise(553, 293, kFile, "BBL Partition End Address exceeds device size.");
    }
}

void BBMgr_QMP_v21_En_with_BB_Limitation::BlockNumTranslate(UL block, UL* phys) { m_mpf.Translate(block, phys); }

UL BBMgr_QMP_v21_En_with_BB_Limitation::NumBlocksProgGet() { return m_dev_blocks; }

void BBMgr_QMP_v21_En_with_BB_Limitation::CheckArea(int s, UL p) {
    // Partitions from the sixteenth on have no area.
    if (p >= kAreas) return;
    const UL bad = m_BBLBadBlks[s][p] = m_mpf.CountBad(s, m_BBLStart[p], m_BBLEnd[p]);
    if (m_BBLMaxBad[p] < bad)
        FailSocketf(s, "Actual numbers of BB are over max number of BB allowed in the Special Area  %d on DUT%d \n",
                    int(p + 1), int(SocketNumChange(UL(s) + 1)));
}

mpf::MapRule BBMgr_QMP_v21_En_with_BB_Limitation::Rule() {
    mpf::MapRule r = m_mpf.V21MapRule();
    r.beforePartitions = [this](int s, UL*) { m_BBLBadBlks[s].assign(m_mpf.Count(), 0); };
    r.beforeBudget = [this](int s, UL p) { CheckArea(s, p); };
    return r;
}

int BBMgr_QMP_v21_En_with_BB_Limitation::BadBlocksReadNotify() { return m_mpf.BadBlocksReadNotify(Rule()); }

void BBMgr_QMP_v21_En_with_BB_Limitation::MapBlocks() { m_mpf.MapBlocks(Rule()); }

US* BBMgr_QMP_v21_En_with_BB_Limitation::GetSpecialBBmark() { return m_mpf.m_SpecialBBMark_p; }

// The v2.1 destructor's body, its trace included.
BBMgr_QMP_v21_En_with_BB_Limitation::~BBMgr_QMP_v21_En_with_BB_Limitation() {
    dbgprintf("BBMgr_QualcommMPF_21: dtor\n");
}

BBM_REGISTER_SCHEME("QMP v21 En with BB Limitation", 0x12a, "..\\BBMgr_QMP_v21_En_with_BB_Limitation",
                    &BBMgr_QMP_v21_En_with_BB_Limitation::Construct)
