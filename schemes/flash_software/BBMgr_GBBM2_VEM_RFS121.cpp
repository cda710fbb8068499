#include "flash_software/BBMgr_GBBM2_VEM_RFS121.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "ParityCodes.h"
#include "dbg.h"
#include "flash_software/Gbbm22Layout.h"

using namespace xsr;

namespace {
const char* const kFile = "..\\BBMgr_GBBM2_VEM_RFS121";
constexpr int kUpcb = 0, kParti = 1, kLpcb = 2, kUbmp = 3, kLbmp = 4;

// The large-page spare: the template, the four-byte code of the first sector at 8-11.
void LargeCode(BadBlockMgr& m, UC* page) { BBMgr_GBBM2_VEM_RFS121::GetECC(page, page + m.m_mainarea_sz_bytes + 8); }

// clang-format off
#define FREE_BLOCKS {0, 0, kLastPage, erasedGang()}, {1, 0, kLastPage, erasedGang()}
// clang-format on
constexpr RuleRow kLarge[] = {
    FREE_BLOCKS,
    {2, 0, 0, headerOnly(kUpcb)},
    {2, 1, 1, mapPage(kUbmp)},
    {4, 0, 0, pairs(kLpcb, 0, kParti, 0)},
    {4, 1, 1, mapPage(kLbmp)},
};
#undef FREE_BLOCKS
}  // namespace

const XsrVariant BBMgr_GBBM2_VEM_RFS121::kVariant = {
    .file = kFile,
    .controlBlocks = 6,
    .mapLimit = 127,
    .mapSectors = 1,
    .kinds = 5,
    .forms = {XsrForm::UpcbHeader, XsrForm::PartInfo, XsrForm::LpcbHeader, XsrForm::Ubmp, XsrForm::Lbmp},
    .ubmpMarker = {0xFE, 0xFC, 0x01, 0x00},
    .lbmpMarker = {0xFE, 0xFC, 0x01, 0x00},
    .wide512 = XsrVariant::Wide512::Bytes5And21,
    .lpcbNamesSecond = false,
    .traceControl = true,
    .sectorEccAtHandOut = false,
    .lines = {},
    .buildCode = LargeCode,
};

BBMgr_GBBM2_VEM_RFS121::BBMgr_GBBM2_VEM_RFS121(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_BusWidth(dataWidth) {
    dbgprintf("BBMgr_GBBM2_VEM_RFS121::ctor\n");
}

BadBlockMgr* BBMgr_GBBM2_VEM_RFS121::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_GBBM2_VEM_RFS121>(p, 0);
}

void BBMgr_GBBM2_VEM_RFS121::InitializePartInfo() {
    const UL count = ReadPartitionSettings(*this, kVariant, false);
    UL num = 1;
    for (UL k = 0; k < count; ++k) num += m_dwDevicePartitionStart[k] != 0;
    // The page and its table hold 31 entries.
    m_partition_num = UC(num < kMaxPartitions ? num : kMaxPartitions);
    dbgprintf("m_partition_num = %d\n", int(m_partition_num));
}

void BBMgr_GBBM2_VEM_RFS121::Initialize() {
    InitializePartInfo();
    ReadUnlockedAndRbaSize(*this, kVariant, __LINE__, __LINE__);
    BadBlockMgr::Initialize();
    AllocatePages(*this, kVariant);
    ReadAreas(*this, kVariant, __LINE__, __LINE__, __LINE__);
    PostUnlocked(*this);
    CheckLayout(*this, kVariant, {__LINE__, __LINE__, __LINE__, __LINE__, __LINE__, __LINE__, __LINE__});
    SelectControlBlocks(*this, kVariant);
}

void BBMgr_GBBM2_VEM_RFS121::BlockNumTranslate(UL block, UL* phys) {
    Translate(*this, kVariant, block, phys, __LINE__, __LINE__, __LINE__);
}

int BBMgr_GBBM2_VEM_RFS121::CalculateReplacementBlks() {
    return XsrControlPages::CalculateReplacementBlks(*this, kVariant);
}

int BBMgr_GBBM2_VEM_RFS121::PCBBufferGenerate() {
    FillPartitionEntries(*this, kVariant, m_partition_num);
    if (const int r = CalculateReplacementBlks()) return r;
    return BuildPages(*this, kVariant);
}

int BBMgr_GBBM2_VEM_RFS121::BadBlocksReadNotify() {
    if (const int r = BadBlockMgr::BadBlocksReadNotify()) return r;
    return PCBBufferGenerate();
}

void BBMgr_GBBM2_VEM_RFS121::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block > NumBlocksProgGet() || page > m_pages_per_blk) return Raise(40, __LINE__, kFile, nullptr);
    if (block < m_UserBlkCount) return BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    const UL d = block - m_UserBlkCount;
    if (d >= 6) return Raise(40, __LINE__, kFile, nullptr);
    if (block == 511) dbgprintf("block_num = 511, blk_num = %d\n", int(d));
    const auto rows = RowsByPageSize(*this, kVariant, gbbm22::SmallRows(false), gbbm22::SmallRows(true), kLarge,
                                     kLarge);
    if (rows.empty()) return;
    HandOut(*this, kVariant, FindRule(rows, d, page), mode, buf, nullptr);
}

void BBMgr_GBBM2_VEM_RFS121::GetECC(const UC* data, UC* out) { gbbm2_rfs121::GetECC(data, out); }

UL BBMgr_GBBM2_VEM_RFS121::SwapEndian(UL v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

void BBMgr_GBBM2_VEM_RFS121::SwapEndianBuff(UC* buf, UL length) { SwapPairs(buf, length); }

BBMgr_GBBM2_VEM_RFS121::~BBMgr_GBBM2_VEM_RFS121() { dbgprintf("BBMgr_GBBM2_VEM_RFS121: dtor\n"); }

BBM_REGISTER_SCHEME("Samsung GBBM2.2 For VEM File", 0x4D, "..\\BBMgr_GBBM2_VEM_RFS121",
                    &BBMgr_GBBM2_VEM_RFS121::Construct)
