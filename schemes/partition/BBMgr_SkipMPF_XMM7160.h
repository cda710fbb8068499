// "SKip MPF XMM7160": the QMP pattern with block 0 taken as good (a bad block
// 0 is neither listed nor counted), the base checks with tab-separated
// messages and without the block-0 test, and no mark descriptor.
#pragma once
#include "BBMgr_QmpRecode.h"

struct BBMgr_SkipMPFXMM7160_Rule;
using BBMgr_SkipMPFXMM7160 = BBMgr_QmpRecode<BBMgr_SkipMPFXMM7160_Rule>;

struct BBMgr_SkipMPFXMM7160_Rule : qmprecode::QmpRecodeRule {
    static constexpr const char* kFile = "..\\BBMgr_SkipMPF_XMM7160";
    static constexpr const char* kDtor = "BBMgr_SkipMPFXMM7160: dtor\n";
    static constexpr mpf::Lines kLines{.start = 230,
                                       .end = 231,
                                       .length = 232,
                                       .endCheck = 237,
                                       .pageSize = 309,
                                       .assertEnd = 566,
                                       .assertStart = 567};
    static constexpr const char* kBudget = "Not enough\tblocks in partition\t%d on SKT %d \n";
    static constexpr qmprecode::MarkLayout kMarks = qmprecode::MARKS_SIZE_ONLY;
    static constexpr BadBlockCheckTexts kChecks{.tooMany = "To many bad blocks on\tSkt%d, need:%d blocks",
                                                .goodArea = "Bad block\tin Required\tgood block area\ton Skt%d"};

    // The sockets whose block 0 the power-up scan found factory-bad.
    struct Extra {
        US block0Bad = 0;
    };

    // 9: every bad block but block 0 is listed; no test that Initialize has run.
    static int ReportBadBlock(BBMgr_SkipMPFXMM7160& s, US mask, UL block);
    static void NewDevices(BBMgr_SkipMPFXMM7160& s) { s.m_x.block0Bad = 0; }
    // A factory-bad block 0 keeps its mark: the pages mapped there are
    // withheld on its sockets, and the blank check leaves it out there.
    static void PageHanded(BBMgr_SkipMPFXMM7160& s, UL block, BadBlockMgr::DATA_MODE_E& mode, UC** buf);
    static int DisturbBlankCheck(BBMgr_SkipMPFXMM7160& s) { return s.m_x.block0Bad ? 1 : 0; }
    // 12: the base checks with the messages above and without the block-0 test.
    static int Checks(BBMgr_SkipMPFXMM7160& s);
};
