// "None_IgnoreBB": the image block for block, with nothing written into or
// read from a socket's bad blocks (block 0 excepted).
#pragma once
#include "BadBlockMgr.h"

class BBMgr_None_IgnoreBB : public BadBlockMgr {
public:
    explicit BBMgr_None_IgnoreBB(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    void PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi) override;                 // 8
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_None_IgnoreBB() override;                                                                 // 44

    // Per socket: map[i] = i, or 0 for a listed bad block (host memory, m_dev_blocks words).
    UL* m_dwBlockMap[MAX_SOCKET_NUM];

private:
    // The map entry of `block` on socket n; blocks beyond the map (an image
    // larger than the device) and sockets without a map keep their number.
    UL MapEntry(int n, UL block) const;
};
