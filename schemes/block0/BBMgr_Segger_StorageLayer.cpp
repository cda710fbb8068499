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

BBMgr_Segger_StorageLayer::BBMgr_Segger_StorageLayer(BBM_CTOR_PARAMS)
    : BBMgr_Skip(BBM_CTOR_ARGS), m_page(*this, kFile) {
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
    m_page.Get(0, m_page_sz_bytes, __LINE__, "Malloc is not successful.\n");
}

void BBMgr_Segger_StorageLayer::BlockNumTranslate(UL block, UL* phys) { BlockNumTranslate_Skip(block, phys, 0); }

UL BBMgr_Segger_StorageLayer::NumBlocksProgGet() { return SkipBlocksProg(); }
UL BBMgr_Segger_StorageLayer::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Segger_StorageLayer::BadBlocksReadNotify() { return BadBlockMgr::BadBlocksReadNotify(); }

void BBMgr_Segger_StorageLayer::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    mode = DATA_MODE_GANG;
    if (block != 0 || !m_page[0]) return;
    CaculateEccAndStore(m_page.CopyOf(0, buf[0], m_page_sz_bytes));
    m_page.HandOut(mode, buf, false);
}

void BBMgr_Segger_StorageLayer::CaculateEccAndStore(UC* page) {
    // Unit u's three ECC bytes go at kSpareAt[u], then each 16-bit word of the
    // even-aligned 4-byte field around them is byte-swapped.
    GeneratedPages::EccField fields[kUnits];
    for (UL u = 0; u < kUnits; ++u) fields[u] = {u * kUnitBytes, kUnitBytes, kSpareAt[u] & ~UL(1), 4};
    GeneratedPages::PlaceEcc(page, m_mainarea_sz_bytes, m_spare_sz_bytes, fields,
                             [page](const UC* unit, UL, UC* field, UL) {
                                 const UL u = UL(unit - page) / kUnitBytes;
                                 FS__ECC256_Store(field + (kSpareAt[u] & 1), FS__ECC256_Calc(unit));
                                 std::swap(field[0], field[1]);
                                 std::swap(field[2], field[3]);
                             });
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
    m_page.Release();
}

BBM_REGISTER_SCHEME("Skip with Segger StorageLayer", 0x136, "..\\BBMgr_Segger_StorageLayer",
                    &BBMgr_Segger_StorageLayer::Construct)
