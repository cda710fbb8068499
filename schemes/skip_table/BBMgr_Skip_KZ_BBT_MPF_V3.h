// "Generic MPF256 BCH18 BBT": the partition skip scheme of "Skip BBT MPF BCH18
// STM" over 256 partitions, for 2048-word pages: each table copy carries the
// table in page 0 and a header in page 63, both with the BCH-18 sector code,
// and the image's own data in its other pages; the main copy is programmed
// before the image and read back from the highest good block among the
// last four.
#pragma once
#include "SkipBbtMpf.h"

class BBMgr_Skip_KZ_BBT_MPF_V3 : public SkipBbtMpf {
public:
    explicit BBMgr_Skip_KZ_BBT_MPF_V3(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_KZ_BBT_MPF_V3>(p); }

    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    UL GetNumBlocksPreProg() override { return 1; }                                                  // 23
    int GetPreProgBlock(UL index, UL* phys) override;                                                // 24
    int BB_TableQueryPage(int index, int& block, int& page) override;                                // 34
    int BB_TableAnalyzeResult(int index, US** data) override;                                        // 35
    int BB_TableGetNumPages() override { return 8; }  // 36: the last four blocks

    // The page of the header and table pages of a table copy.
    static constexpr UL kHeaderPage = 63;
    // Page n (0 main header, 1 table, 2 mirror header, 3 table copy) of socket
    // s's area in the work space.
    UC* AreaPage(int s, UL n) const { return m_WorkSpace ? m_WorkSpace + (4 * u64(s) + n) * m_PageBytes : nullptr; }

    UL m_PageDataCount;

protected:
    u64 WorkSpaceNeed() const override;
    void AfterBaseInitialize() override;
    void ClearWorkSpace() override;
    void BuildImages() override;
    void TraceBad(int s, UL j, UL k, US word) override;
};
