// "Qualcomm V2.1 FlashFXPro 4": the QMP v2.1 partitions (scheme 0x73) over the
// whole device, and a FlashFX Pro 4.1 area (scheme 0xD2) from the start of the
// last partition to the end of the device, whose map pages carry a fixed
// signature at the start of their spare area.
#pragma once
#include "CompositeScheme.h"

class BBMgr_QualcommMPF_21_FX4 : public BadBlockMgr {
public:
    static constexpr const char* kFile = "..\\BBMgr_QualcommMPF_21_FlashFX_Pro_4";
    static constexpr int kQmpId = 0x73, kFxId = 0xD2;

    BBMgr_QualcommMPF_21_FX4(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    BadBlockMgr* Construct(BB_SCHEME_PARAMS* p, int id) { return composite::BuildById(*this, p, id, kFile); }

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                                    // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int ReportBadBlock(US socketMask, UL block) override;                                            // 9
    void NewDevicesNotify() override;                                                                // 11
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_QualcommMPF_21_FX4() override;                                                            // 44

    BadBlockMgr* QmpMgr() const { return m_inner[0]; }
    BadBlockMgr* FxMgr() const { return m_inner[1]; }
    // X: the outer block of FlashFX map copy 0.
    UL MapBlock() { return FxMgr()->NumBlocksProgGet() + m_FXstartBlock - 2; }

    InnerSchemes<2> m_inner;  // 0x73, 0xD2
    UL m_FXstartBlock = 0;
    UL m_QmpDataOffset = 0;
    UL m_DataOffsetBlocks = 0;
    ShiftedHostView m_fxHost;  // the host as the FlashFX area sees it
};
