// "Skip_MX31": a raw image of the whole part laid out by plain skipping, its
// i.MX31 boot work space (block D - 4 of the image, eight pages of 2112
// bytes) written into pages 0 to 7 of each socket's four highest good blocks,
// patched per socket and with the NFC Hamming codes of its first twelve
// sectors recomputed.
#pragma once
#include "BBMgr_Skip.h"
#include "soc_boot/ImxWorkSpace.h"

class BBMgr_Skip_MX31 : public BBMgr_Skip {
public:
    BBMgr_Skip_MX31(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    void NewDevicesNotify() override;                                                                // 11
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_Skip_MX31() override;                                                                     // 44

    static constexpr UL kWorkSpaceBytes = 16896;  // W: eight pages of 2112 bytes

    UL m_MainBytes, m_SpareBytes, m_PageBytes, m_BlockBytes;
    imxws::WorkSpace m_ws;
};
