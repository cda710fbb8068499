// "Skip in Partitions with Table": blocks are handled in pairs (an even block
// and the odd one after it) and a pair with a bad block is skipped whole. The
// part holds a head that is not programmed, a table partition starting with
// eight table blocks, a data partition and a tail of free blocks. The table
// blocks carry, per socket, where each logical pair landed, the socket's good
// and bad block counts and (when the geometry reaches it) the free pairs, in
// little-endian slots over the image's own page data, each changed sector
// protected by a 13-byte BCH code.
#pragma once
#include "BadBlockMgr.h"
#include "GeneratedPages.h"

class BBMgr_Skip_Partition_Table : public BadBlockMgr {
public:
    static constexpr UL kTableBlocks = 8;

    BBMgr_Skip_Partition_Table(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    void PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi) override;                 // 8
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_Skip_Partition_Table() override;                                                          // 44

    // Per socket: pairs of logical blocks onto the good physical pairs of each
    // partition, then the free pairs behind the table partition.
    void MapBlocks();
    // The 13 check bytes of length (515) bytes: 512 sector bytes, then three spare bytes.
    static bool Ecc_13B_BCH(const UC* data, UC* out, int length);
    // A slot: the value's low byte, its high byte, two zero bytes.
    static void UpdateInfo(UC* slot, UL value);

    UL* m_BlockMap[MAX_SOCKET_NUM];
    GeneratedPages m_TablePage_p;
    UL m_dwDevPartitionSt[2];
    UL m_dwDevPartitionLen[2];
    UL m_dwDataStartBlock;
    UL m_dwFreeBlockNum;
    UL m_SktGoodBlocks[MAX_SOCKET_NUM];
    UL m_SktBadBlocks[MAX_SOCKET_NUM];
    UL m_SktFreePairs[MAX_SOCKET_NUM];

private:
    // Map entry of logical block x on socket s; all ones outside the device.
    UL MapEntry(int s, u64 x) const;
    // Socket s's table page for table block `block`, page `page`, over the image page `src`.
    UC* TablePageBuild(int s, UL block, UL page, const UC* src);
    // Pair skipping: the next good pair from physical block j, over the list from index l.
    UL NextGoodPair(int s, UL j, UL& l) const;
};
