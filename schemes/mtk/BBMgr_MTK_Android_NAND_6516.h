// "MTK Android Nand Writer 6516": plain bad-block skipping plus one extra
// logical block on the device's last block of every socket, the re-mark
// block: four marker pages announcing the re-mark mechanism and a last page
// listing the socket's bad blocks.
#pragma once
#include "BBMgr_Skip.h"
#include "GeneratedPages.h"

class BBMgr_MTK6516 : public BBMgr_Skip {
public:
    static constexpr char MARK[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
    static_assert(sizeof(MARK) == 41);

    explicit BBMgr_MTK6516(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int NeedBBMStyleErase() override { return 1; }                                                   // 40
    ~BBMgr_MTK6516() override;                                                                       // 44
    void BlockNumTranslate(UL block, UL* phys, UL from) override;                                    // 45
    virtual void SwapBuff(UC* buf, UL length);                                                       // 46

    US m_LastLogicalBlk = 0;
    UC m_bSetBBTable = 0;
    UL m_MarkPos = 24;
    GeneratedPages m_BBListBuf;  // per socket: the bad-block list page
    GeneratedPages m_RemarkBuf;  // for all sockets: the marker and erased pages
    u16 m_Failed = 0;            // sockets failed at the scan: no block of theirs is placed

private:
    UL Translate(int s, UL block, UL from) const;
};
