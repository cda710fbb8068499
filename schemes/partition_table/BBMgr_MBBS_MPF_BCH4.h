// "Multi bad block scheme multi partition style" with a BCH-4 table: up to
// sixteen "ALG_MBBS" partitions. Partitions 0 to the "BBS" partition are laid
// out in place by groups of blocks (a bad block is left out, each group keeps
// a good one); the later ones are skipped inside the partition with their
// spare at the end. Every socket gets a two-bit-a-block table, main copy
// "Bbt0" in logical block D - 1 and mirror "1tbB" in D - 2, on the two highest
// good blocks of a reserved area, page 0 only, each 512-byte sector with its
// BCH-4 code interleaved. At power-up the tables are read back; when every
// enabled socket has one they give the bad blocks, and a table read is kept
// with its version raised by one. Made for pages of 2048 main bytes.
#pragma once
#include <memory>

#include "BBMgr_Qualcomm.h"
#include "GeneratedPages.h"
#include "HostBuffer.h"
#include "PartitionEngine.h"

class BBMgr_MBBS_MPF_BCH4 : public BBMgr_Qualcomm {
public:
    static constexpr UL kMainBytes = 2048, kSector = 512, kEccBytes = 8, kSectors = 4;
    static constexpr UL kSigAt = 56, kVersionAt = 60;  // spare offsets
    static constexpr UC m_saBBMark[4] = {0xFC, 0xF3, 0xCF, 0x3F};
    static constexpr const char* m_sTableMagic[2] = {"Bbt0", "1tbB"};

    BBMgr_MBBS_MPF_BCH4(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                                                             // 45
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int BBMDisturbBlankCheck() override { return 1; }                                                // 27
    int BB_QueryStyle() override { return BBMARK_TABLE; }                                            // 29
    int BB_InitialHandleBBMark() override;                                                           // 30
    int BB_TableQueryPage(int index, int& block, int& page) override;                                // 34
    int BB_TableAnalyzeResult(int index, US** data) override;                                        // 35
    int BB_TableGetNumPages() override { return int(m_BbtReserved); }                                // 36
    int BB_GetBadBlockInfo(UC* info) override;                                                       // 37
    ~BBMgr_MBBS_MPF_BCH4() override;                                                                 // 44

    void MapBlocks();
    // The table page of every socket: a table read kept (version + 1), else a new one.
    void CreateBBT();
    // Table page layouts: the logical page (main area, then spare) and the
    // page as written (four 520-byte units of a sector and its code, then the
    // rest of the spare).
    void ConvertLogicPageToPhysicalPage(const UC* logic, UC* phys);
    void ConvertPhysicalPageToLogicPage(const UC* phys, UC* logic);

    PartitionEngine m_mpf;
    UL m_BbsPartition;
    GeneratedPages m_BadFlags;  // per socket, a byte a block: 1 = listed bad
    std::unique_ptr<HostBuffer> m_MustBeGood;
    UL m_BbtLocation, m_BbtReserved, m_BlockGroup, m_BbtInitVersion;
    UC m_bResetBbtVersion;
    GeneratedPages m_BbtLogPage, m_BbtPhysPage;
    UC m_BBTExist;  // bit n: socket n's table was read, or socket n is not enabled

private:
    // Socket s's groups of partitions 0 to m_BbsPartition, in place.
    void MapBlockGroups(int s, UL* map);
    // Socket s's main copy and mirror on the two highest good blocks of the table area.
    void MapTableBlocks(int s, UL* map);
    bool Enabled(int s) const;
    void ConvertPage(const UC* from, UC* to, bool toPhysical, const char* error);
};
