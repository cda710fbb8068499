// "MTK_MTD_MP": an image holding the data of up to 32 MTD partitions back to
// back, each partition's data going to its own physical start. Every page is
// the image's own; bad blocks are skipped counting from block 0.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_MTK_MTD_MP : public BadBlockMgr {
public:
    static constexpr int kParts = 32;

    explicit BBMgr_MTK_MTD_MP(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                           // 1
    void BlockNumTranslate(UL block, UL* phys) override;  // 2
    UL NumBlocksProgGet() override;                       // 3
    UL NumBlocksReadGet() override;                       // 4
    ~BBMgr_MTK_MTD_MP() override;                         // 44

    bool IsPartitionUsed(int i) const { return m_PhyStartBlk[i] != 0xFFFFFFFF; }
    // The first used partition whose data holds image block b, or -1.
    int PartitionOf(UL block) const;

    UL m_PhyStartBlk[kParts];
    UL m_DataStartBlk[kParts];
    UL m_DataBlks[kParts];
};
