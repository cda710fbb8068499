#include "BBMgr_Datalight_v41.h"

#include <cstdio>

#include "ParityCodes.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Block Status Position", "ECC1 store from", "ECC2 store from",
                                                  "FlashFX: Header ECC", "Hardware ECC"};

BBMgrDatalight_v41::BBMgrDatalight_v41(BBM_CTOR_PARAMS) : BBMgrDatalight_v3(BBM_CTOR_ARGS) {
    dbgprintf("BBMgrDatalight_v41 construct\n");
}

BadBlockMgr* BBMgrDatalight_v41::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgrDatalight_v41>(p); }

void BBMgrDatalight_v41::Initialize() {
    dbgprintf("BBMgrDatalight_v41 Initialize()\n");
    BBMgrDatalight_v3::Initialize();
    UL v = 0;
    m_Ecc1Pos = 12, m_Ecc2Pos = 8;
    // A copy must end inside the spare area.
    if (m_flashapi_p->SFValueGet("ECC1 store from", &v) && u64(v) + 3 <= m_spare_sz_bytes) m_Ecc1Pos = US(v);
    if (m_flashapi_p->SFValueGet("ECC2 store from", &v) && u64(v) + 3 <= m_spare_sz_bytes) m_Ecc2Pos = US(v);
    m_StatusPos = US(m_Ecc2Pos - 1);
    if (m_flashapi_p->SFValueGet("Hardware ECC", &v) && v == 1) m_bHwEcc = 1, m_StatusPos = 3;
    if (m_flashapi_p->SFValueGet("Block Status Position", &v)) m_StatusPos = US(v);
    char line[128];
    if (m_bHwEcc == 1) {
        m_flashapi_p->EvtLogPost("HW ECC will be used for the header.");
    } else {
        std::snprintf(line, sizeof line, "Two copies of ECC result stored from #%d and #%d of spare area, 0 based.",
                      int(m_Ecc1Pos), int(m_Ecc2Pos));
        m_flashapi_p->EvtLogPost(line);
    }
    if (m_StatusPos < m_spare_sz_bytes) {
        std::snprintf(line, sizeof line, "Block Status is stored at #%dth byte of spare area, 0 based. will be updated",
                      int(m_StatusPos));
        m_flashapi_p->EvtLogPost(line);
    }
    if (m_flashapi_p->SFValueGet("FlashFX: Header ECC", &v) && v == 0) m_bHeaderEcc = 0;
}

void BBMgrDatalight_v41::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (!PageData(block, page, mode, buf, impi) || !m_bHeaderEcc) return;
    const UL main = m_mainarea_sz_bytes, spare = m_spare_sz_bytes;
    const UL distance = m_Ecc1Pos > m_Ecc2Pos ? m_Ecc1Pos - m_Ecc2Pos : m_Ecc2Pos - m_Ecc1Pos;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* p = buf[s];
        if (!p) continue;
        // The status byte goes into the buffer as it stands, before the
        // conversion to natural byte order.
        if (m_StatusPos < spare) p[main + m_StatusPos] = 0x0F;
        if (m_bHwEcc) continue;
        BBMgr_SwapEndian(p, m_PageLen, nullptr, UC(m_data_width));
        // Sector by sector while the two copies do not overlap, within the main area.
        for (UL j = 0; 3 * j + 3 <= distance && j < main / 512; ++j) {
            u8 ecc[3];
            datalight_v41::SectorEcc(p + 512 * j, ecc);
            for (UL at : {UL(m_Ecc1Pos) + 3 * j, UL(m_Ecc2Pos) + 3 * j})
                if (at + 3 <= spare)
                    for (int i = 0; i < 3; ++i) p[main + at + UL(i)] = ecc[i];
        }
        BBMgr_SwapEndian(p, m_PageLen, nullptr, UC(m_data_width));
    }
}

BBMgrDatalight_v41::~BBMgrDatalight_v41() { dbgprintf("BBMgrDatalight_v41 Destruct()\n"); }

BBM_REGISTER_SCHEME("Datalight FlashFX Pro 4.1", 0xD2, "..\\BBMgr_Datalight_v41", &BBMgrDatalight_v41::Construct)
