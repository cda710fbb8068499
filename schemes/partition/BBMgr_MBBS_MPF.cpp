/*
 * Reads a table of partitions and maps each one in the bad-block style that its index selects.
 * Initialize reads the partitions and the two style boundaries in m_BBSLastPart, then prepares the
 * selection, the maps and the mark descriptor in m_mpf. Once the bad blocks are read, MapBlocks
 * gives the engine a rule with two callbacks: one maps the in-place styles of a socket, the other
 * tells the engine which partitions are left for its skip walk. Translation and page data then go
 * through the finished maps.
 */
#include "BBMgr_MBBS_MPF.h"

#include <cstdio>

#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"ALG_MBBS: BBS %d partition", "ALG_MBBS: Partition %d Length",
                                                  "ALG_MBBS: Partition %d Size", "ALG_MBBS: Partition %d Start"};

namespace {
const char* const kFile = "..\\BBMgr_MBBS_MPF";
// Shared by the in-place styles and the engine's rule, so a socket fails with the same text in
// either. The partition comes before the socket in the format.
constexpr const char* kBudget = "Not enough blocks in partition %d on SKT %d \n";
constexpr mpf::Lines kLines{.width = 396, .assertEnd = 721, .assertStart = 722};
}  // namespace

BBMgr_MBBS_MPF::BBMgr_MBBS_MPF(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_mpf(*this, kFile, 16, kLines), m_BBSLastPart{0, 1} {}

BadBlockMgr* BBMgr_MBBS_MPF::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_MBBS_MPF>(p); }

namespace mbbs {
// Call it in ascending order of p, because the overlap check reads the entry already stored for p
// - 1.
void ReadPartition(BadBlockMgr& scheme, PartitionEngine& mpf, UL p, const char* file, UL firstCompared, US sizeLine,
                   US overlapLine) {
    char name[64];
    auto get = [&](const char* what, UL* v) {
        std::snprintf(name, sizeof name, "ALG_MBBS: Partition %d %s", int(p), what);
        return scheme.m_flashapi_p->SFValueGet(name, v) != 0;
    };
    UL start = 0, length = 0, size = 0;
    // The chain stops at the first missing setting, so a partition without a Start is not asked
    // for its Length or Size.
    const bool used = get("Start", &start) && get("Length", &length) && get("Size", &size);
    if (!used) {
        mpf.m_PartStart[p] = mpf.m_PartLength[p] = mpf.m_PartSize[p] = mpf.m_PartEnd[p] = PartitionEngine::kAllOnes;
        return;
    }
    if (length > size) scheme.Raise(553, sizeLine, file, "Partition size too small for data.");
    if (p >= 1) {
        const bool prevUsed = mpf.IsPartitionUsed(p - 1);
        // The sum is 64-bit so that a large start plus size cannot wrap and hide an overlap. With
        // the previous partition at start 100 and size 50, a start of 150 passes and 149 raises.
        // After an unused partition 0, partition 1 passes; any later partition that follows an
        // unused one raises.
        if (prevUsed ? p >= firstCompared && u64(mpf.m_PartStart[p - 1]) + mpf.m_PartSize[p - 1] > start : p >= 2)
            scheme.Raise(553, overlapLine, file, "Partition overlap.");
    }
    mpf.m_PartStart[p] = start;
    mpf.m_PartLength[p] = length;
    mpf.m_PartSize[p] = size;
    // The end is inclusive. Start 100 with size 0 gives 99, an end below the start, which
    // MapInPlaceStyles treats as a partition without a block.
    mpf.m_PartEnd[p] = start + size - 1;
}
}  // namespace mbbs

void BBMgr_MBBS_MPF::Initialize() {
    BadBlockMgr::Initialize();
    // From partition 1 on (partition 0 is checked by the gap deselection when unused).
    for (UL p = 0; p < m_mpf.Count(); ++p) mbbs::ReadPartition(*this, m_mpf, p, kFile, 1, 222, 227);
    // Settings of 2 and 5 put partitions 0 to 2 in place, 3 to 5 in place by pairs, and 6 onward
    // in the skip walk. Without the settings, partition 0 is in place and partition 1 is paired.
    for (UL i = 0; i < 2; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "ALG_MBBS: BBS %d partition", int(i));
        if (!m_flashapi_p->SFValueGet(name, &m_BBSLastPart[i])) m_BBSLastPart[i] = i;
    }
    // A pair-style partition of an odd number of blocks has an unpaired last
    // block: it may not hold image data.
    for (UL p = m_BBSLastPart[0] + 1; p <= m_BBSLastPart[1] && p < m_mpf.Count(); ++p)
        if (IsPartitionUsed(p) && (m_mpf.m_PartSize[p] & 1) && m_mpf.m_PartLength[p] == m_mpf.m_PartSize[p]) {
            // Size 5 with length 5 is refused; length 4 passes, as the unpaired fifth block then
            // holds no image data.
            char msg[160];
            std::snprintf(msg, sizeof msg,
                          "Partition %d is laid out by pairs: its image covers its odd last block (%u blocks).", int(p),
                          unsigned(m_mpf.m_PartSize[p]));
            Raise(553, __LINE__, kFile, msg);
            return;
        }
    m_mpf.DeselectGaps();
    m_mpf.AllocMaps();
    // One code per spare byte.
    if (m_mpf.NewMarkDesc(m_bytes_per_word * m_spare_sz_words)) m_mpf.PlaceStandardMarks();
}

void BBMgr_MBBS_MPF::BlockNumTranslate(UL block, UL* phys) { m_mpf.Translate(block, phys); }

UL BBMgr_MBBS_MPF::NumBlocksProgGet() { return m_dev_blocks; }

void BBMgr_MBBS_MPF::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_mpf.PageDataGet(block, page, mode, buf, impi);
}

int BBMgr_MBBS_MPF::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result == 0) MapBlocks();
    return result;
}

void BBMgr_MBBS_MPF::MapInPlaceStyles(int s) {
    const UL last = m_mpf.Count() - 1;
    for (int style = 0; style < 2; ++style) {
        const UL from = style == 0 ? 0 : m_BBSLastPart[0] + 1;
        for (UL p = from; p <= m_BBSLastPart[style] && p <= last; ++p) {
            if (!IsPartitionUsed(p)) continue;  // no blocks to map
            // An empty range is decided before MapInPlace is called; otherwise a result of 0 means
            // that nothing could be mapped.
            const bool noBlock = m_mpf.m_PartEnd[p] < m_mpf.m_PartStart[p] || m_mpf.MapInPlace(s, p, style == 1) == 0;
            if (!noBlock) continue;
            m_mpf.FailSocket(s, kBudget, p);
            // Leaves the loop over this style's partitions only, so a failure in style 1 does not
            // keep style 2 from being mapped.
            break;
        }
    }
}

void BBMgr_MBBS_MPF::MapBlocks() {
    mpf::MapRule rule;
    rule.budgetMessage = kBudget;
    rule.beforePartitions = [this](int s, UL*) { MapInPlaceStyles(s); };
    // Partitions up to the second boundary answer WALK_OWN, because MapInPlaceStyles has already
    // written their entries.
    rule.walkOf = [this](UL p) { return p > m_BBSLastPart[1] ? mpf::WALK_SKIP : mpf::WALK_OWN; };
    m_mpf.MapBlocks(rule);
}

US* BBMgr_MBBS_MPF::GetSpecialBBmark() { return m_mpf.m_SpecialBBMark_p; }

BBMgr_MBBS_MPF::~BBMgr_MBBS_MPF() { dbgprintf("BBMgr_MBBS_MPF: dtor\n"); }

BBM_REGISTER_SCHEME("Multi bad block scheme multi partition style", 0xf3, "..\\BBMgr_MBBS_MPF",
                    &BBMgr_MBBS_MPF::Construct)
