// "SKIP MPF OMAP V3": the QMP pattern over 256 partitions, each with an
// attribute ("QMP Partition %d Attribute"); the blocks of a partition of
// attribute 4 are programmed with the part's on-die ECC on. No mark descriptor.
#pragma once
#include <string>
#include <vector>

#include "BBMgr_QmpRecode.h"

struct BBMgr_Skip_MPF_OMAP_V3_Rule;
using BBMgr_Skip_MPF_OMAP_V3 = BBMgr_QmpRecode<BBMgr_Skip_MPF_OMAP_V3_Rule>;

struct BBMgr_Skip_MPF_OMAP_V3_Rule : qmprecode::QmpRecodeRule {
    static constexpr const char* kFile = "..\\BBMgr_SKIP_MPF_OMAP_V3";
    static constexpr const char* kDtor = "BBMgr_Skip_MPF_OMAP_V3: dtor\n";
    static constexpr UL kPartitions = 256;
    static constexpr mpf::Lines kLines{
        .start = 212, .end = 215, .length = 218, .endCheck = 225, .assertEnd = 442, .assertStart = 443};
    static constexpr US kAttributeLine = 221;
    static constexpr UL kOnDieEcc = 4;  // the attribute that asks for on-die ECC
    static constexpr qmprecode::MarkLayout kMarks = qmprecode::MARKS_NONE;

    struct Extra {
        std::vector<UL> m_PartAttribute;   // per partition
        std::vector<UL> m_BlockAttribute;  // per block, 1 where no partition sets one
    };
    static void BeforePartitions(BBMgr_Skip_MPF_OMAP_V3& s);
    static void ReadMore(BBMgr_Skip_MPF_OMAP_V3& s, UL p);
    static void AfterPartition(BBMgr_Skip_MPF_OMAP_V3& s, UL p);
    // All four sockets (15) for a block of attribute 4, else 0.
    static int OnChipEcc(BBMgr_Skip_MPF_OMAP_V3& s, int block);
};
