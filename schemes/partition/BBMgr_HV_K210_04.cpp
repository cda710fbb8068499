#include "BBMgr_HV_K210_04.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_HV_K210_04";

BBMgr_HV_K210_04::BBMgr_HV_K210_04(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS),
      m_mpf(*this, kFile, 0,
            {.start = 233,
             .end = 236,
             .length = 239,
             .endCheck = 244,
             .width = 321,
             .assertEnd = 512,
             .assertStart = 513}) {}

BadBlockMgr* BBMgr_HV_K210_04::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_HV_K210_04>(p); }

void BBMgr_HV_K210_04::Initialize() {
    BadBlockMgr::Initialize();
    m_mpf.InitializeV21({.count = 201,
                         .zeroCount = 203,
                         .offset = 205,
                         .offsetCheck = 220,
                         .markWholePosition = true,
                         .fixedFirst = true});
}

void BBMgr_HV_K210_04::BlockNumTranslate(UL block, UL* phys) { m_mpf.Translate(block, phys); }

UL BBMgr_HV_K210_04::NumBlocksProgGet() { return m_dev_blocks; }

void BBMgr_HV_K210_04::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_mpf.PageDataGet(block, page, mode, buf, impi);
}

void BBMgr_HV_K210_04::MapFixedPartition(int s, UL* map) const {
    const UL off = m_mpf.m_data_offset_blocks, start = m_mpf.m_PartStart[0], end = m_mpf.m_PartEnd[0];
    // End itself stays unmapped; entries stop at the device's end.
    for (UL i = start; i < end && i < m_dev_blocks; ++i) {
        const UL q = i - off;
        map[i] = q < m_dev_blocks && !m_mpf.Listed(s, q) ? q : mpf::kAllOnes;
    }
}

void BBMgr_HV_K210_04::WalkWholeList(int s, UL p, UL* map) const {
    UL q = m_mpf.m_PartStart[p] - m_mpf.m_data_offset_blocks;
    for (u64 i = m_mpf.m_PartStart[p]; i <= m_mpf.m_PartEnd[p]; ++i, ++q) {
        while (m_mpf.Listed(s, q)) ++q;
        map[i] = q < m_dev_blocks ? q : mpf::kAllOnes;
    }
}

mpf::MapRule BBMgr_HV_K210_04::Rule() {
    mpf::MapRule r = m_mpf.V21MapRule();
    r.compare = mpf::BUDGET_UNSIGNED;
    r.firstPartition = 1;
    r.beforePartitions = [this](int s, UL* map) { MapFixedPartition(s, map); };
    r.afterBudget = [this](int s, UL) {
        if (m_mpf.Listed(s, 7)) FailSocketf(s, "Block#7 is bad on DUT%d \n", int(SocketNumChange(UL(s) + 1)));
    };
    r.walkBelowStart = 0;  // every partition walks the whole list
    r.unwalked = [this](int s, UL p, UL* map) { WalkWholeList(s, p, map); };
    return r;
}

int BBMgr_HV_K210_04::BadBlocksReadNotify() { return m_mpf.BadBlocksReadNotify(Rule()); }

void BBMgr_HV_K210_04::MapBlocks() { m_mpf.MapBlocks(Rule()); }

US* BBMgr_HV_K210_04::GetSpecialBBmark() { return m_mpf.m_SpecialBBMark_p; }

BBMgr_HV_K210_04::~BBMgr_HV_K210_04() { dbgprintf("BBMgr_HV_K210_04: dtor\n"); }

BBM_REGISTER_SCHEME("Helmvoy K210 0.4", 0xb6, "..\\BBMgr_HV_K210_04", &BBMgr_HV_K210_04::Construct)
