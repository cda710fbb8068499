// "Multi-Partition w NFC an BBT": the sixteen "QMP Partition N" partitions,
// each skipped per socket within its reserve, every block outside them without
// a physical block; page 0 of every block of the last used partition (when it
// is not the first) carries the socket's Linux-style table page: two bits per
// block, "Bbt0" at byte 512, the i.MX NFC Reed-Solomon code at 519. Parts of
// more than 2048 blocks are refused: their table would overrun the signature.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "GeneratedPages.h"
#include "PartitionEngine.h"

class BBMgr_NFC_GMPF_LinBBT : public BBMgr_Qualcomm {
public:
    static constexpr UL kMaxBlocks = 2048;   // table bytes 0 .. 511
    static constexpr UL kSignatureAt = 512;  // signature, version, 0xFF, 0xFF
    static constexpr UL kEccAt = 519;        // nine ECC bytes
    static constexpr UL kTableBytes = 528;   // the table's sector

    BBMgr_NFC_GMPF_LinBBT(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                                                             // 45
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override { return m_dev_blocks; }                                          // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int FillBadBlocksWithZeros() override { return 1; }                                              // 18
    int HasSpecialBBmark() override { return 1; }                                                    // 20
    US* GetSpecialBBmark() override { return m_engine.m_SpecialBBMark_p; }                           // 21
    ~BBMgr_NFC_GMPF_LinBBT() override;                                                               // 44
    void BlockNumTranslate(UL block, UL* phys, UL from) override;                                    // 45

    // Socket s's table page from its bad-block list (all other bytes 0xFF).
    void BuildTablePage(int s);
    void MapBlocks();
    bool IsPartitionUsed(UL p) const { return m_engine.IsPartitionUsed(p); }

    PartitionEngine m_engine;  // m_PartStart .. m_PartBad, m_pBlockMap, m_pSpecialMark
    GeneratedPages m_pages;    // m_pTablePage
    UL m_BbtStartBlk;          // first block whose page 0 is the table page (D: none)
};
