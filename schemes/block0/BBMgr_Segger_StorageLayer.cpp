#include "BBMgr_Segger_StorageLayer.h"

#include <bit>
#include <cstring>
#include <utility>

#include "byteorder.h"
#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Segger_StorageLayer";
static constexpr UL kUnits = 8;
static constexpr UL kUnitBytes = 256;
// Spare offset of each unit's field.
static constexpr UL kSpareAt[kUnits] = {13, 8, 29, 24, 45, 40, 61, 56};

BBMgr_Segger_StorageLayer::BBMgr_Segger_StorageLayer(BBM_CTOR_PARAMS) : BBMgr_Skip(BBM_CTOR_ARGS), m_pageBuf(nullptr) {
    dbgprintf("BBMgr_Segger_StorageLayer: Ctor\n");
}

BadBlockMgr* BBMgr_Segger_StorageLayer::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_Segger_StorageLayer>(p);
}

void BBMgr_Segger_StorageLayer::Initialize() {
    BadBlockMgr::Initialize();
    if (m_mainarea_sz_bytes != 2048) {
        Raise(553, __LINE__, kFile, "Current only support 2048 bytes devices.");
        return;
    }
    if (!m_pageBuf) {
        m_pageBuf = static_cast<UC*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
        if (!m_pageBuf) {
            Raise(553, __LINE__, kFile, "Malloc is not successful.\n");
            return;
        }
        std::memset(m_pageBuf, 0xFF, m_page_sz_bytes);
    }
}

void BBMgr_Segger_StorageLayer::BlockNumTranslate(UL block, UL* phys) { BlockNumTranslate_Skip(block, phys, 0); }

UL BBMgr_Segger_StorageLayer::NumBlocksProgGet() {
    const UL room = m_dev_blocks - m_BlkBadMax;
    return m_img_blocks < room ? m_img_blocks : room;
}
UL BBMgr_Segger_StorageLayer::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Segger_StorageLayer::BadBlocksReadNotify() { return BadBlockMgr::BadBlocksReadNotify(); }

void BBMgr_Segger_StorageLayer::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    mode = DATA_MODE_GANG;
    if (block != 0 || !m_pageBuf) return;
    std::memcpy(m_pageBuf, buf[0], m_page_sz_bytes);
    CaculateEccAndStore(m_pageBuf);
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) buf[n] = m_pageBuf;
}

void BBMgr_Segger_StorageLayer::CaculateEccAndStore(UC* page) {
    UC* spare = page + m_mainarea_sz_bytes;
    for (UL u = 0; u < kUnits; ++u) {
        const UL o = kSpareAt[u], e = o & ~UL(1);
        if (e + 4 > m_spare_sz_bytes) continue;  // a spare area too small for this field
        FS__ECC256_Store(spare + o, FS__ECC256_Calc(page + u * kUnitBytes));
        std::swap(spare[e], spare[e + 1]);
        std::swap(spare[e + 2], spare[e + 3]);
    }
}

u32 BBMgr_Segger_StorageLayer::FS__ECC256_Calc(const UC* unit) {
    u32 wordXor = 0, rows = 0;
    for (u32 j = 0; j < 64; ++j) {
        const u32 w = bo::load_be32(unit + 4 * j);
        wordXor ^= w;
        if (std::popcount(w) & 1) rows ^= j;  // bits 0-2: j within its group, 3-5: the group
    }
    return _ParityToECC(wordXor, rows);
}

u32 BBMgr_Segger_StorageLayer::_ParityToECC(u32 x, u32 r) {
    const u32 all = u32(std::popcount(x) & 1);
    auto pair = [all](u32 p1, int bit) { return (p1 << (bit + 1)) | ((p1 ^ all) << bit); };
    u32 e = 0;
    e |= pair(u32(std::popcount(x & 0xAAAAAAAAu) & 1), 18);
    e |= pair(u32(std::popcount(x & 0xCCCCCCCCu) & 1), 20);
    e |= pair(u32(std::popcount(x & 0xF0F0F0F0u) & 1), 22);
    e |= pair(u32(std::popcount(x & 0xFF00FF00u) & 1), 0);
    e |= pair(u32(std::popcount(x & 0xFFFF0000u) & 1), 2);
    for (int b = 0; b < 6; ++b) e |= pair((r >> b) & 1, 4 + 2 * b);
    return e ^ 0xFCFFFFu;
}

void BBMgr_Segger_StorageLayer::FS__ECC256_Store(UC* dst, u32 ecc) {
    dst[0] = UC(ecc >> 8);
    dst[1] = UC(ecc);
    dst[2] = UC((ecc >> 16) | 3);
}

BBMgr_Segger_StorageLayer::~BBMgr_Segger_StorageLayer() {
    dbgprintf("BBMgr_Segger_StorageLayer: dtor\n");
    if (m_pageBuf) m_flashapi_p->MemFree(m_pageBuf);
    m_pageBuf = nullptr;
}

BBM_REGISTER_SCHEME("Skip with Segger StorageLayer", 0x136, "..\\BBMgr_Segger_StorageLayer",
                    &BBMgr_Segger_StorageLayer::Construct)
