// "Skip_iMX51_2Kpage": plain skipping over the whole part of 2048-byte pages,
// the blocks programmed chosen by "SMP Partition" byte-address settings, and
// a per-socket two-bit bad-block table ("1tbB" page in block D - 2, "Bbt0"
// mirror in block D - 1) with the 8-byte BCH code of i.MX51; the two table
// blocks land on the socket's two highest good blocks.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Skip_iMX51_2Kpage : public BBMgr_Skip {
public:
    BBMgr_Skip_iMX51_2Kpage(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    void NewDevicesNotify() override;                                                                // 11
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_Skip_iMX51_2Kpage() override;                                                             // 44

    static constexpr UL kPartitions = 16;
    static constexpr UL kMaxBlocks = 2048;  // two bits a block before the signature at 512

    // Socket s's main ("1tbB") and mirror ("Bbt0") table pages.
    UC* MainPage(int s) const { return m_BbtBuf_p + 2 * m_PageBytes * UL(s); }
    UC* MirrorPage(int s) const { return MainPage(s) + m_PageBytes; }

    UL m_MainBytes, m_SpareBytes, m_PageBytes, m_BlockBytes;
    UL* m_SktBlockMap_p[MAX_SOCKET_NUM];
    UL m_PhysBlk[MAX_SOCKET_NUM];
    UL m_PartStart[kPartitions], m_PartEnd[kPartitions], m_PartLength[kPartitions];  // blocks; End -1 = empty
    UL m_PartNum;
    UC* m_BbtBuf_p;  // per socket the main page, then the mirror page

private:
    void ReadPartitions();
    void Select();
    // The signature and code of both pages of every socket.
    void PutDescriptors();
};
