#include "BBMgr_Datalight_FlashFX_Tera.h"

#include <cstring>

#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"ECC store from"};

static const char* const kFile = BBMgr_Datalight_FlashFX_Tera::kVariant.file;

BBMgr_Datalight_FlashFX_Tera::BBMgr_Datalight_FlashFX_Tera(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS), DlBlockMapArea(devBlocks - 1, devBlocks - 1) {}

BadBlockMgr* BBMgr_Datalight_FlashFX_Tera::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_Datalight_FlashFX_Tera>(p);
}

void BBMgr_Datalight_FlashFX_Tera::Initialize() {
    ReserveSize(*this, kVariant);
    SerialNumberGet(*this);
    UL from = 0;
    if (!m_flashapi_p->SFValueGet("ECC store from", &from)) {
        Raise(545, __LINE__, kFile, "<<ECC store from>> missed, check Database !!!");
        return;
    }
    // The sector codes stay inside the spare area.
    if (u64(from) + 3 * (m_mainarea_sz_bytes / 512) > m_spare_sz_bytes) {
        Raise(545, __LINE__, kFile, "<<ECC store from>> beyond the spare area, check Database !!!");
        return;
    }
    m_ECCStoreFrom_Byte = from;
    dbgprintf("m_ECCStoreFrom_Byte = %x\n", unsigned(m_ECCStoreFrom_Byte));
    dbgprintf("Serial Number = 0x%X\n", unsigned(m_SerialNumber));
    AreaInitialize(*this, kVariant);
}

void BBMgr_Datalight_FlashFX_Tera::BlockNumTranslate(UL block, UL* phys) { Translate(*this, kVariant, block, phys); }

UL BBMgr_Datalight_FlashFX_Tera::NumBlocksProgGet() { return m_img_blocks; }
UL BBMgr_Datalight_FlashFX_Tera::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Datalight_FlashFX_Tera::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (!PageData(*this, kVariant, block, page, mode, buf, impi)) return;
    static const UC kTag512[6] = {0x42, 0x64, 0xD9, 0x12, 0x0F, 0xFF};
    static const UC kTag2048[6] = {0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12};
    const UL main = m_mainarea_sz_bytes;
    const UL c2 = main == 512 ? 11 : 44;  // the two fixed C2 bytes
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* p = m_PageBuf_p[s].get();
        BBMgr_SwapEndian(p, m_page_sz_bytes, nullptr, UC(m_data_width));
        BBMgr_SwapEndian(p, m_page_sz_bytes, nullptr, UC(m_data_width));
        UC* spare = p + main;
        if ((main != 512 && main != 2048) || c2 + 2 > m_spare_sz_bytes) {
            Raise(545, __LINE__, kFile, nullptr);
            return;
        }
        std::memcpy(spare, main == 512 ? kTag512 : kTag2048, 6);
        spare[c2] = spare[c2 + 1] = 0xC2;
        dlbmp::SectorCodes(p, main, m_spare_sz_bytes, m_ECCStoreFrom_Byte);
        BBMgr_SwapEndian(p, m_page_sz_bytes, nullptr, UC(m_data_width));
    }
}

int BBMgr_Datalight_FlashFX_Tera::BadBlocksReadNotify() {
    if (const int r = BadBlockMgr::BadBlocksReadNotify()) return r;
    if (HeaderBlocksAssign(*this, kVariant)) return 1;
    return BMPBufferGenerate();
}

void BBMgr_Datalight_FlashFX_Tera::NewImageDataNotify() {}

int BBMgr_Datalight_FlashFX_Tera::BMPBufferGenerate() { return Generate(*this, kVariant); }

BBMgr_Datalight_FlashFX_Tera::~BBMgr_Datalight_FlashFX_Tera() { dbgprintf("BBMgr_Datalight_FlashFX_Tera: dtor\n"); }

BBM_REGISTER_SCHEME("Datalight FlashFX Tera", 0x107, "..\\BBMgr_Datalight_FlashFX_Tera",
                    &BBMgr_Datalight_FlashFX_Tera::Construct)
