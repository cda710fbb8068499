#include "BBMgr_Datalight_v33_BCM5892.h"

#include <cstdio>
#include <cstring>

#include "ParityCodes.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"ECC store from"};

static const char* const kFile = "..\\BBMgr_Datalight_v33_BCM5892";

BBMgrDatalight_v33_BCM5892::BBMgrDatalight_v33_BCM5892(BBM_CTOR_PARAMS) : BBMgrDatalight_v33(BBM_CTOR_ARGS) {
    dbgprintf("BBMgrDatalight_v33_BCM5892 construct\n");
}

BadBlockMgr* BBMgrDatalight_v33_BCM5892::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgrDatalight_v33_BCM5892>(p);
}

void BBMgrDatalight_v33_BCM5892::Initialize() {
    dbgprintf("BBMgrDatalight_v33_BCM5892 Initialize()\n");
    BBMgrDatalight_v33::Initialize();
    m_EccResultStoreFrom = m_mainarea_sz_bytes == 512 ? 8 : 32;
    UL from = 0;
    if (m_flashapi_p->SFValueGet("ECC store from", &from)) {
        // The sector codes and the two tag-code bytes after them stay inside the spare area.
        const UL need = 3 * (m_mainarea_sz_bytes / 512) + 2;
        const long last = long(m_spare_sz_bytes) - long(need);
        if (long(from) <= last) {
            m_EccResultStoreFrom = US(from);
        } else {
            char line[128];
            std::snprintf(line, sizeof line,
                          "WARNNING! The value %d of [ECC store from] is invalid, max #%ld allowed\n", int(from), last);
            m_flashapi_p->EvtLogPost(line);
        }
    }
    char line[80];
    std::snprintf(line, sizeof line, "ECC result store from #%d byte of spare area, 0 based.\n",
                  int(m_EccResultStoreFrom));
    m_flashapi_p->EvtLogPost(line);
}

void BBMgrDatalight_v33_BCM5892::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BBMgrDatalight_v33::PageDataGet(block, page, mode, buf, impi);
    if (!IsHeaderPage(*this, kVariant, block, page)) return;
    static const UC kTag512[5] = {0x42, 0x64, 0xD9, 0x12, 0x0F};
    static const UC kTag2048[5] = {0x0F, 0x42, 0x64, 0xD9, 0x12};
    const UL main = m_mainarea_sz_bytes, sectors = main / 512, tagged = main == 512 ? 8 : 32;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* p = m_PageBuf_p[s].get();
        BBMgr_SwapEndian(p, m_page_sz_bytes, nullptr, UC(m_data_width));
        UC* spare = p + main;
        if ((main != 512 && main != 2048) || tagged > m_spare_sz_bytes ||
            m_EccResultStoreFrom + 3 * sectors + 2 > m_spare_sz_bytes) {
            Raise(553, __LINE__, kFile, "Page size note supported yet!\n");
            return;
        }
        if (main == 512) std::memcpy(spare, kTag512, 5);
        else std::memcpy(spare + 1, kTag2048, 5);
        dlbmp::SectorCodes(p, main, m_spare_sz_bytes, m_EccResultStoreFrom);
        bcm5892::TagCode(spare, tagged, spare + m_EccResultStoreFrom + 3 * sectors);
        BBMgr_SwapEndian(p, m_page_sz_bytes, nullptr, UC(m_data_width));
    }
}

int BBMgrDatalight_v33_BCM5892::BadBlocksReadNotify() { return BBMgrDatalight_v33::BadBlocksReadNotify(); }

BBMgrDatalight_v33_BCM5892::~BBMgrDatalight_v33_BCM5892() { dbgprintf("BBMgrDatalight_v33_BCM5892 Destruct()\n"); }

BBM_REGISTER_SCHEME("FlashFX Pro 3.3 with BCM5892", 0xD0, "..\\BBMgr_Datalight_v33_BCM5892",
                    &BBMgrDatalight_v33_BCM5892::Construct)
