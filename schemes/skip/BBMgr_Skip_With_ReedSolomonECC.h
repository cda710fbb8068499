// "Skip With ReedSolomonECC": the skip layout over one block more than
// "Skip Bad Blocks"; no code is computed.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Skip_With_ReedSolomonECC : public BBMgr_Skip {
public:
    explicit BBMgr_Skip_With_ReedSolomonECC(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    UL NumBlocksProgGet() override;                                                                  // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    ~BBMgr_Skip_With_ReedSolomonECC() override;                                                      // 44
    // 46: exchanges the two bytes of every 16-bit word over `length` bytes, in place.
    virtual void SwapBuff(UC* buffer, UL length);
};
