/*
 * Lays out the six control blocks that follow the user blocks and serves their pages from buffers
 * built in advance. Initialize reads the settings, takes the page buffers from the host work
 * space, checks the layout and selects the control blocks. XsrControlPages holds the state, and
 * the variant built here steers it. PageDataGet passes user blocks to the base class and looks up
 * a control page in a rule table chosen by page size and bus width. Initialize has to run first,
 * since it sets the user block count and the buffers.
 */
#include "Gbbm22Layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "TableBlocks.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"EVEMID",
                                                  "EVEMInf1",
                                                  "EVEMInf2",
                                                  "EVEMSize",
                                                  "NumOfPartEntry",
                                                  "Partition %d Attribute",
                                                  "Partition %d ID",
                                                  "Partition %d Length",
                                                  "Partition %d Start"};

using namespace xsr;

namespace gbbm22 {

namespace {
// Page kinds.
constexpr int kUpcb = 0, kParti = 1, kLpcb = 2, kUbmp = 3, kLbmp = 4, kUpcb2nd = 5, kEvem = 6;
// The factor 7 has to match kinds in Variant, because AllocatePages lays out that many pages per
// socket in this space.
constexpr UL kPages = 7 * MAX_SOCKET_NUM;  // page buffers in the work space
// Two map sectors of 127 entries each.
constexpr UL kMapLimit = 254;

// The two free blocks are erased on every page, one buffer for all sockets.
// clang-format off
#define FREE_BLOCKS {0, 0, kLastPage, erasedGang()}, {1, 0, kLastPage, erasedGang()}
// clang-format on
constexpr RuleRow kSmall8[] = {
    FREE_BLOCKS,
    {2, 0, 1, whole(kUpcb)},
    {2, 2, 3, erased()},
    {2, 4, kLastPage, whole(kUbmp)},
    {4, 0, 1, whole(kLpcb)},
    {4, 2, 3, whole(kParti)},
    {4, 4, kLastPage, whole(kLbmp)},
};
// A 16-bit page has 1024 main bytes, so page 0 holds the header sector twice, where kSmall8 uses
// pages 0 and 1.
constexpr RuleRow kSmall16[] = {
    FREE_BLOCKS,
    {2, 0, 0, sectorCopy(kUpcb)},
    {2, 1, 1, erased()},
    {2, 2, 3, sectorCopy(kUbmp)},
    {2, 4, kLastPage, erasedGang()},
    {4, 0, 0, sectorCopy(kLpcb)},
    {4, 1, 1, sectorCopy(kParti)},
    {4, 2, 3, sectorCopy(kLbmp)},
    {4, 4, kLastPage, erasedGang()},
};
constexpr RuleRow kLarge1024[] = {
    FREE_BLOCKS,
    {2, 0, 0, headerOnly(kUpcb)},
    {2, 1, 1, pairs(kUbmp, 0, kUbmp, 1)},
    {4, 0, 0, pairs(kLpcb, 0, kParti, 0)},
    {4, 1, 1, pairs(kLbmp, 0, kLbmp, 1)},
};
// Unlike the smaller tables, block 3 has its own rows, because its header names the first UPCB
// block where block 2 names the second.
constexpr RuleRow kLarge2048[] = {
    FREE_BLOCKS,
    {2, 0, 0, pairs(kUpcb, 0, kEvem, 0)},
    {2, 1, 1, pairs(kUbmp, 0, kUbmp, 1)},
    {2, 2, 2, pairs(kUbmp, 2, kUbmp, 3, kMapLimit)},
    {3, 0, 0, pairs(kUpcb2nd, 0, kEvem, 0)},
    {3, 1, 1, pairs(kUbmp, 0, kUbmp, 1)},
    {3, 2, 2, pairs(kUbmp, 2, kUbmp, 3, kMapLimit)},
    {4, 0, 0, pairs(kLpcb, 0, kParti, 0)},
    {4, 1, 1, pairs(kLbmp, 0, kLbmp, 1)},
    {4, 2, 2, pairs(kLbmp, 2, kLbmp, 3, kMapLimit)},
};
#undef FREE_BLOCKS

// Up to 252 bytes of a byte-string setting into `to`; the rest stays 0xFF.
void CopyInfo(BadBlockMgr& m, const char* name, UC* to) {
    void* data = nullptr;
    const int n = m.m_flashapi_p->SFDataGet(name, &data);
    if (n <= 0 || !data) return;
    // The cut at 252 lets two settings share the 504-byte info area, at bytes 0 to 251 and 252 to
    // 503.
    std::memcpy(to, data, std::min<std::size_t>(std::size_t(n), 252));
    m.m_flashapi_p->MemFree(data);
}
}  // namespace

// The position in forms is the page kind, so its order must follow the kUpcb to kEvem constants.
// The ECC is left to HandOut because large pages are assembled there from sectors of different
// kinds.
XsrVariant Variant(const char* file) {
    return {
        .file = file,
        .controlBlocks = 6,
        .mapLimit = kMapLimit,
        .mapSectors = 4,
        .kinds = 7,
        .forms = {XsrForm::UpcbHeader, XsrForm::PartInfo, XsrForm::LpcbHeader, XsrForm::Ubmp, XsrForm::Lbmp,
                  XsrForm::UpcbHeaderFirst, XsrForm::Evem},
        .ubmpMarker = {0xFE, 0xFC, 0x01, 0x00},
        .lbmpMarker = {0xFE, 0xFC, 0x01, 0x00},
        .wide512 = XsrVariant::Wide512::Bytes5And21,
        .lpcbNamesSecond = true,
        .traceControl = true,
        .sectorEccAtHandOut = true,
        .lines = {.overflow = 1610, .notSpecial = 1777, .underDev = 1474, .notDefined = 1478},
    };
}

void Initialize(BadBlockMgr& m, XsrControlPages& x, const XsrVariant& v) {
    UL count = 0;
    m.SFValueGetPrivate("NumOfPartEntry", &count, 689, v.file);
    // The page and its table hold 31 entries.
    if (count > XsrControlPages::kMaxPartitions) m.Raise(553, __LINE__, v.file, "NumOfPartEntry is above 31");
    x.m_PartCount = count;
    static const char* const kFields[4] = {"ID", "Attribute", "Start", "Length"};
    for (UL i = 0; i < count; ++i)
        for (int f = 0; f < 4; ++f) {
            char name[40];
            // Setting names count from 1 and table entries from 0, so "Partition 1 ID" lands in
            // entry 0.
            std::snprintf(name, sizeof name, "Partition %d %s", int(i + 1), kFields[f]);
            m.SFValueGetPrivate(name, &x.m_PartTable[i][f], US(695 + f), v.file);
        }
    // Has to come before the base Initialize, because it sets m_BlkBadMax, from which the
    // bad-block lists are sized.
    x.ReadUnlockedAndRbaSize(m, v, 358, 361);
    m.BadBlockMgr::Initialize();
    const u64 need = u64(kPages) * m.m_page_sz_bytes;
    const std::span<UC> space = tableblocks::WorkSpace(m, need, __LINE__, v.file);
    x.AllocatePages(m, v, space.first(std::size_t(need)));
    x.ReadAreas(m, v, 431, 434, 439);
    x.PostUnlocked(m);
    m.SFValueGetPrivate("EVEMID", &x.m_EvemId, 453, v.file);
    m.SFValueGetPrivate("EVEMSize", &x.m_EvemSize, 454, v.file);
    std::memset(x.m_EvemInfo, 0xFF, sizeof x.m_EvemInfo);
    CopyInfo(m, "EVEMInf1", x.m_EvemInfo);
    CopyInfo(m, "EVEMInf2", x.m_EvemInfo + 252);
    x.CheckLayout(m, v, {481, 484, 487, 500, 504, 507, 510});
    // Comes after CheckLayout, which computes the m_UserBlkCount where the control blocks begin.
    x.SelectControlBlocks(m, v);
}

std::span<const RuleRow> SmallRows(bool wide) { return wide ? std::span<const RuleRow>(kSmall16) : kSmall8; }

void PageRangeCheck(BadBlockMgr& m, const XsrControlPages&, const XsrVariant& v, UL block, UL page) {
    if (block > m.NumBlocksProgGet() || page > m.m_pages_per_blk) m.Raise(40, 1933, v.file, nullptr);
}

void PageDataGet(BadBlockMgr& m, XsrControlPages& x, const XsrVariant& v, UL block, UL page,
                 BadBlockMgr::DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block < x.m_UserBlkCount) return m.BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    // With 1000 user blocks, block 1002 gives d = 2, the first UPCB block.
    const UL d = block - x.m_UserBlkCount;
    if (d >= 6) return m.Raise(40, 1952, v.file, nullptr);
    const auto rows = XsrControlPages::RowsByPageSize(m, v, kSmall8, kSmall16, kLarge1024, kLarge2048);
    // RowsByPageSize has already raised the error when it returns no rows.
    if (rows.empty()) return;
    x.HandOut(m, v, FindRule(rows, d, page), mode, buf, nullptr);
}

}  // namespace gbbm22
