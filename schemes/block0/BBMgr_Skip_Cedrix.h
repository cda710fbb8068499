// "Skip Cedrix": plain skipping from block 0; page 15 of block 0 takes, per
// socket, a list page: start marker, count, the listed bad blocks (32-bit
// little-endian), end marker, 0xFF, and a CRC of the main area in the spare
// area. A socket with three or more bad blocks among blocks 0 to 3 fails.
#pragma once
#include "BadBlockMgr.h"
#include "GeneratedPages.h"

class BBMgr_Skip_Cedrix : public BadBlockMgr {
public:
    static constexpr UL kListPage = 15;
    static constexpr UL kHeaderBytes = 8, kMarkerBytes = 4;

    BBMgr_Skip_Cedrix(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_Skip_Cedrix() override;                                                                   // 44

    // Rebuilds each socket's list from its bad blocks; fails the sockets with
    // too many early bad blocks or a list beyond the main area.
    void MapBlocks();
    // Entries the list page holds between its header and its end marker.
    UL ListRoom() const;

    u32 m_StartMarker = 0, m_EndMarker = 0;  // bytes CE FA AD BA and AF DE FE CA
    GeneratedPages m_TablePage_p;            // per socket: the list page
    GeneratedPages m_BBList_p;               // per socket: the list, 32-bit entries
    UL m_TableCount[MAX_SOCKET_NUM] = {};
};
