// The SMP partition skip schemes ("Skip with Partition style" and its
// relatives): "SMP Partition Number" partitions whose bounds are given in
// pages; inside a partition each image block goes to the next good block of
// each socket, the blocks after its image area are its reserve, and a socket
// whose bad blocks in a partition exceed the reserve fails.
//
// One body, BBMgr_SmpSkip<Rule>, serves the four classes; a rule gives what
// differs: partition count, raise lines, which partitions lose their tail,
// the deselection outside the partitions, the mark descriptor, the boot
// partition (every block a copy of the image's first block) and the special
// range laid out by pairs of blocks.
#pragma once
#include "BBMgr_Skip.h"
#include "PartitionEngine.h"
#include "dbg.h"

namespace smp {

struct SmpRule {
    static constexpr UL kPartitions = 28;
    static constexpr mpf::Lines kLines{};
    static constexpr UL kTailFrom = 0;      // first partition whose tail is deselected
    static constexpr bool kOutside = true;  // blocks in no partition deselected
    static constexpr bool kMarks = true;    // the 64-entry mark descriptor
    static constexpr bool kBoot = false;    // partition 0 is the boot partition
    static constexpr bool kPairs = false;   // the special range, laid out by pairs
    // Partition 0 keeps all its blocks: its entries stop at its End.
    static constexpr bool kFirstToEnd = false;
    static constexpr US kRangeLine = 0;  // the special range's odd length
};

// The boot partition: its blocks but the last selected, the last
// deselected, and a reserve of one block.
void SelectBootPartition(PartitionEngine& mpf, BadBlockMgr& owner, UL count);
// The image's first block copied into the host's work space; a work space
// smaller than a block raises 545, a shorter read of the image 552. Returns
// the copy.
UC* CopyFirstImageBlock(BadBlockMgr& owner, const char* file);
// The special range settings (defaults 509 and 3708); an odd number of blocks
// raises 553 at `line`.
void ReadSpecialRange(BadBlockMgr& owner, const char* file, US line, UL& start, UL& end);
// 553 for a partition inside the range with an odd number of blocks.
void RefuseOddPairs(BadBlockMgr& owner, const PartitionEngine& mpf, const char* file, UL count, UL start, UL end);
inline bool InRange(const PartitionEngine& mpf, UL p, UL start, UL end) {
    return start <= mpf.m_PartStart[p] && mpf.m_PartEnd[p] <= end;
}

}  // namespace smp

template <class Rule>
class BBMgr_SmpSkip : public BBMgr_Skip {
public:
    using RuleType = Rule;

    explicit BBMgr_SmpSkip(BBM_CTOR_PARAMS)
        : BBMgr_Skip(BBM_CTOR_ARGS), m_mpf(*this, Rule::kFile, Rule::kPartitions, Rule::kLines) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_SmpSkip>(p); }

    using BBMgr_Skip::BlockNumTranslate;  // 45

    // 1: settings, block selection, maps, descriptor (and the boot copy).
    void Initialize() override {
        BadBlockMgr::Initialize();
        if constexpr (Rule::kPairs)
            smp::ReadSpecialRange(*this, Rule::kFile, Rule::kRangeLine, m_SpecialRangeStart, m_SpecialRangeEnd);
        m_PartCount = m_mpf.ReadSmpPartitions();
        if constexpr (Rule::kPairs)
            smp::RefuseOddPairs(*this, m_mpf, Rule::kFile, m_PartCount, m_SpecialRangeStart, m_SpecialRangeEnd);
        if constexpr (Rule::kBoot) smp::SelectBootPartition(m_mpf, *this, m_PartCount);
        m_mpf.DeselectSmp(Rule::kTailFrom, Rule::kOutside);
        m_mpf.AllocMaps();
        if constexpr (Rule::kBoot) m_boot = smp::CopyFirstImageBlock(*this, Rule::kFile);
        if constexpr (Rule::kMarks) {
            // 64 codes in 128 bytes, the end code last.
            if (m_mpf.NewMarkDesc(64)) m_mpf.PlaceStandardMarks();
        }
    }
    void BlockNumTranslate(UL block, UL* phys) override { m_mpf.Translate(block, phys); }  // 2
    UL NumBlocksProgGet() override { return m_dev_blocks; }                                // 3
    // 7: the base page (a boot block: the copy of the image's first block, per
    // socket), withheld from every socket on which the block has no block.
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override {
        if (Rule::kBoot && m_boot && m_PartCount > 0 && block <= m_mpf.m_PartEnd[0] && page < m_pages_per_blk) {
            mode = DATA_MODE_PER_SOCKET;
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = m_boot + page * m_page_sz_bytes;
            m_mpf.WithholdUnmapped(block, mode, buf);
            return;
        }
        m_mpf.PageDataGet(block, page, mode, buf, impi);
    }
    // 12: the checks, then the maps when they pass.
    int BadBlocksReadNotify() override { return m_mpf.BadBlocksReadNotify(Map()); }
    int HasSpecialBBmark() override { return Rule::kMarks ? 1 : BBMgr_Skip::HasSpecialBBmark(); }  // 20
    US* GetSpecialBBmark() override {                                                              // 21
        return Rule::kMarks ? m_mpf.m_SpecialBBMark_p : BBMgr_Skip::GetSpecialBBmark();
    }
    ~BBMgr_SmpSkip() override { dbgprintf("%s", Rule::kDtor); }  // 44

    void MapBlocks() { m_mpf.MapBlocks(Map()); }
    bool IsPartitionUsed(UL p) const { return m_mpf.IsPartitionUsed(p); }

    PartitionEngine m_mpf;
    UL m_PartCount = 0;
    UL m_SpecialRangeStart = 0, m_SpecialRangeEnd = 0;
    UC* m_boot = nullptr;  // the boot copy in the host's work space

private:
    mpf::MapRule Map() const {
        mpf::MapRule r;
        r.budgetMessage = "Not enough blocks in partition %d on DUT%d \n";
        if constexpr (Rule::kPairs)
            r.walkOf = [this](UL p) {
                return smp::InRange(m_mpf, p, m_SpecialRangeStart, m_SpecialRangeEnd) ? mpf::WALK_PAIRS
                                                                                      : mpf::WALK_SKIP;
            };
        if constexpr (Rule::kFirstToEnd)
            r.walkOf = [](UL p) { return p == 0 ? mpf::WALK_SKIP_TO_END : mpf::WALK_SKIP; };
        return r;
    }
};

// "Skip with Partition style" (0x42): up to 28 partitions.
struct BBMgr_SkipMPF_Rule : smp::SmpRule {
    static constexpr const char* kFile = "..\\BBMgr_Skip_Partition";
    static constexpr const char* kDtor = "BBMgr_SkipMPF: dtor\n";
    static constexpr mpf::Lines kLines{.start = 277,
                                       .end = 278,
                                       .length = 279,
                                       .endCheck = 300,
                                       .width = 447,
                                       .assertEnd = 607,
                                       .assertStart = 608,
                                       .count = 271};
};

// 0x78: 16 partitions, the first a boot partition; no deselection outside the
// partitions, no descriptor.
struct BBMgr_SkipMPF_OMAP_Rule : smp::SmpRule {
    static constexpr const char* kFile = "..\\BBMgr_Skip_Partition_OMAP_boot";
    static constexpr const char* kDtor = "BBMgr_SkipMPF_OMAP: dtor\n";
    static constexpr UL kPartitions = 16;
    static constexpr mpf::Lines kLines{
        .start = 231, .end = 232, .length = 233, .endCheck = 254, .assertEnd = 424, .assertStart = 425, .count = 225};
    static constexpr UL kTailFrom = 1;
    static constexpr bool kOutside = false;
    static constexpr bool kMarks = false;
    static constexpr bool kBoot = true;
};

// 0x95: 16 partitions; partition 1 keeps all its blocks; no deselection
// outside the partitions, no descriptor.
struct BBMgr_SkipMPF_No_OMAP_Rule : smp::SmpRule {
    static constexpr const char* kFile = "..\\BBMgr_Skip_Partition_NO_OMAP_boot";
    static constexpr const char* kDtor = "BBMgr_SkipMPF_No_OMAP: dtor\n";
    static constexpr UL kPartitions = 16;
    static constexpr mpf::Lines kLines{
        .start = 227, .end = 228, .length = 229, .endCheck = 250, .assertEnd = 407, .assertStart = 408, .count = 221};
    static constexpr UL kTailFrom = 1;
    static constexpr bool kOutside = false;
    static constexpr bool kMarks = false;
    static constexpr bool kFirstToEnd = true;
};

// "Skip with Partition V21 style" (0xd7): the main member with the special range.
struct BBMgr_SkipMPF_V21_Rule : smp::SmpRule {
    static constexpr const char* kFile = "..\\BBMgr_Skip_Partition_V21";
    static constexpr const char* kDtor = "BBMgr_SkipMPF_V21: dtor\n";
    static constexpr mpf::Lines kLines{.start = 303,
                                       .end = 304,
                                       .length = 305,
                                       .endCheck = 326,
                                       .width = 473,
                                       .assertEnd = 644,
                                       .assertStart = 645,
                                       .count = 297};
    static constexpr bool kPairs = true;
    static constexpr US kRangeLine = 202;
};

using BBMgr_SkipMPF = BBMgr_SmpSkip<BBMgr_SkipMPF_Rule>;
using BBMgr_SkipMPF_OMAP = BBMgr_SmpSkip<BBMgr_SkipMPF_OMAP_Rule>;
using BBMgr_SkipMPF_No_OMAP = BBMgr_SmpSkip<BBMgr_SkipMPF_No_OMAP_Rule>;
using BBMgr_SkipMPF_V21 = BBMgr_SmpSkip<BBMgr_SkipMPF_V21_Rule>;
