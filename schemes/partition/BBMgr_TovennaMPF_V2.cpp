#include "BBMgr_TovennaMPF_V2.h"

#include <cstdio>

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_TovennaMPF_V2";

// Source lines of the raises.
static constexpr PartitionEngine::Lines kLines{
    .start = 262, .end = 263, .length = 264, .endCheck = 269, .width = 415, .assertEnd = 703, .assertStart = 704};

// Partitions from this index on have a valid page count.
static constexpr UL kFirstCut = 4;

BBMgr_TovennaMPF_V2::BBMgr_TovennaMPF_V2(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_mpf(*this, kFile, 16, kLines), m_PartChainCount(0), m_PartValidPages{} {}

BadBlockMgr* BBMgr_TovennaMPF_V2::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_TovennaMPF_V2>(p); }

void BBMgr_TovennaMPF_V2::Initialize() {
    BadBlockMgr::Initialize();
    m_mpf.ReadPartitions({}, {}, [this](UL p) { m_mpf.RefuseUnsound(p); });
    m_PartChainCount = 0;
    while (m_PartChainCount < m_mpf.Count() && m_mpf.IsPartitionUsed(m_PartChainCount)) ++m_PartChainCount;
    for (UL j = kFirstCut; j < m_PartChainCount; ++j) {
        char name[40];
        std::snprintf(name, sizeof name, "QMP Partition %d validpagecnt", int(j + 1));
        m_PartValidPagesName[j] = name;
        SFValueGetPrivate(name, &m_PartValidPages[j], 286, kFile);
    }
    m_mpf.DeselectGaps();
    m_mpf.AllocMaps();
    if (m_mpf.NewMarkDesc(64)) m_mpf.PlaceStandardMarks();
}

// In a cut partition's last image block, pages 0 to v are the image's and the
// rest stay erased, v = validpagecnt - (Length - 1) * pages per block
// (unsigned: a count below the last block's first page cuts nothing).
void BBMgr_TovennaMPF_V2::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    mode = DATA_MODE_GANG;
    for (UL j = kFirstCut; j < m_PartChainCount; ++j) {
        const UL start = m_mpf.m_PartStart[j], length = m_mpf.m_PartLength[j];
        if (block != start + length - 1) continue;
        const UL v = m_PartValidPages[j] - (length - 1) * m_pages_per_blk;
        if (v < page && page < m_pages_per_blk) {
            for (int n = 0; n < MAX_SOCKET_NUM; ++n) buf[n] = nullptr;
            return;
        }
    }
    ImagePageGet(block, page, mode, buf, impi, kFile, 501, 511);
}

int BBMgr_TovennaMPF_V2::BadBlocksReadNotify() { return m_mpf.BadBlocksReadNotify(); }

BBMgr_TovennaMPF_V2::~BBMgr_TovennaMPF_V2() { dbgprintf("BBMgr_TovennaMPF_V2: dtor\n"); }

BBM_REGISTER_SCHEME("Tovenna Multiple Partition V2 style", 0xdd, "..\\BBMgr_TovennaMPF_V2",
                    &BBMgr_TovennaMPF_V2::Construct)
