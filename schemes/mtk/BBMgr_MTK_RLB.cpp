#include "mtk/BBMgr_MTK_RLB.h"

#include <cstdio>
#include <cstring>

#include "dbg.h"
#include "mtk/FsRegionMapper.h"

static const char* const kFile = "..\\BBMgr_MTK_RLB";

namespace {
constexpr UL kAllOnes = 0xFFFFFFFFu;
}  // namespace

BBMgr_MTK_RLB::BBMgr_MTK_RLB(BBM_CTOR_PARAMS) : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_rlb(*this, kFile) {
    dbgprintf("BBMgr_MTK_RLB: ctor\n");
}

BadBlockMgr* BBMgr_MTK_RLB::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_MTK_RLB>(p, 0); }

// Every setting the layout mode reads is required.
void BBMgr_MTK_RLB::ReadSettings() {
    mtk::RlbLayout& l = m_rlb;
    const UL D = m_dev_blocks;
    SFValueGetPrivate("FMD Version", &l.m_FmdVersion, __LINE__, kFile);
    SFValueGetPrivate("ECC Version", &l.m_EccVersion, __LINE__, kFile);
    SFValueGetPrivate("Feature set", &l.m_Feature, __LINE__, kFile);
    SFValueGetPrivate("Map Table Offset", &l.m_MapTableOffset, __LINE__, kFile);
    l.Trace("m_Feature = 0x%4X\n", unsigned(l.m_Feature));
    l.Trace("FMD Version = 0x%4X\n", unsigned(l.m_FmdVersion));
    const UL mode = l.Mode();
    if (mode == 0 && !l.Fmd5())
        l.Raisef(553, __LINE__, "Feature set 0x%X: layout mode 0 places no code block with FMD 4.", unsigned(l.m_Feature));

    // Values a mode does not read stay 0: no file-system area, no region.
    l.m_bFS = false;
    l.m_FS_Start_L = D;
    l.m_FS_Start_P = l.m_FSPhysBlocks = l.m_region_num = l.m_logical_blk_num = 0;
    if (mode == 1) {
        UL ex = 0;
        SFValueGetPrivate("Ex-Header Block", &ex, __LINE__, kFile);
        SFValueGetPrivate("Ex-Header Addr", &l.m_ex_addr, __LINE__, kFile);
        l.m_ex_header0 = US(ex & 0xFFFF);
        l.m_ex_header1 = US(ex >> 16);
        l.Trace("m_ex_header0 = 0x%4X\n", unsigned(l.m_ex_header0));
        l.Trace("m_ex_header1 = 0x%4X\n", unsigned(l.m_ex_header1));
        l.Trace("m_ex_addr = 0x%4X\n", unsigned(l.m_ex_addr));
    } else {
        UL fs = kAllOnes;
        SFValueGetPrivate("FielSystem Start Block", &fs, __LINE__, kFile);
        if (fs != kAllOnes) {
            l.m_bFS = true;
            l.m_FS_Start_L = fs;
            l.m_logical_blk_num = l.m_reader.RawU32(l.m_MapTableOffset, "the map table's count");
            SFValueGetPrivate("FielSystem Start Physical Block", &l.m_FS_Start_P, __LINE__, kFile);
            SFValueGetPrivate("FileSystem Physical number of Blocks", &l.m_FSPhysBlocks, __LINE__, kFile);
            l.m_region_num = l.m_FSPhysBlocks >> 8;
            if (!l.Fmd5()) {
                const u64 R = l.m_region_num;
                if (u64(l.m_FS_Start_P) + u64(mtk::kRegionBlocks) * R > D)
                    l.Raisef(553, __LINE__, "FS area of %u regions from block %u exceeds device size.", unsigned(R),
                             unsigned(l.m_FS_Start_P));
                if (u64(l.m_logical_blk_num) > u64(mtk::kRegionOffers) * R)
                    l.Raisef(553, __LINE__, "FS logical blocks %u exceed %u x %u FS regions.",
                             unsigned(l.m_logical_blk_num), unsigned(mtk::kRegionOffers), unsigned(R));
            }
        }
    }

    UL N = 0;
    SFValueGetPrivate("Max Partitions", &N, __LINE__, kFile);
    if (N == 0) Raise(553, __LINE__, kFile, "Image Error: Number of Partitions set to 0.");
    if (N > UL(mtk::RlbLayout::kParts))
        l.Raisef(553, __LINE__, "Max Partitions %u exceeds the %d partition entries.", unsigned(N),
                 mtk::RlbLayout::kParts);
    l.m_num_code_partitions = N;
    UL* const tables[] = {l.m_dwPartitionStartBlock, l.m_dwPartitionSize, l.m_dwPartitionAttribute,
                          l.m_dwPartitionMaxblocks};
    static const char* const kKinds[] = {"Start", "Size", "Attribute", "Max Blks"};
    for (UL* t : tables) std::memset(t, 0, sizeof(UL) * mtk::RlbLayout::kParts);
    bool fsFound = false;
    for (UL i = 0; i < N; ++i) {
        for (int k = 0; k < 4; ++k) {
            char name[64];
            std::snprintf(name, sizeof name, "MTK Partition %u %s", unsigned(i), kKinds[k]);
            SFValueGetPrivate(name, &tables[k][i], __LINE__, kFile);
        }
        if (l.m_dwPartitionStartBlock[i] != kAllOnes && l.m_dwPartitionStartBlock[i] > D)
            Raise(553, __LINE__, kFile, "Partition Address exceeds device size.");
        if (mode == 1 && !fsFound && (l.m_dwPartitionAttribute[i] & 0x04)) {
            fsFound = true;
            l.m_num_code_partitions = i;
            l.m_bFS = true;
        }
        l.Trace("m_dwPartitionMaxblocks[%d] = %4X, MFlash = %X\n", int(i), unsigned(l.m_dwPartitionMaxblocks[i]),
                unsigned(l.m_dwPartitionAttribute[i] & 1));
    }
    l.m_FirstCodeBlock = l.m_dwPartitionStartBlock[0];
    l.m_num_fs_partitions = N - l.m_num_code_partitions;
    l.Trace("max_partitions = %d, m_num_code_partitions = %d, m_num_fs_partitions = %d\n", int(N),
            int(l.m_num_code_partitions), int(l.m_num_fs_partitions));
    // The layout modes map through partitions 3 (mode 1) and 1 (mode 2).
    const UL C = l.m_num_code_partitions, needed = mode == 1 ? 4 : mode == 2 ? 2 : 0;
    if (C < needed)
        l.Raisef(553, __LINE__, "Layout mode %u needs %u code partitions, %u given.", unsigned(mode), unsigned(needed),
                 unsigned(C));
}

void BBMgr_MTK_RLB::Allocate() {
    mtk::RlbLayout& l = m_rlb;
    const UL D = m_dev_blocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!l.m_dwBlockMap[s]) l.m_dwBlockMap[s] = static_cast<UL*>(l.Alloc(4 * D, 0xFF, __LINE__));
        l.m_PageBuf[s].assign(m_page_sz_bytes, 0xFF);
        if (l.Fmd5() && !l.m_dwBlockTableIdx[s])
            l.m_dwBlockTableIdx[s] = static_cast<UL*>(l.Alloc(4 * D, 0xFF, __LINE__));
    }
}

void BBMgr_MTK_RLB::ReadImageTables() {
    mtk::RlbLayout& l = m_rlb;
    if (l.Fmd5()) {
        l.ReadFmd5Table();
        return;
    }
    l.m_pattern_data.assign(m_page_sz_bytes, 0xFF);
    if (!l.m_bFS || l.Mode() == 1) return;  // no pattern page, no table
    // The image page that precedes the map table.
    if (l.m_MapTableOffset < m_page_sz_bytes)
        l.Raisef(552, __LINE__, "Map Table Offset %u leaves no page before the map table.", unsigned(l.m_MapTableOffset));
    const UL at = l.m_MapTableOffset - m_page_sz_bytes;
    l.m_reader.Raw(at, l.m_pattern_data, "the page before the map table");
    l.Trace("Make m_pattern_data : %4X\n", unsigned(at));
    l.ReadFmd4Table();
}

void BBMgr_MTK_RLB::SelectBlocks() {
    mtk::RlbLayout& l = m_rlb;
    FlashProgAPI* api = m_flashapi_p;
    const UL D = m_dev_blocks, C = l.m_num_code_partitions;
    for (UL b = 0; b < l.m_FirstCodeBlock && b < D; ++b) {
        api->BlockEnableSet(1, b, 0);
        l.Trace("header_blk = %d does not programmed\n", int(b));
    }
    api->BlockEnableCommit();
    if (l.m_bFS) {
        if (l.Fmd5()) {
            if (l.Mode() == 1) l.m_FS_Start_L = l.m_dwPartitionStartBlock[C];
            l.Trace("Make MakeFSData\n");
            l.MakeFSData();
        } else {
            const u64 patterns = u64(l.m_FS_Start_L) + l.m_logical_blk_num;
            for (u64 j = 0; j < l.m_region_num && patterns + j < D; ++j) {
                api->BlockEnableSet(1, UL(patterns + j), 1);
                l.Trace("pattern block %d programmed\n", int(patterns + j));
            }
            api->BlockEnableCommit();
            for (u64 b = patterns + l.m_region_num; b < D; ++b) api->BlockEnableSet(1, UL(b), 0);
            api->BlockEnableCommit();
        }
        l.Trace("Make m_dwReMapIndex\n");
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (l.Fmd5() && !l.m_RemapRecord[s] && m_BlkBadMax)
                l.m_RemapRecord[s] = static_cast<mtk::RlbLayout::RemapRecord*>(
                    l.Alloc(UL(sizeof(mtk::RlbLayout::RemapRecord)) * m_BlkBadMax, 0xFF, __LINE__));
            if (!l.Fmd5()) l.m_BadBlksInRegion[s].assign(l.m_region_num, 0);
        }
    }
    for (UL i = 0; i < C; ++i) {
        const UL start = l.m_dwPartitionStartBlock[i];
        if (start < D) api->BlockEnableSet(1, start, 1);
        l.Trace("m_dwPartitionStartBlock %d programmed\n", int(start));
        const u64 end = u64(start) + l.m_dwPartitionSize[i];
        const UL next = i + 1 < C ? l.m_dwPartitionStartBlock[i + 1] : l.m_FS_Start_L;
        for (u64 b = end; b < next && b < D; ++b) api->BlockEnableSet(1, UL(b), 0);
        l.Trace("part_end = %d ~ next_st = %d does not programmed\n", int(end), int(next));
    }
    api->BlockEnableCommit();
}

void BBMgr_MTK_RLB::Initialize() {
    BadBlockMgr::Initialize();
    mtk::RlbLayout& l = m_rlb;
    l.Trace("BBMgr_MTK_RLB: Initialize\n");
    ReadSettings();
    Allocate();
    ReadImageTables();
    SelectBlocks();
    if (l.Mode() == 1) {
        for (auto& ex : l.m_ExHeader) ex.assign(128, 0);
        for (UL i = 0; i + 1 < l.m_num_code_partitions; ++i)
            if (l.m_dwPartitionAttribute[i] & 0x10) Raise(553, __LINE__, kFile, "U-Image is not the last code image");
    }
    l.Trace("end of BBMgr_MTK_RLB: Initialize\n");
}

void BBMgr_MTK_RLB::BlockNumTranslate(UL block, UL* phys) { m_rlb.BlockNumTranslate(block, phys); }

UL BBMgr_MTK_RLB::NumBlocksProgGet() { return m_dev_blocks - m_BlkBadMax; }

void BBMgr_MTK_RLB::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    // A socket on which the block has no physical block gets nothing.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (m_rlb.Phys(s, block) == kAllOnes) {
            buf[s] = nullptr;
            mode = DATA_MODE_PER_SOCKET;
        }
}

int BBMgr_MTK_RLB::BadBlocksReadNotify() {
    m_rlb.Trace("BBMgr_MTK_RLB: BadBlocksReadNotify\n");
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    if (m_rlb.FsBadBlockLimit()) return 1;
    result = m_rlb.Fmd5() ? m_rlb.FMD5MapBlocks() : m_rlb.FMD4MapBlocks();
    if (result) return result;
    return 0;
}

BBMgr_MTK_RLB::~BBMgr_MTK_RLB() { dbgprintf("BBMgr_MTK_RLB: dtor\n"); }

BBM_REGISTER_SCHEME("MTK RLB/TF4/JM8 Style", 0xb2, kFile, &BBMgr_MTK_RLB::Construct)
