// "Monahans_FX41_MIX": the first M blocks managed by the Monahans scheme
// (0x6C, NR table in block 0, replacements from the last R blocks of the
// device), the blocks between them and that reserve by the FlashFX Pro 4.1
// scheme (0xD2) on a view of the device shifted by M, whose map pages carry a
// fixed signature at the start of their spare area.
#pragma once
#include "CompositeScheme.h"

class BBMgr_Monahans_FX41_MIX : public BadBlockMgr {
public:
    static constexpr const char* kFile = "..\\BBMgr_Monahans_FX41_MIX";
    static constexpr int kMonahansId = 0x6C, kFxId = 0xD2;

    BBMgr_Monahans_FX41_MIX(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    BadBlockMgr* Construct(BB_SCHEME_PARAMS* p, int id) { return composite::BuildById(*this, p, id, kFile); }

    void Initialize() override;                                                                       // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                              // 2
    UL NumBlocksProgGet() override;                                                                   // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                                     // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;   // 7
    int ReportBadBlock(US socketMask, UL block) override;                                             // 9
    void NewDevicesNotify() override;                                                                 // 11
    int BadBlocksReadNotify() override;                                                               // 12
    int QueryExpOnChipECCState(int block) override { return UL(block) < m_MonahansBlkNum ? 0 : 15; }  // 39
    ~BBMgr_Monahans_FX41_MIX() override;                                                              // 44

    BadBlockMgr* MonahansBBM() const { return m_inner[0]; }
    BadBlockMgr* FX41BBM() const { return m_inner[1]; }
    // The outer block of FlashFX map copy 0 (F + M - 2).
    UL MapBlock() { return FX41BBM()->NumBlocksProgGet() + m_MonahansBlkNum - 2; }

    InnerSchemes<2> m_inner;  // 0x6C, 0xD2
    UL m_MonahansBlkNum = 0;
    UL m_ReservedBlkNum = 0;
    ShiftedHostView m_fxHost;  // the host as the FlashFX area sees it
};
