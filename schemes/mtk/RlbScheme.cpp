/*
 * Swaps chosen pages of a flash image for pages that carry the block placement found on the socket
 * being programmed. Initialize loads settings and image tables into the members of RlbLayout,
 * chooses the blocks to program and checks the geometry. At power-up BadBlocksReadNotify has the
 * maps rebuilt from the bad-block lists. PageDataGet then asks Match what kind of page it holds,
 * and a builder patches one copy per socket with numbers from Val or Phys, so the maps must stand
 * before the first generated page is requested. The m_v306 flag switches several steps between two
 * variants.
 */
#include "mtk/RlbScheme.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "mtk/FsRegionMapper.h"
#include "mtk/MtkFields.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"ECC Version",
                                                  "Ex-Header Addr",
                                                  "Ex-Header Block",
                                                  "FMD Version",
                                                  "Feature set",
                                                  "FielSystem Start Block",
                                                  "FielSystem Start Physical Block",
                                                  "FileSystem Physical number of Blocks",
                                                  "MTK Partition %d Attribute",
                                                  "MTK Partition %d Max Blks",
                                                  "MTK Partition %d Size",
                                                  "MTK Partition %d Start",
                                                  "Map Table Offset",
                                                  "Max Partitions"};

namespace mtk {

namespace {
constexpr char kListHeader[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";  // 31 characters, no terminating zero
constexpr UL kMaxFsRegions = 256;  // the FS mapping-table rows take an 8-bit region number
constexpr UL kGroups = 8;          // the groups of a mapping table's trailer
constexpr UL kTrailer = 16;
}  // namespace

// The base class takes !v306 as its trace switch, so the v306 variant prints no mapping lines. The
// two members set below choose when block selections are committed and when replacement records
// are cleared.
RlbScheme::RlbScheme(BadBlockMgr& owner, const char* file, bool v306)
    : RlbLayout(owner, file, !v306), m_v306(v306), m_fileText(file) {
    m_commitPerRegion = v306;
    m_clearRecordsAtMap = !v306;
}

// ---- Initialize ----

// Every setting the layout mode reads is required.
void RlbScheme::ReadSettings() {
    BadBlockMgr& o = m_owner;
    const char* const f = m_fileText;
    const UL D = o.m_dev_blocks;
    o.SFValueGetPrivate("FMD Version", &m_FmdVersion, __LINE__, f);
    o.SFValueGetPrivate("ECC Version", &m_EccVersion, __LINE__, f);
    o.SFValueGetPrivate("Feature set", &m_Feature, __LINE__, f);
    o.SFValueGetPrivate("Map Table Offset", &m_MapTableOffset, __LINE__, f);
    Trace("m_Feature = 0x%4X\n", unsigned(m_Feature));
    Trace("FMD Version = 0x%4X\n", unsigned(m_FmdVersion));
    // The mode is the low two bits of the feature set: 0x13 gives mode 3. The checks and branches
    // below depend on it, so the feature set has to be read first.
    const UL mode = Mode();
    if (mode == 0 && !Fmd5())
        m_owner.Raisef(553, __LINE__, m_file, "Feature set 0x%X: layout mode 0 places no code block with FMD 4.",
                       unsigned(m_Feature));

    // Values a mode does not read stay 0: no file-system area, no region.
    m_bFS = false;
    // With the area start at the device size, a layout without a file system treats each device
    // block as lying before it: Match takes its code branch, and SelectBlocks excludes everything
    // behind the last code partition.
    m_FS_Start_L = D;
    m_FS_Start_P = m_FSPhysBlocks = m_region_num = m_logical_blk_num = 0;
    if (mode == 1) {
        UL ex = 0;
        o.SFValueGetPrivate("Ex-Header Block", &ex, __LINE__, f);
        o.SFValueGetPrivate("Ex-Header Addr", &m_ex_addr, __LINE__, f);
        // One setting carries both ex-header blocks: 0x00050001 gives block 1 from the low half
        // and block 5 from the high half.
        m_ex_header0 = US(ex & 0xFFFF);
        m_ex_header1 = US(ex >> 16);
        Trace("m_ex_header0 = 0x%4X\n", unsigned(m_ex_header0));
        Trace("m_ex_header1 = 0x%4X\n", unsigned(m_ex_header1));
        Trace("m_ex_addr = 0x%4X\n", unsigned(m_ex_addr));
        if (m_v306) m_ExHeader[0].assign(kExHeaderBytes, 0xFF);  // one buffer shared by the sockets
    } else {
        UL fs = kAllOnes;
        o.SFValueGetPrivate("FielSystem Start Block", &fs, __LINE__, f);
        // An all-ones start block means that the image has no file system. The map table's count
        // and the two physical settings are then not read and their members stay 0.
        if (fs != kAllOnes) {
            m_bFS = true;
            m_FS_Start_L = fs;
            m_logical_blk_num = m_reader.RawU32(m_MapTableOffset, "the map table's count");
            o.SFValueGetPrivate("FielSystem Start Physical Block", &m_FS_Start_P, __LINE__, f);
            o.SFValueGetPrivate("FileSystem Physical number of Blocks", &m_FSPhysBlocks, __LINE__, f);
            // Regions are whole groups of 256 blocks; a remainder is dropped, so 1030 physical
            // blocks give 4 regions.
            m_region_num = m_FSPhysBlocks >> 8;
            if (!Fmd5()) {
                // Both checks calculate in 64 bits, so that a large start block or region count
                // cannot wrap round and pass.
                const u64 R = m_region_num;
                if (u64(m_FS_Start_P) + u64(kRegionBlocks) * R > D)
                    m_owner.Raisef(553, __LINE__, m_file, "FS area of %u regions from block %u exceeds device size.",
                                   unsigned(R), unsigned(m_FS_Start_P));
                if (u64(m_logical_blk_num) > u64(kRegionOffers) * R)
                    m_owner.Raisef(553, __LINE__, m_file, "FS logical blocks %u exceed %u x %u FS regions.",
                                   unsigned(m_logical_blk_num), unsigned(kRegionOffers), unsigned(R));
            }
        }
    }

    UL N = 0;
    o.SFValueGetPrivate("Max Partitions", &N, __LINE__, f);
    if (N == 0) o.Raise(553, __LINE__, f, "Image Error: Number of Partitions set to 0.");
    if (N > UL(kParts))
        m_owner.Raisef(553, __LINE__, m_file, "Max Partitions %u exceeds the %d partition entries.", unsigned(N),
                       kParts);
    m_num_code_partitions = N;
    UL* const tables[] = {m_dwPartitionStartBlock, m_dwPartitionSize, m_dwPartitionAttribute, m_dwPartitionMaxblocks};
    static const char* const kKinds[] = {"Start", "Size", "Attribute", "Max Blks"};
    // Entries past the partition count must be zero, not left from an earlier Initialize: ListPage
    // looks at the attributes of partitions up to index 11 whatever the count is.
    for (UL* t : tables) std::memset(t, 0, sizeof(UL) * kParts);
    bool fsFound = false;
    for (UL i = 0; i < N; ++i) {
        for (int k = 0; k < 4; ++k) {
            char name[64];
            std::snprintf(name, sizeof name, "MTK Partition %u %s", unsigned(i), kKinds[k]);
            o.SFValueGetPrivate(name, &tables[k][i], __LINE__, f);
        }
        // A start of all ones passes this check, and so does one equal to the device size.
        // SelectBlocks compares with the device size again before it selects a start block.
        if (m_dwPartitionStartBlock[i] != kAllOnes && m_dwPartitionStartBlock[i] > D)
            o.Raise(553, __LINE__, f, "Partition Address exceeds device size.");
        // In mode 1 the first partition with attribute bit 0x04 ends the code partitions. With 8
        // partitions and the bit first set in partition 6, there are 6 code and 2 file-system
        // partitions; fsFound keeps a later partition with the bit from moving the border.
        if (mode == 1 && !fsFound && (m_dwPartitionAttribute[i] & 0x04)) {
            fsFound = true;
            m_num_code_partitions = i;
            m_bFS = true;
        }
        Trace("m_dwPartitionMaxblocks[%d] = %4X, MFlash = %X\n", int(i), unsigned(m_dwPartitionMaxblocks[i]),
              unsigned(m_dwPartitionAttribute[i] & 1));
    }
    m_FirstCodeBlock = m_dwPartitionStartBlock[0];
    m_num_fs_partitions = N - m_num_code_partitions;
    Trace("max_partitions = %d, m_num_code_partitions = %d, m_num_fs_partitions = %d\n", int(N),
          int(m_num_code_partitions), int(m_num_fs_partitions));
    // The layout modes map through partitions 3 (mode 1) and 1 (mode 2).
    const UL C = m_num_code_partitions, needed = mode == 1 ? 4 : mode == 2 ? 2 : 0;
    // This tests the count after the cut made in the loop, not the "Max Partitions" setting,
    // because the page builders index by code partition.
    if (C < needed)
        m_owner.Raisef(553, __LINE__, m_file, "Layout mode %u needs %u code partitions, %u given.", unsigned(mode),
                       unsigned(needed), unsigned(C));
}

// Existing map buffers are kept, so a second Initialize allocates only what is still missing,
// while the page buffers are refilled with 0xFF. The table-index maps are needed by Val with FMD 5
// alone.
void RlbScheme::Allocate() {
    const UL D = m_owner.m_dev_blocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_dwBlockMap[s]) m_dwBlockMap[s] = m_owner.HostAlloc<UL>(m_mapBuf[s], D, 0xFF, __LINE__, m_file);
        m_PageBuf[s].assign(m_owner.m_page_sz_bytes, 0xFF);
        if (Fmd5() && !m_dwBlockTableIdx[s])
            m_dwBlockTableIdx[s] = m_owner.HostAlloc<UL>(m_tableIdxBuf[s], D, 0xFF, __LINE__, m_file);
    }
}

void RlbScheme::ReadImageTables() {
    if (Fmd5()) {
        ReadFmd5Table();
        return;
    }
    const UL Bp = m_owner.m_page_sz_bytes;
    // The pattern page starts as all 0xFF and keeps that value when there is no file-system area
    // or the layout mode is 1.
    m_pattern_data.assign(Bp, 0xFF);
    if (!m_bFS || Mode() == 1) return;  // no pattern page, no table
    // The image page that precedes the map table.
    if (m_MapTableOffset < Bp)
        m_owner.Raisef(552, __LINE__, m_file, "Map Table Offset %u leaves no page before the map table.",
                       unsigned(m_MapTableOffset));
    // The subtraction cannot wrap after the check above. With pages of 2112 bytes and a table at
    // offset 4224, the pattern page is read from raw offset 2112.
    const UL at = m_MapTableOffset - Bp;
    m_reader.Raw(at, m_pattern_data, "the page before the map table");
    Trace("Make m_pattern_data : %4X\n", unsigned(at));
    ReadFmd4Table();
}

// Decides which blocks are programmed, in an order that matters: blocks before the first code
// partition are taken out, then the file-system area is settled, then the code partitions select
// their first blocks and drop the gaps behind them. The last gap ends at m_FS_Start_L, so that
// value must be final before the partition loop.
void RlbScheme::SelectBlocks() {
    FlashProgAPI* api = m_owner.m_flashapi_p;
    const UL D = m_owner.m_dev_blocks, C = m_num_code_partitions, M = m_owner.m_BlkBadMax;
    for (UL b = 0; b < m_FirstCodeBlock && b < D; ++b) {
        api->BlockEnableSet(1, b, 0);
        Trace("header_blk = %d does not programmed\n", int(b));
    }
    api->BlockEnableCommit();
    if (m_bFS) {
        if (Fmd5()) {
            // Mode 1 has no start setting of its own for the area: it begins at the first
            // partition that is not code. MakeFSData and the gap loop below rely on it.
            if (Mode() == 1) m_FS_Start_L = m_dwPartitionStartBlock[C];
            Trace("Make MakeFSData\n");
            MakeFSData();
        } else {
            // The pattern blocks follow the logical blocks, one per region, and whatever comes
            // after them is excluded. Match recognises pattern pages by the same sum, so the two
            // places must be changed together.
            const u64 patterns = u64(m_FS_Start_L) + m_logical_blk_num;
            for (u64 j = 0; j < m_region_num && patterns + j < D; ++j) {
                api->BlockEnableSet(1, UL(patterns + j), 1);
                Trace("pattern block %d programmed\n", int(patterns + j));
            }
            api->BlockEnableCommit();
            for (u64 b = patterns + m_region_num; b < D; ++b) api->BlockEnableSet(1, UL(b), 0);
            api->BlockEnableCommit();
        }
        Trace("Make m_dwReMapIndex\n");
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            // The record buffer holds m_BlkBadMax records; when that limit is 0 nothing is
            // allocated and the pointer stays null.
            if (Fmd5() && !m_RemapRecord[s] && M)
                m_RemapRecord[s] = m_owner.HostAlloc<RemapRecord>(m_recordBuf[s], M, 0xFF, __LINE__, m_file);
            if (!Fmd5()) m_BadBlksInRegion[s].assign(m_region_num, 0);
        }
    }
    for (UL i = 0; i < C; ++i) {
        const UL start = m_dwPartitionStartBlock[i];
        if (start < D) api->BlockEnableSet(1, start, 1);
        Trace("m_dwPartitionStartBlock %d programmed\n", int(start));
        const u64 end = u64(start) + m_dwPartitionSize[i];
        // The gap runs from the end of this partition to the start of the next, or to the
        // file-system area after the last one. A partition at 10 with size 5 followed by one at 20
        // excludes blocks 15 to 19.
        const UL next = i + 1 < C ? m_dwPartitionStartBlock[i + 1] : m_FS_Start_L;
        for (u64 b = end; b < next && b < D; ++b) api->BlockEnableSet(1, UL(b), 0);
        Trace("part_end = %d ~ next_st = %d does not programmed\n", int(end), int(next));
        if (m_v306) api->BlockEnableCommit();
    }
    api->BlockEnableCommit();
}

// What the page builders need of the geometry, the ex-header and the FS
// mapping tables; the pages would otherwise be written past their ends.
void RlbScheme::CheckPages() {
    const BadBlockMgr& o = m_owner;
    const UL Bm = o.m_mainarea_sz_bytes, Bp = o.m_page_sz_bytes, P = o.m_pages_per_blk;
    if (!SpareFits(m_spare))
        m_owner.Raisef(553, __LINE__, m_file,
                       "Pages of %u + %u bytes are too small for the generated pages' spare areas.", unsigned(Bm),
                       unsigned(Bp - Bm));
    if (Mode() != 1) return;
    // Both ex-header blocks are read from the image and also placed on the device, so the smaller
    // of the two sizes is the limit.
    const UL I = std::min(o.m_img_blocks, o.m_dev_blocks);
    if (m_ex_header0 >= I || m_ex_header1 >= I)
        m_owner.Raisef(553, __LINE__, m_file, "Ex-Header Block %u / %u lies beyond the image of %u blocks.",
                       unsigned(m_ex_header0), unsigned(m_ex_header1), unsigned(I));
    // The ex-header may cross a page border but not the end of its block. With 64 pages of 2048
    // bytes the highest address accepted is 130944.
    if (u64(m_ex_addr) + kExHeaderBytes > u64(P) * Bm)
        m_owner.Raisef(553, __LINE__, m_file,
                       "Ex-Header Addr 0x%X: the ex-header's 128 bytes leave the block's %u pages.",
                       unsigned(m_ex_addr), unsigned(P));
    // Match hands out file-system mapping-table pages only in mode 1 with FMD 5, so the region
    // checks are needed for that case alone.
    if (!Fmd5() || !m_bFS) return;
    if (m_Fmd5Regions.size() > kMaxFsRegions)
        m_owner.Raisef(552, __LINE__, m_file, "%u FS regions: the mapping tables take at most %u.",
                       unsigned(m_Fmd5Regions.size()), unsigned(kMaxFsRegions));
    for (UL r = 0; r < m_Fmd5Regions.size(); ++r) {
        const Fmd5Region& g = m_Fmd5Regions[r];
        // FsMappingTablePage subtracts the trailer from this size, and a smaller size would wrap
        // round to a huge offset.
        if (g.mapping_table_size < kTrailer || g.mapping_table_size > u64(P) * Bm)
            m_owner.Raisef(552, __LINE__, m_file,
                           "FS region %u at block %u: mapping_table_size %u leaves its map block.", unsigned(r),
                           unsigned(g.head), unsigned(g.mapping_table_size));
        // The group number indexes the eight 16-bit values of the trailer, so group 8 would
        // already write behind the table.
        for (UL j = 0; j < g.DataBlknum; ++j)
            if ((g.entries[j] & 0xFF) >= kGroups)
                m_owner.Raisef(552, __LINE__, m_file,
                               "FS region %u at block %u: data entry %u names group %u, beyond the table's %u.",
                               unsigned(r), unsigned(g.head), unsigned(j), unsigned(g.entries[j] & 0xFF),
                               unsigned(kGroups));
    }
}

void RlbScheme::Initialize() {
    BadBlockMgr& o = m_owner;
    Trace("BBMgr_MTK_RLB: Initialize\n");
    m_spare.mainBytes = o.m_mainarea_sz_bytes;
    m_spare.spareBytes = o.m_page_sz_bytes - o.m_mainarea_sz_bytes;
    m_spare.fourSectors = o.m_mainarea_sz_bytes == 2048;
    m_spare.fsSectors = 4;
    ReadSettings();
    // This has to follow ReadSettings, since Fmd5() looks at the version read there.
    m_spare.fsValue = !Fmd5();
    Allocate();
    ReadImageTables();
    SelectBlocks();
    if (Mode() == 1) {
        const UL C = m_num_code_partitions;
        if (!m_v306) {
            for (auto& ex : m_ExHeader) ex.assign(kExHeaderBytes, 0);
            // The last code partition is left out of the loop: it is the one place where bit 0x10
            // is accepted in this variant.
            for (UL i = 0; i + 1 < C; ++i)
                if (m_dwPartitionAttribute[i] & 0x10)
                    o.Raise(553, __LINE__, m_fileText, "U-Image is not the last code image");
        } else {
            // In the v306 variant bit 0x80 may stand only on the last code partition, and a
            // partition with bit 0x10 before it is accepted only if the last one has 0x80. Its
            // index is kept for UImage; if several have the bit, the highest index remains.
            const bool bLast = C && (m_dwPartitionAttribute[C - 1] & 0x80);
            for (UL i = 0; i + 1 < C; ++i) {
                const UL a = m_dwPartitionAttribute[i];
                if (a & 0x80) o.Raise(553, __LINE__, m_fileText, "B-Image is not the last code image");
                if (a & 0x10) {
                    if (!bLast) o.Raise(553, __LINE__, m_fileText, "U-Image is not the last code image");
                    m_UImageIdx = s32(i);
                }
            }
        }
    }
    // The check comes after SelectBlocks because MakeFSData, called there, reads the regions that
    // are examined.
    CheckPages();
    // With ECC version 2 Spare() uses the other spare-area routine, so the condition on the first
    // spare byte concerns the remaining versions only.
    if (m_EccVersion != 2 && m_region_num && FsCodeOnFirstSpareByte(m_spare))
        o.PostOwnMarkNote(m_v306 ? "MTK RLB/TF4/JM8 Style V306" : "MTK RLB/TF4/JM8 Style", "its code on",
                          "its file-system pages");
    Trace("end of BBMgr_MTK_RLB: Initialize\n");
}

// ---- power-up ----

int RlbScheme::BadBlocksReadNotify() {
    Trace("BBMgr_MTK_RLB: BadBlocksReadNotify\n");
    // The qualified name calls the base implementation directly, without virtual dispatch. The
    // steps after it build on one another: the file-system limit, then the maps, then the
    // ex-headers, which record values from the maps. A nonzero result stops the sequence.
    int result = m_owner.BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    if (FsBadBlockLimit()) return 1;
    result = Fmd5() ? FMD5MapBlocks() : FMD4MapBlocks();
    if (result) return result;
    if (!m_v306 && Mode() == 1) MakeExHeaderPage();
    return 0;
}

void RlbScheme::NewDevicesNotify() {
    if (m_v306 && Fmd5()) ClearRecords();
}

// ---- the values the pages record ----

UL RlbScheme::Val(int s, u64 block) const {
    // With FMD 4 the pages record physical blocks; with FMD 5 they record the socket's table index
    // instead. A block beyond the device, or a socket without an index map, gives all ones.
    if (!Fmd5()) return Phys(s, block);
    const UL* idx = m_dwBlockTableIdx[s];
    return (idx && block < m_owner.m_dev_blocks) ? idx[block] : kAllOnes;
}

UL RlbScheme::ExPage1() const { return m_ex_addr / m_owner.m_mainarea_sz_bytes; }

// Gives the page where the ex-header ends, and the variants differ when it ends exactly on a page
// border. With 2048-byte pages and address 1920, v306 gives page 0 and the other variant page 1,
// where ExHeaderPage then has no header bytes to copy and sets only the spare values. Address 2000
// gives page 1 in both.
UL RlbScheme::ExPage2() const {
    const UL Bm = m_owner.m_mainarea_sz_bytes, o = m_ex_addr % Bm;
    if (m_v306) return o + kExHeaderBytes > Bm ? ExPage1() + 1 : ExPage1();
    return UL((u64(m_ex_addr) + kExHeaderBytes) / Bm);
}

void RlbScheme::GetExtBlkData(UL block, std::span<u8> out) const {
    // Data offsets count main-area bytes only: the bytes cross into the next
    // page's data. On a 16-bit bus the bytes of every bus word are exchanged,
    // so the read starts and ends on whole words.
    const u64 at = u64(block) * m_owner.m_pages_per_blk * m_owner.m_mainarea_sz_bytes + m_ex_addr;
    // The two extra bytes cover an odd start on a 16-bit bus: for 128 bytes at offset 2001 the
    // read runs from 2000 to 2130, which is 130 bytes.
    u8 buf[kExHeaderBytes + 2];
    const size_t n = std::min<size_t>(out.size(), kExHeaderBytes);
    const bool x16 = m_owner.m_bytes_per_word == 2;
    const u64 lo = x16 ? at & ~u64(1) : at, hi = x16 ? (at + n + 1) & ~u64(1) : at + n;
    const std::span<u8> raw(buf, size_t(hi - lo));
    m_reader.Data(lo, raw, "the ex-header");
    m_reader.Swap16(raw);
    std::memcpy(out.data(), raw.data() + (at - lo), n);
}

void RlbScheme::MakeExHeaderPage(std::span<u8> ex, int s) const {
    // Ten block values go in at steps of 8 bytes, beginning at block 0 or at partition 1, and the
    // value of partition 1's last block goes in at 0x6C. Slots past that last block keep the
    // image's bytes: with partition 1 at block 1, size 4 and a nonzero m_ex_header0, only the
    // first four slots are written.
    const UL F = m_ex_header0 == 0 ? 0 : m_dwPartitionStartBlock[1];
    const u64 Lb = u64(m_dwPartitionStartBlock[1]) + m_dwPartitionSize[1] - 1;
    for (UL k = 0; k < 10; ++k)
        if (u64(F) + k <= Lb) PutU32(ex, 0x20 + 8 * k, Val(s, u64(F) + k));
    PutU32(ex, 0x6C, Val(s, Lb));
}

void RlbScheme::MakeExHeaderPage() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // The buffer is refilled from the image at each power-up, so slots patched for an earlier
        // device do not remain.
        m_ExHeader[s].assign(kExHeaderBytes, 0);
        GetExtBlkData(m_ex_header0, m_ExHeader[s]);
        MakeExHeaderPage(m_ExHeader[s], s);
    }
}

std::span<const u8> RlbScheme::ExHeaderOf(int s) {
    if (!m_v306) return m_ExHeader[s];
    // The v306 variant builds the header on demand in one buffer shared by the sockets. The
    // returned view is overwritten by the next call, so it must be used up before another socket
    // is handled.
    std::vector<u8>& ex = m_ExHeader[0];
    ex.assign(kExHeaderBytes, 0xFF);
    GetExtBlkData(m_ex_header0, ex);
    MakeExHeaderPage(ex, s);
    return ex;
}

// ---- the pages ----

bool RlbScheme::SpecialLast() const {
    const UL C = m_num_code_partitions;
    return Mode() == 1 && C && (m_dwPartitionAttribute[C - 1] & (m_v306 ? 0x80 : 0x10));
}

// Gives the index of the partition that the list and space pages treat apart, or -1. L is the end
// of the ordinary partitions, so an index at or past it does not count.
s32 RlbScheme::UImage(UL L) const {
    return (m_v306 && Mode() == 1 && m_UImageIdx > 0 && UL(m_UImageIdx) < L) ? m_UImageIdx : -1;
}

void RlbScheme::Spare(std::span<u8> pg, bool fsPage, u32 value) const {
    // The value argument reaches the spare area only when the ECC version is not 2.
    if (m_EccVersion == 2) SetSpareAreaValues_Ver2(pg, m_spare, fsPage);
    else SetSpareAreaValues(pg, m_spare, fsPage, value);
}

// Patches eight records of 64 bytes. In mode 1 the 32 words of the socket's patched ex-header are
// XORed into the word at 0x18, so that word can differ between sockets.
void RlbScheme::HeaderPage(std::span<u8> pg, int s) {
    const UL P0 = m_FirstCodeBlock, S1 = m_dwPartitionStartBlock[1];
    std::span<const u8> ex;
    if (Mode() == 1) ex = ExHeaderOf(s);
    for (UL c = 0; c < 8; ++c) {
        const size_t base = 64 * c;
        if (Mode() == 1) {
            u32 x = GetU32(pg, base + 0x18);
            for (UL w = 0; w < kExHeaderBytes / 4; ++w) x ^= GetU32(ex, 4 * w);
            PutU32(pg, base + 0x18, x);
        }
        for (UL k = 1; k <= 6; ++k) {
            // The six blocks after the first code block are recorded as physical blocks cut to 16
            // bits, with 0 from partition 1 onwards. With a first block of 0 and partition 1 at 4,
            // blocks 1 to 3 are written and three zeros follow.
            const u64 b = u64(P0) + k;
            PutU16(pg, base + 0x32 + 2 * (k - 1), b < S1 ? u16(Phys(s, b)) : 0);
        }
    }
    Spare(pg, false, 0);
}

void RlbScheme::ListPage(std::span<u8> pg, int s) const {
    const UL C = m_num_code_partitions, mode = Mode();
    // i0 is the first partition listed, L the end of the ordinary ones and K the count stored
    // behind the ten records. In mode 2 with 6 code partitions, partitions 2 to 5 are listed and K
    // is 4.
    UL i0 = 2, L = C, K = C - 2;
    if (mode == 3) i0 = 1, K = C - 1;
    if (SpecialLast()) L = C - 1, K = C - 3;
    const s32 u = UImage(L);
    if (u >= 0) --K;
    for (UL k = 0; k < 10; ++k) {
        const UL i = i0 + k, at = 16 * k;
        if (s32(i) == u) continue;  // keeps the image bytes
        const bool named = i < L && !(mode == 1 && k == 0);
        const UL v = named ? Val(s, m_dwPartitionStartBlock[i]) : 0;
        PutU32(pg, at + 8, v);
        // Offset 8 is the value field of record 0. A partition with bit 0x08 also puts its value
        // there, which works because record 0 is written first; with several such partitions the
        // last one stays.
        if (named && (m_dwPartitionAttribute[i] & 0x08)) PutU32(pg, 8, v);
        const UL a = m_dwPartitionAttribute[i];
        if (a & 0x01) std::memcpy(&pg[at + 12], "ENFB", 4);
        else if (a & 0x02) std::memcpy(&pg[at + 12], "RESB", 4);
    }
    PutU32(pg, 160, K);
    Spare(pg, false, 0);
}

void RlbScheme::SpacePage(std::span<u8> pg, int s) const {
    const UL C = m_num_code_partitions;
    // As in ListPage, but mode 1 starts at partition 3: with 6 code partitions of which the last
    // is special, partitions 3 and 4 are listed and K is 2.
    UL i0 = 2, L = C, K = C - 2;
    if (Mode() == 1) i0 = 3, K = C - 3;
    if (SpecialLast()) L = C - 1, K = C - 4;
    const s32 u = UImage(L);
    if (u >= 0) --K;
    auto first = [&](UL i) { return Val(s, m_dwPartitionStartBlock[i]); };
    auto last = [&](UL i) { return Val(s, u64(m_dwPartitionStartBlock[i]) + m_dwPartitionSize[i] - 1); };
    // A record holds the first value, the last value and a limit. First 100, last 119 and a
    // maximum of 30 blocks give the limit 129; a maximum of 0 makes the limit equal to the last
    // value. Unused slots and the partition at index u become zeros.
    auto record = [&](size_t at, UL i) {
        u32 r[3] = {0, 0, 0};
        if (i < L && s32(i) != u) {
            r[0] = first(i), r[1] = last(i);
            r[2] = m_dwPartitionMaxblocks[i] ? r[0] + m_dwPartitionMaxblocks[i] - 1 : r[1];
        }
        for (int w = 0; w < 3; ++w) PutU32(pg, at + 4 * w, r[w]);
    };
    PutU32(pg, 4, K);
    for (UL k = 0; k < 10; ++k) record(8 + 12 * k, i0 + k);
    std::memset(&pg[128], 0xFF, 16);
    const bool v306Mode1 = m_v306 && Mode() == 1;
    if (v306Mode1) {
        if (u >= 0) PutU32(pg, 128, first(UL(u))), PutU32(pg, 132, last(UL(u)));
        if (SpecialLast()) PutU32(pg, 136, first(C - 1)), PutU32(pg, 140, last(C - 1));
    } else if (C && (m_dwPartitionAttribute[C - 1] & 0x10)) {
        PutU32(pg, 128, first(C - 1)), PutU32(pg, 132, last(C - 1));
    }
    // Records 10 to 13 continue behind the 16 bytes set aside for the special partitions, so the
    // numbering goes on but the offsets jump from 128 to 144.
    for (UL k = 0; k < 4; ++k) record(144 + 12 * k, i0 + 10 + k);
    std::memset(&pg[192], 0, 76);
    // The sum covers the 67 words before offset 268, modulo 2^32. Any change to those bytes has to
    // be made before this loop.
    u32 sum = 0;
    for (UL w = 0; w < 67; ++w) sum += GetU32(pg, 4 * w);
    PutU32(pg, 268, sum);
    Spare(pg, false, 0);
}

void RlbScheme::MappingTablePage(std::span<u8> pg, int s, UL q, UL page) const {
    const UL n = m_owner.m_mainarea_sz_bytes / 4, size = m_dwPartitionSize[q];
    const bool fromPage1 = Mode() == 1 && (m_dwPartitionAttribute[q] & 0x20);
    // With attribute bit 0x20 in mode 1 the table begins on page 1, so page 1 holds its entries
    // from 0. Entry 0 stands for the block after the partition's first, which holds the table
    // itself.
    const u64 lo = u64(fromPage1 ? page - 1 : page) * n;  // Match() hands no page below it
    const u64 count = std::min<u64>(n, size - lo);
    for (u64 e = 0; e < count; ++e) PutU32(pg, size_t(4 * e), Val(s, u64(m_dwPartitionStartBlock[q]) + 1 + lo + e));
    Spare(pg, false, 0);
}

void RlbScheme::ExHeaderPage(std::span<u8> pg, int s, UL block, UL page) {
    const UL Bm = m_owner.m_mainarea_sz_bytes, o = m_ex_addr % Bm;
    const UL head = std::min<UL>(kExHeaderBytes, Bm - o);  // the bytes in page p1
    u8 own[kExHeaderBytes];
    std::span<const u8> ex;
    // The variants differ for m_ex_header1: v306 patches the bytes of the block being programmed,
    // while the other variant writes the header prepared from m_ex_header0 into both blocks.
    if (m_v306) {  // patched where it stands: this block's own bytes
        std::memset(own, 0xFF, sizeof own);
        GetExtBlkData(block, own);
        MakeExHeaderPage(own, s);
        ex = own;
    } else {
        ex = m_ExHeader[s];
    }
    // With 2048-byte pages and address 2000, 48 bytes go to the end of page 0 and the other 80 to
    // the start of page 1.
    if (page == ExPage1()) std::memcpy(&pg[o], ex.data(), head);
    else if (head < kExHeaderBytes) std::memcpy(&pg[0], ex.data() + head, kExHeaderBytes - head);
    Spare(pg, false, 0);
}

void RlbScheme::FsMappingTablePage(std::span<u8> pg, int s, UL region, UL page) const {
    const UL Bm = m_owner.m_mainarea_sz_bytes;
    const UL size = m_logical_remap_blk[region].mapping_table_size;
    // Writes just the bytes that fall into the requested page, so the same records can be walked
    // for each page of the table.
    auto put = [&](u64 t, u16 v) {
        for (u64 i = 0; i < 2; ++i)  // byte by byte: a value may straddle two pages
            if ((t + i) / Bm == page) pg[size_t((t + i) % Bm)] = u8(v >> (8 * i));
        if (t / Bm == page || (t + 1) / Bm == page)
            Trace("skt = %d, page_num = %d, remap_data_idx = %d, page_data_p = 0x%X%X\n", s, int(page), int(t % Bm),
                  unsigned(v & 0xFF), unsigned(v >> 8));
    };
    for (const RemapRecord& r : Records(s)) {
        if (r.region != region) continue;
        // Two tables are filled: the row by data index from the start, and the next row by group
        // in the last 16 bytes. With a table of 1040 bytes, data index 5 lands at offset 10 and
        // group 3 at 1030. When a group has several records, the last one walked sets its trailer
        // value.
        put(2 * u64(r.dataIdx), r.row);
        put(u64(size) - kTrailer + 2 * u64(r.group), r.nextRow);
    }
    Spare(pg, true, 0);
}

void RlbScheme::PatternPage(std::span<u8> pg, int s, UL region) const {
    const std::vector<UL>& bad = m_BadBlksInRegion[s];
    // The region's count is recorded with 12 added, so 3 gives 15. The same number goes into two
    // words of the page and to the spare values.
    const u32 v = (region < bad.size() ? bad[region] : 0) + 12;
    PutU32(pg, 0x40, v);
    PutU32(pg, 0x140, v);
    Spare(pg, true, v);
}

// Rules are tried in order and the first match wins: the header page comes before everything else,
// and in mode 1 the ex-header pages come before the three pages of partition 2.
RlbScheme::Row RlbScheme::Match(UL b, UL p) const {
    const UL C = m_num_code_partitions, mode = Mode(), FSL = m_FS_Start_L, P = m_owner.m_pages_per_blk;
    const UL* start = m_dwPartitionStartBlock;
    const UL* attr = m_dwPartitionAttribute;
    auto threePages = [](UL page) -> Row {
        return {page == 0 ? LIST_HEADER : page == 1 ? SPACE : page == 2 ? LIST : NONE, 0};
    };
    auto mapTable = [&](UL from) -> Row {
        for (UL q = from; q < C; ++q) {
            if (b != start[q] || !(attr[q] & 0x01)) continue;
            const UL n = m_owner.m_mainarea_sz_bytes / 4;
            const bool fromPage1 = mode == 1 && (attr[q] & 0x20);
            if (fromPage1 && p == 0) return {};
            // With 2048-byte pages one page takes 512 entries. For a partition of 600 blocks, page
            // 0 is full, page 1 takes the other 88 and page 2 stays image data. Turning away
            // larger offsets also keeps the subtraction in MappingTablePage from wrapping.
            const u64 lo = u64(fromPage1 ? p - 1 : p) * n;
            if (lo > m_dwPartitionSize[q]) return {};  // past the table: image data
            return {MAP_TABLE, q};
        }
        return {};
    };
    if (b == m_FirstCodeBlock && p == 0) {
        Trace("blk == 0 &&  page_num == 0\n");
        return {HEADER, 0};
    }
    if (b < FSL) {
        if (mode == 3) {
            if (b == start[1] && p == P - 1) return {LIST, 0};
            return mapTable(2);
        }
        if (mode == 2) {
            if (b == start[1] && p <= 2) return threePages(p);
            return mapTable(3);
        }
        if (mode == 1) {
            if ((b == m_ex_header0 || b == m_ex_header1) && (p == ExPage1() || p == ExPage2())) return {EX_HEADER, 0};
            if (b == start[2] && p <= 2) return threePages(p);
            return mapTable(4);
        }
        return {};
    }
    if (mode == 1) {
        if (!Fmd5() || !m_logical_remap_blk) return {};
        for (UL r = 0; r < m_region_num; ++r) {
            const RemapBlk& e = m_logical_remap_blk[r];
            // A table of 2064 bytes on 2048-byte pages takes pages 0 and 1 of its map block; later
            // pages stay image data.
            if (b == e.log_blk_num && u64(p) * m_owner.m_mainarea_sz_bytes < e.mapping_table_size) {
                Trace("block_num = %d page_num = %d is m_logical_remap_blk[%d].log_blk_num\n", int(b), int(p), int(r));
                return {FS_MAP_TABLE, r};
            }
        }
        return {};
    }
    const u64 first = u64(FSL) + m_logical_blk_num;
    // Only page 0 of a pattern block is generated, and the distance from the first pattern block
    // is the region number: with the area at 1000 and 900 logical blocks, block 1902 belongs to
    // region 2.
    if (!Fmd5() && m_bFS && p == 0 && b >= first && b < first + m_region_num) return {PATTERN, UL(b - first)};
    return {};
}

void RlbScheme::PageDataGet(UL block, UL page, BadBlockMgr::DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_owner.BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    const Row row = Match(block, page);
    if (row.kind != NONE) {
        const UL Bp = m_owner.m_page_sz_bytes;
        // The image pointer must be saved before the loop, because buf[0] is redirected to socket
        // 0's copy in the first pass and the other sockets still need the unpatched page.
        const UC* image = buf[0];
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            std::vector<u8>& v = m_PageBuf[s];
            v.resize(Bp);
            const u8* from = row.kind == PATTERN ? m_pattern_data.data() : image;
            std::memcpy(v.data(), from, Bp);
            const std::span<u8> pg(v);
            m_reader.Swap16(pg);  // fields at the byte offsets of an 8-bit device
            switch (row.kind) {
                case HEADER: HeaderPage(pg, s); break;
                // This is the one generated page that leaves the image's spare bytes as they are;
                // the other builders end with Spare().
                case LIST_HEADER: std::memcpy(pg.data(), kListHeader, sizeof kListHeader - 1); break;
                case SPACE: SpacePage(pg, s); break;
                case LIST: ListPage(pg, s); break;
                case MAP_TABLE: MappingTablePage(pg, s, row.arg, page); break;
                case EX_HEADER: ExHeaderPage(pg, s, block, page); break;
                case FS_MAP_TABLE: FsMappingTablePage(pg, s, row.arg, page); break;
                case PATTERN: PatternPage(pg, s, row.arg); break;
                case NONE: break;
            }
            m_reader.Swap16(pg);
            // The caller gets a pointer into m_PageBuf, whose contents last until the next
            // generated page overwrites them.
            buf[s] = v.data();
        }
        mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    }
    // A socket on which the block has no physical block gets nothing.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (Phys(s, block) == kAllOnes) {
            buf[s] = nullptr;
            mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
        }
}

}  // namespace mtk
