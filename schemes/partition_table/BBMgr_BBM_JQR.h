// "BBM JQR": sixteen partitions with Start, End, Size (data blocks) and an ID
// each. The partition with ID 0x4D42 carries in page 0 of each of its blocks
// the socket's table page (header, bad-block table and two-way replacement
// table of blocks 0 to 339, little-endian, with a Hamming code per 512 bytes
// and a spare checksum); its other pages stay unwritten. The first two blocks
// of the partition after it must be good. From the Start of the ID 0x534F
// partition up to the partition after the one with ID 0x524F (the
// replacement area), bad blocks below 340 are replaced by good blocks of
// that area; all else is skipped inside its partition.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "GeneratedPages.h"
#include "PartitionEngine.h"

// The table page of one socket, from its bad blocks and the roles' blocks.
namespace JqrTablePage {
constexpr UL kBlocks = 340, kTableAt = 32, kReplaceAt = 372, kLength = 1052, kNone = 0xFFFF;
// Table bytes (0xFF good, 0x00 bad, 0x01 bad and replaced) and replacement
// entries of socket `listed` ascending bad blocks, with the replaced range
// S .. R - 1 and the replacement area R .. E - 1 (both below 340). `fatal` (i)
// is called for a replaced block without a replacement.
template <class Fatal>
void Build(const BB_LIST_ENTRY* list, UL listed, UL S, UL R, UL E, UC* table, US* replace, Fatal fatal) {
    for (UL i = 0; i < kBlocks; ++i) table[i] = 0xFF, replace[i] = kNone;
    for (UL i = 0; list && i < listed && list[i].block < kBlocks; ++i) table[list[i].block] = 0x00;
    const UL areaEnd = E < kBlocks ? E : kBlocks, rangeEnd = R < kBlocks ? R : kBlocks;
    for (UL i = R; i < areaEnd; ++i)
        if (table[i] == 0x00) replace[i] = 0x0000;
    UL j = 1;
    for (UL i = S; i < rangeEnd; ++i) {
        if (table[i] == 0xFF) continue;
        UL e = kNone, seen = 0;
        for (UL b = R; b < areaEnd && e == kNone; ++b)
            if (table[b] == 0xFF && ++seen == j) e = b;
        if (e == kNone) fatal(i);
        table[i] = 0x01;
        replace[i] = US(e);
        if (e < kBlocks) replace[e] = US(i);
        ++j;
    }
}
// The page: header, tables, 0xFF to the main end; the spare's Hamming codes
// (EccGen_S of each 512-byte sector k at spare d x k + 2), marker, zero,
// length and, last, the checksum of the spare.
void Write(UC* page, UL mainBytes, UL spareBytes, const UC* table, const US* replace);
}  // namespace JqrTablePage

class BBMgr_BBM_JQR : public BBMgr_Qualcomm {
public:
    static constexpr UL kTableId = 0x4D42, kReplacedId = 0x534F, kReserveId = 0x524F;

    BBMgr_BBM_JQR(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                                                             // 45
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_BBM_JQR() override;                                                                       // 44

    // The tables, the replacement map and the table page of every socket.
    void MakeBBTSBTAndMap();

    PartitionEngine m_mpf;
    GeneratedPages m_TablePage;
    UL m_TablePartition, m_IplPartition, m_ReplacedStartPartition, m_ReserveAreaPartition;
    UC m_Bbt[MAX_SOCKET_NUM][JqrTablePage::kBlocks];
    US m_Vlt[MAX_SOCKET_NUM][JqrTablePage::kBlocks];
};
