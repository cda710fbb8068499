// "T8100 Multiple Partition style": sixteen partitions from the "SMP
// Partition N" settings (in blocks), and the last logical block kept for two
// pages: page 0 a signature page alike on every socket, page 1 the socket's
// bad-block page (a two-byte entry a block, 0xFF 0x3F = bad). Both pages are
// four 519-byte sectors and a 29-byte spare region, each with a 7-byte BCH-4
// code. The last logical block goes to the highest good block of the last
// four; four bad blocks in a row fail a socket. Made for parts of at most
// 1024 blocks of 2048 + 64-byte pages.
#pragma once
#include <memory>

#include "BBMgr_Qualcomm.h"
#include "PartitionEngine.h"

class BBMgr_T8100_MPF_BBT : public BBMgr_Qualcomm {
public:
    static constexpr UL kSector = 519, kSectorData = 512, kCheck = 7, kSpareAt = 4 * kSector, kSpareBytes = 29;
    static constexpr UL kPageBytes = kSpareAt + kSpareBytes + kCheck;  // 2112
    static constexpr UL kMaxBlocks = 1024, kEntriesPerSector = 256;

    BBMgr_T8100_MPF_BBT(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                                                             // 45
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int HasSpecialBBmark() override { return 1; }                                                    // 20
    US* GetSpecialBBmark() override { return m_mpf.m_SpecialBBMark_p; }                              // 21
    ~BBMgr_T8100_MPF_BBT() override;                                                                 // 44

    // Maps, bad-block pages and the last logical block of every socket.
    void MapBlocks();
    // The check bytes of the four sectors and the spare region.
    void MakeSpare(UC* page) const;
    // Socket s's bad-block page, as it goes to the part.
    void BuildBbPage(int s);

    PartitionEngine m_mpf;
    std::unique_ptr<UC[]> m_SigPage_p;                 // page 0 for every socket
    std::unique_ptr<UC[]> m_BbPage_p[MAX_SOCKET_NUM];  // page 1 per socket

private:
    void SwapIfWide(UC* page) const;
};
