// "MPF - Davinci": the QMP partition frame for a DaVinci boot ROM. The first
// two partitions are written in place (a socket gets no data for a block that
// is bad on it), the later ones skip bad blocks; the image's block 1 must
// carry the boot descriptor signature; no bad-block table is written.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "PartitionFrame.h"

class BBMgr_MPF_DaVinci : public BBMgr_Qualcomm {
public:
    static constexpr UL kDescriptorBlock = 1;

    BBMgr_MPF_DaVinci(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override { return m_dev_blocks; }                                          // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                                    // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int HasSpecialBBmark() override { return 1; }                                                    // 20
    US* GetSpecialBBmark() override { return m_frame.m_SpecialBBMark_p; }                            // 21
    UL GetNumBlocksPreProg() override { return 0; }                                                  // 23
    int BBMDisturbBlankCheck() override { return 1; }                                                // 27
    int BB_QueryStyle() override { return BBMARK_TABLE; }                                            // 29
    ~BBMgr_MPF_DaVinci() override;                                                                   // 44

    bool IsPartitionUsed(UL p) const { return m_frame.IsPartitionUsed(p); }

    // True for an erased descriptor page handed through the blank check's
    // window while the image's own page is not erased.
    bool BlankCheckScratch(UL block, const UC* page) const;

    PartitionFrame m_frame;
    UL m_KernelBlock;  // "Kernel Block #": the boot area lies below it
};
