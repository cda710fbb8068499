/*
 * Gives each partition its own bad-block handling and maps it accordingly. Initialize reads the
 * attributes along with the partition table and spreads them over m_BlockHandling, one entry per
 * device block. After the bad blocks are read, MapBlocks looks up the handling at each partition's
 * first block to choose the walk, and the engine's maps then serve translation and page data.
 */
#include "BBMgr_Mixed_MPF_Brivola.h"

#include "dbg.h"

namespace {
const char* const kFile = "..\\BBMgr_Mixed_MPF_Brivola";
constexpr mpf::Lines kLines{
    .start = 196, .end = 199, .length = 202, .endCheck = 209, .assertEnd = 428, .assertStart = 429};
}  // namespace

BBMgr_Mixed_MPF_Brivola::BBMgr_Mixed_MPF_Brivola(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_mpf(*this, kFile, 256, kLines) {}

BadBlockMgr* BBMgr_Mixed_MPF_Brivola::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Mixed_MPF_Brivola>(p); }

void BBMgr_Mixed_MPF_Brivola::Initialize() {
    // Both tables get their full size before ReadPartitions runs, because the callbacks below
    // assign by index and never grow them.
    m_PartHandling.assign(m_mpf.Count(), PartitionEngine::kAllOnes);
    m_BlockHandling.assign(m_dev_blocks, SKIP);
    BadBlockMgr::Initialize();
    auto attribute = [this](UL p) {
        // Setting names count from 1, so index 0 reads "QMP Partition 1 Attribute".
        const std::string name = "QMP Partition " + std::to_string(p + 1) + " Attribute";
        SFValueGetPrivate(name.c_str(), &m_PartHandling[p], 205, kFile);
    };
    auto handling = [this](UL p) {
        const UL start = m_mpf.m_PartStart[p], end = m_mpf.m_PartEnd[p], a = m_PartHandling[p];
        // A partition without an attribute leaves its blocks at SKIP, and a range that runs past
        // the device is cut at its last block. An IGNORE partition from 100 to 199 sets exactly
        // those 100 entries to 1.
        if (start < m_dev_blocks && a != PartitionEngine::kAllOnes && end >= start)
            for (u64 b = start; b <= end && b < m_dev_blocks; ++b) m_BlockHandling[b] = a;
        // All ones stands for no attribute and is accepted; a value such as 3 raises.
        if (a != IGNORE && a != SKIP && a != PartitionEngine::kAllOnes)
            Raise(553, 220, kFile, "Bad Block Handling Type is not Supported, only support IGNORE, SKIP.\n");
        m_mpf.RefuseUnsound(p);
    };
    m_mpf.ReadPartitions({}, {}, handling, attribute);
    m_mpf.DeselectGaps();
    m_mpf.AllocMaps();
}

void BBMgr_Mixed_MPF_Brivola::BlockNumTranslate(UL block, UL* phys) { m_mpf.Translate(block, phys); }

UL BBMgr_Mixed_MPF_Brivola::NumBlocksProgGet() { return m_dev_blocks; }

void BBMgr_Mixed_MPF_Brivola::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) {
        Raise(40, 501, kFile, nullptr);
        return;
    }
    m_mpf.PageDataGet(block, page, mode, buf, impi);
}

int BBMgr_Mixed_MPF_Brivola::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result == 0) MapBlocks();
    return result;
}

void BBMgr_Mixed_MPF_Brivola::MapBlocks() {
    mpf::MapRule rule;
    // Partitions do not overlap (refused), so a partition's blocks share its handling.
    rule.walkOf = [this](UL p) {
        const UL start = m_mpf.m_PartStart[p];
        // The range test comes first so that a start beyond the device does not index the table;
        // it gets the skip walk. With block 105 bad and 106 good, SKIP moves image block 105 on to
        // a later block, while IGNORE leaves it without one on that socket.
        return start < m_dev_blocks && m_BlockHandling[start] == IGNORE ? mpf::WALK_IN_PLACE : mpf::WALK_SKIP;
    };
    m_mpf.MapBlocks(rule);
}

BBMgr_Mixed_MPF_Brivola::~BBMgr_Mixed_MPF_Brivola() { dbgprintf("BBMgr_Mixed_MPF_Brivola: dtor\n"); }

BBM_REGISTER_SCHEME("BBM Mixed MPF Brivola", 0x153, "..\\BBMgr_Mixed_MPF_Brivola", &BBMgr_Mixed_MPF_Brivola::Construct)
