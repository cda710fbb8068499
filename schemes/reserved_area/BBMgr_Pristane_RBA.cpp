#include "BBMgr_Pristane_RBA.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "ParityCodes.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Max Error Bits Per Block",
                                                  "No Error Bits Area: Num Blocks",
                                                  "No Error Bits Area: Start Block",
                                                  "Tql: Data Swap Mode",
                                                  "Tql: Device ID",
                                                  "Tql: Manufactory ID",
                                                  "Tql: Next Block of Reserved Area",
                                                  "Tql: Number of Reserved blocks"};

namespace {
const char* const kFile = "..\\BBMgr_Pristane_RBA";
constexpr const char* kNoMemory = "No Enough memory allocated\n";
constexpr const char* kRsvOverRange = "the value of 'Tql: Number of Reserved blocks' is over range!";
}  // namespace

BBMgrPristaneRBA::BBMgrPristaneRBA(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS),
      m_RsvBlkNum(m_BlkBadMax),
      m_RsvNextBlk(m_dev_blocks),
      m_pTablePage(*this, kFile),
      m_readback(*this, kFile, m_pTablePage),
      m_pPageBuf(*this, kFile) {
    dbgprintf("BBMgrPristaneRBA: ctor\n");
}

BadBlockMgr* BBMgrPristaneRBA::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgrPristaneRBA>(p); }

void BBMgrPristaneRBA::Initialize() {
    BadBlockMgr::Initialize();
    auto required = [&](const char* name, UL& v, US line, const char* message) {
        if (!m_flashapi_p->SFValueGet(name, &v)) Raise(553, line, kFile, message);
    };
    required("Tql: Manufactory ID", m_ManufID, __LINE__, "Missed Special Feature 'Tql: Manufactory ID'");
    required("Tql: Device ID", m_DeviceID, __LINE__, "Missed Special Feature 'Tql: Device ID'");
    required("Tql: Number of Reserved blocks", m_RsvBlkNum, __LINE__,
             "Missed Special Feature 'Tql: Number of Reserved blocks'");
    // The read-back takes 64 entries.
    if (m_RsvBlkNum > m_dev_blocks || m_RsvBlkNum > kMaxEntries) return Raise(553, __LINE__, kFile, kRsvOverRange);
    m_RsvNextBlk = m_dev_blocks;
    m_flashapi_p->SFValueGet("Tql: Next Block of Reserved Area", &m_RsvNextBlk);
    if (m_RsvNextBlk > m_dev_blocks || m_RsvNextBlk < m_RsvBlkNum)
        return Raise(553, __LINE__, kFile, "the value of 'Tql: Next Block of Reserved Area' is over range!");
    m_SwapMode = 2;
    m_flashapi_p->SFValueGet("Tql: Data Swap Mode", &m_SwapMode);
    UL v = 0;
    m_MaxErrBitsBlk = m_flashapi_p->SFValueGet("Max Error Bits Per Block", &v) ? s32(v) : -1;
    m_NoErrStart = 0, m_NoErrNum = 0;
    m_flashapi_p->SFValueGet("No Error Bits Area: Start Block", &m_NoErrStart);
    m_flashapi_p->SFValueGet("No Error Bits Area: Num Blocks", &m_NoErrNum);
    char line[96];
    std::snprintf(line, sizeof line, "Only #%d error-bits allowed at maximum per block\n", int(m_MaxErrBitsBlk));
    m_flashapi_p->EvtLogPost(line);
    std::snprintf(line, sizeof line, "#%d Block(s) from #%d DO NOT allow error-bits\n", int(m_NoErrNum),
                  int(m_NoErrStart));
    m_flashapi_p->EvtLogPost(line);
    // Page 0's spare slot begins with 0x00 where the part keeps its factory mark.
    PostOwnMarkNote("Pristane RBA style", "over", "block 0", "1 or 2", "takes the bad blocks from its table");

    // Another main area would remap blocks with no table to find them by.
    if (m_mainarea_sz_bytes != 512 && m_mainarea_sz_bytes != 2048)
        return Raise(553, __LINE__, kFile, "Pristane RBA style supports 512- and 2048-byte main areas only.");
    m_TableOffset = m_mainarea_sz_bytes == 512 ? 30 * 512 : 63 * 2048 + 1024;

    for (UL b = m_RsvNextBlk - m_RsvBlkNum; b < m_RsvNextBlk; ++b) m_flashapi_p->BlockEnableSet(1, b, 0);
    m_flashapi_p->BlockEnableCommit();

    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_pRepl[s]) {
            m_pRepl[s] = static_cast<UL*>(m_flashapi_p->MemAlloc(u32(4 * m_RsvBlkNum + 4)));
            if (!m_pRepl[s]) return Raise(553, __LINE__, kFile, kNoMemory);
        }
        if (!m_pTablePage.Get(s, m_page_sz_bytes, __LINE__, kNoMemory)) return;
        if (!m_pPageBuf.Get(s, m_page_sz_bytes, __LINE__, kNoMemory)) return;
    }
    if (!m_readback.m_BadBlockInfo_p) {
        m_readback.m_BadBlockInfo_p = static_cast<UC*>(m_flashapi_p->MemAlloc(m_dev_blocks));
        if (!m_readback.m_BadBlockInfo_p) return ExcErrorMsg(32, __LINE__, kFile, "assert failed: m_BadBlockInfo_p");
        std::memset(m_readback.m_BadBlockInfo_p, 0, m_dev_blocks);
    }
}

UL BBMgrPristaneRBA::NumBlocksProgGet() {
    const UL top = m_dev_blocks - m_RsvBlkNum;
    return m_img_blocks < top ? m_img_blocks : top;
}

void BBMgrPristaneRBA::BlockNumTranslate(UL block, UL* phys, UL /*from*/) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        // Only replacements given at the last power-up count (none on a failed socket).
        const UL n = list ? std::min(m_BadBlkListed[s], m_ReplCount[s]) : 0;
        UL b = block;
        for (UL steps = 0;; ++steps) {
            UL i = 0;
            while (i < n && list[i].block != b) ++i;
            if (i == n) break;
            // Each step takes another replacement: more steps than entries is a loop.
            if (steps == n) {
                b = m_dev_blocks;
                break;
            }
            b = m_pRepl[s][i];
        }
        phys[s] = b;
        if (b >= m_dev_blocks) return Raise(40, __LINE__, kFile, nullptr);
    }
}

namespace {
// Byte i of a stored value is byte kOrders[mode][i] of the value.
constexpr int kOrders[3][4] = {{0, 1, 2, 3}, {2, 3, 0, 1}, {3, 2, 1, 0}};
}  // namespace

const int* BBMgrPristaneRBA::Order() const { return kOrders[m_SwapMode == 2 ? 0 : m_SwapMode == 1 ? 1 : 2]; }

void BBMgrPristaneRBA::PutValue(UC* at, UL v) const {
    const int* o = Order();
    for (int i = 0; i < 4; ++i) at[i] = UC(v >> (8 * o[i]));
}

UL BBMgrPristaneRBA::GetValue(const UC* at) const {
    const int* o = Order();
    UL v = 0;
    for (int i = 0; i < 4; ++i) v |= UL(at[i]) << (8 * o[i]);
    return v;
}

int BBMgrPristaneRBA::BadBlocksReadNotify() {
    const int base = BadBlockMgr::BadBlocksReadNotify();
    if (base) return base;
    int result = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const UL n = m_BadBlkListed[s];
        m_ReplCount[s] = 0;
        if (n > m_RsvBlkNum) {
            if (!FailSocketf(s, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", int(n),
                             int(SocketNumChange(UL(s) + 1)), int(m_RsvBlkNum)))
                result = 1;
            continue;
        }
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        for (UL k = 0; k < n; ++k) {
            UL atOrBelow = 0;
            for (UL j = 0; j < n; ++j) atOrBelow += list[j].block <= list[k].block;
            m_pRepl[s][k] = m_RsvNextBlk - atOrBelow;
        }
        m_ReplCount[s] = n;
        UC* t = m_pTablePage.Erased(s, m_page_sz_bytes);
        PutValue(t + kHeaderAt, (m_ManufID & 0xFF) + 256 * (m_DeviceID & 0xFF));
        PutValue(t + kHeaderAt + 4, m_mainarea_sz_words2 * m_pages_per_blk);
        PutValue(t + kHeaderAt + 8, m_dev_blocks * m_mainarea_sz_words2 * m_pages_per_blk);
        PutValue(t + 104, m_BlkBadMax);
        PutValue(t + 108, m_TableOffset & 0x00FFFFFFu);
        PutValue(t + 132, m_mainarea_sz_bytes);
        for (UL k = 0; k < n; ++k) PutValue(t + kEntriesAt + 4 * k, list[k].block * 65536 + m_pRepl[s][k]);
    }
    return result;
}

void BBMgrPristaneRBA::SealSector(UC* page, UL sector) const {
    const pristane::SectorCodes c = pristane::GenerateECCandCRC_512(page + 512 * sector);
    UC* slot = page + m_mainarea_sz_bytes + 16 * sector;
    slot[0] = 0x00;
    for (int i = 1; i <= 3; ++i) slot[i] = c.crc;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 4; ++i) slot[4 + 4 * r + i] = UC(c.ecc >> (8 * i));
}

void BBMgrPristaneRBA::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block >= NumBlocksReadGet() || page >= m_pages_per_blk) return Raise(40, __LINE__, kFile, nullptr);
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    mode = DATA_MODE_GANG;
    if (block != 0 || (page != 0 && page != TablePage())) return;
    const UC* image = buf[0];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* out = m_pPageBuf.Get(s, m_page_sz_bytes, __LINE__, kNoMemory);
        if (!out) return;
        std::memcpy(out, image, m_page_sz_bytes);
        const UC* t = m_pTablePage[s];
        UL sector = 0;
        if (page == 0) {
            std::memcpy(out + 68, t + 68, 12);
            std::memcpy(out + 104, t + 104, 8);
            std::memcpy(out + 132, t + 132, 4);
        } else {
            const UL n = m_BadBlkListed[s] <= m_RsvBlkNum ? m_BadBlkListed[s] : 0;
            std::memcpy(out + TableColumn(), t + kEntriesAt, 4 * n);
            sector = TableColumn() / 512;
        }
        SealSector(out, sector);
    }
    m_pPageBuf.HandOut(mode, buf, true);
}

int BBMgrPristaneRBA::BB_InitialHandleBBMark() {
    for (auto& r : m_TableRead) r = -1;
    m_readback.Begin();
    return 1;
}

int BBMgrPristaneRBA::BB_TableQueryPage(int index, int& block, int& page) {
    if (index != 0) return 0;
    block = 0;
    if (m_mainarea_sz_bytes == 512 || m_mainarea_sz_bytes == 2048) page = int(TablePage());
    return 1;
}

int BBMgrPristaneRBA::BB_TableAnalyzeResult(int index, US** data) {
    if (index != 0) return 0;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s))) continue;
        UC* t = m_pTablePage.Erased(s, m_page_sz_bytes);
        if (!t || !m_readback.CopyOut(s, data[s])) continue;
        // Taken out first: on 512-byte pages the entries' place in the image overlaps them.
        UC entries[4 * kMaxEntries];
        std::memcpy(entries, t + TableColumn(), sizeof entries);
        // The writer stores the entries in ascending block order, the k-th
        // replaced by Next - 1 - k, and leaves the image's bytes after them:
        // only what continues that sequence is an entry.
        UL taken = 0, last = 0;
        for (UL k = 0; k < kMaxEntries; ++k) {
            const UC* e = entries + 4 * k;
            const UL v = GetValue(e), b = v >> 16, r = v & 0xFFFF;
            if (b == 0xFFFF) continue;  // empty
            if (b >= m_dev_blocks || (taken && b <= last) || r != m_RsvNextBlk - 1 - taken) continue;
            std::memcpy(t + kEntriesAt + 4 * k, e, 4);
            m_readback.MarkBad(s, b);
            last = b;
            ++taken;
        }
        m_TableRead[s] = 0;
        m_readback.Found(s, 0, index);
    }
    return 1;
}

int BBMgrPristaneRBA::BB_GetBadBlockInfo(UC* info) {
    if (!info || !m_readback.m_BadBlockInfo_p) return 0;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if ((active & (1u << s)) && m_TableRead[s] != 0) return 0;
    std::memcpy(info, m_readback.m_BadBlockInfo_p, m_dev_blocks);
    return 1;
}

int BBMgrPristaneRBA::ErrorBitsAllowedPerSector(int block) {
    if (block >= 0 && UL(block) >= m_NoErrStart && UL(block) - m_NoErrStart < m_NoErrNum) return 0;
    return ErrorBitsAllowedPerPage(block);
}

BBMgrPristaneRBA::~BBMgrPristaneRBA() {
    dbgprintf("BBMgrPristaneRBA: dtor\n");
    for (auto& r : m_pRepl) {
        if (r) m_flashapi_p->MemFree(r);
        r = nullptr;
    }
}

BBM_REGISTER_SCHEME("Pristane RBA style", 0xDE, "..\\BBMgr_Pristane_RBA", &BBMgrPristaneRBA::Construct)
