// "RBAQTX25": user area 0 to 1975, table area 1976 to 1983 (the RBA table in
// the first good block from 1976, its duplicate in the last good block from
// 1983 down), RBA 1984 to the device's last block; each bad block below the
// RBA is replaced from the top of the device down and listed in the table.
#pragma once
#include "BadBlockMgr.h"
#include "reserved_area/RbaTable.h"

class BBMgrRBAQTX25 : public BadBlockMgr {
public:
    BBMgrRBAQTX25(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgrRBAQTX25() override;                                                                       // 44

    // Replacements, block maps and table blocks of every socket; 1 when no socket is left.
    int MapBlocks();

    rba::RbaTable m_rba;

protected:
    struct Layout {
        UL ubaSize, bbtBlock, rbaStart;  // the user area starts at 0; the duplicate is bbtBlock + 1
    };
    // Initialize with a layout, the source lines of its tests and its file text.
    void InitLayout(const Layout& layout, const rba::Lines& lines, const char* file);
};
