// "Cedrix MultiPartition": three partitions from the job settings, a boot-code
// partition from block 0, a tokens partition and an OS image partition up to
// the device's end. The first two end in a reserve of fixed size that is not
// programmed; each socket's bad blocks are skipped inside each partition, and
// any logical block of a reserve lies on the last block good on every socket.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_CedrixMP : public BadBlockMgr {
public:
    BBMgr_CedrixMP(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                           // 1
    void BlockNumTranslate(UL block, UL* phys) override;  // 2
    UL NumBlocksProgGet() override;                       // 3
    UL NumBlocksReadGet() override;                       // 4
    int BadBlocksReadNotify() override;                   // 12
    ~BBMgr_CedrixMP() override;                           // 44

    UL m_dwBootCodeMaxBB;
    UL m_dwTokensMaxBB;
    UL m_dwTokensPhyStartBlock;
    UL m_dwOSImagePhyStartBlock;

private:
    bool IsReserveBlock(UL block) const;
    // The highest block that no socket lists as bad; all ones when there is none.
    UL CommonGoodBlock() const;
};
