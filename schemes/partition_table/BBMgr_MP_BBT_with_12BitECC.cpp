#include "BBMgr_MP_BBT_with_12BitECC.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>

#include "BchCodes.h"
#include "LM_Phapi.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"MP BBT Partition %d Attribute", "MP BBT Partition %d End",
                                                  "MP BBT Partition %d Length", "MP BBT Partition %d Start",
                                                  "MP BBT Totoal Partition:"};

namespace {
const char* const kFile = "..\\BBMgr_MP_BBT_with_12BitECC";
constexpr UL kNone = 0xFFFFFFFFu;
constexpr UL kMarkerAt = 512;
constexpr UC kMarker = 0xBB;
// Records 0 and N - 1 are never read; records 2 and 3 are the two areas.
constexpr UL kMinRecords = 5;

void putLe16(UC* p, UL v) {
    p[0] = UC(v);
    p[1] = UC(v >> 8);
}
}  // namespace

BBMgr_MP_BBT_with_12BitECC::BBMgr_MP_BBT_with_12BitECC(BBM_CTOR_PARAMS) : BBMgr_Skip(BBM_CTOR_ARGS) {
    dbgprintf("BBMgr_MP_BBT_with_12BitECC: Ctor\n");
}

BadBlockMgr* BBMgr_MP_BBT_with_12BitECC::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_MP_BBT_with_12BitECC>(p);
}

void BBMgr_MP_BBT_with_12BitECC::Initialize() {
    BBMgr_Skip::Initialize();
    m_DevBlocks = m_dev_blocks;
    m_ReplaceCount = m_dev_blocks * 5 / 100;

    if (!m_BadBlockInfo_p) {
        m_BadBlockInfo_p.reset(new (std::nothrow) UC[m_dev_blocks]);
        if (!m_BadBlockInfo_p) return Raise(553, __LINE__, kFile, "Not Enough Available Memory.");
    }
    std::memset(m_BadBlockInfo_p.get(), 0, m_dev_blocks);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_dwBlockMap[s]) {
            m_dwBlockMap[s] = static_cast<UL*>(m_flashapi_p->MemAlloc(u32(m_dev_blocks * sizeof(UL))));
            if (!m_dwBlockMap[s]) return Raise(545, __LINE__, kFile, "No engoht memory for m_dwBlockMap\n");
            for (UL b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = kNone;
        }
        if (!m_bBBTPageBuff[s]) {
            m_bBBTPageBuff[s] = static_cast<UC*>(m_flashapi_p->MemAlloc(u32(m_page_sz_bytes)));
            if (!m_bBBTPageBuff[s]) return Raise(545, __LINE__, kFile, "No engoht memory for m_bBBTPageBuff\n");
        }
        if (!m_BB_RP_Table[s]) {
            m_BB_RP_Table[s] = static_cast<UL*>(m_flashapi_p->MemAlloc(u32(m_ReplaceCount * sizeof(UL) + sizeof(UL))));
            if (!m_BB_RP_Table[s]) return Raise(545, __LINE__, kFile, "No engoht memory for m_BB_RP_Table\n");
        }
    }
    dbgprintf("BBMARKPOS1 = %d\n", int(kMarkerAt));
    dbgprintf("BBMARKPOS2 = %d\n", int(kMarkerAt + 1));

    if (m_bytes_per_word != 1) return Raise(553, __LINE__, kFile, "Current only support 8 bit device.");
    if (m_mainarea_sz_words != 2048 || m_spare_sz_words != 128)
        return Raise(553, __LINE__, kFile, "Current only support 2048+128 8bit.");
    if (m_dev_blocks > 4096)
        return Raise(553, __LINE__, kFile,
                     "Unsupport dev_block.currently only support <= 4096: page buff should change in SW");

    UL count = 0;
    SFValueGetPrivate("MP BBT Totoal Partition:", &count, __LINE__, kFile);
    // Fewer records leave the two areas unread; more than the part has blocks cannot be meant.
    if (count < kMinRecords || count > m_dev_blocks)
        return Raise(553, __LINE__, kFile, "MP BBT Totoal Partition: needs at least 5 records, at most one per block.");
    m_PartCount = count;
    m_part_p.reset(new (std::nothrow) PartRecord[m_PartCount]);
    if (!m_part_p) return Raise(553, __LINE__, kFile, "Not Enough Available Memory. for m_part_p");
    for (UL i = 0; i < m_PartCount; ++i) m_part_p[i] = {kNone, kNone, kNone, kNone};
    for (UL i = 1; i + 1 < m_PartCount; ++i) {
        char name[64];
        PartRecord& r = m_part_p[i];
        const int n = int(i + 1);
        std::snprintf(name, sizeof name, "MP BBT Partition %d Attribute", n);
        SFValueGetPrivate(name, &r.attribute, __LINE__, kFile);
        std::snprintf(name, sizeof name, "MP BBT Partition %d Start", n);
        SFValueGetPrivate(name, &r.start, __LINE__, kFile);
        std::snprintf(name, sizeof name, "MP BBT Partition %d End", n);
        SFValueGetPrivate(name, &r.end, __LINE__, kFile);
        std::snprintf(name, sizeof name, "MP BBT Partition %d Length", n);
        SFValueGetPrivate(name, &r.length, __LINE__, kFile);
    }
    // The two areas index the maps: they must lie in the part.
    for (UL i : {kSkipRecord, kReplaceRecord}) {
        const PartRecord& r = Rec(i);
        if (r.start > r.end || r.end > m_dev_blocks || r.length > r.end - r.start) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "MP BBT Partition %d lies outside the device or its Length exceeds it.",
                          int(i + 1));
            return Raise(553, __LINE__, kFile, msg);
        }
    }

    for (UL i = m_PartCount - 1; i >= 1; --i) {
        const PartRecord& r = Rec(i);
        if (r.start == kNone) continue;
        const u64 from = u64(r.start) + r.length;
        for (u64 b = from; b < r.end && b < m_dev_blocks; ++b)
            if (m_flashapi_p->BlockEnableGet(1, u32(b))) m_flashapi_p->BlockEnableSet(1, u32(b), 0);
    }
    m_flashapi_p->BlockEnableCommit();
    for (UL b : {1u, 2u})
        if (!m_flashapi_p->BlockEnableGet(1, b)) m_flashapi_p->BlockEnableSet(1, b, 1);
    m_flashapi_p->BlockEnableCommit();

    // Only the two areas have a place on the part.
    const PartRecord &skip = Rec(kSkipRecord), &repl = Rec(kReplaceRecord);
    const UL walked = NumBlocksProgGet();
    for (UL b = 0; b < walked; ++b) {
        if (b < skip.end || (b >= repl.start && b < repl.end)) continue;
        if (!m_flashapi_p->BlockEnableGet(1, b)) continue;
        char msg[128];
        std::snprintf(msg, sizeof msg, "Block %u is selected but lies in neither the skip nor the replacement area.",
                      unsigned(b));
        return Raise(553, __LINE__, kFile, msg);
    }
}

void BBMgr_MP_BBT_with_12BitECC::BlockNumTranslate(UL block, UL* phys) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        phys[s] = (m_dwBlockMap[s] && block < m_DevBlocks) ? m_dwBlockMap[s][block] : kNone;
}

UL BBMgr_MP_BBT_with_12BitECC::NumBlocksProgGet() { return m_dev_blocks - m_dev_blocks * 5 / 100; }

void BBMgr_MP_BBT_with_12BitECC::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    mode = DATA_MODE_GANG;
    if (block != 1 && block != 2) return;
    if (page == 0) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = m_bBBTPageBuff[s];
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = nullptr;
}

bool BBMgr_MP_BBT_with_12BitECC::FailSockets(u16 mask) {
    bool left = true;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (mask & (1u << s)) left = m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, 1u << s, 0, 1) != 0;
    return left;
}

int BBMgr_MP_BBT_with_12BitECC::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify() != 0) return 1;
    // Blocks 1 and 2 carry the table (block 0 is the base check's).
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    u16 low = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s)) || !m_BadBlkListed[s]) continue;
        UL lowest = kNone;
        for (UL i = 0; i < m_BadBlkListed[s]; ++i) lowest = std::min(lowest, m_BadBlkList_p[s][i].block);
        if (lowest < 3) low = u16(low | (1u << s));
    }
    if (low && !FailSockets(low)) return 1;
    if (MakeBRTable() && !LM_Phapi::ActiveDUTMaskGet()) return 1;
    // A socket without room is failed alone; the power-up fails only when none is left.
    if (MapBlock() && !LM_Phapi::ActiveDUTMaskGet()) return 1;
    GenBBTPage();
    return 0;
}

u16 BBMgr_MP_BBT_with_12BitECC::MakeBRTable() {
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    u16 failed = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s))) continue;
        if (m_BadBlkListed[s] > m_ReplaceCount) {
            char msg[128];
            std::snprintf(msg, sizeof msg, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                          int(m_BadBlkListed[s]), int(SocketNumChange(UL(s) + 1)), int(m_ReplaceCount));
            m_flashapi_p->EvtLogPost(msg);
            failed = u16(failed | (1u << s));
            FailSockets(u16(1u << s));
            continue;
        }
        const std::vector<bool> bad = ListedBlocks(s);
        UL n = 0;
        for (UL b = m_dev_blocks; b-- > 0 && n < m_ReplaceCount;)
            if (!bad[b]) m_BB_RP_Table[s][n++] = b;
        for (; n < m_ReplaceCount; ++n) m_BB_RP_Table[s][n] = kNone;
    }
    return failed;
}

u16 BBMgr_MP_BBT_with_12BitECC::MapBlock() {
    const PartRecord &skip = Rec(kSkipRecord), &repl = Rec(kReplaceRecord);
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    u16 failed = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL* map = m_dwBlockMap[s];
        for (UL b = 0; b < m_dev_blocks; ++b) map[b] = kNone;
        if (!(active & (1u << s))) continue;
        const std::vector<bool> bad = ListedBlocks(s);
        auto isBad = [&](u64 b) { return b < m_dev_blocks && bad[b]; };

        // Capacity: the skip area's spare blocks, the pool.
        UL inSkip = 0, inRepl = 0;
        for (UL b = skip.start; b < skip.start + skip.length; ++b) inSkip += bad[b];
        for (UL b = repl.start; b < repl.start + repl.length; ++b) inRepl += bad[b];
        int overflow = 0;
        if (inSkip > skip.end - skip.start - skip.length + 1) overflow = int(kSkipRecord);
        else if (inRepl > m_ReplaceCount) overflow = int(kReplaceRecord);

        // Skip area, with logical 7/8 .. 13/14 on adjacent good blocks.
        u64 l = 0;
        for (UL k = 0; k < skip.end; ++k) {
            while (isBad(l)) ++l;
            map[k] = l < m_dev_blocks ? UL(l) : kNone;
            ++l;
            if ((k == 7 || k == 9 || k == 11 || k == 13) && map[k] != kNone && isBad(u64(map[k]) + 1)) {
                for (UL m = 0; m < skip.end; ++m) {
                    if (isBad(u64(map[k]) + m + 2) || isBad(u64(map[k]) + m + 3)) continue;
                    map[k] += m + 2;
                    l += m + 2;
                    break;
                }
            }
            // A selected block pushed past the area would share a block with the next one.
            if (!overflow && (map[k] == kNone || map[k] >= skip.end) && m_flashapi_p->BlockEnableGet(1, k))
                overflow = int(kSkipRecord);
        }
        // Replacement area: in place, bad blocks from the pool in pool order.
        UL next = 0;
        for (UL k = repl.start; k < repl.end; ++k) {
            map[k] = k;
            if (!bad[k]) continue;
            map[k] = next < m_ReplaceCount ? m_BB_RP_Table[s][next] : kNone;
            ++next;
        }
        if (!overflow) continue;
        char msg[128];
        std::snprintf(msg, sizeof msg, "Too many bad blocks in partition %d on DUT%d\n", overflow + 1,
                      int(SocketNumChange(UL(s) + 1)));
        m_flashapi_p->EvtLogPost(msg);
        failed = u16(failed | (1u << s));
    }
    if (failed) FailSockets(failed);
    return failed;
}

void BBMgr_MP_BBT_with_12BitECC::LayTablePage(const UC* table, UC* page) {
    std::memset(page, 0xFF, 4 * kChunkBytes + 24);
    for (std::size_t k = 0; k < 4; ++k) std::memcpy(page + kChunkBytes * k, table + kChunkData * k, kChunkData);
    page[kMarkerAt] = page[kMarkerAt + 1] = kMarker;
    for (std::size_t k = 0; k < 4; ++k) {
        UC* chunk = page + kChunkBytes * k;
        Bch12Ecc518::encode(chunk, chunk + kChunkCoded);
    }
}

void BBMgr_MP_BBT_with_12BitECC::GenBBTPage() {
    const PartRecord& repl = Rec(kReplaceRecord);
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    UC table[kTableBytes];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s))) continue;
        std::memset(table, 0xFF, sizeof table);
        const std::vector<bool> bad = ListedBlocks(s);
        UL n = 0;
        for (UL b = repl.start; b < repl.end && n < m_ReplaceCount; ++b) {
            if (!bad[b]) continue;
            UC* e = table + 8 * n;
            putLe16(e, 0), putLe16(e + 2, b), putLe16(e + 4, 0), putLe16(e + 6, m_BB_RP_Table[s][n]);
            ++n;
        }
        for (; n < m_ReplaceCount; ++n) {
            UC* e = table + 8 * n;
            putLe16(e, 0xEEEE), putLe16(e + 2, 0xFFFE), putLe16(e + 4, 0), putLe16(e + 6, m_BB_RP_Table[s][n]);
        }
        std::memset(m_bBBTPageBuff[s], 0xFF, m_page_sz_bytes);
        LayTablePage(table, m_bBBTPageBuff[s]);
    }
}

int BBMgr_MP_BBT_with_12BitECC::BB_InitialHandleBBMark() {
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p.get(), 0, m_dev_blocks);
    m_bInfoValid = 1;
    return 1;
}

// Pages 0 and 1 of every block: the factory mark at spare byte 0 (a block is
// bad where it reads 0x00); page 0 of the table blocks also the marker.
int BBMgr_MP_BBT_with_12BitECC::BB_MarkQueryPage(int index, int block, int& page, US* data, US* mask) {
    page = index;
    for (UL i = 0; i < m_page_sz_words; ++i) mask[i] = 0xFFFF;
    FactoryMarkExpect(data, mask);
    if ((block == 1 || block == 2) && index == 0) {
        data[kMarkerAt] = data[kMarkerAt + 1] = kMarker;
        mask[kMarkerAt] = mask[kMarkerAt + 1] = 0xFF00;
    }
    return 1;
}

int BBMgr_MP_BBT_with_12BitECC::BB_MarkAnalyzePageResult(int index, int block, US* result) {
    if (!m_BadBlockInfo_p || block < 0 || UL(block) >= m_dev_blocks) return 0;
    const UL active = LM_Phapi::ActiveDUTMaskGet() & 0xF;
    const bool tableBlock = (block == 1 || block == 2) && index == 0;
    // The factory mark read 0x00; on the table blocks also a missing marker.
    const UL noMarker = tableBlock ? UL(result[kMarkerAt] | result[kMarkerAt + 1]) & active : 0;
    const UL bad = noMarker | FactoryMarkRead(result);
    if (!bad) return 0;
    dbgprintf("pageidx = 0x%X, blkcnt = 0x%X, bb_val = 0x%X\n", unsigned(index), unsigned(block), unsigned(bad));
    m_BadBlockInfo_p[UL(block)] = UC(m_BadBlockInfo_p[UL(block)] | bad);
    if (noMarker) m_bInfoValid = 0;
    return 0;
}

int BBMgr_MP_BBT_with_12BitECC::BB_GetBadBlockInfo(UC* info) {
    if (m_bInfoValid != 1 || !m_BadBlockInfo_p) return 0;
    std::memcpy(info, m_BadBlockInfo_p.get(), m_dev_blocks);
    return 1;
}

BBMgr_MP_BBT_with_12BitECC::~BBMgr_MP_BBT_with_12BitECC() {
    dbgprintf("BBMgr_MP_BBT_with_12BitECC: dtor\n");
    m_BadBlockInfo_p.reset();
    m_part_p.reset();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_dwBlockMap[s]) m_flashapi_p->MemFree(m_dwBlockMap[s]);
        if (m_bBBTPageBuff[s]) m_flashapi_p->MemFree(m_bBBTPageBuff[s]);
        if (m_BB_RP_Table[s]) m_flashapi_p->MemFree(m_BB_RP_Table[s]);
        m_dwBlockMap[s] = nullptr, m_bBBTPageBuff[s] = nullptr, m_BB_RP_Table[s] = nullptr;
    }
}

BBM_REGISTER_SCHEME("MP BBT with 12BitECC", 0x12E, "..\\BBMgr_MP_BBT_with_12BitECC",
                    &BBMgr_MP_BBT_with_12BitECC::Construct)
