#include "BBMgr_1000_Logical_Block_Skip_2.h"

#include "BBMgr_1000_Logical_Block_Skip.h"
#include "dbg.h"

static const char* const kFile = "..\\BBMgr_1000_Logical_Block_Skip_2";

BBMgr_2_1000_LogBlock_Skip::BBMgr_2_1000_LogBlock_Skip(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_ZoneCount(0) {}

BadBlockMgr* BBMgr_2_1000_LogBlock_Skip::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_2_1000_LogBlock_Skip>(p);
}

void BBMgr_2_1000_LogBlock_Skip::Initialize() {
    m_ZoneCount = US(m_dev_blocks / kBBZoneBlocks);
    BBZonedInitialize(*this, m_ZoneCount, __LINE__, kFile);
}

// Zone z holds logical blocks 1000z to 1000z + 999 in blocks 1024z to 1024z + 1023.
void BBMgr_2_1000_LogBlock_Skip::BlockNumTranslate(UL block, UL* phys) {
    const UL zone = block / 1000;
    SkipTranslateChecked(block + 24 * zone, phys, zone * kBBZoneBlocks, __LINE__, kFile);
}

UL BBMgr_2_1000_LogBlock_Skip::NumBlocksProgGet() {
    const UL room = m_dev_blocks - 24 * UL(m_ZoneCount);
    return m_img_blocks < room ? m_img_blocks : room;
}

UL BBMgr_2_1000_LogBlock_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

// A zone absorbs 24 bad blocks; with more its last logical blocks would land
// on blocks of the next zone that that zone's own logical blocks use, so the
// socket fails instead.
int BBMgr_2_1000_LogBlock_Skip::BadBlocksReadNotify() { return BBZonedReadNotify(*this, m_ZoneCount, 24); }

BBMgr_2_1000_LogBlock_Skip::~BBMgr_2_1000_LogBlock_Skip() { dbgprintf("BBMgr_2_1000_LogBlock_Skip: dtor\n"); }

BBM_REGISTER_SCHEME("1000 Logical Block Skip 2.0", 0x36, "..\\BBMgr_1000_Logical_Block_Skip_2",
                    &BBMgr_2_1000_LogBlock_Skip::Construct)
