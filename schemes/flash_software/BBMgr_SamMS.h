// "Samsung Windows CE style": good image blocks stay at their own numbers, bad
// ones are replaced from the top of the part down; the last logical block
// (D - M - 1) goes to the socket's BBFI block, the highest good block, whose
// page 0 holds the image's first page and whose later pages hold the BBFI
// table: slot 0 the bad-block count, slot 1 + j the replacement of block j
// (0xFFFF for a good block), 16-bit little-endian, K = main bytes / 2 slots a
// page. Every other image page is programmed one page lower.
#pragma once
#include "BadBlockMgr.h"
#include "GeneratedPages.h"

class BBMgr_SamMS : public BadBlockMgr {
public:
    BBMgr_SamMS(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_SamMS() override;                                                                         // 44

    // Address of block j's entry (slot 1 + j) in a table buffer.
    UC* GetPointerToBlockInBBFI(UC* table, UL block) const;

    struct SocketRecord {
        UL m_BBFIBlock;   // the table block T
        UL m_BBFIBadCnt;  // the count written into slot 0
        UC* m_pBBFI;      // the table, m_BBFISize bytes (host memory)
    };
    SocketRecord m_Socket[MAX_SOCKET_NUM];
    UC* m_pFirstPage;  // copy of the image's first page (host memory)
    UC* m_pNextPage;   // copy of the page that follows a window (host memory)
    UC* m_pSpareCopy;  // copy of the first page's spare area (host memory)
    UL m_BBFISize;     // (PPB - 1) x page bytes
    UL m_SpareBytes;

private:
    UL SlotsPerPage() const { return m_mainarea_sz_bytes / 2; }
    UL BBFILogical() const { return m_dev_blocks - m_BlkBadMax - 1; }
    bool FailSocket(int s);

    GeneratedPages m_Tables;  // the four m_pBBFI
    GeneratedPages m_Copies;  // m_pFirstPage, m_pNextPage, m_pSpareCopy
};
