#include "BBMgr_Datalight_v41_OMAP.h"

#include <cstdio>

#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"ECC store from", "OMAP ECC Block Cnt"};

BBMgrDatalight_v41_OMAP::BBMgrDatalight_v41_OMAP(BBM_CTOR_PARAMS) : BBMgrDatalight_v3(BBM_CTOR_ARGS) {
    dbgprintf("BBMgrDatalight_v41_OMAP construct\n");
}

BadBlockMgr* BBMgrDatalight_v41_OMAP::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgrDatalight_v41_OMAP>(p); }

void BBMgrDatalight_v41_OMAP::Initialize() {
    dbgprintf("BBMgrDatalight_v41_OMAP Initialize()\n");
    BBMgrDatalight_v3::Initialize();
    UL v = 0;
    m_OmapEccBlockCnt = 4;
    if (m_flashapi_p->SFValueGet("OMAP ECC Block Cnt", &v)) m_OmapEccBlockCnt = v;
    m_OmapEccPos = 2;
    char line[128];
    if (m_flashapi_p->SFValueGet("ECC store from", &v)) {
        const UL limit = m_spare_sz_bytes - 3 * (m_mainarea_sz_bytes / 512);
        if (v < limit) {
            m_OmapEccPos = US(v);
        } else {
            std::snprintf(line, sizeof line, "WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n",
                          int(v), int(limit - 1));
            m_flashapi_p->EvtLogPost(line);
        }
    }
    std::snprintf(line, sizeof line, "OMAP ECC result store from #%d byte of spare area, 0 based.\n",
                  int(m_OmapEccPos));
    m_flashapi_p->EvtLogPost(line);
}

void BBMgrDatalight_v41_OMAP::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (!PageData(block, page, mode, buf, impi)) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* p = buf[s];
        if (!p) continue;
        BBMgr_SwapEndian(p, m_PageLen, nullptr, UC(m_data_width));
        p[m_mainarea_sz_bytes + 3] = 0x00;
        BBMgr_SwapEndian(p, m_PageLen, nullptr, UC(m_data_width));
    }
}

int BBMgrDatalight_v41_OMAP::QueryExpOnChipECCState(int block) {
    return block < static_cast<int>(m_OmapEccBlockCnt) ? 0 : 15;
}

BBMgrDatalight_v41_OMAP::~BBMgrDatalight_v41_OMAP() { dbgprintf("BBMgrDatalight_v41_OMAP Destruct()\n"); }

BBM_REGISTER_SCHEME("FlashFX Pro 4.1 with OMAP", 0xD4, "..\\BBMgr_Datalight_v41_OMAP",
                    &BBMgrDatalight_v41_OMAP::Construct)
