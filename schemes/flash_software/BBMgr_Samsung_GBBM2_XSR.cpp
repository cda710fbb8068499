#include "flash_software/BBMgr_Samsung_GBBM2_XSR.h"

#include <utility>

#include "ParityCodes.h"
#include "byteorder.h"
#include "dbg.h"

using namespace xsr;

namespace {
const char* const kFile = "..\\BBMgr_Samsung_GBBM2_XSR";
constexpr int kUpcb = 0, kParti = 1, kLpcb = 2, kUbmp = 3, kLbmp = 4;

// Control indexes: 0 first UPCB, 1 second UPCB, 2 LPCB.
constexpr RuleRow kSmall8[] = {
    {0, 0, 1, whole(kUpcb)}, {0, 2, 3, erased()},      {0, 4, kLastPage, whole(kUbmp)},
    {2, 0, 1, whole(kLpcb)}, {2, 2, 3, whole(kParti)}, {2, 4, kLastPage, whole(kLbmp)},
};
constexpr RuleRow kSmall16[] = {
    {0, 0, 0, sectorCopy(kUpcb)}, {0, 1, 1, erased()},
    {0, 2, 3, sectorCopy(kUbmp)}, {0, 4, kLastPage, erasedGang()},
    {2, 0, 0, sectorCopy(kLpcb)}, {2, 1, 1, sectorCopy(kParti)},
    {2, 2, 3, sectorCopy(kLbmp)}, {2, 4, kLastPage, erasedGang()},
};
constexpr RuleRow kLarge[] = {
    {0,
     0,
     0,
     {.base = PageRule::Assembled,
      .sectors = {pg(kUpcb), pg(kUpcb), filler(), filler()},
      .chunks = {pg(kUpcb), pg(kUpcb), filler(), filler()}}},
    {0, 1, 1, mapPage(kUbmp)},
    {2, 0, 0, pairs(kLpcb, 0, kParti, 0)},
    {2, 1, 1, mapPage(kLbmp)},
};
}  // namespace

const XsrVariant BBMgr_Samsung_GBBM2_XSR::kVariant = {
    .file = kFile,
    .controlBlocks = 3,
    .mapLimit = 127,
    .mapSectors = 1,
    .kinds = 5,
    .forms = {XsrForm::UpcbHeader, XsrForm::PartInfo, XsrForm::LpcbHeader, XsrForm::Ubmp, XsrForm::Lbmp},
    .ubmpMarker = {0xFE, 0xFC, 0x01, 0x00},
    .lbmpMarker = {0xFE, 0xFC, 0x00, 0x00},
    .wide512 = XsrVariant::Wide512::Bytes5And21,
    .lpcbNamesSecond = false,
    .traceControl = false,
    .sectorEccAtHandOut = false,
    .lines = {},
    .partSignature = "PARTI\0\0\0",
    .partFill = 0x00,
    .handOutCode = [](BadBlockMgr&, UC* page) { BBMgr_Samsung_GBBM2_XSR::SectorCodes(page); },
};

BBMgr_Samsung_GBBM2_XSR::BBMgr_Samsung_GBBM2_XSR(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_BusWidth(dataWidth) {
    dbgprintf("BBMgr_Samsung_GBBM2_XSR::ctor\n");
}

BadBlockMgr* BBMgr_Samsung_GBBM2_XSR::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_Samsung_GBBM2_XSR>(p, 0);
}

void BBMgr_Samsung_GBBM2_XSR::InitializePartInfo() {
    const UL count = ReadPartitionSettings(*this, kVariant, true);
    UL num = 1;
    for (UL k = 0; k < count; ++k) num += m_dwDevicePartitionStart[k] != 0;
    // The page and its table hold 31 entries.
    m_partition_num = UC(num < kMaxPartitions ? num : kMaxPartitions);
    dbgprintf("m_partition_num = %d\n", int(m_partition_num));
}

void BBMgr_Samsung_GBBM2_XSR::Initialize() {
    dbgprintf("OK1\n");
    InitializePartInfo();
    dbgprintf("OK1\n");
    ReadUnlockedAndRbaSize(*this, kVariant, __LINE__, __LINE__);
    BadBlockMgr::Initialize();
    AllocatePages(*this, kVariant);
    ReadAreas(*this, kVariant, __LINE__, __LINE__, __LINE__);
    PostUnlocked(*this);
    CheckLayout(*this, kVariant, {__LINE__, __LINE__, __LINE__, __LINE__, __LINE__, __LINE__, __LINE__});
    SelectControlBlocks(*this, kVariant);
}

void BBMgr_Samsung_GBBM2_XSR::BlockNumTranslate(UL block, UL* phys) {
    Translate(*this, kVariant, block, phys, __LINE__, __LINE__, __LINE__);
}

int BBMgr_Samsung_GBBM2_XSR::CalculateReplacementBlks() {
    return XsrControlPages::CalculateReplacementBlks(*this, kVariant);
}

int BBMgr_Samsung_GBBM2_XSR::PCBBufferGenerate() {
    FillPartitionEntries(*this, kVariant, m_partition_num);
    if (const int r = CalculateReplacementBlks()) return r;
    return BuildPages(*this, kVariant);
}

int BBMgr_Samsung_GBBM2_XSR::BadBlocksReadNotify() {
    if (const int r = BadBlockMgr::BadBlocksReadNotify()) return r;
    return PCBBufferGenerate();
}

void BBMgr_Samsung_GBBM2_XSR::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block > NumBlocksProgGet() || page > m_pages_per_blk) return Raise(40, __LINE__, kFile, nullptr);
    if (block < m_UserBlkCount) return BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    const UL d = block - m_UserBlkCount;
    if (d >= 3) return Raise(40, __LINE__, kFile, nullptr);
    // 2048-word pages are not handed out ("Under development.").
    const auto rows = RowsByPageSize(*this, kVariant, kSmall8, kSmall16, kLarge, {});
    if (rows.empty()) return;
    HandOut(*this, kVariant, FindRule(rows, d, page), mode, buf, nullptr);
}

void BBMgr_Samsung_GBBM2_XSR::SectorCodes(UC* page) {
    for (int c = 0; c < 4; ++c) {
        const UC* sector = page + 512 * c;
        u32 words[128];
        // Each 32-bit group a b c d read as c d a b, most significant byte first.
        for (int w = 0; w < 128; ++w) {
            const UC* g = sector + 4 * w;
            words[w] = u32(g[2]) << 24 | u32(g[3]) << 16 | u32(g[0]) << 8 | g[1];
        }
        UC* chunk = page + kLargeMain + 16 * c;
        gbbm2_xsr::ECC_GenM(chunk + 8, words, 0);
        std::swap(chunk[8], chunk[9]);
        std::swap(chunk[10], chunk[11]);
    }
}

UL BBMgr_Samsung_GBBM2_XSR::SwapEndian(UL v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
void BBMgr_Samsung_GBBM2_XSR::SwapEndianBuff(UC* buf, UL length) { SwapPairs(buf, length); }
void BBMgr_Samsung_GBBM2_XSR::SwapEndianBuff_4BYTE(UC* buf, UL length) {
    for (UL i = 0; i + 3 < length; i += 4) std::swap(buf[i], buf[i + 3]), std::swap(buf[i + 1], buf[i + 2]);
}

BBMgr_Samsung_GBBM2_XSR::~BBMgr_Samsung_GBBM2_XSR() { dbgprintf("BBMgr_Samsung_GBBM2_XSR: dtor\n"); }

BBM_REGISTER_SCHEME("Samsung GBBM2 XSR", 0x106, "..\\BBMgr_Samsung_GBBM2_XSR", &BBMgr_Samsung_GBBM2_XSR::Construct)
