// "Skip MTK8636": plain skipping over bad blocks found by the scheme's own
// page check: the low byte of main-area words M/2 and M/2 + 1 of pages 0 and
// 1 reading 0x00 marks the block bad, and so does the part's factory mark
// (spare byte 0 reading 0x00), which the check reads in the same pages.
// 8-bit 2048 + 64 parts only.
#pragma once
#include <memory>

#include "BBMgr_Skip.h"

class BBMgr_Skip_MTK8636 : public BBMgr_Skip {
public:
    BBMgr_Skip_MTK8636(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                          // 1
    int BB_QueryStyle() override { return BBMARK_PAGECHECK; }                            // 29
    int BB_InitialHandleBBMark() override;                                               // 30
    int BB_MarkQueryPage(int index, int block, int& page, US* data, US* mask) override;  // 31
    int BB_MarkAnalyzePageResult(int index, int block, US* result) override;             // 32
    int BB_MarkGetNumPages(int /*block*/) override { return 2; }                         // 33
    int BB_GetBadBlockInfo(UC* info) override;                                           // 37
    ~BBMgr_Skip_MTK8636() override;                                                      // 44

    std::unique_ptr<UC[]> m_BadBlockInfo;  // one byte per device block, bit n = socket n

private:
    UL MarkWord() const { return m_mainarea_sz_bytes / 2; }
};
