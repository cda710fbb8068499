// "Skip With Block0 BBT": logical block 0 stays in block 0 and the image's
// blocks 1 onward are skipped from block 5 up (blocks 1 to 4 are never
// written). Block 0's first pages carry, per socket, the count of listed bad
// blocks and a byte per block (0xFF good, 0xA5 bad) inside the image's page
// format: a 12-byte prefix, then sectors of 512 data bytes and 13 bytes of
// BCH-8 parity, the parity of every sector recomputed.
#pragma once
#include "BBMgr_Skip.h"
#include "GeneratedPages.h"

class BBMgr_Skip_With_Block0_BBT : public BBMgr_Skip {
public:
    static constexpr UL kPrefix = 12, kSectorData = 512, kSectorParity = 13;
    static constexpr UL kSector = kSectorData + kSectorParity;
    static constexpr UL kCountAt = 24, kTableAt = 28;  // in the table stream
    static constexpr UC kGood = 0xFF, kBad = 0xA5;
    // Skipped image blocks start here; logical b >= 1 is placed as b + kShift.
    static constexpr UL kFirstImageBlock = 5, kShift = 4;

    BBMgr_Skip_With_Block0_BBT(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_Skip_With_Block0_BBT() override;                                                          // 44
    void BlockNumTranslate(UL block, UL* phys, UL from) override;                                    // 45

    // The parity of every sector of a page in the boot format: sector 0's over
    // the prefix and its data, the others' over their data.
    void GenECC4WholePage(UC* page) const;
    UL Sectors() const { return m_mainarea_sz_bytes / kSectorData; }

    GeneratedPages m_BbtBytes_p;     // per socket: the byte table (D + 16 bytes)
    GeneratedPages m_Block0Pages_p;  // per socket: the built table pages (m_BBTPages x P + 100 bytes)
    UL m_BBTPages;                   // block-0 pages that carry the table
    u16 m_Overrun;                   // sockets whose last image block lands past the part
};
