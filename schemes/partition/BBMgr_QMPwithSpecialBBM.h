// "QMP with Special BB Mark": the QMP layout over bad blocks found by a mark
// the user keeps in the main area of chosen pages of every block, read by the
// page-check scan, which then reads page 0 once more for the part's factory
// mark, so that no factory bad block is lost.
#pragma once
#include "BBMgr_QualcommMPF.h"

class BBMgr_QMP_spBBM : public BBMgr_QualcommMPF {
public:
    BBMgr_QMP_spBBM(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                          // 1
    int BB_QueryStyle() override { return BBMARK_PAGECHECK; }                            // 29
    int BB_InitialHandleBBMark() override;                                               // 30
    int BB_MarkQueryPage(int index, int block, int& page, US* data, US* mask) override;  // 31
    int BB_MarkAnalyzePageResult(int index, int block, US* result) override;             // 32
    int BB_MarkGetNumPages(int /*block*/) override { return m_BBMPages + 1; }            // 33
    int BB_GetBadBlockInfo(UC* info) override;                                           // 37
    ~BBMgr_QMP_spBBM() override;                                                         // 44

    UC* m_BBTable;     // per block: bit n = bad on socket n by the page check
    US m_BBMPage;      // first mark page of a block
    US m_BBMPages;     // mark pages per block
    US m_BBMLocation;  // first main-area word (a byte on an 8-bit part) of the mark
    US m_BBMBytes;     // mark length in bytes

private:
    // The socket bits of a mismatch at any mark position.
    US MarkMismatch(const US* result);
};
