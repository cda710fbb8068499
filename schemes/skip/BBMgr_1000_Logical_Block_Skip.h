// "1000 Logical Block Skip": the device in zones of 1024 blocks, each zone
// holding its own share of logical blocks and absorbing its own bad blocks.
#pragma once
#include "BadBlockMgr.h"

// Physical blocks per zone.
constexpr UL kBBZoneBlocks = 1024;

// Initialize of the zoned schemes: without a whole zone raises 553 (the
// caller's line and file), else the base Initialize.
void BBZonedInitialize(BadBlockMgr& mgr, UL zones, US line, const char* file);

// BadBlocksReadNotify of the zoned schemes: the base checks, then the zone
// limit: at a socket's first whole zone with more than `limit` listed bad
// blocks, posts "Too many bad blocks in DUT%d (Zone %d: %d blks)" and fails
// the socket. 1 when no socket is left.
int BBZonedReadNotify(BadBlockMgr& mgr, UL zones, UL limit);

class BBMgr_1000_Logical_Block_Skip : public BadBlockMgr {
public:
    explicit BBMgr_1000_Logical_Block_Skip(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                           // 1
    void BlockNumTranslate(UL block, UL* phys) override;  // 2
    UL NumBlocksProgGet() override;                       // 3
    UL NumBlocksReadGet() override;                       // 4
    int BadBlocksReadNotify() override;                   // 12
    ~BBMgr_1000_Logical_Block_Skip() override;            // 44

    US m_ZoneCount;  // whole zones
};
