// "Mixed style Multiple Partition": up to sixteen partitions from the job
// settings, each with its own bad-block style: 0 none (a socket's bad block
// gets no data), 1 skip forward from Start, 2 skip backward from End, 3 in
// place. Blocks of styles 2 and 3 carry the socket's flash bad-block table on
// page 0, in 528-byte sectors with a ten-byte Reed-Solomon code each, and the
// scheme reads those tables back at power-up. A partition marked "NO
// PADDING" leaves its spare blocks out of the image.
#pragma once
#include "BadBlockMgr.h"
#include "GeneratedPages.h"
#include "PartitionStyles.h"
#include "ReedSolomonECC.h"
#include "TableReadback.h"

class BBMgr_MixedStyleMPF : public BadBlockMgr {
public:
    static constexpr UL kPartitions = 16;
    static constexpr UL kNoPart = kPartitions;
    static constexpr UL kSectorBytes = 528, kSectorData = 512, kSectorBlocks = 2048;

    BBMgr_MixedStyleMPF(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    void PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi) override;                 // 8
    int BadBlocksReadNotify() override;                                                              // 12
    // 1 when a used partition keeps its blocks in place (style 0 or 3);
    // worked out at the first call and kept by the object.
    int BBMDisturbBlankCheck() override;                               // 27
    int BB_QueryStyle() override;                                      // 29
    int BB_InitialHandleBBMark() override;                             // 30
    int BB_TableQueryPage(int index, int& block, int& page) override;  // 34
    int BB_TableAnalyzeResult(int index, US** data) override;          // 35
    int BB_TableGetNumPages() override;                                // 36
    int BB_GetBadBlockInfo(UC* info) override;                         // 37
    ~BBMgr_MixedStyleMPF() override;                                   // 44
    // Skips each socket's bad blocks downward from `from`: the partition is
    // filled from its End.
    virtual void Skip_Rev(UL block, UL* phys, UL from);  // 45

    UL FindPartition(int block) const { return m_parts.FindPartition(UL(block)); }
    bool IsPartitionUsed(UL index) const { return m_parts.IsPartitionUsed(index); }
    bool NoPadding(UL i) const { return i < kPartitions && m_NoPadding[i]; }
    // The table page of socket s for device block d and page index `page`,
    // built over a copy of the page `src` in the socket's buffer.
    UC* TablePageBuild(int s, UL d, UL page, const UC* src);

    // m_PartDataStart is m_parts.m_PartLogStart.
    PartitionStyleTable m_parts;
    UL m_PartMaxBB[kPartitions];
    GeneratedPages m_TablePage_p;
    UL m_BBTablepages;
    UL m_BBTablepagesPerBlock;
    int m_SktLastTablePage[MAX_SOCKET_NUM];
    TableReadback m_readback;  // m_BadBlockInfo_p
    ReedSolomonECC m_rs;
    UL m_BBMarkLocation;
    US m_bbmarkmask;
    int m_BBMapBlock;
    UC* m_ImagePage_p;
    UC* m_SwapData_p;

private:
    bool IsTablePartition(UL i) const { return IsPartitionUsed(i) && m_parts.IsTableStyle(m_parts.m_PartStyle[i]); }
    UL FirstTablePartition() const;
    // The other block of the program-time swap of block 0 and the table
    // block, or `block` itself when it is not swapped.
    UL Swapped(UL block) const;

    bool m_NoPadding[kPartitions];
    int m_DisturbAnswer;  // -1 until the first BBMDisturbBlankCheck
};
