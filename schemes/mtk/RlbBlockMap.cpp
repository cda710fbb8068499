#include "mtk/RlbBlockMap.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "byteorder.h"
#include "mtk/FsRegionMapper.h"

namespace mtk {

namespace {
constexpr char kTooManyInFs[] = "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n";
constexpr char kFsStart[] = "FS Image start after %d, on DUT%d, currently %d \n";
constexpr char kExtent[] = "Partition %d needs %d blocks, more than its %d reserved blocks, on DUT%d \n";

int shown(int s) { return int(BadBlockMgr::SocketNumChange(UL(s) + 1)); }
}  // namespace

RlbLayout::RlbLayout(BadBlockMgr& owner, const char* file, bool traces)
    : m_reader(owner, file), m_owner(owner), m_file(file), Trace(traces) {}

RlbLayout::~RlbLayout() = default;

bool RlbLayout::Fail(int s, const char* fmt, ...) const {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    if (!(LM_Phapi::ActiveDUTMaskGet() & (1u << s))) return true;  // not in the job: no verdict
    va_list ap;
    va_start(ap, fmt);
    const bool left = m_owner.FailSocketv(s, 1, fmt, ap);
    va_end(ap);
    return left;
}

std::span<const BB_LIST_ENTRY> RlbLayout::List(int s) const {
    const BB_LIST_ENTRY* l = m_owner.m_BadBlkList_p[s].get();
    return {l, l ? m_owner.m_BadBlkListed[s] : 0};
}

bool RlbLayout::Listed(int s, UL block) const {
    for (const BB_LIST_ENTRY& e : List(s))
        if (e.block == block) return true;
    return false;
}

u64 RlbLayout::Good(int s, u64 n) const { return FsRegionMapper::NthGood(List(s), 0, UL(n)); }

void RlbLayout::Put(UL* map, u64 block, u64 phys) const {
    const UL D = m_owner.m_dev_blocks;
    if (block < D) map[block] = phys < D ? UL(phys) : kAllOnes;
}

UL RlbLayout::Phys(int s, u64 block) const {
    return (m_dwBlockMap[s] && block < m_owner.m_dev_blocks) ? m_dwBlockMap[s][block] : kAllOnes;
}

void RlbLayout::BlockNumTranslate(UL block, UL* phys) const {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = Phys(s, block);
    if (phys[0] == kAllOnes) Trace("unused %d blk has called\n", int(block));
}

void RlbLayout::ClearRecords() {
    const size_t M = m_owner.m_BlkBadMax;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_RemapRecord[s]) std::memset(static_cast<void*>(m_RemapRecord[s]), 0xFF, sizeof(RemapRecord) * M);
        m_RemapCount[s] = 0;
    }
}

std::span<const RlbLayout::RemapRecord> RlbLayout::Records(int s) const {
    return {m_RemapRecord[s], m_RemapRecord[s] ? m_RemapCount[s] : 0};
}

// ---- the image's tables ----

void RlbLayout::ReadFmd4Table() {
    const UL N = m_logical_blk_num;
    std::vector<u8> raw(size_t(N) * 4);
    m_reader.Raw(u64(m_MapTableOffset) + 4, raw, "the FMD 4 map table");
    m_reader.Swap16(raw);
    m_Fmd4Table.assign(N, 0);
    for (UL i = 0; i < N; ++i) {
        m_Fmd4Table[i] = bo::load_le32(&raw[4 * size_t(i)]);
        if (i && m_Fmd4Table[i] < m_Fmd4Table[i - 1])
            m_owner.Raisef(552, __LINE__, m_file, "FMD 4 map table entry %u (%u) is below the one before it (%u).",
                           unsigned(i), unsigned(m_Fmd4Table[i]), unsigned(m_Fmd4Table[i - 1]));
    }
}

void RlbLayout::ReadFmd5Table() {
    const UL D = m_owner.m_dev_blocks;
    std::vector<u8> raw(size_t(D) * 4);
    const u64 got = m_reader.TryData(u64(m_MapTableOffset) + 4, raw) / 4;
    m_reader.Swap16({raw.data(), size_t(got) * 4});
    m_Fmd5Table.assign(size_t(got), 0);
    for (u64 i = 0; i < got; ++i) m_Fmd5Table[i] = bo::load_le32(&raw[4 * size_t(i)]);
}

UL RlbLayout::GetBlkDataInFile(UL i) const {
    if (i >= m_Fmd5Table.size()) return kAllOnes;
    const UL v = m_Fmd5Table[i];
    if (v >= m_owner.m_dev_blocks)
        m_owner.Raisef(552, __LINE__, m_file, "FMD 5 map table entry %u names block %u, beyond the device.",
                       unsigned(i), unsigned(v));
    return v;
}

std::vector<std::pair<UL, UL>> RlbLayout::Disks() const {
    std::vector<std::pair<UL, UL>> d;
    if (Mode() != 1) {
        d.emplace_back(m_FS_Start_L, m_logical_blk_num);
        return d;
    }
    for (UL k = 0; k < m_num_fs_partitions && m_num_code_partitions + k < UL(kParts); ++k)
        d.emplace_back(m_dwPartitionStartBlock[m_num_code_partitions + k],
                       m_dwPartitionSize[m_num_code_partitions + k]);
    return d;
}

RlbLayout::Fmd5Region RlbLayout::ReadRegion(UL head, UL region, UL diskStart, UL diskBlocks, UL off) const {
    const UL D = m_owner.m_dev_blocks;
    const u64 Bb = u64(m_owner.m_pages_per_blk) * m_owner.m_page_sz_bytes;
    char what[80];
    std::snprintf(what, sizeof what, "the header of FS region %u at block %u", unsigned(region), unsigned(head));
    u8 hdr[kHeaderBytes];
    m_reader.Raw(u64(head) * Bb, hdr, what);
    m_reader.Swap16(hdr);
    Fmd5Region g;
    g.head = head;
    g.LeadBlkNum = bo::load_le32(hdr + 0);
    g.GroupNum = bo::load_le32(hdr + 4);
    g.PhysicalBlkNum = bo::load_le32(hdr + 8);
    g.DataBlknum = bo::load_le32(hdr + 12);
    g.RvdBlkStartAddr = bo::load_le32(hdr + 20);
    g.RvdBlkStartLogAddr = bo::load_le32(hdr + 24);
    g.mapping_table_size = bo::load_le32(hdr + 28);
    const unsigned r = unsigned(region), h = unsigned(head);
    if (g.GroupNum == 0) m_owner.Raisef(552, __LINE__, m_file, "FS region %u at block %u: GroupNum is 0.", r, h);
    if (g.DataBlknum > g.PhysicalBlkNum)
        m_owner.Raisef(552, __LINE__, m_file, "FS region %u at block %u: DataBlknum %u above PhysicalBlkNum %u.", r, h,
                       unsigned(g.DataBlknum), unsigned(g.PhysicalBlkNum));
    if (g.RvdBlkStartAddr < g.DataBlknum || g.RvdBlkStartAddr >= g.PhysicalBlkNum)
        m_owner.Raisef(552, __LINE__, m_file,
                       "FS region %u at block %u: RvdBlkStartAddr %u outside the reserved entries %u to %u.", r, h,
                       unsigned(g.RvdBlkStartAddr), unsigned(g.DataBlknum), unsigned(g.PhysicalBlkNum));
    if (kHeaderBytes + 4 * u64(g.PhysicalBlkNum) > Bb)
        m_owner.Raisef(552, __LINE__, m_file, "FS region %u at block %u: its %u entries leave the block.", r, h,
                       unsigned(g.PhysicalBlkNum));
    const u64 blocks = u64(g.LeadBlkNum) + g.DataBlknum + 1;
    if (off + blocks > diskBlocks)
        m_owner.Raisef(552, __LINE__, m_file,
                       "FS region %u at block %u: its %" PRIu64 " blocks run past its disk (%u blocks from %u).", r, h,
                       blocks, unsigned(diskBlocks), unsigned(diskStart));
    if (head + blocks > std::min(m_owner.m_img_blocks, D))
        m_owner.Raisef(552, __LINE__, m_file, "FS region %u at block %u: its %" PRIu64 " blocks run past the image.", r,
                       h, blocks);
    std::snprintf(what, sizeof what, "the entry table of FS region %u at block %u", r, h);
    std::vector<u8> raw(size_t(g.PhysicalBlkNum) * 4);
    m_reader.Raw(u64(head) * Bb + kHeaderBytes, raw, what);
    m_reader.Swap16(raw);
    g.entries.resize(g.PhysicalBlkNum);
    for (UL k = 0; k < g.PhysicalBlkNum; ++k) {
        const UL e = bo::load_le32(&raw[4 * size_t(k)]);
        g.entries[k] = e;
        const bool read = k < g.DataBlknum || k >= g.RvdBlkStartAddr;  // the entries the mapping takes
        if (read && (e >> 8) >= D)
            m_owner.Raisef(552, __LINE__, m_file,
                           "FS region %u at block %u: entry %u names block %u, beyond the device.", r, h, unsigned(k),
                           unsigned(e >> 8));
    }
    return g;
}

void RlbLayout::MakeFSData() {
    Trace("BBMgr_MTK_RLB: MakeFSData\n");
    m_Fmd5Regions.clear();
    const std::vector<std::pair<UL, UL>> disks = Disks();
    for (size_t d = 0; d < disks.size(); ++d) {
        const auto [start, blocks] = disks[d];
        for (u64 off = 0; off < blocks;) {
            Fmd5Region g = ReadRegion(UL(start + off), UL(m_Fmd5Regions.size()), start, blocks, UL(off));
            g.disk = UL(d);
            off += u64(g.LeadBlkNum) + g.DataBlknum + 1;
            m_Fmd5Regions.push_back(std::move(g));
        }
    }
    FlashProgAPI* api = m_owner.m_flashapi_p;
    for (const Fmd5Region& g : m_Fmd5Regions) {
        for (UL b = g.head; b < g.MapBlock(); ++b) api->BlockEnableSet(1, b, 0);
        api->BlockEnableSet(1, g.MapBlock(), 1);
        if (m_commitPerRegion) api->BlockEnableCommit();
    }
    if (!m_commitPerRegion) api->BlockEnableCommit();
    const UL R = UL(m_Fmd5Regions.size());
    m_region_num = R;
    Trace("m_region_num = %d \n", int(R));
    m_remapBlkBuf.reset();
    m_logical_remap_blk = nullptr;
    if (R) m_logical_remap_blk = m_owner.HostAlloc<RemapBlk>(m_remapBlkBuf, R, 0xFF, __LINE__, m_file);
    for (UL r = 0; r < R; ++r) {
        m_logical_remap_blk[r] = {m_Fmd5Regions[r].MapBlock(), m_Fmd5Regions[r].mapping_table_size};
        Trace("m_logical_remap_blk[%d].log_blk_num = %d \n", int(r), int(m_logical_remap_blk[r].log_blk_num));
        Trace("m_logical_remap_blk[%d].mapping_table_size = %d \n", int(r),
              int(m_logical_remap_blk[r].mapping_table_size));
    }
}

// ---- power-up ----

int RlbLayout::FsBadBlockLimit() {
    if (Mode() == 1 || !m_bFS) return 0;
    const FsRegionArea area{m_FS_Start_P, m_region_num, 0, 0};
    const UL allowed = FsRegionMapper::Allowance(area, m_logical_blk_num);
    int result = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const UL bad = FsRegionMapper::AreaBad(List(s), area);
        if (bad > allowed && !Fail(s, kTooManyInFs, int(bad), shown(s), int(allowed))) result = 1;
    }
    return result;
}

// Partitions q = from .. C - 1 one after the other: each from one above the
// last block of partition q - 1, or from its first block plus its reserve.
void RlbLayout::Fmd4Chain(int s, int from, bool& failed, bool& noneLeft) {
    UL* map = m_dwBlockMap[s];
    const UL D = m_owner.m_dev_blocks;
    for (int q = from; q < int(m_num_code_partitions); ++q) {
        const int p = q - 1;
        const UL start = m_dwPartitionStartBlock[p], size = m_dwPartitionSize[p], max = m_dwPartitionMaxblocks[p];
        const UL first = Phys(s, start), last = Phys(s, u64(start) + size - 1);
        u64 F;
        if (max == 0) {
            if (last == kAllOnes) continue;  // nothing to follow
            F = u64(last) + 1;
        } else {
            if (first == kAllOnes) continue;
            F = u64(first) + max;
            // Its blocks must stay inside the reserve, or partition q would take them.
            if (size && last != kAllOnes && last >= F) {
                failed = true;
                if (!Fail(s, kExtent, p, int(last - first + 1), int(max), shown(s))) noneLeft = true;
                return;
            }
        }
        const u64 qs = m_dwPartitionStartBlock[q];
        for (u64 k = 0; k < m_dwPartitionSize[q] && qs + k < D; ++k)
            Put(map, qs + k, FsRegionMapper::NthGood(List(s), F, UL(k)));
    }
}

bool RlbLayout::Fmd4Code(int s, bool& noneLeft) {
    UL* map = m_dwBlockMap[s];
    const UL D = m_owner.m_dev_blocks, P0 = m_FirstCodeBlock, C = m_num_code_partitions;
    auto range = [&](u64 from, u64 to, u64 shift) {
        for (u64 b = std::max<u64>(from, P0); b < to && b < D; ++b) Put(map, b, Good(s, b - P0 + shift));
    };
    auto firstReserving = [&](UL lo) {
        for (UL p = lo; p < C; ++p)
            if (m_dwPartitionMaxblocks[p] != 0) return p;
        return C;
    };
    bool failed = false;
    switch (Mode()) {
        case 3: range(P0, m_FS_Start_L, 0); break;
        case 2: {
            const UL p = firstReserving(2);
            range(P0, p == C ? m_FS_Start_L : m_dwPartitionStartBlock[p], 0);
            Fmd4Chain(s, int(p), failed, noneLeft);
            break;
        }
        case 1: {
            const UL p = firstReserving(4);
            const UL s3 = m_dwPartitionStartBlock[3];
            range(P0, s3, 0);
            range(s3, p == C ? m_FS_Start_L : m_dwPartitionStartBlock[p], 5);  // five good blocks stay free
            Fmd4Chain(s, int(p), failed, noneLeft);
            break;
        }
        default:  // layout mode 0 places no code block (refused at Initialize)
            break;
    }
    return !failed;
}

bool RlbLayout::Fmd4Fs(int s, bool& noneLeft) {
    UL* map = m_dwBlockMap[s];
    const UL D = m_owner.m_dev_blocks;
    auto fail = [&](const char* fmt, auto... args) {
        if (!Fail(s, fmt, args...)) noneLeft = true;
        return false;
    };
    if (Mode() != 1) {
        // The last code block placed must lie below the file-system regions.
        UL last = kAllOnes;
        for (UL b = 0; b < D; ++b)
            if (map[b] != kAllOnes) last = map[b];
        if (last != kAllOnes && last >= m_FS_Start_P) return fail(kFsStart, int(m_FS_Start_P), shown(s), int(last));
    }
    if (Mode() == 1) return fail("%s", "Format 3 does not use FMD4x \n");
    Trace("m_FS_Start_L  = %d, m_logical_blk_num = %d, m_FS_Start_P  = %d\n", int(m_FS_Start_L), int(m_logical_blk_num),
          int(m_FS_Start_P));
    const FsRegionArea area{m_FS_Start_P, m_region_num, m_FS_Start_L, m_FS_Start_L + m_logical_blk_num};
    FsRegionTraces traces;
    traces.counted = [&](UL r, UL bad, UL capacity) {
        Trace("m_BadBlksInRegion[%d][%d] = %d\n", s, int(r), int(bad));
        Trace("logical_blk_Offset[%d] = %d\n", int(r), int(capacity));
        Trace("region_start[%d] = %d\n", int(r), int(m_FS_Start_P + kRegionBlocks * r));
    };
    traces.pattern = [&](UL r, UL logical, UL phys, FsRegionTraces::Why why) {
        const char* fmt = why == FsRegionTraces::NoData ? "No DATA Make Pattern blk for region%d : %d ==> %d\n"
                          : why == FsRegionTraces::Last ? "LAST Make Pattern blk for region%d : %d ==> %d\n"
                                                        : "Make Pattern blk for region%d : %d ==> %d\n";
        Trace(fmt, int(r), int(logical), int(phys));
    };
    m_BadBlksInRegion[s].resize(m_region_num);
    const FsMapFault f = FsRegionMapper::MapSocket(area, m_Fmd4Table, List(s), D, {map, D}, m_BadBlksInRegion[s],
                                                   traces);
    switch (f.kind) {
        case FsMapFault::None: return true;
        case FsMapFault::NoRegion:
            return fail("FMD 4 map table entry %u (%u) lies beyond the FS capacity %u, on DUT%d \n", unsigned(f.index),
                        unsigned(f.value), unsigned(f.capacity), shown(s));
        case FsMapFault::LeavesRegion:
            return fail("FS region %u has no block left for logical block %u, on DUT%d \n", unsigned(f.region),
                        unsigned(f.index), shown(s));
        case FsMapFault::NoPattern:
            return fail("FS region %u has no good block for its pattern, on DUT%d \n", unsigned(f.region), shown(s));
    }
    return true;
}

int RlbLayout::FMD4MapBlocks() {
    bool noneLeft = false;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL* map = m_dwBlockMap[s];
        if (!map) continue;
        std::fill(map, map + m_owner.m_dev_blocks, kAllOnes);
        if (!Fmd4Code(s, noneLeft)) continue;
        if (m_bFS) Fmd4Fs(s, noneLeft);
    }
    return noneLeft ? 1 : 0;
}

bool RlbLayout::Fmd5Code(int s, bool& noneLeft) {
    UL* map = m_dwBlockMap[s];
    UL* idx = m_dwBlockTableIdx[s];
    const UL D = m_owner.m_dev_blocks, P0 = m_FirstCodeBlock, C = m_num_code_partitions;
    auto fail = [&](const char* fmt, auto... args) {
        if (!Fail(s, fmt, args...)) noneLeft = true;
        return false;
    };
    for (u64 b = P0; b < u64(P0) + m_dwPartitionSize[0] && b < D; ++b) {
        Put(map, b, Good(s, b - P0));
        Trace("m_dwBlockMap[%d][%d] = %d \n", s, int(b), int(map[b]));
    }
    const UL last0 = Phys(s, u64(P0) + m_dwPartitionSize[0] - 1);
    const UL T = UL(m_Fmd5Table.size());
    UL i = 0;
    while (i < T && GetBlkDataInFile(i) != last0) ++i;
    if (i == T)
        return fail("FMD 5 map table holds no entry for block %u, the last of partition 0, on DUT%d \n",
                    unsigned(last0), shown(s));
    u64 remap = u64(i) + 1;
    Trace("remap_idx = %d, m_dwPartitionStartBlock[1] = %d, fs_start_blk = %d \n", int(remap),
          int(m_dwPartitionStartBlock[1]), int(m_FS_Start_L));
    auto tableIdx = [&](u64 block) { return (idx && block < D) ? idx[block] : kAllOnes; };
    for (UL q = 1; q < C; ++q) {
        const UL ps = m_dwPartitionStartBlock[q - 1], psz = m_dwPartitionSize[q - 1],
                 pmax = m_dwPartitionMaxblocks[q - 1];
        if (q >= 2 && pmax != 0) {
            const UL first = tableIdx(ps), last = tableIdx(u64(ps) + psz - 1);
            remap = u64(first) + pmax;
            // Its entries must stay inside the reserve, or partition q would take them.
            if (psz && first != kAllOnes && last != kAllOnes && last >= remap)
                return fail(kExtent, int(q - 1), int(last - first + 1), int(pmax), shown(s));
        }
        if (u64(m_dwPartitionStartBlock[3]) == u64(ps) + psz) remap += 5;
        const u64 qs = m_dwPartitionStartBlock[q];
        for (u64 k = 0; k < m_dwPartitionSize[q] && qs + k < D; ++k) {
            UL t = kAllOnes;
            for (;; ++remap) {
                if (remap >= T)
                    return fail("FMD 5 map table ends at entry %u before image block %u, on DUT%d \n", unsigned(T),
                                unsigned(qs + k), shown(s));
                t = GetBlkDataInFile(UL(remap));
                if (!Listed(s, t)) break;
            }
            Put(map, qs + k, t);
            if (idx) idx[qs + k] = UL(remap);
            ++remap;
        }
    }
    return true;
}

bool RlbLayout::Fmd5Fs(int s, bool& noneLeft) {
    UL* map = m_dwBlockMap[s];
    const UL M = m_owner.m_BlkBadMax;
    auto fail = [&](const char* fmt, auto... args) {
        if (!Fail(s, fmt, args...)) noneLeft = true;
        return false;
    };
    if (m_clearRecordsAtMap) {
        if (m_RemapRecord[s]) std::memset(static_cast<void*>(m_RemapRecord[s]), 0xFF, sizeof(RemapRecord) * size_t(M));
        m_RemapCount[s] = 0;
    }
    const std::vector<std::pair<UL, UL>> disks = Disks();
    for (size_t d = 0; d < disks.size(); ++d) {
        Trace("disk_loop = %d\n", int(d));
        Trace("disk_start = %d, disk_num_blks = %d, \n", int(disks[d].first), int(disks[d].second));
        for (UL region = 0; region < m_Fmd5Regions.size(); ++region) {  // regions counted over all disks
            const Fmd5Region& g = m_Fmd5Regions[region];
            if (g.disk != d) continue;
            Trace("Region.GroupNum = %d\n", int(g.GroupNum));
            Trace("PhysicalBlkNum = %d, DataBlknum = %d\n", int(g.PhysicalBlkNum), int(g.DataBlknum));
            Trace("RvdBlkStartLogAddr = %d, RvdBlkStartAddr = %d\n", int(g.RvdBlkStartLogAddr), int(g.RvdBlkStartAddr));
            Trace("Region.DataBlknum = %d\n", int(g.DataBlknum));
            const UL m = g.MapBlock();
            std::vector<UL> next(256, g.RvdBlkStartAddr);  // RvdBlkIdx: per group its next reserved entry
            for (UL j = 0; j < g.DataBlknum; ++j) {
                const UL gr = g.entries[j] & 0xFF;
                UL cur = g.entries[j] >> 8;
                Put(map, u64(m) + 1 + j, cur);
                while (Listed(s, cur)) {
                    UL k = next[gr];
                    while (k < g.PhysicalBlkNum && (g.entries[k] & 0xFF) != gr) ++k;
                    if (k >= g.PhysicalBlkNum)
                        return fail(
                            "FS region %u has no reserved block of group %u left for data block %u, on DUT%d \n",
                            unsigned(region), unsigned(gr), unsigned(j), shown(s));
                    if (m_RemapCount[s] >= M || !m_RemapRecord[s])
                        return fail("FS region %u needs more than %u replacement records, on DUT%d \n",
                                    unsigned(region), unsigned(M), shown(s));
                    cur = g.entries[k] >> 8;
                    Put(map, u64(m) + 1 + j, cur);
                    const UL row = k / g.GroupNum;
                    m_RemapRecord[s][m_RemapCount[s]++] = {u8(region), u16(j), u8(gr), u16(row + 1), u16(row)};
                    next[gr] = k + 1;
                }
                if (j == 0 && g.disk == 0 && m_FS_Start_P > cur)
                    fail(kFsStart, int(m_FS_Start_P), shown(s), int(cur));  // the walk goes on
            }
            // The map block: from the table's end down, a good entry of group 0
            // above the group's next reserved entry.
            bool found = false;
            UL blk = kAllOnes;
            for (s64 k = s64(g.PhysicalBlkNum) - 1; k > s64(next[0]); --k) {
                Trace("remap_idx = %d  RvdBlkIdx[0]  = %d \n", int(k), int(next[0]));
                const UL e = g.entries[size_t(k)];
                if (Listed(s, e >> 8)) continue;
                Trace("physical_blk = %d  \n", int(e));
                if ((e & 0xFF) == 0) {
                    found = true;
                    blk = e >> 8;
                    break;
                }
            }
            if (!found) {
                fail("Found too many bad blocks on DUT%d, Can not allocate FS remap block \n", shown(s));
                continue;
            }
            Put(map, m, blk);
            Trace("FS map block : m_dwBlockMap[%d][%d] = %d  \n", s, int(m), int(blk));
        }
    }
    return true;
}

int RlbLayout::FMD5MapBlocks() {
    bool noneLeft = false;
    const UL D = m_owner.m_dev_blocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL* map = m_dwBlockMap[s];
        if (!map) continue;
        std::fill(map, map + D, kAllOnes);
        if (m_dwBlockTableIdx[s]) std::fill(m_dwBlockTableIdx[s], m_dwBlockTableIdx[s] + D, kAllOnes);
        if (!Fmd5Code(s, noneLeft)) continue;
        if (m_bFS) Fmd5Fs(s, noneLeft);
    }
    return noneLeft ? 1 : 0;
}

}  // namespace mtk
