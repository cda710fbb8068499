// "Skip with HKT": plain skipping from block 0, except the image's last four
// blocks, which go to the socket's four highest good blocks. Page 0 of each
// of them is the image's header page patched per socket: its block number and
// table entries moved past the socket's bad blocks, its bad-block count, and
// the 3-byte code of each 528-byte sector recomputed.
#pragma once
#include "BadBlockMgr.h"
#include "GeneratedPages.h"
#include "PartitionEngine.h"

class BBMgr_Skip_HKT : public BadBlockMgr {
public:
    static constexpr UL kTopBlocks = 4;
    static constexpr UL kMarkEntries = 56;
    // Header page fields (byte offsets, 32-bit little-endian).
    static constexpr UL kBlockNumberAt = 52, kCountAt = 68, kTopEntryAt = 840;
    static constexpr UL kSector = 528, kSectorEccAt = 518, kSectors = 4;
    static constexpr UL EntryAt(UL j) { return j < 9 ? 104 + 48 * j : 120 + 48 * j; }

    BBMgr_Skip_HKT(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    void PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi) override;                 // 8
    int BadBlocksReadNotify() override;                                                              // 12
    int HasSpecialBBmark() override { return 1; }                                                    // 20
    US* GetSpecialBBmark() override { return m_marks.m_SpecialBBMark_p; }                            // 21
    ~BBMgr_Skip_HKT() override;                                                                      // 44
    virtual void BlockNumTranslate(UL block, UL* phys, UL from);                                     // 45

    // Socket s's physical block of logical `block` (no range test).
    UL Translate(int s, UL block, UL from) const;
    // The header page of socket s from the image's page.
    void PatchHeader(int s, const UC* image, UC* page) const;

    GeneratedPages m_HktPage_p;  // per socket: the header page
    PartitionEngine m_marks;     // the mark descriptor (m_SpecialBBMark_p)
};
