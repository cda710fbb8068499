// A test-only table scheme on the partition frame and the table read-back:
// "BBT Enabled" 0 puts a "Bbt0" table in page 0 of the last logical block and
// a "1tbB" mirror in the one before, in 528-byte sectors (descriptor at page
// bytes 512 to 518), and the table style reads page 0 of the last four blocks
// back. Registered under kTableProbeId; tests reach its parts.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "GeneratedPages.h"
#include "PartitionFrame.h"
#include "TableReadback.h"

namespace tableprobe {
constexpr UL kTableProbeId = 0x7E58;
// The frame's rule of the next scheme built (tests set it before build()).
mpf::FrameRule& nextRule();
// Whether every table query came with block and page 0.
bool& presetOk();

class TableProbe : public BBMgr_Qualcomm {
public:
    explicit TableProbe(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<TableProbe>(p); }

    void Initialize() override;
    void BlockNumTranslate(UL block, UL* phys) override { m_frame.BlockNumTranslate(block, phys); }
    UL NumBlocksProgGet() override { return m_dev_blocks; }
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;
    int BadBlocksReadNotify() override { return m_frame.BadBlocksReadNotify(); }
    int HasSpecialBBmark() override { return 1; }
    US* GetSpecialBBmark() override { return m_frame.m_SpecialBBMark_p; }
    int BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, US** data) override;
    int BB_TableGetNumPages() override { return 4; }
    int BB_GetBadBlockInfo(UC* info) override { return m_readback.GetBadBlockInfo(info); }
    ~TableProbe() override = default;

    PartitionFrame m_frame;
    GeneratedPages m_pages;
    TableReadback m_readback;
    std::vector<UL> m_ownSeen;  // own-block entries the read met
};
}  // namespace tableprobe

namespace tableprobe {
// A test-only page-check scheme: every block's page 1 is checked, its first
// bus word against 0xFF (the low byte); a mismatch marks the block bad on that
// socket. A verdict with the high byte set at `stopAt` ends the check.
constexpr UL kPageCheckProbeId = 0x7E59;
UL& stopAt();
}  // namespace tableprobe
