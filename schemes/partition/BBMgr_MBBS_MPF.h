// "Multi bad block scheme multi partition style": up to 16 partitions, each
// handling bad blocks in the style its position gives: partitions up to the
// first "BBS" setting in place (a bad block simply not written on its
// socket), then up to the second in place by pairs, the rest the QMP skip
// walk with a reserve of Size - Length blocks.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "PartitionEngine.h"

namespace mbbs {
// Partition p's "ALG_MBBS: Partition %d" settings: Start, then Length (with
// Start), then Size (with both); a partition short of any is not used. A used
// one: 553 "Partition size too small for data." when Length exceeds Size, and
// from partition `firstCompared` on 553 "Partition overlap." when it starts
// inside the partition before it (or, from partition 2 on, follows an unused one).
void ReadPartition(BadBlockMgr& scheme, PartitionEngine& mpf, UL p, const char* file, UL firstCompared, US sizeLine,
                   US overlapLine);
}  // namespace mbbs

class BBMgr_MBBS_MPF : public BBMgr_Qualcomm {
public:
    BBMgr_MBBS_MPF(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                  // 45
    void Initialize() override;                           // 1
    void BlockNumTranslate(UL block, UL* phys) override;  // 2
    UL NumBlocksProgGet() override;                       // 3
    // The base page, withheld from every socket on which the block has no physical block.
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int HasSpecialBBmark() override { return 1; }                                                    // 20
    US* GetSpecialBBmark() override;                                                                 // 21
    int BBMDisturbBlankCheck() override { return 1; }                                                // 27
    ~BBMgr_MBBS_MPF() override;                                                                      // 44

    void MapBlocks();
    bool IsPartitionUsed(UL p) const { return m_mpf.IsPartitionUsed(p); }

    PartitionEngine m_mpf;
    UL m_BBSLastPart[2];  // the last partition of style 1 and of style 2

private:
    // Styles 1 and 2 of socket s: each partition in place (by pairs for style
    // 2); the first without a good block (pair) fails the socket and ends its style.
    void MapInPlaceStyles(int s);
};
