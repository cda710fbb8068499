#include "BBMgr_Datalight_v3_MVECC.h"

#include <vector>

#include "ParityCodes.h"
#include "dbg.h"

BBMgrDatalight_v3MVECC::BBMgrDatalight_v3MVECC(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS), Fx3BlockMapArea(*this, kFile) {}

BadBlockMgr* BBMgrDatalight_v3MVECC::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgrDatalight_v3MVECC>(p); }

void BBMgrDatalight_v3MVECC::Initialize() {
    // The spare area takes the six code bytes of every sector from byte 40.
    if (m_spare_sz_bytes < kEccAt + 6 * (m_mainarea_sz_bytes / 512)) {
        Raise(553, __LINE__, kFile, "Spare area too small for the sector ECC of the map page");
        return;
    }
    InitializeV3();
}

void BBMgrDatalight_v3MVECC::BlockNumTranslate(UL block, UL* phys) { Translate(block, phys); }
UL BBMgrDatalight_v3MVECC::NumBlocksProgGet() { return m_DataBlocks + 2; }
UL BBMgrDatalight_v3MVECC::NumBlocksReadGet() { return m_DataBlocks; }
UL BBMgrDatalight_v3MVECC::NumWordsProgPerPageGet(UL block, UL) { return ProgWords(block); }
UL BBMgrDatalight_v3MVECC::NumWordsReadPerPageGet(UL, UL) { return ReadWords(); }

void BBMgrDatalight_v3MVECC::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    PageData(block, page, mode, buf, impi);
}

int BBMgrDatalight_v3MVECC::BadBlocksReadNotify() {
    if (const int r = BadBlockMgr::BadBlocksReadNotify()) return r;
    return BMPBufferGenerate();
}

void BBMgrDatalight_v3MVECC::NewImageDataNotify() {}
int BBMgrDatalight_v3MVECC::HasSpecialBBmark() { return m_bytes_per_word == 2; }
US* BBMgrDatalight_v3MVECC::GetSpecialBBmark() { return MarkDescriptor(); }

int BBMgrDatalight_v3MVECC::BMPBufferGenerate() {
    std::vector<u32> map(MapEntries());
    const fx3::Header header{m_RbaStart, fx3::BlockSizeCode(m_mainarea_sz_bytes * m_pages_per_blk), m_RbaBlocks};
    const UL main = m_mainarea_sz_bytes;
    return GenerateTopDown(
        map.data(), map.size(), header, 0, [](UL b) { return fx3::kReplaces + b; },
        [&](int s) {
            // The code of each sector as the buffer holds it; on a 16-bit bus
            // its bytes go in swapped pairs, so the part holds them in order.
            const UL swap = m_bytes_per_word == 2 ? 1 : 0;
            for (auto& copy : m_BmpPage_p[s]) {
                UC* p = copy.get();
                for (UL j = 0; j < main / 512; ++j) {
                    u8 e[6];
                    ECC_Monahans_6BYTE(p + 512 * j, e, u8(m_bytes_per_word));
                    for (UL i = 0; i < 6; ++i) p[main + kEccAt + 6 * j + (i ^ swap)] = e[i];
                }
            }
        });
}

void BBMgrDatalight_v3MVECC::ECC_Monahans_6BYTE(const u8* sector, u8* out, u8 width) {
    monahans::ECC_Monahans_6BYTE(sector, out, width);
}

BBMgrDatalight_v3MVECC::~BBMgrDatalight_v3MVECC() { dbgprintf("BBMgrDatalight_v3MVECC: dtor\n"); }

BBM_REGISTER_SCHEME("FlashFX Pro 3.0 with MarvelECC", 0x8E, "..\\BBMgr_Datalight_v3_MVECC",
                    &BBMgrDatalight_v3MVECC::Construct)
