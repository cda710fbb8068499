#include "BBMgr_1000_Logical_Block_Skip.h"

#include <cstdio>

#include "BBMgr_None.h"
#include "dbg.h"

static const char* const kFile = "..\\BBMgr_1000_Logical_Block_Skip";

void BBZonedInitialize(BadBlockMgr& mgr, UL zones, US line, const char* file) {
    if (zones == 0) {
        mgr.Raise(553, line, file, "Device does not contain the correct number of blocks for this method");
        return;
    }
    mgr.BadBlockMgr::Initialize();
}

int BBZonedReadNotify(BadBlockMgr& mgr, UL zones, UL limit) {
    const int base = mgr.BadBlockMgr::BadBlocksReadNotify();
    if (base != 0) return base;
    int result = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BB_LIST_ENTRY* list = mgr.m_BadBlkList_p[s].get();
        if (!list) continue;
        for (UL j = 0; j < zones; ++j) {
            UL count = 0;
            for (UL i = 0; i < mgr.m_BadBlkListed[s]; ++i)
                if (list[i].block / kBBZoneBlocks == j) ++count;
            if (count <= limit) continue;
            if (!mgr.FailSocketf(s, "Too many bad blocks in DUT%d (Zone %d: %d blks)", s + 1, int(j), int(count)))
                result = 1;
            break;
        }
    }
    return result;
}

BBMgr_1000_Logical_Block_Skip::BBMgr_1000_Logical_Block_Skip(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS), m_ZoneCount(US(m_dev_blocks / kBBZoneBlocks)) {
    BBMgr_MarkerOffsetSettingApply(*this, kFile, 53);
}

BadBlockMgr* BBMgr_1000_Logical_Block_Skip::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_1000_Logical_Block_Skip>(p);
}

void BBMgr_1000_Logical_Block_Skip::Initialize() { BBZonedInitialize(*this, m_ZoneCount, __LINE__, kFile); }

// Zone 0 holds logical blocks 0 to 1000, zone z >= 1 blocks 1000z + 1 to
// 1000z + 1000; a block's skip translation counts the bad blocks of its zone.
void BBMgr_1000_Logical_Block_Skip::BlockNumTranslate(UL block, UL* phys) {
    const UL zone = block == 0 ? 0 : (block - 1) / 1000;
    const UL first = zone == 0 ? block : block + 24 * zone - 1;
    SkipTranslateChecked(first, phys, zone * kBBZoneBlocks, __LINE__, kFile);
}

UL BBMgr_1000_Logical_Block_Skip::NumBlocksProgGet() {
    const UL room = m_dev_blocks - 24 * UL(m_ZoneCount) + 1;
    return m_img_blocks < room ? m_img_blocks : room;
}

UL BBMgr_1000_Logical_Block_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_1000_Logical_Block_Skip::BadBlocksReadNotify() { return BBZonedReadNotify(*this, m_ZoneCount, 22); }

BBMgr_1000_Logical_Block_Skip::~BBMgr_1000_Logical_Block_Skip() { dbgprintf("BBMgr_1000_Logical_Block_Skip: dtor\n"); }

BBM_REGISTER_SCHEME("1000 Logical Block Skip", 0x15, "..\\BBMgr_1000_Logical_Block_Skip",
                    &BBMgr_1000_Logical_Block_Skip::Construct)
