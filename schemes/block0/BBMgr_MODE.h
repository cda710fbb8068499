// "Marlowen Mode4 style" and "Marlowen Mode5 style": plain skipping from the
// first good block after block 0 (or further on, "device blocks offset"); one
// extra logical block at the end of the image goes to physical block 0 and
// takes, on every page, the socket's list page: signature, count + 1 and the
// listed bad blocks (16-bit little-endian), 0xFF to the end of the page.
#pragma once
#include "BBMgr_Skip.h"
#include "GeneratedPages.h"

// What tells the two apart.
struct ModeStyle {
    const char* signature;   // 13 characters, stored with a 0 byte
    UL countBytes;           // 1: 8-bit count at byte 16; 2: 16-bit at 16-17
    UL listAt;               // first list entry
    bool selectsExtraBlock;  // programs and erases the last logical block itself
    bool progCapsAtImage;    // NumBlocksProgGet: the image's blocks when fewer than D
    const char* file;
    const char* dtor;
};

template <const ModeStyle& Style>
class BBMgr_MODE : public BBMgr_Skip {
public:
    static constexpr UL kCountAt = 16;

    BBMgr_MODE(BBM_CTOR_PARAMS) : BBMgr_Skip(BBM_CTOR_ARGS), m_ModePage_p(*this, Style.file) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_MODE>(p); }

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_MODE() override;                                                                          // 44

    // D: the device's blocks less the offset and the bad blocks allowed.
    UL DeviceRoom() const { return m_dev_blocks - m_DevBlkOffset - m_BlkBadMax; }
    // True when block is the extra block that holds the list page.
    bool IsListBlock(UL block) { return m_DevBlkOffset == 0 && block == NumBlocksProgGet() - 1; }

    GeneratedPages m_ModePage_p;  // per socket: the list page
    UL m_DevBlkOffset = 0;
    // Sockets failed at power-up because their layout runs off the part: their
    // translations beyond the device are not raised.
    u16 m_Overrun = 0;
};

namespace mode_list {
extern const ModeStyle kMode4, kMode5;
}  // namespace mode_list

using BBMgr_MODE4 = BBMgr_MODE<mode_list::kMode4>;
using BBMgr_MODE5 = BBMgr_MODE<mode_list::kMode5>;
