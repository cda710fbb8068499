// "Skip BBT MPF BCH18 STM": sixteen partitions skipping bad blocks, the flash
// bad-block table with its signature page in the two highest good blocks of
// every part, both pages coded with the BCH-18 sector code, and the table read
// back from the last four blocks.
#pragma once
#include "SkipBbtMpf.h"

class BBMgr_Skip_BBT_MPF_BCH18_STM : public SkipBbtMpf {
public:
    explicit BBMgr_Skip_BBT_MPF_BCH18_STM(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_BBT_MPF_BCH18_STM>(p); }

    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BB_TableQueryPage(int index, int& block, int& page) override;                                // 34
    int BB_TableAnalyzeResult(int index, US** data) override;                                        // 35
    int BB_TableGetNumPages() override { return 8; }                                                 // 36

protected:
    void BuildImages() override;
};
