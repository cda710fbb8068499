// The re-codes of the QMP multiple-partition pattern ("Qualcomm Multiple
// Partition style"): classes of their own for particular targets that keep the
// pattern's settings, gap deselection, per-socket maps, partition budget and
// skip walk, and differ only in the points their rule gives: partition count,
// setting names, raise lines, the mark descriptor, the deselection behind the
// last partition, the budget message, and a few slots of their own (the UBI
// area, on-die ECC per partition, block 0 taken as good).
//
// A rule derives from QmpRecodeRule and hides what differs. Each class is
// BBMgr_QmpRecode<its rule>, in a source file of its own that registers it.
#pragma once
#include <initializer_list>
#include <vector>

#include "BBMgr_Qualcomm.h"
#include "PartitionEngine.h"
#include "dbg.h"

namespace qmprecode {

// The factory-mark descriptor a re-code builds in Initialize (once).
enum MarkLayout {
    MARKS_NONE,       // no descriptor: slots 20 and 21 answer as the base
    MARKS_PATTERN,    // the pattern's: 512, 2048, 4096 or 8192 main bytes, one code per spare byte, settings
    MARKS_SPARE,      // one code per spare byte, settings, no page-size test
    MARKS_BY_MAIN,    // 16, 64 or 224 codes for 512, 2048 or 4096 main bytes, else one per spare byte; settings
    MARKS_64,         // 64 codes, settings
    MARKS_FIXED,      // a fixed layout (below), no settings
    MARKS_SIZE_ONLY,  // no descriptor, but the pattern's page-size test
};

// A fixed layout per bus width: the mark entries and the end entry, in an
// allocation of `alloc` codes.
struct FixedMarks {
    UL alloc;
    UL end8, at8[3];
    UL end16, at16[3];
    UL marks;  // entries of at8 / at16 used
};

struct QmpRecodeRule {
    static constexpr UL kPartitions = 16;
    static constexpr mpf::Lines kLines{};
    static constexpr mpf::Names kNames{};
    static constexpr mpf::GapRule kGaps{};
    static constexpr const char* kBudget = "Not enough blocks in partition %d on SKT %d \n";
    static constexpr MarkLayout kMarks = MARKS_PATTERN;
    static constexpr FixedMarks kFixed{};
    // Answer of slot 20 when a descriptor exists.
    static int HasMark(const BadBlockMgr&) { return 1; }

    // Hooks, called with the scheme; the defaults do nothing.
    struct Extra {};  // the class's own members
    template <class S>
    static void BeforePartitions(S&) {}  // after the base Initialize
    template <class S>
    static void ReadMore(S&, UL) {}  // further settings of partition p
    template <class S>
    static void AfterPartition(S&, UL) {}  // after partition p's settings and checks
    template <class S>
    static void AfterInitialize(S&) {}
    template <class S>
    static mpf::MapRule MapRule(S&) {
        mpf::MapRule r;
        r.budgetMessage = S::RuleType::kBudget;
        return r;
    }
    template <class S>
    static void AfterMap(S&) {}
    template <class S>
    static void PageRange(S&, UL, UL) {}  // checks of slot 7 before the page is fetched
    // Slot 7 after the page is fetched, before the unmapped sockets are withheld.
    template <class S>
    static void PageHanded(S&, UL, BadBlockMgr::DATA_MODE_E&, UC**) {}
    template <class S>
    static int ReportBadBlock(S& s, US mask, UL block) {
        return s.BBMgr_Qualcomm::ReportBadBlock(mask, block);
    }
    template <class S>
    static int Checks(S& s) {
        return s.BBMgr_Qualcomm::BadBlocksReadNotify();
    }
    template <class S>
    static void NewDevices(S&) {}  // after the base NewDevicesNotify
    template <class S>
    static int DisturbBlankCheck(S& s) {
        return s.BBMgr_Qualcomm::BBMDisturbBlankCheck();
    }
    template <class S>
    static int OnChipEcc(S& s, int block) {
        return s.BBMgr_Qualcomm::QueryExpOnChipECCState(block);
    }
};

// True when the page holds a byte other than 0xFF.
bool HoldsData(const UC* page, UL bytes);

constexpr bool HasDescriptor(MarkLayout l) { return l != MARKS_NONE && l != MARKS_SIZE_ONLY; }

// The descriptor of a rule's layout, built only while none exists.
void BuildMarks(PartitionEngine& mpf, BadBlockMgr& owner, MarkLayout layout, const FixedMarks& fixed);

}  // namespace qmprecode

template <class Rule>
class BBMgr_QmpRecode : public BBMgr_Qualcomm {
public:
    using RuleType = Rule;

    explicit BBMgr_QmpRecode(BBM_CTOR_PARAMS)
        : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_mpf(*this, Rule::kFile, Rule::kPartitions, Rule::kLines) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_QmpRecode>(p); }

    using BBMgr_Skip::BlockNumTranslate;  // 45

    // 1: settings with the gap deselection, the maps, the descriptor.
    void Initialize() override {
        BadBlockMgr::Initialize();
        Rule::BeforePartitions(*this);
        m_mpf.ReadPartitions(
            Rule::kNames, {},
            [this](UL p) {
                m_mpf.RefuseUnsound(p);
                Rule::AfterPartition(*this, p);
            },
            [this](UL p) { Rule::ReadMore(*this, p); });
        m_mpf.DeselectGaps(Rule::kGaps);
        m_mpf.AllocMaps();
        qmprecode::BuildMarks(m_mpf, *this, Rule::kMarks, Rule::kFixed);
        Rule::AfterInitialize(*this);
    }
    void BlockNumTranslate(UL block, UL* phys) override { m_mpf.Translate(block, phys); }  // 2
    UL NumBlocksProgGet() override { return m_dev_blocks; }                                // 3
    // 7: the base page, withheld from every socket on which the block has no physical block.
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override {
        Rule::PageRange(*this, block, page);
        BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
        Rule::PageHanded(*this, block, mode, buf);
        m_mpf.WithholdUnmapped(block, mode, buf);
    }
    int ReportBadBlock(US socketMask, UL block) override {  // 9
        return Rule::ReportBadBlock(*this, socketMask, block);
    }
    void NewDevicesNotify() override {  // 11
        BBMgr_Qualcomm::NewDevicesNotify();
        Rule::NewDevices(*this);
    }
    // 12: the checks, then the maps when they pass.
    int BadBlocksReadNotify() override {
        const int result = Rule::Checks(*this);
        if (result == 0) MapBlocks();
        return result;
    }
    int HasSpecialBBmark() override {  // 20
        return qmprecode::HasDescriptor(Rule::kMarks) ? Rule::HasMark(*this) : BBMgr_Qualcomm::HasSpecialBBmark();
    }
    US* GetSpecialBBmark() override { return m_mpf.m_SpecialBBMark_p; }                       // 21
    int BBMDisturbBlankCheck() override { return Rule::DisturbBlankCheck(*this); }            // 27
    int QueryExpOnChipECCState(int block) override { return Rule::OnChipEcc(*this, block); }  // 39
    ~BBMgr_QmpRecode() override { dbgprintf("%s", Rule::kDtor); }                             // 44

    void MapBlocks() {
        m_mpf.MapBlocks(Rule::MapRule(*this));
        Rule::AfterMap(*this);
    }
    bool IsPartitionUsed(UL p) const { return m_mpf.IsPartitionUsed(p); }

    PartitionEngine m_mpf;
    typename Rule::Extra m_x;

private:
    friend Rule;  // its hooks reach the protected service routines
};

// ---- the plain re-codes ----

// "Marvell File System": no tail behind a used partition 16, one commit at the
// end; a fixed 7-entry descriptor.
struct BBMgr_Marvell_Rule : qmprecode::QmpRecodeRule {
    static constexpr const char* kFile = "..\\BBMgr_Marvell";
    static constexpr const char* kDtor = "BBMgr_Marvell: dtor\n";
    static constexpr mpf::Lines kLines{
        .start = 234, .end = 235, .length = 236, .endCheck = 241, .width = 320, .assertEnd = 479, .assertStart = 480};
    static constexpr mpf::GapRule kGaps{.tailBehindLast = false, .commitEach = false, .commitOnce = true};
    static constexpr const char* kBudget = "Not enough blocks in partition %d on DUT%d \n";
    static constexpr qmprecode::MarkLayout kMarks = qmprecode::MARKS_FIXED;
    static constexpr qmprecode::FixedMarks kFixed{
        .alloc = 7, .end8 = 6, .at8 = {0, 5}, .end16 = 6, .at16 = {0, 5}, .marks = 2};

    // Behind a used partition 16 the image blocks stay selected: those that the
    // walk puts past its End, or on no block, are withheld on that socket, and a
    // page holding data there fails the socket (once per power-up).
    static constexpr UL kLast = 15;
    struct Extra {
        bool told[MAX_SOCKET_NUM] = {};
    };
    template <class S>
    static void AfterMap(S& m) {
        for (bool& t : m.m_x.told) t = false;
    }
    template <class S>
    static void PageHanded(S& m, UL block, BadBlockMgr::DATA_MODE_E& mode, UC** buf) {
        const PartitionEngine& e = m.m_mpf;
        if (!e.IsPartitionUsed(kLast) || u64(block) < u64(e.m_PartStart[kLast]) + e.m_PartLength[kLast]) return;
        UL phys[MAX_SOCKET_NUM];
        e.Translate(block, phys);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!buf[s] || (phys[s] != mpf::kAllOnes && phys[s] <= e.m_PartEnd[kLast])) continue;
            if (qmprecode::HoldsData(buf[s], m.m_page_sz_bytes) && !m.m_x.told[s]) {
                m.m_x.told[s] = true;
                m.FailSocketf(s, "Image block %u of partition %d lies past its End %u on DUT%d \n", block, int(kLast),
                              e.m_PartEnd[kLast], int(BadBlockMgr::SocketNumChange(UL(s) + 1)));
            }
            buf[s] = nullptr;
            mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
        }
    }
};

// "Infinion Multiple Partitions style": "IMP Partition %d ..." settings; a
// fixed 55-entry descriptor that serves pages above 512 main words only.
struct BBMgr_InfinionMPF_Rule : qmprecode::QmpRecodeRule {
    static constexpr const char* kFile = "..\\BBMgr_InfinionMPF";
    static constexpr const char* kDtor = "BBMgr_InfinionMPF: dtor\n";
    static constexpr mpf::Lines kLines{
        .start = 189, .end = 192, .length = 195, .endCheck = 200, .width = 294, .assertEnd = 453, .assertStart = 454};
    static constexpr mpf::Names kNames{"IMP Partition %d Start", "IMP Partition %d End", "IMP Partition %d Length"};
    static constexpr const char* kBudget = "Not enough blocks in partition %d on DUT%d \n";
    static constexpr qmprecode::MarkLayout kMarks = qmprecode::MARKS_FIXED;
    static constexpr qmprecode::FixedMarks kFixed{
        .alloc = 55, .end8 = 54, .at8 = {0, 52, 53}, .end16 = 28, .at16 = {0, 26, 27}, .marks = 3};
    static int HasMark(const BadBlockMgr& s) { return s.m_mainarea_sz_words > 512 ? 1 : 0; }
};

// "Gravlin Multiple Partition style": one code per spare byte on every page size.
struct BBMgr_GravlinHDRMPF_Rule : qmprecode::QmpRecodeRule {
    static constexpr const char* kFile = "..\\BBMgr_GravlinHDRMPF";
    static constexpr const char* kDtor = "BBMgr_GravlinHDRMPF: dtor\n";
    static constexpr mpf::Lines kLines{
        .start = 244, .end = 245, .length = 246, .endCheck = 251, .width = 377, .assertEnd = 572, .assertStart = 573};
    static constexpr qmprecode::MarkLayout kMarks = qmprecode::MARKS_SPARE;
};

// "Tovenna Multiple Partition style": a 64-entry descriptor.
struct BBMgr_TovennaMPF_Rule : qmprecode::QmpRecodeRule {
    static constexpr const char* kFile = "..\\BBMgr_TovennaMPF";
    static constexpr const char* kDtor = "BBMgr_TovennaMPF: dtor\n";
    static constexpr mpf::Lines kLines{
        .start = 305, .end = 306, .length = 307, .endCheck = 312, .width = 440, .assertEnd = 635, .assertStart = 636};
    static constexpr const char* kBudget = "Not enough blocks in partition %d on DUT%d \n";
    static constexpr qmprecode::MarkLayout kMarks = qmprecode::MARKS_64;
};

// "Qualcomm Multiple Partition style" (0xd9): 16, 64 or 224 codes by page size.
struct BBMgr_Skip_MPF_OMAP_Rule : qmprecode::QmpRecodeRule {
    static constexpr const char* kFile = "..\\BBMgr_Skip_MPF_OMAP";
    static constexpr const char* kDtor = "BBMgr_Skip_MPF_OMAP: dtor\n";
    static constexpr mpf::Lines kLines{
        .start = 308, .end = 309, .length = 310, .endCheck = 315, .width = 450, .assertEnd = 696, .assertStart = 697};
    static constexpr qmprecode::MarkLayout kMarks = qmprecode::MARKS_BY_MAIN;
};

// "Marvell Multiple Partition style": "MMP Partition %d ..." settings; a fixed
// 225-entry descriptor.
struct MarvellMPF_Rule : qmprecode::QmpRecodeRule {
    static constexpr const char* kFile = "..\\BBMgr_MarvellMPF";
    static constexpr const char* kDtor = "MarvellMPF: dtor\n";
    static constexpr mpf::Lines kLines{
        .start = 242, .end = 243, .length = 244, .endCheck = 249, .width = 345, .assertEnd = 539, .assertStart = 540};
    static constexpr mpf::Names kNames{"MMP Partition %d Start", "MMP Partition %d End", "MMP Partition %d Length"};
    static constexpr qmprecode::MarkLayout kMarks = qmprecode::MARKS_FIXED;
    static constexpr qmprecode::FixedMarks kFixed{
        .alloc = 225, .end8 = 224, .at8 = {0, 90}, .end16 = 112, .at16 = {0, 45}, .marks = 2};
};

// "BBM_Dunmark": 256 partitions; unused partitions count as absent.
struct BBMgr_Dunmark_Rule : qmprecode::QmpRecodeRule {
    static constexpr const char* kFile = "..\\BBMgr_Dunmark";
    static constexpr const char* kDtor = "BBMgr_Dunmark: dtor\n";
    static constexpr UL kPartitions = 256;
    static constexpr mpf::Lines kLines{
        .start = 186, .end = 189, .length = 192, .endCheck = 197, .width = 331, .assertEnd = 526, .assertStart = 527};
    static constexpr mpf::GapRule kGaps{.unusedAbsent = true};
    static constexpr qmprecode::MarkLayout kMarks = qmprecode::MARKS_SPARE;
};

// "Skip With 3ByteSAMECC": the Dunmark body over 16 partitions (no ECC of its own).
struct BBMgr_Skip_With_3ByteSAMECC_Rule : qmprecode::QmpRecodeRule {
    static constexpr const char* kFile = "..\\BBMgr_Skip_With_3ByteSAMECC";
    static constexpr const char* kDtor = "BBMgr_Skip_With_3ByteSAMECC: dtor\n";
    static constexpr mpf::Lines kLines = BBMgr_Dunmark_Rule::kLines;
    static constexpr qmprecode::MarkLayout kMarks = qmprecode::MARKS_SPARE;
};

// "Skip BCH4": no descriptor; the scan uses the device algorithm's own mark check.
struct BBMgr_Skip_BCH4_Rule : qmprecode::QmpRecodeRule {
    static constexpr const char* kFile = "..\\BBMgr_Skip_BCH4";
    static constexpr const char* kDtor = "BBMgr_Skip_BCH4: dtor\n";
    static constexpr mpf::Lines kLines{
        .start = 245, .end = 246, .length = 247, .endCheck = 252, .assertEnd = 579, .assertStart = 580};
    static constexpr qmprecode::MarkLayout kMarks = qmprecode::MARKS_NONE;
};

// "Skip MPF unlimit BLK": the pattern itself under a class of its own.
struct BBMgr_SkipMPFUnLimitBLK_Rule : qmprecode::QmpRecodeRule {
    static constexpr const char* kFile = "..\\BBMgr_SkipMPF_UnlimitBLK";
    static constexpr const char* kDtor = "BBMgr_SkipMPFUnLimitBLK: dtor\n";
    static constexpr mpf::Lines kLines{.start = 236,
                                       .end = 237,
                                       .length = 238,
                                       .endCheck = 243,
                                       .pageSize = 320,
                                       .width = 374,
                                       .assertEnd = 569,
                                       .assertStart = 570};
};

using BBMgr_Marvell = BBMgr_QmpRecode<BBMgr_Marvell_Rule>;
using BBMgr_InfinionMPF = BBMgr_QmpRecode<BBMgr_InfinionMPF_Rule>;
using BBMgr_GravlinHDRMPF = BBMgr_QmpRecode<BBMgr_GravlinHDRMPF_Rule>;
using BBMgr_TovennaMPF = BBMgr_QmpRecode<BBMgr_TovennaMPF_Rule>;
using BBMgr_Skip_MPF_OMAP = BBMgr_QmpRecode<BBMgr_Skip_MPF_OMAP_Rule>;
using MarvellMPF = BBMgr_QmpRecode<MarvellMPF_Rule>;
using BBMgr_Dunmark = BBMgr_QmpRecode<BBMgr_Dunmark_Rule>;
using BBMgr_Skip_With_3ByteSAMECC = BBMgr_QmpRecode<BBMgr_Skip_With_3ByteSAMECC_Rule>;
using BBMgr_Skip_BCH4 = BBMgr_QmpRecode<BBMgr_Skip_BCH4_Rule>;
using BBMgr_SkipMPFUnLimitBLK = BBMgr_QmpRecode<BBMgr_SkipMPFUnLimitBLK_Rule>;
