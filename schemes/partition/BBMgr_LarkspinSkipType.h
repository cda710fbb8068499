// "Mixed style Multiple Partition" (Larkspin): two fixed partitions with
// skipping inside each, a boot partition of blocks 0 to 7 holding the image's
// first 4 blocks, and a file-system partition from block 8 to the device's end
// holding the next L image blocks ("Larkspin FileSystem Partition Length").
#pragma once
#include "BBMgr_Skip.h"
#include "PartitionEngine.h"

class BBMgr_LarkspinSkipType : public BBMgr_Skip {
public:
    static constexpr UL kBootBlocks = 8, kBootImageBlocks = 4;

    BBMgr_LarkspinSkipType(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                  // 45
    void Initialize() override;                           // 1
    void BlockNumTranslate(UL block, UL* phys) override;  // 2
    UL NumBlocksProgGet() override;                       // 3
    UL NumBlocksReadGet() override;                       // 4
    // The base page, withheld from every socket on which the block has no physical block.
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_LarkspinSkipType() override;                                                              // 44

    // The two partitions (Start, End, Length), the per-socket counts and maps.
    PartitionEngine m_mpf;
    UL m_PartMaxBad[2];  // most bad blocks tolerated per partition

private:
    void MapBlocks();
};
