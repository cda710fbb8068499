#include "reserved_area/BBMgr_FS.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "PartitionEngine.h"
#include "TableBlocks.h"
#include "byteorder.h"
#include "dbg.h"
#include "reserved_area/RbaTable.h"

static const char* const kFile = "..\\BBMgr_FS";

static constexpr char kTooMany[] = "Reserved block array too small, too many bad blocks, need:%d blocks on DUT%d \n";

namespace {
constexpr UL kEntriesAt = 8;  // the image's first eight bytes come first
constexpr UL kEntryBytes = 4;

}  // namespace

BBMgrFS::BBMgrFS(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS),
      m_usRBAStartNo(0),
      m_usRBABlkAmount(0),
      m_MapPageBytes(0),
      m_pMapPage{},
      m_pPage0Buf{},
      m_MapPages(*this, kFile),
      m_Page0Bufs(*this, kFile) {}

BadBlockMgr* BBMgrFS::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgrFS>(p); }

void BBMgrFS::Initialize() {
    FlashProgAPI* api = m_flashapi_p;
    api->EvtLogPost("No image page get.\n");
    m_usRBABlkAmount = m_BlkBadMax;
    BadBlockMgr::Initialize();
    m_MapPageBytes = m_bytes_per_word * (m_mainarea_sz_words + m_spare_sz_words);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_pMapPage[s] = m_MapPages.Get(s, m_MapPageBytes, 150, "Allocation of FS map Failed.");
        m_pPage0Buf[s] = m_Page0Bufs.Get(s, m_MapPageBytes, 164, "Allocation of FS map page 0 Failed.");
        if (!m_pMapPage[s] || !m_pPage0Buf[s]) return;
    }
    m_NeededGoodBlkStart = 0;
    m_NeededGoodBlkNum = 1;
    for (UL& n : m_BadBlkListed) n = 0;

    m_usRBAStartNo = m_dev_blocks - m_usRBABlkAmount;
    char line[96];
    std::snprintf(line, sizeof line, "m_usRBAStartNo=%d, m_usRBABlkAmount=%d", int(m_usRBAStartNo),
                  int(m_usRBABlkAmount));
    api->EvtLogPost(line);
    api->EvtLogPost("m_usUBAStartNo=0");
    // The UBA starts at 0; an RBA of no blocks (no bad block allowed) is a layout too.
    if (!rba::CheckAreas(*this, kFile, {192, 195, 198, 202}, 0, m_usRBAStartNo, m_usRBABlkAmount, true)) return;
    // Every socket's M entries must fit its map page.
    if (kEntriesAt + u64(kEntryBytes) * m_usRBABlkAmount > m_MapPageBytes) {
        std::snprintf(line, sizeof line, "%d bad blocks need a map of %d bytes, more than a page of %d bytes.",
                      int(m_usRBABlkAmount), int(kEntriesAt + kEntryBytes * m_usRBABlkAmount), int(m_MapPageBytes));
        Raise(553, __LINE__, kFile, line);
        return;
    }
    const u64 max = u64(m_MapPageBytes) * (m_dev_blocks - m_usRBABlkAmount) * m_pages_per_blk;
    std::snprintf(line, sizeof line, "Max user data size = %" PRIu64 " bytes", max);
    api->EvtLogPost(line);
    UserDataSizeCheck(max > 0xFFFFFFFFu ? 0xFFFFFFFFu : UL(max));
}

void BBMgrFS::PutEntry(UC* page, UL k, UL block, UL replacement, bool bigEndian) {
    UC* at = page + kEntriesAt + kEntryBytes * k;
    if (bigEndian) {
        bo::store_be16(at, US(block));
        bo::store_be16(at + 2, US(replacement));
    } else {
        bo::store_le16(at, US(block));
        bo::store_le16(at + 2, US(replacement));
    }
}

int BBMgrFS::BMPBufferGenerate() {
    const bool bigEndian = m_bytes_per_word == 2 && m_flashapi_p->JobOptionGet(8) == 0;
    const UL last = m_dev_blocks - 1;
    int result = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const UL n = m_BadBlkListed[s];
        BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        if (n > m_usRBABlkAmount) {
            if (!FailSocketf(s, kTooMany, int(n), s + 1)) result = 1;
            continue;
        }
        for (UL k = 0; k < n; ++k)
            if (list[k].block == 0) {
                if (!FailSocketFlagf(s, 0, "Block 0 for map table is bad on DUT%d.", s + 1)) result = 1;
                break;
            }
        // The k-th listed block takes the k-th RBA block not listed, counted
        // upward from the RBA start. Listed RBA blocks are passed over, so the
        // replacements can run out before the last block: the socket fails
        // then, as when it lists too many.
        const UL lastNeeded = n ? tableblocks::NthNotListed(*this, s, n - 1, m_usRBAStartNo, tableblocks::Toward::Up,
                                                            last)
                                : 0;
        if (lastNeeded == tableblocks::kNone) {
            UL inRba = 0;
            for (UL k = 0; k < n; ++k) inRba += list[k].block >= m_usRBAStartNo;
            if (!FailSocketf(s, kTooMany, int(n + inRba), s + 1)) result = 1;
            continue;
        }
        for (UL k = 0; k < n; ++k)
            list[k].replacement = tableblocks::NthNotListed(*this, s, k, m_usRBAStartNo, tableblocks::Toward::Up, last);
        UC* map = m_pMapPage[s];
        if (!map) continue;
        std::memset(map + kEntriesAt, 0xFF, m_MapPageBytes - kEntriesAt);
        for (UL k = 0; k < n; ++k) PutEntry(map, k, list[k].block, list[k].replacement, bigEndian);
    }
    return result;
}

int BBMgrFS::BadBlocksReadNotify() {
    if (const int r = BadBlockMgr::BadBlocksReadNotify()) return r;
    return BMPBufferGenerate();
}

void BBMgrFS::BlockNumTranslate(UL block, UL* phys) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = block < m_usRBAStartNo ? block : block + m_usRBABlkAmount;
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        for (UL k = 0; list && k < m_BadBlkListed[s]; ++k)
            if (list[k].block == block) {
                phys[s] = list[k].replacement;
                break;
            }
    }
}

UL BBMgrFS::NumBlocksProgGet() {
    const UL room = m_dev_blocks - m_usRBABlkAmount;
    return m_img_blocks < room ? m_img_blocks : room;
}
UL BBMgrFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrFS::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    mode = DATA_MODE_GANG;
    if (block != 0 || page != 0) return;
    const UC* image = buf[0];
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        buf[s] = m_pPage0Buf[s];
        if (!buf[s] || !image || !m_pMapPage[s]) continue;
        std::memcpy(m_pPage0Buf[s], image, kEntriesAt);
        std::memcpy(m_pPage0Buf[s] + kEntriesAt, m_pMapPage[s] + kEntriesAt, m_MapPageBytes - kEntriesAt);
    }
}

BBMgrFS::~BBMgrFS() {
    dbgprintf("BBMgrFS: dtor\n");
    m_MapPages.Release();
    m_Page0Bufs.Release();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_pMapPage[s] = m_pPage0Buf[s] = nullptr;
}

BBM_REGISTER_SCHEME("File System style", 0x0B, "..\\BBMgr_FS", &BBMgrFS::Construct)
