// "Skip_Quintaro": the skip layout on large-page parts with no bad block
// allowed in blocks 0 to 9.
#pragma once
#include "BadBlockMgr.h"
#include "PartitionEngine.h"

// ReportBadBlock of the schemes with a no-bad-block area [start, start + num):
// a bad block there fails its socket at once (traced as `scheme`) and is not
// listed; any other is listed as the base lists it. 1 when no socket is left.
int BBGoodAreaReportBadBlock(BadBlockMgr& mgr, US socketMask, UL block, UL start, UL num, const char* scheme,
                             const char* file);

// Their descriptor, once, of `entries` codes: on x8 parts `x8Code` at each of
// `x8Entries`, on x16 parts BBMARK_POS_WORD at entry 0; other widths raise 553.
void BBGoodAreaMarks(PartitionEngine& marks, UL entries, std::initializer_list<UL> x8Entries, US x8Code);

class BBMgr_Skip_Quintaro : public BadBlockMgr {
public:
    explicit BBMgr_Skip_Quintaro(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                            // 1
    void BlockNumTranslate(UL block, UL* phys) override;                   // 2
    UL NumBlocksProgGet() override;                                        // 3
    UL NumBlocksReadGet() override;                                        // 4
    int ReportBadBlock(US socketMask, UL block) override;                  // 9
    int HasSpecialBBmark() override { return 0; }                          // 20
    US* GetSpecialBBmark() override { return m_marks.m_SpecialBBMark_p; }  // 21
    ~BBMgr_Skip_Quintaro() override;                                       // 44
    virtual void BlockNumTranslate(UL block, UL* phys, UL from);           // 45

    UL m_GoodAreaStart;
    UL m_GoodAreaNum;
    PartitionEngine m_marks;  // the mark descriptor (m_SpecialBBMark_p)
};
