// "GRAVLIN VX4415E Ubi Style": the UBI layout for a target of 2048 + 64-byte
// pages and 64 pages a block, with the erase-counter header in its standard
// order, BCH-8 spare parity per 512-byte sector, and block 0 written with a
// per-socket boot record page that tells where partitions 1 and 2 begin on
// that socket's part.
#pragma once
#include "BBMgr_UbiImageHeader.h"

namespace ubi {
// Partition i's header page: the standard header with the image sequence
// from the target's image block of LStart + 1 (135168 bytes a block), BCH-8
// parity, pair-swapped on a 16-bit bus.
void BuildVxPage(UbiLayout& layout, UL i, UC* page);
// Socket s's boot record page, and logical block 0 on device block 0.
void VxSocketMapped(UbiLayout& layout, int s);
// BCH-8 parity over GF(2^13) of each 512-byte sector of the 2048-byte main
// area at spare 12 + 13 i, the data from byte 0 bit 0 on.
void VxSpareBch8(UC* page);
}  // namespace ubi

struct Vx4415eRule {
    static constexpr ubi::Member kMember{.file = "..\\BBMgr_VX4410E_MICRON_UBI",
                                         .countLine = 359,
                                         .startLine = 389,
                                         .endLine = 390,
                                         .mapLine = 763,
                                         .buildPage = &ubi::BuildVxPage,
                                         .leadOut = 2,
                                         .reselectBlock0 = true,
                                         .deselectTail = false,
                                         .block0Taken = true,
                                         .socketMapped = &ubi::VxSocketMapped};
    static constexpr const char* kDtor = "BBMgr_VX4415E_MICRON_UBI: dtor\n";
};

class BBMgr_VX4415E_MICRON_UBI : public BBMgr_UbiImageHeader<Vx4415eRule> {
public:
    static constexpr UL kBootRecordBytes = 60, kTargetPages = 64, kTargetMain = 2048, kTargetSpare = 64;
    static constexpr u64 kTargetBlockBytes = u64(kTargetPages) * (kTargetMain + kTargetSpare);  // 135168

    explicit BBMgr_VX4415E_MICRON_UBI(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;  // 1
    // Block 0: each socket's own boot record page at page 0, nothing after it.
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    ~BBMgr_VX4415E_MICRON_UBI() override;                                                            // 44

    // Fills socket s's boot record from its bad-block list and its zero page.
    void BuildZeroPage(int s);
    // Page address of partition i's first device block moved up by socket s's
    // bad blocks below it (64 pages a block); 0 for a record the header lacks.
    UL BootRecordPage(int s, UL i) const;

    UC* m_ZeroPage[MAX_SOCKET_NUM];
    UC m_BootRecord[MAX_SOCKET_NUM][kBootRecordBytes];
    UL m_ZeroBlock;
};
