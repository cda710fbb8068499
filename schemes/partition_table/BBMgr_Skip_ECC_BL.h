// "Skip ECC BL": the sixteen QMP partitions with skipping inside each, and in
// page 0 of block 0 of every socket a list of where logical blocks 1 to 32
// went on that socket (the low byte of each physical block, bytes 8 to 39),
// so that a boot loader in block 0 finds the blocks after it. The rest of the
// page is the image's; its first 2048 bytes get the SmartMedia code, three
// bytes per 256 at spare 4j.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "GeneratedPages.h"
#include "PartitionEngine.h"

class BBMgr_Skip_ECC_BL : public BBMgr_Qualcomm {
public:
    static constexpr UL kBootEntries = 33;  // logical blocks 1 to 33
    static constexpr UL kListAt = 8, kListed = 32, kEccChunks = 8, kEccChunk = 256;

    BBMgr_Skip_ECC_BL(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                                                             // 45
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_Skip_ECC_BL() override;                                                                   // 44

    PartitionEngine m_mpf;
    // Per socket, entry i: low byte of the physical block of logical block i + 1 (0xFF: none).
    UC m_BootList[MAX_SOCKET_NUM][kBootEntries + 1];
    GeneratedPages m_TablePage;  // per socket: page 0 of block 0
};
