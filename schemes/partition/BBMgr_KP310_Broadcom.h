// "BroadCom XOR Remapping": the 16-partition QMP pattern in a remapped block
// space, where a block's byte address is XOR-ed with 0x1FC00000 and shifted by
// a start offset that depends on the device's size. Image blocks, partitions
// and the skip walk live in that space; each socket's bad blocks are converted
// into it, and each walk result is converted back to a device block.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "PartitionEngine.h"

class BBMgr_KP310_Broadcom : public BBMgr_Qualcomm {
public:
    BBMgr_KP310_Broadcom(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                  // 45
    void Initialize() override;                           // 1
    void BlockNumTranslate(UL block, UL* phys) override;  // 2
    UL NumBlocksProgGet() override;                       // 3
    // The base page, withheld from every socket on which the block has no physical block.
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_KP310_Broadcom() override;                                                                // 44

    void MapBlocks();
    bool IsPartitionUsed(UL p) const { return m_mpf.IsPartitionUsed(p); }

    // Main bytes of a block.
    UL BlockBytes() const { return m_mainarea_sz_words * m_bytes_per_word * m_pages_per_blk; }
    // Blocks of the 512 MiB window.
    UL WindowBlocks() const { return 0x20000000u / BlockBytes(); }
    // The remapped block of device block b, and the device block of remapped
    // block m (all ones when that lies beyond 32-bit bytes).
    UL RemapBlock(UL b) const;
    UL DeviceBlock(UL m) const;

    PartitionEngine m_mpf;
    UL m_dwStartOffset;
    UL* m_RemapBadBlks[MAX_SOCKET_NUM];  // per socket, ascending; room for m_BlkBadMax

private:
    void StartOffsetSet();
    bool CheckGeometry();
    void MapFirstBlock(int s, UL p, UL* map) const;
};
