#include "flash_software/BBMgr_ADI_XSR.h"

#include <cstring>
#include <utility>

#include "ParityCodes.h"
#include "dbg.h"
#include "flash_software/Gbbm22Layout.h"

using namespace xsr;

namespace {
const char* const kFile = "..\\BBMgr_ADI_XSR";
constexpr int kUpcb = 0, kParti = 1, kLpcb = 2, kUbmp = 3, kLbmp = 4, kEmpty = 5;

// The boot area takes no replacement; the locked area from block 8.
Zone AdiZone(UL block, UL unlockedStart, UL rbaStart) {
    if (block < BBMgr_ADI_XSR::kBootArea) return Zone::None;
    return FamilyZone(block, unlockedStart, rbaStart);
}

void LargeCode(BadBlockMgr& m, UC* page) {
    static_cast<const BBMgr_ADI_XSR&>(m).GetECC(page, page + m.m_mainarea_sz_bytes + 8);
}

// clang-format off
#define FREE_BLOCKS {0, 0, kLastPage, erasedGang()}, {1, 0, kLastPage, erasedGang()}
// clang-format on
// The map pages end with the empty map's sector and chunk, each sector with its own code.
constexpr RuleRow kLarge[] = {
    FREE_BLOCKS,
    {2, 0, 0, headerOnly(kUpcb)},
    {2, 1, 1, pairs(kUbmp, 0, kEmpty, 0)},
    {4, 0, 0, pairs(kLpcb, 0, kParti, 0)},
    {4, 1, 1, pairs(kLbmp, 0, kEmpty, 0)},
};
#undef FREE_BLOCKS
}  // namespace

const XsrVariant BBMgr_ADI_XSR::kVariant = {
    .file = kFile,
    .controlBlocks = 6,
    .mapLimit = 127,
    .mapSectors = 1,
    .kinds = 6,
    .forms = {XsrForm::UpcbHeader, XsrForm::PartInfo, XsrForm::LpcbHeader, XsrForm::Ubmp, XsrForm::Lbmp,
              XsrForm::EmptyMap},
    .ubmpMarker = {0xFE, 0xFC, 0x01, 0x00},
    .lbmpMarker = {0xFE, 0xFC, 0x01, 0x00},
    .wide512 = XsrVariant::Wide512::Bytes5And21,
    .lpcbNamesSecond = true,
    .traceControl = true,
    .sectorEccAtHandOut = false,
    .lines = {},
    .classify = AdiZone,
    .buildCode = LargeCode,
};

BBMgr_ADI_XSR::BBMgr_ADI_XSR(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_BusWidth(dataWidth) {}

BadBlockMgr* BBMgr_ADI_XSR::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_ADI_XSR>(p, 0); }

void BBMgr_ADI_XSR::InitializePartInfo() {
    const UL count = ReadPartitionSettings(*this, kVariant, false);
    m_partition_num = UC(count);
    dbgprintf("m_partition_num = %d\n", int(m_partition_num));
}

void BBMgr_ADI_XSR::Initialize() {
    dbgprintf("BBMgr_ADI_XSR::Initialize\n");
    InitializePartInfo();
    SFValueGetPrivate(m_UnlockedAreaName, &m_UnlockedAreaStartBlk, __LINE__, kFile);
    UL rba = 0;
    SFValueGetPrivate(m_spec_func_RBA_size, &rba, __LINE__, kFile);
    RbaSizeCheck(*this, kVariant, rba, __LINE__);
    BadBlockMgr::Initialize();
    AllocatePages(*this, kVariant);
    std::memset(m_PartTable, 0xFF, sizeof m_PartTable);

    SFValueGetPrivate(m_spec_func_RBA_start, &m_usRBAStartNo, __LINE__, kFile);
    SFValueGetPrivate(m_spec_func_RBA_size, &m_usRBABlkAmount, __LINE__, kFile);
    SFValueGetPrivate(m_BootCodeSizeName, &m_dwBootLoaderBlks, __LINE__, kFile);
    Postf("m_usRBAStartNo=%d, m_usRBABlkAmount=%d m_dwBootLoaderBlks = %d", int(m_usRBAStartNo), int(m_usRBABlkAmount),
          int(m_dwBootLoaderBlks));
    PostUnlocked(*this);
    m_usUBAStartNo = 0;

    const UL D = m_dev_blocks, I = m_img_blocks;
    const u64 rbaEnd = u64(m_usRBAStartNo) + m_usRBABlkAmount;
    if (m_usRBABlkAmount != rba) return Raise(553, __LINE__, kFile, "RBA block number does not match");
    if (I > D) return Raise(553, __LINE__, kFile, "Image blks exceed device blks");
    if (rbaEnd > D) return Raise(553, __LINE__, kFile, "RBA area exceeds device size.");
    // The control blocks are found from the RBA start, the pages from U: the two agree only so.
    if (rbaEnd != D) return Raise(553, __LINE__, kFile, "RBA area is not at the end of the device");
    if (m_UnlockedAreaStartBlk < kBootArea)
        return Raise(553, __LINE__, kFile, "Start of second partition is below UBA start");
    if (m_UnlockedAreaStartBlk >= m_usRBAStartNo)
        return Raise(553, __LINE__, kFile, "Start of second partition overlaps with RBA area");
    if (m_dwBootLoaderBlks >= kBootArea)
        return Raise(553, __LINE__, kFile, "bootloader block size overlaps with XSR area");
    // The user block count would wrap.
    if (m_usRBABlkAmount + kBootArea > I)
        return Raise(553, __LINE__, kFile, "Image blks below the boot area and RBA blks");
    m_UserBlkCount = I - m_usRBABlkAmount;

    for (UL b = m_dwBootLoaderBlks; b < kBootArea; ++b) m_flashapi_p->BlockEnableSet(1, b, 0);
    for (UL b = m_UserBlkCount; b < m_UserBlkCount + 6; ++b) m_flashapi_p->BlockEnableSet(1, b, 1);
    for (UL b = m_UserBlkCount + 6; b < D; ++b) m_flashapi_p->BlockEnableSet(1, b, 0);
    m_flashapi_p->BlockEnableCommit();
}

int BBMgr_ADI_XSR::BadBlocksReadNotify() {
    dbgprintf("BBMgr_ADI_XSR::Initialize\n");
    if (const int r = BadBlockMgr::BadBlocksReadNotify()) return r;
    int result = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const UL n = m_BadBlkListed[s];
        const int shown = int(SocketNumChange(UL(s) + 1));
        bool fail = false;
        if (n > m_BlkBadMax) {
            Postf("Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", int(n), shown, int(m_BlkBadMax));
            fail = true;
        } else {
            UL inBoot = 0;
            for (UL i = 0; i < n; ++i) inBoot += m_BadBlkList_p[s][i].block < kBootArea;
            if (inBoot > kBootArea - m_dwBootLoaderBlks) {
                Postf(
                    "There are too many bad blocks in BootLoader Area on the device need:%d blocks of padding on DUT%d \n",
                    int(kBootArea - m_dwBootLoaderBlks), shown);
                fail = true;
            }
        }
        if (fail && m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, 1u << s, 0, 1) == 0) result = 1;
    }
    if (result) return result;
    return PCBBufferGenerate();
}

int BBMgr_ADI_XSR::CalculateReplacementBlks() { return XsrControlPages::CalculateReplacementBlks(*this, kVariant); }

int BBMgr_ADI_XSR::PCBBufferGenerate() {
    FillPartitionEntries(*this, kVariant, m_partition_num);
    if (const int r = CalculateReplacementBlks()) return r;
    return BuildPages(*this, kVariant);
}

void BBMgr_ADI_XSR::BlockNumTranslate(UL block, UL* phys) {
    if (block > NumBlocksProgGet()) return Raise(40, __LINE__, kFile, nullptr);
    if (block >= kBootArea) return Translate(*this, kVariant, block, phys, __LINE__, __LINE__, __LINE__);
    // The boot area: the k-th good block, block 0 not counted as bad.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        const UL n = list ? m_BadBlkListed[s] : 0;
        UL p = block, lo = 0, k;
        do {
            k = 0;
            for (UL i = 0; i < n; ++i) k += list[i].block >= lo && list[i].block <= p && list[i].block != 0;
            lo = p + 1;
            p += k;
        } while (k);
        phys[s] = p;
    }
}

void BBMgr_ADI_XSR::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block > NumBlocksProgGet() || page > m_pages_per_blk) return Raise(40, __LINE__, kFile, nullptr);
    if (block < m_UserBlkCount) return BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    const UL d = block - m_UserBlkCount;
    if (d >= 6) return Raise(40, __LINE__, kFile, nullptr);
    const auto rows = RowsByPageSize(*this, kVariant, gbbm22::SmallRows(false), gbbm22::SmallRows(true), kLarge,
                                     kLarge);
    if (rows.empty()) return;
    HandOut(*this, kVariant, FindRule(rows, d, page), mode, buf, nullptr);
}

void BBMgr_ADI_XSR::GetECC(const UC* data, UC* out) const { adi_xsr::GetECC(data, out, m_bytes_per_word); }

void BBMgr_ADI_XSR::SwapEndianBuff(UC* buf, UL length, int unit) {
    if (unit == 2) SwapPairs(buf, length);
    else if (unit == 4)
        for (UL i = 0; i + 3 < length; i += 4) std::swap(buf[i], buf[i + 3]), std::swap(buf[i + 1], buf[i + 2]);
}

BBMgr_ADI_XSR::~BBMgr_ADI_XSR() { dbgprintf("BBMgr_ADI_XSR: dtor\n"); }

BBM_REGISTER_SCHEME("XSR with ADI solution", 0xAC, "..\\BBMgr_ADI_XSR", &BBMgr_ADI_XSR::Construct)
