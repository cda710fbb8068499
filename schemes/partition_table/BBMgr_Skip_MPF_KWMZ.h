// "Skip MPF KWMZ": sixteen partitions from the "QMP Partition N" settings,
// each skipping its own bad blocks, and in block 0 of every part a record of
// the socket's own bad blocks (pages 0 to 2, CRC-16 of the list) and a status
// page (page 3), each with the BCH-8 code of its first four 512-byte sectors
// in the spare area. The eight pages are built in the host's work space.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "PartitionEngine.h"

class BBMgr_MPF_KWNZ : public BBMgr_Qualcomm {
public:
    static constexpr UL kListPages = 3;   // pages 0 to 2 of block 0 carry the list page
    static constexpr UL kStatusPage = 3;  // page 3 the status page
    static constexpr UL kMinWorkSpace = 0x4200;
    static constexpr UL kCodedBytes = 2048;  // four sectors under the BCH code

    BBMgr_MPF_KWNZ(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                                                             // 45
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_MPF_KWNZ() override;                                                                      // 44

    // Socket s's list page and status page in the work space (main then spare).
    UC* ListPage(int s) const { return m_WorkSpace ? m_WorkSpace + 2 * UL(s) * m_PageBytes : nullptr; }
    UC* StatPage(int s) const { return m_WorkSpace ? m_WorkSpace + (2 * UL(s) + 1) * m_PageBytes : nullptr; }
    // Both pages of every socket from its bad-block list.
    void BuildPages();

    UL m_MainBytes, m_SpareBytes, m_PageBytes;
    PartitionEngine m_mpf;  // partitions (Attribute read, without effect), maps
    UL m_WorkSpaceSize = 0;
    UC* m_WorkSpace = nullptr;

private:
    void BuildListPage(int s, UC* p) const;
    void BuildStatPage(int s, UC* p) const;
    void PlaceBch(UC* p) const;
};
