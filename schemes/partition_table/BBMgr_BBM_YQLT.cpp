/*
 * Generates a bad-block table and two block-head tables for each socket, and can read the
 * bad-block table back from the device. Initialize checks the geometry and settings that the later
 * array accesses depend on. After the bad blocks are read, the block map is made first, since the
 * block-head tables are computed from it; the table map comes straight from the bad-block list.
 * PageDataGet then assembles each generated page in one buffer per socket and adds its spare
 * bytes. Reading back runs through the BB_ methods, which share m_readback and its record of the
 * block where each socket's table was found.
 */
#include "BBMgr_BBM_YQLT.h"

#include <cstdio>
#include <cstring>

#include "HostBuffer.h"
#include "LM_Phapi.h"
#include "MtdBbtPage.h"
#include "ParityCodes.h"
#include "TableBlocks.h"
#include "byteorder.h"
#include "Crc.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Debug Messages in Eventlog", "YQLT: BlockHeadStartPartition",
                                                  "YQLT: SwVersion", "YQLT: TotalBlocks"};

namespace {
const char* const kFile = "..\\BBMgr_BBM_YQLT";
constexpr const char* kAlloc = "Malloc is not successful.";
constexpr UC kAfm[3] = {0x41, 0x46, 0x4D};  // "AFM"

// "Debug Messages in Eventlog" as last read.
UL alg_debug = 0;

// Bit s of the result stands for socket s. The library is initialised on first use, because the
// mask is asked for from more than one entry point.
u16 ActiveSockets() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    return LM_Phapi::ActiveDUTMaskGet();
}

// Reverses the bytes of every 32-bit word.
void SwapWords(UC* p, UL bytes) {
    // Applying this twice restores the bytes, which the table page depends on: mapBBT stores the
    // map reversed and PageDataGet reverses it back. Up to three bytes at the end that fill no
    // word stay as they are.
    for (UL i = 0; i + 4 <= bytes; i += 4) bo::store_le32(p + i, bo::load_be32(p + i));
}
}  // namespace

// BlockHeadStartPartition counts from 1, so the initial 2 puts the two block-head tables into the
// partitions with index 1 and 2.
BBMgr_BBM_YQLT::BBMgr_BBM_YQLT(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS),
      m_mpf(*this, kFile, 16),
      m_BbtMap_p(*this, kFile),
      m_TablePage_p(*this, kFile),
      m_BlockHead0_p(*this, kFile),
      m_BlockHead1_p(*this, kFile),
      m_ReadPage_p(*this, kFile),
      m_readback(*this, kFile, m_ReadPage_p),
      m_SwVersion(0),
      m_TotalBlocks(0),
      m_BlockHeadStartPartition(2) {}

BadBlockMgr* BBMgr_BBM_YQLT::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_BBM_YQLT>(p); }

void BBMgr_BBM_YQLT::Initialize() {
    dbgprintf("Build ALGO data and time : %s  %s\n", __DATE__, __TIME__);
    // The limits follow from the buffers: two bits a block make 2048 bytes enough for 8192 blocks,
    // and 64 pages of 2048 bytes are the 131072 bytes of a block-head table.
    BadBlockMgr::Initialize();
    // The table map is 2048 bytes and a block-head table fills the main areas of one block.
    if (m_mainarea_sz_bytes != kMainBytes || m_pages_per_blk != kPages || m_dev_blocks > kMaxBlocks) {
        Raise(553, __LINE__, kFile,
              "BBM YQLT supports only parts of 2048-byte pages, 64 pages a block and at most 8192 blocks.");
        return;
    }
    m_mpf.ReadPartitions();
    m_mpf.DeselectGaps();
    m_mpf.AllocMaps(kAlloc);
    // The two top blocks carry the bad-block table copies. They are selected after DeselectGaps so
    // that its deselection cannot undo it.
    m_flashapi_p->BlockEnableSet(1, m_dev_blocks - 1, 1);
    m_flashapi_p->BlockEnableSet(1, m_dev_blocks - 2, 1);

    if (m_flashapi_p->SFValueGet("YQLT: SwVersion", &m_SwVersion)) dbgprintf("YQLT: SwVersion = 0x%X\n", m_SwVersion);
    if (m_flashapi_p->SFValueGet("YQLT: TotalBlocks", &m_TotalBlocks))
        dbgprintf("YQLT: TotalBlocks = 0x%X\n", m_TotalBlocks);
    const bool start = m_flashapi_p->SFValueGet("YQLT: BlockHeadStartPartition", &m_BlockHeadStartPartition) != 0;
    // Both tables' partitions must be in use, and every offset word must lie before the CRC word.
    const UL n = m_BlockHeadStartPartition;
    // The tables use indices n - 1 and n, so n = 15 is the highest value that stays within the
    // sixteen partitions (14 and 15).
    if (n < 1 || n > 15 || !m_mpf.IsPartitionUsed(n - 1) || !m_mpf.IsPartitionUsed(n)) {
        char msg[120];
        std::snprintf(msg, sizeof msg,
                      "YQLT: BlockHeadStartPartition (%u) does not name two used partitions of 1 to 16.", n);
        Raise(553, __LINE__, kFile, msg);
        return;
    }
    if (start) {
        dbgprintf("YQLT: BlockHeadStartPartition = 0x%X\n", n);
        dbgprintf("m_dwDevicePartitionStartBlock[m_BlockHeadStartPartition] = 0x%X\n", m_mpf.m_PartStart[n - 1]);
        dbgprintf("BLOCKHEADTOTAL = 0x%X\n", BLOCKHEADTOTAL);
    }
    // Of the 32768 words the first holds the software version and the last the CRC, which leaves
    // 32766 for block offsets.
    if (m_TotalBlocks > kHeadWords - 2) {
        Raise(553, __LINE__, kFile, "YQLT: TotalBlocks exceeds the 32766 entries of a block-head table.");
        return;
    }
    // BuildBlockHead reads the map up to index Start + 3 + TotalBlocks - 1, and this check keeps
    // that inside the device. The sum is taken in 64 bits so that a large Start cannot wrap past
    // it.
    for (int t = 0; t < 2; ++t)
        if (u64(m_mpf.m_PartStart[HeadPartition(t)]) + BLOCKHEADTOTAL + m_TotalBlocks > m_dev_blocks) {
            Raise(553, __LINE__, kFile, "YQLT: TotalBlocks reaches beyond the device.");
            return;
        }
    for (int t = 0; t < 2; ++t)
        for (UL k = 0; k < BLOCKHEADTOTAL; ++k)
            m_flashapi_p->BlockEnableSet(1, m_mpf.m_PartStart[HeadPartition(t)] + k, 1);
    m_flashapi_p->BlockEnableCommit();

    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_BbtMap_p.Get(s, kMapBytes, __LINE__, kAlloc) ||
            !m_TablePage_p.Get(s, m_page_sz_bytes + 100, __LINE__, kAlloc))
            return;
        // Noted before Get, which makes the pointers non-null. Just new buffers are cleared, so
        // tables built earlier survive another Initialize.
        const bool fresh0 = !m_BlockHead0_p[s], fresh1 = !m_BlockHead1_p[s];
        UC* h0 = m_BlockHead0_p.Get(s, kHeadBytes, __LINE__, kAlloc);
        UC* h1 = m_BlockHead1_p.Get(s, kHeadBytes, __LINE__, kAlloc);
        if (!h0 || !h1) return;
        if (fresh0) std::memset(h0, 0, kHeadBytes);
        if (fresh1) std::memset(h1, 0, kHeadBytes);
    }
    m_readback.Allocate(__LINE__, kAlloc);
    // Each sector code begins at spare byte 0, the factory mark; on 16-bit
    // parts the tables are not recognised when read back.
    if (m_bytes_per_word == 1)
        PostOwnMarkNote("BBM YQLT", "its sector code on", "its table and block-head pages", "1", "reads its tables");
    else PostOwnMarkNote("BBM YQLT", "its sector code on", "its table and block-head pages");
}

void BBMgr_BBM_YQLT::BlockNumTranslate(UL block, UL* phys) { m_mpf.Translate(block, phys); }

UL BBMgr_BBM_YQLT::NumBlocksProgGet() { return m_dev_blocks; }

// A found block of 0 means that no table was taken, so the entries of the previous devices must go
// before the next read-back.
void BBMgr_BBM_YQLT::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    for (auto& b : m_readback.m_TableFoundBlock) b = 0;
}

// GenerateBlockHead takes its offsets from the block map, so it has to follow MapBlocks. With a
// nonzero result the map is not remade, yet both kinds of tables are still built and the result is
// passed on.
int BBMgr_BBM_YQLT::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result == 0) MapBlocks();
    mapBBT();
    GenerateBlockHead();
    return result;
}

// The two top logical blocks get their own entries after the engine's mapping, as their place is
// searched from the top of the device and not inside a partition.
void BBMgr_BBM_YQLT::MapBlocks() {
    m_mpf.MapBlocks();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL* map = m_mpf.m_dwBlockMap[s];
        if (!map) continue;
        map[m_dev_blocks - 1] = GETBBTBLOCK(s, m_dev_blocks - 1);
        map[m_dev_blocks - 2] = GETBBTBLOCK(s, m_dev_blocks - 2);
    }
}

// Both copies are searched at each call, whichever one is asked for, so the mirror is found below
// the main copy. With 4096 blocks and 4095 bad, the main copy goes to 4094 and the mirror to 4093.
// A copy that finds no good block stays kNone.
UL BBMgr_BBM_YQLT::GETBBTBLOCK(int s, UL L) {
    const UL dev = m_dev_blocks;
    if (L + 1 != dev && L + 2 != dev) {
        Raise(553, __LINE__, kFile, "Paremeter Out of range only could be 2 choices");
        return tableblocks::kNone;
    }
    UL copy[2] = {tableblocks::kNone, tableblocks::kNone};
    UL c = dev - 1;
    for (UL& block : copy) {
        c = tableblocks::NthGoodFromTop(static_cast<const BadBlockMgr&>(*this), s, UL(0), c, UL(0));
        if (c == tableblocks::kNone) break;
        // With 4096 blocks, 4092 still passes (4096 is not below 4096) and 4091 fails. The socket
        // is failed, but the block is still returned.
        if (c + 4 < dev) {
            Postf("Dut %d BB in the BBT area exceed 2, cause BBT to block %d\n", s, int(c));
            m_flashapi_p->SocketFailSet(AlgorithmTypes::PROGRAM, 1u << s, dev - 1, (dev - 5) & 0xFFFF);
        }
        block = c;
        // Moves below the block just taken so that the next search cannot return it again, and
        // stops at block 0, where the unsigned counter would wrap.
        if (c-- == 0) break;
    }
    return L + 1 == dev ? copy[0] : copy[1];
}

// Starts from all bits set, the state of a good block, and marks the listed bad ones. The words
// are reversed at the end because SetSpareECC must compute its codes over that form.
int BBMgr_BBM_YQLT::mapBBT() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* map = m_BbtMap_p[s];
        if (!map) continue;
        std::memset(map, 0xFF, kMapBytes);
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        MtdBbtPage::MarkList({map, kMapBytes}, list, list ? m_BadBlkListed[s] : 0, MtdBbtPage::Plain());
        SwapWords(map, kMapBytes);
    }
    return 1;
}

// Each entry is the distance from the table's first mapped block to a data block. With Start 100
// and no bad block, entry 0 is 103 - 100 = 3; if block 101 is bad and skipped, logical 103 lies at
// 104 and the entry becomes 4. Without a map the entries stay 0.
void BBMgr_BBM_YQLT::BuildBlockHead(int s, int t, UC* table) {
    std::memset(table, 0, kHeadBytes);
    bo::store_le32(table, m_SwVersion);
    const UL* map = m_mpf.m_dwBlockMap[s];
    const UL S = m_mpf.m_PartStart[HeadPartition(t)];
    for (UL i = 0; map && i < m_TotalBlocks; ++i)
        bo::store_le32(table + 4 * (1 + i), map[S + BLOCKHEADTOTAL + i] - map[S]);
    HostBuffer tmp(m_flashapi_p, kHeadBytes);
    if (!tmp) {
        Raise(553, __LINE__, kFile, "Error while malloc for tmp_buff: no memory\n");
        return;
    }
    u32* words = tmp.dwords();
    // The CRC works on word values, so the little-endian table is first loaded into host words.
    for (UL i = 0; i < kHeadWords; ++i) words[i] = bo::load_le32(table + 4 * i);
    // Leaves out the last word, which receives the result. The version and offsets must be final
    // before this.
    const u32 crc = yqlt::WordCrc({words, kHeadWords - 1});
    dbgprintf(t == 0 ? "WDS0 tmp_CRC = 0x%X\n" : "WDS1 tmp_CRC = 0x%X\n", crc);
    bo::store_le32(table + 4 * (kHeadWords - 1), crc);
}

int BBMgr_BBM_YQLT::GenerateBlockHead() {
    dbgprintf("m_TotalBlocks = %d\n", int(m_TotalBlocks));
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (UC* h0 = m_BlockHead0_p[s]) BuildBlockHead(s, 0, h0);
        if (UC* h1 = m_BlockHead1_p[s]) BuildBlockHead(s, 1, h1);
    }
    return 1;
}

// Uses the main area as it stands at the call, so callers fill it first. With 64 spare bytes each
// sector has 16: bytes 0 to 2 take the code, 3 to 5 the marker and 6 the line parity. That leaves
// spare bytes 8 to 12 free for the table's descriptor.
void BBMgr_BBM_YQLT::SetSpareECC(UC* page) {
    HostBuffer work(m_flashapi_p, 512);
    if (!work) {
        Raise(553, __LINE__, kFile, "No memory while Malloc");
        return;
    }
    const UL sectors = m_mainarea_sz_bytes / 512, d = m_spare_sz_bytes / sectors;
    UC* spare = page + m_mainarea_sz_bytes;
    for (UL k = 0; k < sectors; ++k) {
        std::memcpy(work.bytes(), page + 512 * k, 512);
        yqlt::stm_ecc_gen(work.bytes(), 512, spare + d * k);
        std::memcpy(spare + d * k + 3, kAfm, sizeof kAfm);
        spare[d * k + 6] = yqlt::stm_afm_lp1617(work.bytes(), 512);
    }
}

// The base class fills in the answer first, and it stands for blocks that are not generated here.
// Both kinds of generated pages use the same m_TablePage_p buffer, so a page handed out is
// overwritten by the next generated page of that socket.
void BBMgr_BBM_YQLT::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    mode = DATA_MODE_GANG;
    const UL main = m_mainarea_sz_bytes;
    if (page == 0 && (block + 1 == m_dev_blocks || block + 2 == m_dev_blocks)) {
        const u16 active = ActiveSockets();
        dbgprintf("%d ActiveDUTMaskGet = 0x%X\n", int(block), unsigned(active));
        const int copy = block + 1 == m_dev_blocks ? MtdBbtPage::COPY_MAIN : MtdBbtPage::COPY_MIRROR;
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            // Sockets outside the active mask get a null buffer for the bad-block table.
            UC* p = (active & (1u << s)) ? m_TablePage_p.Erased(s, m_page_sz_bytes) : nullptr;
            buf[s] = p;
            if (!p || !m_BbtMap_p[s]) continue;
            std::memcpy(p, m_BbtMap_p[s], main);
            // The codes are computed while the words are still reversed, and the main area is
            // turned back to plain order afterwards. Swapping these steps would change the codes.
            // The descriptor lies in the spare, which SwapWords does not touch.
            SetSpareECC(p);
            MtdBbtPage::PutDescriptor({p, m_page_sz_bytes}, main + kSigAt, copy);
            SwapWords(p, main);
        }
    } else {
        for (int t = 0; t < 2; ++t) {
            const UL S = m_mpf.m_PartStart[HeadPartition(t)];
            if (block < S || block >= S + BLOCKHEADTOTAL) continue;
            const GeneratedPages& head = t == 0 ? m_BlockHead0_p : m_BlockHead1_p;
            mode = DATA_MODE_PER_SOCKET;
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
                UC* p = m_TablePage_p.Erased(s, m_page_sz_bytes);
                buf[s] = p;
                if (!p || !head[s]) continue;
                // The table is laid out over the block's pages in order, so page 5 starts at byte
                // 10240. The same content goes into each of the three blocks.
                std::memcpy(p, head[s] + page * main, main);
                SetSpareECC(p);
            }
            break;
        }
    }
    // Comes after both branches so that it also covers a table copy or head block that has no
    // physical block on a socket.
    m_mpf.WithholdUnmapped(block, mode, buf);
}

// Index 0 is the main copy in the top logical block and index 1 the mirror below it. The logical
// number is returned, while phys receives the blocks the sockets really use.
int BBMgr_BBM_YQLT::GetPreProgBlock(UL index, UL* phys) {
    if (index > 1) {
        Raise(553, __LINE__, kFile, "GetPreProgBlock =>Paremeter Out of range");
        return -1;
    }
    const UL logical = m_dev_blocks - 1 - index;
    BlockNumTranslate(logical, phys);
    Postf("BBMgr_BBM_YQLT- PreProgram (BB-table) Block # %d ", int(logical));
    return int(logical);
}

// ---- reading the tables back ----

int BBMgr_BBM_YQLT::BB_InitialHandleBBMark() {
    m_readback.Begin();
    return 1;
}

int BBMgr_BBM_YQLT::BB_TableQueryPage(int index, int& block, int& page) {
    static constexpr UL kPage[] = {0};
    return TableReadback::QueryTopPage(m_dev_blocks, UL(BB_TableGetNumPages()), kPage, index, block, page);
}

// Returns 1 while an active socket still lacks a table, and 0 once each has one or the index is
// out of range.
int BBMgr_BBM_YQLT::BB_TableAnalyzeResult(int index, US** data) {
    m_flashapi_p->SFValueGet("Debug Messages in Eventlog", &alg_debug);
    if (index < 0 || index >= BB_TableGetNumPages()) return 0;
    const UL block = TableReadback::TopBlock(m_dev_blocks, 1, index);
    TableReadback::Rule rule;
    rule.reader.layout = MtdBbtPage::Plain();
    rule.reader.tableBytes = m_mainarea_sz_bytes;
    rule.reader.blocks = m_dev_blocks;
    // At index 0 and 1 a main copy is accepted even if the socket already took a mirror, so the
    // main copy has precedence there. From index 2 on, a socket that has a table is left alone.
    rule.accept = [&](int s, std::span<const UC> page) {
        // Below the two top blocks only a socket still without a table looks:
        // its copies lie on its highest good blocks.
        if (index >= 2 && m_readback.m_TableFoundBlock[s] != 0) return false;
        const int copy = MtdBbtPage::DescriptorAt(page, m_mainarea_sz_bytes + kSigAt);
        // The mirror counts only while no table was taken on the socket.
        if (copy != MtdBbtPage::COPY_MAIN && !(copy == MtdBbtPage::COPY_MIRROR && m_readback.m_TableFoundBlock[s] == 0))
            return false;
        if (alg_debug > 1) Postf("BB-Signature found in device: %d  block: %d  index: %d", 4 - s, int(block), index);
        return true;
    };
    // The debug setting does more than add messages: at 0 the block selection stays untouched, at
    // 1 the block holding the table is deselected for operations 0 and 1, and from 2 on it is
    // selected.
    rule.onOwn = [&](int s, UL own) {
        if (alg_debug == 0) return;
        const int on = alg_debug >= 2 ? 1 : 0;
        Postf(on ? "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block."
                 : "BBmark found: s:%d b:%d i:%d, Disabling Erase & Program for BBTABLE block.",
              4 - s, int(own), index);
        m_flashapi_p->BlockEnableSet(0, own, on);
        m_flashapi_p->BlockEnableSet(1, own, on);
        m_flashapi_p->BlockEnableCommit();
    };
    m_readback.Analyze(index, data, block, rule);
    const u16 active = ActiveSockets();
    // Inactive sockets are left out, since they would otherwise keep the search going.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if ((active & (1u << s)) && m_readback.m_TableFoundBlock[s] == 0) return 1;
    return 0;
}

int BBMgr_BBM_YQLT::BB_GetBadBlockInfo(UC* info) { return m_readback.GetBadBlockInfo(info); }

BBMgr_BBM_YQLT::~BBMgr_BBM_YQLT() { dbgprintf("BBMgr_BBM_YQLT: dtor\n"); }

BBM_REGISTER_SCHEME("BBM YQLT", 0x4B, "..\\BBMgr_BBM_YQLT", &BBMgr_BBM_YQLT::Construct)
