// The MTK file-transfer layout shared by "MTK File Trans format" and "MTK NAND
// FDM 4.5": partitions from settings, the code partitions placed by skipping
// bad blocks from block 0 (or, for FDM 4.5 without its compatible feature, as
// a chain of partitions with reserved extents), the FS area in regions
// (FsRegionMapper), and the pages generated per socket: the header page in
// block 0, the partition mark page, the block-list pages of marked code
// partitions, the region pattern pages and, for FDM 4.5, the FOTA header and
// partition-table pages. Each scheme class holds one and forwards its slots.
#pragma once
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "mtk/FsRegionMapper.h"
#include "mtk/MtkSpare.h"

namespace mtk {

class MtkFileTrans {
public:
    static constexpr int kParts = 16;

    // `fdm45`: the FDM 4.5 settings, pages and code-area chain, and no FS traces.
    MtkFileTrans(BadBlockMgr& owner, const char* file, bool fdm45);
    ~MtkFileTrans();
    MtkFileTrans(const MtkFileTrans&) = delete;
    MtkFileTrans& operator=(const MtkFileTrans&) = delete;

    // After the owner's BadBlockMgr::Initialize: settings, buffers, the FS
    // table and the block selection.
    void Initialize();
    // The owner's base checks, the FS allowance, then the maps; 1 when no socket is left.
    int BadBlocksReadNotify();
    void BlockNumTranslate(UL block, UL* phys) const;
    UL NumBlocksProgGet() const { return m_owner.m_dev_blocks - m_owner.m_BlkBadMax; }
    void PageDataGet(UL block, UL page, BadBlockMgr::DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi);

    // The maps of all four sockets; 1 when a socket failure left no socket.
    int MapBlocks();

    // Physical block of a logical block on socket s, or all ones.
    UL Phys(int s, u64 logical) const;
    // The file-system pages put their code on the factory-mark byte.
    bool FsCodeOnMark() const;
    // Feature bit 0 of FDM 4.5 (always 1 for the file-transfer format).
    bool Compatible() const { return !m_fdm45 || (m_FeatureSet & 1); }

    // ---- members, named as the schemes name them ----
    UL m_PartStart[kParts] = {}, m_PartSize[kParts] = {}, m_PartCodeFlag[kParts] = {};
    UL m_PartMFlag[kParts] = {};               // mark flags ("MFlag")
    UL (&m_PartMRFlag)[kParts] = m_PartMFlag;  // FDM 4.5's mark flags ("MRFlag") in their place
    UL m_PartMaxBlocks[kParts] = {};           // FDM 4.5: "Max blocks"
    std::vector<std::string> m_PartSettingNames;
    UL m_Codepart_num = 0, m_FS_Start = 0, m_region_num = 0, m_logical_blk_num = 0;
    UC m_bFSArea = 0;
    UL m_Version = 0, m_FeatureSet = 1;
    UL* m_BlockMap[MAX_SOCKET_NUM] = {};                   // host memory, D entries
    std::unique_ptr<HostBuffer> m_mapBuf[MAX_SOCKET_NUM];  // the host buffers behind it
    std::vector<u8> m_PageBuf[MAX_SOCKET_NUM];             // one page each
    std::vector<UL> m_BadBlksInRegion[MAX_SOCKET_NUM];
    std::vector<UL> m_FsTable;  // MtkFsRegionTable, read once at Initialize

private:
    void ReadSettings();
    void ReadFsTable();
    void SelectBlocks();
    void MapCode(int s, UL* map) const;
    // The FDM 4.5 chain: partitions 0 .. n - 1, reserved extents from t on.
    struct ChainBounds {
        int n = kParts, t = kParts;
    };
    ChainBounds Chain() const;
    void MapChain(int s, UL* map) const;
    bool CheckSocket(int s, const std::vector<bool>& selected, bool& noneLeft);
    SpareLayout Spare() const;
    void PlaceSpare(std::span<u8> bytes, bool fsPage, u32 value) const;
    void HeaderPage(int s, std::span<u8> b) const;
    void MarkPage(int s, std::span<u8> b, UL m) const;
    void FotaTablePage(int s, std::span<u8> b) const;

    BadBlockMgr& m_owner;
    const char* m_file;
    bool m_fdm45;
    Tracef Trace;  // off with FDM 4.5, which keeps its FS bookkeeping to itself
};

}  // namespace mtk
