// "BBM_Dunmark_UBI": the 256-partition Dunmark layout with a UBI area from
// "MTD1 Start block" on. Partitions starting below it keep the strict budget;
// partitions in it tolerate any number of bad blocks: the walk stops at the
// partition's End, and image blocks left without a block on a socket are
// withheld from that socket.
#pragma once
#include "BBMgr_QmpRecode.h"

struct BBMgr_Dunmark_UBI_Rule;
using BBMgr_Dunmark_UBI = BBMgr_QmpRecode<BBMgr_Dunmark_UBI_Rule>;

struct BBMgr_Dunmark_UBI_Rule : qmprecode::QmpRecodeRule {
    static constexpr const char* kFile = "..\\BBMgr_Dunmark_UBI";
    static constexpr const char* kDtor = "BBMgr_Dunmark_UBI: dtor\n";
    static constexpr UL kPartitions = 256;
    static constexpr mpf::Lines kLines{.start = 191,
                                       .end = 194,
                                       .length = 197,
                                       .endCheck = 202,
                                       .pageSize = 292,
                                       .width = 346,
                                       .assertEnd = 566,
                                       .assertStart = 567};
    static constexpr mpf::GapRule kGaps{.unusedAbsent = true, .gapTrace = "m_dwPad[%d]=%x\n"};
    static constexpr US kPageLine = 643;

    struct Extra {
        // "MTD1 Start block" .. "MTD4 Start block"; absent: all ones (no UBI
        // area). Only the first is used.
        UL m_MTD1_StartBLK = mpf::kAllOnes, m_MTD2_StartBLK = mpf::kAllOnes, m_MTD3_StartBLK = mpf::kAllOnes,
           m_MTD4_StartBLK = mpf::kAllOnes;
    };
    static void AfterInitialize(BBMgr_Dunmark_UBI& s);
    static mpf::MapRule MapRule(BBMgr_Dunmark_UBI& s);
    static void AfterMap(BBMgr_Dunmark_UBI& s);
    // 40 for a block or page beyond the device's geometry.
    static void PageRange(BBMgr_Dunmark_UBI& s, UL block, UL page);
};
