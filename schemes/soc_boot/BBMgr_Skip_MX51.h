// "Skip_MX51": the i.MX51 form of the boot work-space layout for parts of
// 4096 + 224 byte pages: a work space of four pages with 538-byte sectors and
// further fixed patches, the 14-byte BCH code of its first two sectors, the
// "BADT" bad-block page per socket in the block its entries name, and a
// factory-mark descriptor of 200 entries.
#pragma once
#include <memory>

#include "BBMgr_Skip.h"
#include "PartitionEngine.h"
#include "soc_boot/ImxWorkSpace.h"

class BBMgr_Skip_MX51 : public BBMgr_Skip {
public:
    BBMgr_Skip_MX51(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    void NewDevicesNotify() override;                                                                // 11
    int BadBlocksReadNotify() override;                                                              // 12
    int HasSpecialBBmark() override { return 1; }                                                    // 20
    US* GetSpecialBBmark() override { return m_mark.m_SpecialBBMark_p; }                             // 21
    ~BBMgr_Skip_MX51() override;                                                                     // 44

    static constexpr UL kWorkSpaceBytes = 17280;  // W: four pages of 4320 bytes
    static constexpr UL kMarkEntries = 200;
    static constexpr UL kBadtEntries = 129;  // list entries before byte 524

    // Socket s's "BADT" page from the image page `image`, in its page buffer;
    // nullptr when the socket failed on the page's signature.
    UC* BadtPage(int s, const UC* image);
    // True when the four little-endian bytes of `word` stand at `offset` of the template.
    bool CompareWordOutOfWorkspace(UL word, UL offset) const;
    // True when an entry named a block below D - 4 for the "BADT" page.
    bool HasBadtPage() const { return m_dev_blocks >= 4 && m_BbtBlock < m_dev_blocks - 4; }

    UL m_MainBytes, m_SpareBytes, m_PageBytes, m_BlockBytes;
    imxws::WorkSpace m_ws;
    PartitionEngine m_mark;  // the descriptor (m_SpecialBBMark_p)
    UC* m_PageBuf_p[MAX_SOCKET_NUM];
    UL m_BbtBlock;  // kNone: no entry names one

private:
    void BuildMarkDesc();
};
