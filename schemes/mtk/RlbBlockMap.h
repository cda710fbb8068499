// The block maps of the MTK RLB schemes: per socket, which physical block
// every image block goes to. Code partitions are packed over the socket's
// good blocks in layout mode 1, 2 or 3; the file-system area follows one of
// two generations of the target's flash driver:
//  - FMD 4: 256-block regions (FsRegionMapper) placed from the image's table
//    of logical addresses, with a pattern block per region;
//  - FMD 5: the later code partitions take their blocks from the image's
//    table of block numbers T(i), and each file-system region brings its own
//    header and entry table, bad data blocks being replaced by reserved
//    blocks of their group (with a replacement record each).
// The object holds the scheme's settings and maps; the scheme reads the
// settings at Initialize, the maps are rebuilt at every power-up.
#pragma once
#include <vector>

#include "BadBlockMgr.h"
#include "mtk/MtkImageReader.h"

namespace mtk {

class RlbLayout {
public:
    static constexpr int kParts = 16;
    static constexpr UL kFmd5 = 0x500;
    static constexpr UL kAllOnes = 0xFFFFFFFFu;
    static constexpr UL kHeaderBytes = 48;  // an FMD 5 region header

    // Replacement record of an FMD 5 region (10 bytes, all 0xFF when cleared).
    struct RemapRecord {
        u8 region;
        u16 dataIdx;  // the data block's index j in its region
        u8 group;
        u16 nextRow;  // row + 1
        u16 row;      // the reserved entry used, divided by GroupNum
    };
    static_assert(sizeof(RemapRecord) == 10);
    // Region table entry (FMD 5): the image block of the region's map block
    // and the bytes of its mapping table.
    struct RemapBlk {
        u32 log_blk_num;
        u32 mapping_table_size;
    };
    static_assert(sizeof(RemapBlk) == 8);
    // An FMD 5 region as its header and entry table give it.
    struct Fmd5Region {
        UL head = 0;  // image block of the header
        UL LeadBlkNum = 0, GroupNum = 0, PhysicalBlkNum = 0, DataBlknum = 0;
        UL RvdBlkStartAddr = 0, RvdBlkStartLogAddr = 0, mapping_table_size = 0;
        std::vector<UL> entries;  // PhysicalBlkNum entries: block << 8 | group
        UL disk = 0;              // the file-system disk that holds it
        UL MapBlock() const { return head + LeadBlkNum; }
    };

    // `traces`: the debug-channel lines of the mapping.
    RlbLayout(BadBlockMgr& owner, const char* file, bool traces = true);
    ~RlbLayout();
    RlbLayout(const RlbLayout&) = delete;
    RlbLayout& operator=(const RlbLayout&) = delete;

    UL Mode() const { return m_Feature & 3; }
    bool Fmd5() const { return m_FmdVersion == kFmd5; }

    // ---- Initialize ----
    // The FMD 4 table (m_logical_blk_num entries after its count), read once:
    // 552 when the image ends first or the values descend.
    void ReadFmd4Table();
    // The FMD 5 table T(i), up to D entries or the image's end.
    void ReadFmd5Table();
    // FMD 5: reads every region's header and entry table (552 for one that
    // cannot be walked), selects the map blocks and leaves the lead blocks
    // out, and builds the region table.
    void MakeFSData();
    // The file-system disks of FMD 5: {first image block, blocks}.
    std::vector<std::pair<UL, UL>> Disks() const;

    // ---- power-up ----
    // The file-system bad-block limit of every socket; 1 when no socket is left.
    int FsBadBlockLimit();
    // The maps of all four sockets; 1 when no socket is left.
    int FMD4MapBlocks();
    int FMD5MapBlocks();

    // ---- program, verify, read ----
    // phys[s]: the socket's map entry; all ones for a block no rule maps
    // (socket 0 traces it).
    void BlockNumTranslate(UL block, UL* phys) const;
    UL Phys(int s, u64 block) const;
    // The u32 at raw image offset base + 4i (FMD 4's table when base is
    // m_MapTableOffset + 4), as read at Initialize.
    UL GetPhyBlkForFS(UL i) const { return i < m_Fmd4Table.size() ? m_Fmd4Table[i] : kAllOnes; }
    // T(i); all ones past the table. A value at or beyond D raises 552.
    UL GetBlkDataInFile(UL i) const;
    // The replacement records of socket s.
    std::span<const RemapRecord> Records(int s) const;

    // ---- members, named as the scheme names them ----
    UL m_dwPartitionStartBlock[kParts] = {}, m_dwPartitionSize[kParts] = {};
    UL m_dwPartitionAttribute[kParts] = {}, m_dwPartitionMaxblocks[kParts] = {};
    UL m_EccVersion = 0, m_FmdVersion = 0, m_Feature = 0, m_MapTableOffset = 0;
    UL m_num_code_partitions = 0, m_num_fs_partitions = 0;
    UL m_FS_Start_L = 0, m_FS_Start_P = 0, m_FSPhysBlocks = 0, m_region_num = 0, m_logical_blk_num = 0;
    UL m_FirstCodeBlock = 0;
    bool m_bFS = false;
    US m_ex_header0 = 0, m_ex_header1 = 0;
    UL m_ex_addr = 0;
    UL* m_dwBlockMap[MAX_SOCKET_NUM] = {};            // host memory, D entries
    UL* m_dwBlockTableIdx[MAX_SOCKET_NUM] = {};       // host memory, D entries (FMD 5)
    RemapRecord* m_RemapRecord[MAX_SOCKET_NUM] = {};  // host memory, M records (FMD 5)
    UL m_RemapCount[MAX_SOCKET_NUM] = {};
    RemapBlk* m_logical_remap_blk = nullptr;  // host memory, m_region_num entries (FMD 5)
    // The host buffers behind the four above.
    std::unique_ptr<HostBuffer> m_mapBuf[MAX_SOCKET_NUM], m_tableIdxBuf[MAX_SOCKET_NUM], m_recordBuf[MAX_SOCKET_NUM],
        m_remapBlkBuf;
    std::vector<UL> m_BadBlksInRegion[MAX_SOCKET_NUM];  // FMD 4
    std::vector<u8> m_PageBuf[MAX_SOCKET_NUM];
    std::vector<u8> m_pattern_data;              // FMD 4
    std::vector<u8> m_ExHeader[MAX_SOCKET_NUM];  // layout mode 1
    std::vector<UL> m_Fmd4Table;
    std::vector<UL> m_Fmd5Table;
    std::vector<Fmd5Region> m_Fmd5Regions;
    // MakeFSData commits after each region (else once); FMD5MapBlocks clears
    // the replacement records first (else ClearRecords does, at NewDevicesNotify).
    bool m_commitPerRegion = false;
    bool m_clearRecordsAtMap = true;
    // Every socket's replacement records that exist to 0xFF, none counted.
    void ClearRecords();

    ImageReader m_reader;

private:
    std::span<const BB_LIST_ENTRY> List(int s) const;
    bool Listed(int s, UL block) const;
    u64 Good(int s, u64 n) const;  // good(n): the n-th unlisted block from block 0
    void Put(UL* map, u64 block, u64 phys) const;
    // Fails socket s (active sockets only) with the line; false when none is left.
    bool Fail(int s, const char* fmt, ...) const __attribute__((format(printf, 3, 4)));
    // FMD 4 code area of socket s; false when the socket failed.
    bool Fmd4Code(int s, bool& noneLeft);
    void Fmd4Chain(int s, int from, bool& failed, bool& noneLeft);
    bool Fmd4Fs(int s, bool& noneLeft);
    bool Fmd5Code(int s, bool& noneLeft);
    bool Fmd5Fs(int s, bool& noneLeft);
    Fmd5Region ReadRegion(UL head, UL region, UL diskStart, UL diskBlocks, UL off) const;

protected:
    BadBlockMgr& m_owner;
    const char* m_file;
    Tracef Trace;
};

}  // namespace mtk
