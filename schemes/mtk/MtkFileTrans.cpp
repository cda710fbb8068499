#include "mtk/MtkFileTrans.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "dbg.h"
#include "mtk/MtkFields.h"
#include "mtk/MtkImageReader.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Feature set",
                                                  "MTK Partition %d CodeFlag",
                                                  "MTK Partition %d MFlag",
                                                  "MTK Partition %d MRFlag",
                                                  "MTK Partition %d Max blocks",
                                                  "MTK Partition %d Size",
                                                  "MTK Partition %d Start",
                                                  "Version"};

namespace mtk {

namespace {
constexpr UL kAllOnes = 0xFFFFFFFFu;
constexpr char kTooManyInFs[] = "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n";
constexpr char kFotaHeader[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";
constexpr u8 kEnfb[4] = {0x45, 0x4E, 0x46, 0x42};
constexpr u8 kResb[4] = {0x52, 0x45, 0x53, 0x42};

int shown(int s) { return int(BadBlockMgr::SocketNumChange(UL(s) + 1)); }

// The generated pages, decided once per page for every socket.
enum Kind { KIND_NONE, KIND_HEADER, KIND_MARK, KIND_LIST, KIND_PATTERN, KIND_FOTA_HEADER, KIND_FOTA_TABLE };
struct PagePlan {
    Kind kind = KIND_NONE;
    UL arg = 0;  // mark page: m; list page: the partition; pattern page: the region
};
}  // namespace

MtkFileTrans::MtkFileTrans(BadBlockMgr& owner, const char* file, bool fdm45)
    : m_owner(owner), m_file(file), m_fdm45(fdm45), Trace(!fdm45) {}

MtkFileTrans::~MtkFileTrans() = default;

SpareLayout MtkFileTrans::Spare() const {
    SpareLayout l;
    l.mainBytes = m_owner.m_mainarea_sz_bytes;
    l.spareBytes = m_owner.m_spare_sz_bytes;
    l.fourSectors = m_owner.m_mainarea_sz_words == 2048;
    l.fsSectors = 2;
    return l;
}

// ---- Initialize ----

void MtkFileTrans::ReadSettings() {
    static const char* const kKinds[] = {"Start", "Size", "CodeFlag", "MFlag"};
    static const char* const kKinds45[] = {"Start", "Size", "CodeFlag", "MRFlag", "Max blocks"};
    const int kinds = m_fdm45 ? 5 : 4;
    m_PartSettingNames.clear();
    for (int k = 0; k < kinds; ++k)
        for (int i = 1; i <= kParts; ++i)
            m_PartSettingNames.push_back("MTK Partition " + std::to_string(i) + " " + (m_fdm45 ? kKinds45 : kKinds)[k]);

    UL* const fields[] = {m_PartStart, m_PartSize, m_PartCodeFlag, m_fdm45 ? m_PartMRFlag : m_PartMFlag,
                          m_PartMaxBlocks};
    const UL dev = m_owner.m_dev_blocks;
    bool fsFound = false;
    m_bFSArea = 0;
    m_FS_Start = dev;  // no partition with code flag 0: the whole part is code area
    m_Codepart_num = kParts;
    m_region_num = m_logical_blk_num = 0;
    for (int i = 0; i < kParts; ++i) {
        for (int k = 0; k < kinds; ++k)
            m_owner.SFValueGetPrivate(m_PartSettingNames[size_t(k * kParts + i)].c_str(), &fields[k][i], __LINE__,
                                      m_file);
        if (m_PartStart[i] != kAllOnes && m_PartStart[i] > dev)
            m_owner.Raise(553, __LINE__, m_file, "Partition Address exceeds device size.");
        if (fsFound || m_PartCodeFlag[i] != 0) continue;
        fsFound = true;
        m_Codepart_num = UL(i);  // without an FS area too: the partitions before it are the code partitions
        if (m_PartStart[i] == kAllOnes) continue;
        m_bFSArea = 1;
        m_FS_Start = m_PartStart[i];
        m_region_num = m_PartSize[i] / kRegionBlocks;
        m_logical_blk_num = m_fdm45 ? m_PartMaxBlocks[i] : m_PartMFlag[i];
    }
    if (m_fdm45) {
        m_owner.SFValueGetPrivate("Version", &m_Version, __LINE__, m_file);
        m_owner.SFValueGetPrivate("Feature set", &m_FeatureSet, __LINE__, m_file);
    }
    Trace("m_region_num = %d, m_logical_blk_num = %d, m_Codepart_num = %d\n", int(m_region_num), int(m_logical_blk_num),
          int(m_Codepart_num));
    if (!m_bFSArea) return;
    char line[160];
    if (u64(m_FS_Start) + u64(kRegionBlocks) * m_region_num > dev) {
        std::snprintf(line, sizeof line, "FS area of %d regions from block %d exceeds device size.", int(m_region_num),
                      int(m_FS_Start));
        m_owner.Raise(553, __LINE__, m_file, line);
    }
    if (u64(m_logical_blk_num) > u64(kRegionOffers) * m_region_num) {
        std::snprintf(line, sizeof line, "FS logical blocks %u exceed %u x %u FS regions.", unsigned(m_logical_blk_num),
                      unsigned(kRegionOffers), unsigned(m_region_num));
        m_owner.Raise(553, __LINE__, m_file, line);
    }
}

void MtkFileTrans::ReadFsTable() {
    const UL L = m_logical_blk_num;
    m_FsTable.assign(L, 0);
    if (!m_bFSArea || L == 0) return;
    const u64 blockBytes = u64(m_owner.m_pages_per_blk) * m_owner.m_page_sz_bytes;
    const u64 at = (u64(m_FS_Start) + L + m_region_num) * blockBytes;
    std::vector<u8> raw(size_t(L) * 4);
    const u64 got = ImageReader(m_owner, m_file).TryRaw(at, raw);
    char line[160];
    if (got != raw.size()) {
        std::snprintf(line, sizeof line,
                      "FS table of %u values at image offset %" PRIu64 " is cut short: %u of %u bytes.", unsigned(L),
                      at, unsigned(got), unsigned(raw.size()));
        m_owner.Raise(552, __LINE__, m_file, line);
    }
    for (UL l = 0; l < L; ++l) {
        m_FsTable[l] = bo::load_le32(raw.data() + 4 * l);
        if (l && m_FsTable[l] < m_FsTable[l - 1]) {
            std::snprintf(line, sizeof line, "FS table value %u of logical block %u is below the one before it (%u).",
                          unsigned(m_FsTable[l]), unsigned(l), unsigned(m_FsTable[l - 1]));
            m_owner.Raise(552, __LINE__, m_file, line);
        }
    }
}

void MtkFileTrans::SelectBlocks() {
    FlashProgAPI* api = m_owner.m_flashapi_p;
    const UL dev = m_owner.m_dev_blocks;
    for (UL k = 0; k < m_Codepart_num && k < UL(kParts); ++k)
        if (m_PartStart[k] < dev) api->BlockEnableSet(1, m_PartStart[k], 1);
    if (!m_bFSArea) return;
    const UL L = m_logical_blk_num, R = m_region_num;
    for (UL r = 0; r < R; ++r) api->BlockEnableSet(1, m_FS_Start + L + r, 1);
    if (m_Codepart_num > 0 && m_PartStart[m_Codepart_num - 1] != kAllOnes) {
        const u64 from = u64(m_PartStart[m_Codepart_num - 1]) + m_PartSize[m_Codepart_num - 1];
        for (u64 b = from; b < m_FS_Start; ++b) api->BlockEnableSet(1, UL(b), 0);
        Trace("nBlk = %d, m_FS_Start = %d\n", int(from), int(m_FS_Start));
    }
    const UL tail = m_FS_Start + L + R;
    for (UL b = tail; b < dev; ++b) api->BlockEnableSet(1, b, 0);
    Trace("nBlk = %d, m_dev_blocks = %d\n", int(tail), int(dev));
    api->BlockEnableCommit();
}

void MtkFileTrans::Initialize() {
    if (!SpareFits(Spare())) {
        char line[120];
        std::snprintf(line, sizeof line, "Pages of %u + %u bytes cannot hold the MTK pages.",
                      unsigned(m_owner.m_mainarea_sz_bytes), unsigned(m_owner.m_spare_sz_bytes));
        m_owner.Raise(553, __LINE__, m_file, line);
    }
    ReadSettings();
    const UL dev = m_owner.m_dev_blocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (!m_BlockMap[s]) m_BlockMap[s] = m_owner.HostAlloc<UL>(m_mapBuf[s], dev, 0xFF, __LINE__, m_file);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_PageBuf[s].assign(m_owner.m_page_sz_bytes, 0xFF);
        m_BadBlksInRegion[s].assign(m_region_num, 0);
    }
    ReadFsTable();
    SelectBlocks();
}

// ---- power-up ----

int MtkFileTrans::BadBlocksReadNotify() {
    int result = m_owner.BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    if (m_bFSArea) {
        const FsRegionArea area{m_FS_Start, m_region_num, m_FS_Start, m_FS_Start + m_logical_blk_num};
        const UL allowed = FsRegionMapper::Allowance(area, m_logical_blk_num);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            const BB_LIST_ENTRY* list = m_owner.m_BadBlkList_p[s].get();
            const UL bad = list ? FsRegionMapper::AreaBad({list, m_owner.m_BadBlkListed[s]}, area) : 0;
            if (bad <= allowed) continue;
            if (!m_owner.FailSocketFlagf(s, 0, kTooManyInFs, int(bad), shown(s), int(allowed))) result = 1;
        }
    }
    if (result == 0) result = MapBlocks();
    return result;
}

UL MtkFileTrans::Phys(int s, u64 logical) const {
    return (m_BlockMap[s] && logical < m_owner.m_dev_blocks) ? m_BlockMap[s][logical] : kAllOnes;
}

namespace {
// Logical blocks first .. first + count - 1 (those below `limit`) on the
// blocks from `phys` on that the list does not hold, in order.
void Walk(std::span<const BB_LIST_ENTRY> list, UL* map, u64 first, u64 count, u64 phys, u64 limit, UL dev) {
    size_t i = 0;
    for (u64 l = first; l < first + count && l < limit; ++l) {
        for (;;) {
            while (i < list.size() && list[i].block < phys) ++i;
            if (i < list.size() && list[i].block == phys) {
                ++phys;
                continue;
            }
            break;
        }
        map[l] = phys < dev ? UL(phys) : kAllOnes;
        ++phys;
    }
}
}  // namespace

void MtkFileTrans::MapCode(int s, UL* map) const {
    const BB_LIST_ENTRY* list = m_owner.m_BadBlkList_p[s].get();
    const std::span<const BB_LIST_ENTRY> l(list, list ? m_owner.m_BadBlkListed[s] : 0);
    // One skip sequence from block 0 over every code partition.
    Walk(l, map, 0, m_FS_Start, 0, m_FS_Start, m_owner.m_dev_blocks);
}

MtkFileTrans::ChainBounds MtkFileTrans::Chain() const {
    ChainBounds c;
    for (int i = 2; i < kParts; ++i)
        if (m_PartCodeFlag[i] != 1) {
            c.n = i;
            break;
        }
    c.t = c.n;
    for (int i = 2; i < c.n; ++i)
        if (m_PartMaxBlocks[i] != 0) {
            c.t = i;
            break;
        }
    return c;
}

void MtkFileTrans::MapChain(int s, UL* map) const {
    const BB_LIST_ENTRY* list = m_owner.m_BadBlkList_p[s].get();
    const std::span<const BB_LIST_ENTRY> l(list, list ? m_owner.m_BadBlkListed[s] : 0);
    const UL dev = m_owner.m_dev_blocks;
    const ChainBounds c = Chain();
    const int n = c.n, t = c.t;
    const UL E = t < n ? std::min(m_PartStart[t], m_FS_Start) : m_FS_Start;
    Walk(l, map, 0, E, 0, m_FS_Start, dev);
    for (int q = t; q < n; ++q) {
        const int p = q - 1;
        u64 u;
        if (m_PartMaxBlocks[p] != 0) {
            const UL first = Phys(s, m_PartStart[p]);
            if (first == kAllOnes) continue;
            u = u64(first) + m_PartMaxBlocks[p];
        } else {
            const UL last = Phys(s, u64(m_PartStart[p]) + m_PartSize[p] - 1);
            if (last == kAllOnes) continue;
            u = u64(last) + 1;
        }
        if (m_PartStart[q] == kAllOnes) continue;
        Walk(l, map, m_PartStart[q], m_PartSize[q], u, m_FS_Start, dev);
    }
}

// The checks this layout needs of a socket in the job beyond the FS
// allowance; the first fault fails the socket. False when the socket failed.
bool MtkFileTrans::CheckSocket(int s, const std::vector<bool>& selected, bool& noneLeft) {
    const UL* map = m_BlockMap[s];
    auto fail = [&](const char* fmt, auto... args) {
        if (!m_owner.FailSocketFlagf(s, 1, fmt, args...)) noneLeft = true;
        return false;
    };
    // A code block must stay below the FS area, whose blocks the regions take.
    if (m_bFSArea)
        for (UL i = 0; i < m_FS_Start && i < selected.size(); ++i)
            if (selected[i] && map[i] != kAllOnes && map[i] >= m_FS_Start)
                return fail("FS Image start after %d, on DUT%d, currently %d \n", int(m_FS_Start), shown(s),
                            int(map[i]));
    if (Compatible()) return true;
    // A chain partition that reserves its extent must keep its blocks inside
    // it, or the next partition's blocks would take them.
    const ChainBounds c = Chain();
    for (int q = c.t; q < c.n; ++q) {
        const int p = q - 1;
        if (m_PartMaxBlocks[p] == 0 || m_PartSize[p] == 0 || m_PartStart[p] == kAllOnes) continue;
        const UL first = Phys(s, m_PartStart[p]);
        const UL last = Phys(s, u64(m_PartStart[p]) + m_PartSize[p] - 1);
        if (first == kAllOnes || last == kAllOnes) continue;
        if (u64(last) >= u64(first) + m_PartMaxBlocks[p])
            return fail("Partition %d needs %d blocks, more than its %d reserved blocks, on DUT%d \n", p + 1,
                        int(last - first + 1), int(m_PartMaxBlocks[p]), shown(s));
    }
    return true;
}

int MtkFileTrans::MapBlocks() {
    FlashProgAPI* api = m_owner.m_flashapi_p;
    std::vector<bool> selected(m_bFSArea ? m_FS_Start : 0);
    for (UL b = 0; b < selected.size(); ++b) selected[b] = api->BlockEnableGet(1, b) != 0;
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    const u16 active = u16(LM_Phapi::ActiveDUTMaskGet());
    const FsRegionArea area{m_FS_Start, m_region_num, m_FS_Start, m_FS_Start + m_logical_blk_num};
    bool noneLeft = false;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL* map = m_BlockMap[s];
        if (!map) continue;
        const UL dev = m_owner.m_dev_blocks;
        std::fill(map, map + dev, kAllOnes);
        if (Compatible()) MapCode(s, map);
        else MapChain(s, map);
        if (!m_bFSArea) continue;
        const BB_LIST_ENTRY* list = m_owner.m_BadBlkList_p[s].get();
        FsRegionTraces traces;
        if (!m_fdm45) {
            traces.counted = [s](UL r, UL bad, UL) {
                dbgprintf("m_BadBlksInRegion[%d][%d] = %d\n", s, int(r), int(bad));
            };
            traces.pattern = [](UL, UL logical, UL phys, FsRegionTraces::Why) {
                dbgprintf("Make Pattern blk %d ==> %d\n", int(logical), int(phys));
            };
        }
        const FsMapFault f = FsRegionMapper::MapSocket(area, m_FsTable, {list, list ? m_owner.m_BadBlkListed[s] : 0},
                                                       dev, {map, dev}, m_BadBlksInRegion[s], traces);
        if (!(active & (1u << s))) continue;
        if (!CheckSocket(s, selected, noneLeft)) continue;
        bool left = true;
        switch (f.kind) {
            case FsMapFault::None: break;
            case FsMapFault::NoRegion:
                left = m_owner.FailSocketFlagf(
                    s, 0, "FS table value %u of logical block %u names no region (capacity %u), on DUT%d \n",
                    unsigned(f.value), unsigned(f.index), unsigned(f.capacity), shown(s));
                break;
            case FsMapFault::LeavesRegion:
                left = m_owner.FailSocketFlagf(s, 0, "FS region %u has no block left for logical block %u, on DUT%d \n",
                                               unsigned(f.region), unsigned(f.index), shown(s));
                break;
            case FsMapFault::NoPattern:
                left = m_owner.FailSocketFlagf(s, 0, "FS region %u has no good block for its pattern, on DUT%d \n",
                                               unsigned(f.region), shown(s));
                break;
        }
        if (!left) noneLeft = true;
    }
    return noneLeft ? 1 : 0;
}

void MtkFileTrans::BlockNumTranslate(UL block, UL* phys) const {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = Phys(s, block);
        if (phys[s] == kAllOnes) dbgprintf("unused %d blk in %d has called\n", int(block), s);
    }
}

// ---- pages ----

bool MtkFileTrans::FsCodeOnMark() const {
    return m_bFSArea && !(m_fdm45 && m_Version == 2) && FsCodeOnFirstSpareByte(Spare());
}

void MtkFileTrans::PlaceSpare(std::span<u8> bytes, bool fsPage, u32 value) const {
    if (m_fdm45 && m_Version == 2) SetSpareAreaValues_Ver2(bytes, Spare(), fsPage);
    else SetSpareAreaValues(bytes, Spare(), fsPage, value);
}

void MtkFileTrans::HeaderPage(int s, std::span<u8> b) const {
    for (UL c = 0; c < 8; ++c)
        for (UL j = 1; j <= 6; ++j) PutU16(b, 64 * c + 50 + 2 * (j - 1), m_PartSize[0] > j ? u16(Phys(s, j)) : 0);
}

void MtkFileTrans::MarkPage(int s, std::span<u8> b, UL m) const {
    for (UL j = m; j < m + 10; ++j) {
        const UL e = j - m;
        PutU32(b, 8 + 16 * e, m_Codepart_num > j ? Phys(s, m_PartStart[j]) : 0);
        const u8* tag = m_PartMFlag[j] == 1 ? kEnfb : (m_fdm45 && m_PartMRFlag[j] == 2) ? kResb : nullptr;
        if (tag) std::memcpy(b.data() + 12 + 16 * e, tag, 4);
    }
    if (m_fdm45) PutU32(b, 160, m_Codepart_num - m);
    else PutU16(b, 160, u16(m_Codepart_num - 1));
}

void MtkFileTrans::FotaTablePage(int s, std::span<u8> b) const {
    auto entry = [&](UL at, UL j) {
        u32 v[3] = {0, 0, 0};
        if (j < m_Codepart_num) {
            v[0] = Phys(s, m_PartStart[j]);
            v[1] = Phys(s, u64(m_PartStart[j]) + m_PartSize[j] - 1);
            v[2] = m_PartMaxBlocks[j] ? v[0] + m_PartMaxBlocks[j] - 1 : v[1];
        }
        for (int k = 0; k < 3; ++k) PutU32(b, at + 4 * k, v[k]);
    };
    PutU32(b, 4, m_Codepart_num - 2);
    for (UL j = 2; j <= 11; ++j) entry(8 + 12 * (j - 2), j);
    std::memset(b.data() + 128, 0xFF, 16);
    for (UL j = 12; j <= 15; ++j) entry(144 + 12 * (j - 12), j);
    std::memset(b.data() + 192, 0, 268 - 192);
    u32 sum = 0;
    for (UL w = 0; w < 67; ++w) sum += GetU32(b, 4 * w);
    PutU32(b, 268, sum);
}

void MtkFileTrans::PageDataGet(UL block, UL page, BadBlockMgr::DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_owner.BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    const UC* image = buf[0];
    const UL P = m_owner.m_pages_per_blk, n = m_owner.m_mainarea_sz_words / 4;
    PagePlan plan;
    if (block == 0 && page == 0) {
        plan.kind = KIND_HEADER;
    } else if (block < m_FS_Start) {
        if (Compatible() && block == m_PartStart[1] && page == P - 1) {
            plan = {KIND_MARK, 1};
        } else if (!Compatible() && block == m_PartStart[1] && page <= 2) {
            plan.kind = page == 0 ? KIND_FOTA_HEADER : page == 1 ? KIND_FOTA_TABLE : KIND_MARK;
            plan.arg = 2;
        } else {
            for (UL i = 0; i < m_Codepart_num && i < UL(kParts); ++i)
                if (m_PartStart[i] == block && m_PartCodeFlag[i] == 1 && m_PartMFlag[i] == 1) {
                    // The list's last page carries its entries, also when they end at the page's end.
                    if (u64(page) * n <= m_PartSize[i]) plan = {KIND_LIST, i};
                    break;
                }
        }
    } else if (m_bFSArea && page == 0 && block >= m_FS_Start + m_logical_blk_num &&
               block - m_FS_Start - m_logical_blk_num < m_region_num) {
        plan = {KIND_PATTERN, block - m_FS_Start - m_logical_blk_num};
    }

    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (Phys(s, block) == kAllOnes) {  // no block on this socket: it gets no data
            buf[s] = nullptr;
            mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
            continue;
        }
        if (plan.kind == KIND_NONE || !image) continue;
        std::vector<u8>& pb = m_PageBuf[s];
        if (pb.size() < m_owner.m_page_sz_bytes) pb.assign(m_owner.m_page_sz_bytes, 0xFF);
        std::memcpy(pb.data(), image, m_owner.m_page_sz_bytes);
        const std::span<u8> b(pb.data(), m_owner.m_page_sz_bytes);
        switch (plan.kind) {
            case KIND_HEADER:
                HeaderPage(s, b);
                PlaceSpare(b, false, 0);
                break;
            case KIND_MARK:
                MarkPage(s, b, plan.arg);
                PlaceSpare(b, false, 0);
                break;
            case KIND_LIST: {
                const UL i = plan.arg, S = m_PartSize[i];
                const u64 from = u64(page) * n;
                const u64 count = std::min<u64>(n, S - from);
                for (u64 k = from; k < from + count; ++k)
                    PutU32(b, size_t(4 * (k - from)), Phys(s, u64(m_PartStart[i]) + k + 1));
                PlaceSpare(b, false, 0);
                break;
            }
            case KIND_PATTERN: {
                const UL r = plan.arg;
                const u32 v = m_BadBlksInRegion[s][r] + kPatternBase;
                PutU32(b, 64, v);
                PutU32(b, 320, v);
                Trace("m_BadBlksInRegion[%d][%d] = %d (%d)\n", s, int(r), int(m_BadBlksInRegion[s][r]), int(v));
                PlaceSpare(b, true, v);
                break;
            }
            case KIND_FOTA_HEADER:
                std::memcpy(b.data(), kFotaHeader, sizeof kFotaHeader - 1);  // no terminator; the image's spare
                break;
            case KIND_FOTA_TABLE:
                FotaTablePage(s, b);
                PlaceSpare(b, false, 0);
                break;
            case KIND_NONE: break;
        }
        buf[s] = pb.data();
        mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    }
}

}  // namespace mtk
