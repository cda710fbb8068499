// "Skip BBT MPF RW48ECC HCC": the partition skip scheme of "Skip BBT MPF
// BCH18 STM" for a file system that tags page 0 of every block: the table copy
// is page 0 alone (map in the main area, signature in the spare area, no
// code), every block of the part is programmed (the blocks without image data
// get a tag page), image pages 0 carry the tag, and each partition's spare
// blocks are mapped after its image blocks.
#pragma once
#include "SkipBbtMpf.h"

class BBMgr_Skip_BBT_MPF_RW48ECC_HCC : public SkipBbtMpf {
public:
    explicit BBMgr_Skip_BBT_MPF_RW48ECC_HCC(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_BBT_MPF_RW48ECC_HCC>(p); }

    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BB_TableQueryPage(int index, int& block, int& page) override;                                // 34
    int BB_TableAnalyzeResult(int index, US** data) override;                                        // 35
    int BB_TableGetNumPages() override { return 8; }                                                 // 36
    ~BBMgr_Skip_BBT_MPF_RW48ECC_HCC() override;

    // The tag at spare bytes 12 to 19 of a page.
    static constexpr UC kTag[8] = {0x85, 0x19, 0x03, 0x20, 0x08, 0x00, 0x00, 0x00};
    UC* TagPage() const { return m_WorkSpace ? m_WorkSpace + 8 * u64(m_BlockBytes) : nullptr; }
    // True when block b of socket s is in the socket's list.
    bool IsBlkBad(UL b, int s) const { return Listed(s, b); }

    UC* m_HostSelected_p;
    UL m_SigReadOffset;
    GeneratedPages m_tagged;  // the image's page 0 with the tag

protected:
    u64 WorkSpaceNeed() const override;
    void MoreSettings() override;
    void AfterTableSelect() override;
    void MoreMaps() override;
    void BuildImages() override;
    bool ImageBlock(UL b) const override;
};
