// "Skip with BB list": plain skipping; block 0 tells the target which blocks
// are bad: page 0 carries the socket's bad-block count in byte 41, page 1 the
// list of its bad blocks (16-bit big-endian numbers, the rest 0xFF).
#pragma once
#include "BadBlockMgr.h"
#include "GeneratedPages.h"

class BBMgr_Skip_BBL : public BadBlockMgr {
public:
    static constexpr UL kCountByte = 41;

    BBMgr_Skip_BBL(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    void PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi) override;                 // 8
    ~BBMgr_Skip_BBL() override;                                                                      // 44
    // 45: the skip translation from `from`; a result beyond the device on any
    // socket raises 40.
    virtual void BlockNumTranslate(UL block, UL* phys, UL from);

    GeneratedPages m_page0;  // per socket: the image's page 0, copied on first request
    GeneratedPages m_lists;  // per socket: the list page
};
