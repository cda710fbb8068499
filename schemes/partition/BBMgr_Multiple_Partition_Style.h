// "Multiple Partition Style": up to 256 partitions from the job settings, each
// with its own bad-block style (0: the image block stays on its own block and a
// socket's bad blocks get no data; 1: a socket's bad blocks are skipped from
// the partition's start). Only the first Length blocks of each partition carry
// image data; every other block of the image range is deselected.
#pragma once
#include "BadBlockMgr.h"
#include "PartitionStyles.h"

class BBMgr_MultiPartitionStyle : public BadBlockMgr {
public:
    static constexpr UL kPartitions = 256;

    BBMgr_MultiPartitionStyle(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    // 1 when a used partition has style 0; worked out at the first call and
    // kept by the object.
    int BBMDisturbBlankCheck() override;    // 27
    ~BBMgr_MultiPartitionStyle() override;  // 44

    bool IsPartitionUsed(UL i) const { return m_parts.IsPartitionUsed(i); }
    UL FindPartition(UL block) const { return m_parts.FindPartition(block); }

    PartitionStyleTable m_parts;
    UL m_BBMarkLocation;
    US m_bbmarkmask;

private:
    int m_DisturbAnswer;  // -1 until the first BBMDisturbBlankCheck
};
