#include "DlBlockMapPage.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "GeneratedPages.h"
#include "ParityCodes.h"
#include "byteorder.h"
#include "Crc.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"BB: max allowed", "Serial Number"};

namespace {

bool Listed(const BadBlockMgr& m, int s, UL block) {
    for (UL i = 0; i < m.m_BadBlkListed[s]; ++i)
        if (m.m_BadBlkList_p[s][i].block == block) return true;
    return false;
}

// One pass over socket s's list (first to last, or last to first) that lowers
// the candidate by one at every entry equal to it. Answers whether it
// lowered; *fromFirst tells whether the last lowering came from entry 0.
bool LowerPass(const BadBlockMgr& m, int s, UL& candidate, bool lastToFirst, bool* fromFirst) {
    const UL n = m.m_BadBlkListed[s];
    bool lowered = false;
    for (UL k = 0; k < n; ++k) {
        const UL i = lastToFirst ? n - 1 - k : k;
        if (m.m_BadBlkList_p[s][i].block != candidate) continue;
        --candidate;
        lowered = true;
        if (fromFirst) *fromFirst = i == 0;
    }
    return lowered;
}

// Posts "<what> at dut%d" (the mask-bit index) and fails socket s for
// operation 6. False when the host has no socket left.
bool SocketFail(BadBlockMgr& m, const char* what, int s) { return m.FailSocketf(s, "%s at dut%d", what, s); }

constexpr const char* kNoNext = "FAILED to found m_HeaderPhyBlockNext";
constexpr const char* kNoHeader = "FAILED to found m_HeaderPhyBlock";
constexpr const char* kNoReplacement = "FAILED to found replacement block";
constexpr const char* kNoMemory = "NO enough memory gotten\n";

}  // namespace

DlBlockMapArea::DlBlockMapArea(UL headerPhy, UL headerPhyNext) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_HeaderPhyBlock[s] = headerPhy;
        m_HeaderPhyBlockNext[s] = headerPhyNext;
    }
}

void DlBlockMapArea::ReserveSize(BadBlockMgr& m, const DlVariant& v) {
    UL max = m.m_dev_blocks * v.maxPer1024 / 1024, set = 0;
    if (m.m_flashapi_p->SFValueGet("BB: max allowed", &set) && set < m.m_dev_blocks) max = set;
    m.m_BlkBadMax = max;
    m_ReservedAreaBlocks = max + 2;
    dbgprintf("m_blk_bad_max = 0x%X m_ReservedAreaBlocks = 0x%X\n", unsigned(max), unsigned(m_ReservedAreaBlocks));
}

void DlBlockMapArea::SerialNumberGet(BadBlockMgr& m) {
    UL serial = 0;
    m_SerialNumber = m.m_flashapi_p->SFValueGet("Serial Number", &serial) ? serial : 0;
}

void DlBlockMapArea::AreaInitialize(BadBlockMgr& m, const DlVariant& v) {
    m.BadBlockMgr::Initialize();
    m_BmpLen = 4 * m_ReservedAreaBlocks + kHeaderBytes;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_BmpBuf_p[s]) m_BmpBuf_p[s].reset(new (std::nothrow) UC[m_BmpLen + m.m_page_sz_bytes]);
        if (!m_PageBuf_p[s]) m_PageBuf_p[s].reset(new (std::nothrow) UC[m.m_page_sz_bytes]);
        if (!m_BmpBuf_p[s] || !m_PageBuf_p[s]) {
            m.Raise(553, __LINE__, v.file, kNoMemory);
            return;
        }
        std::memset(m_BmpBuf_p[s].get(), 0xFF, m_BmpLen + m.m_page_sz_bytes);
        std::memset(m_PageBuf_p[s].get(), 0xFF, m.m_page_sz_bytes);
    }
    const UL dev = m.m_dev_blocks, img = m.m_img_blocks, header = HeaderLogical(m, v);
    char line[320];
    if (img < dev) {
        std::snprintf(line, sizeof line,
                      "WARNNING!!!!Only #%d blocks had been supported by the algo while this chips has #%d blocks, "
                      "Please note the block#%dth within your data file have to be empty, otherwise this BBM "
                      "CANNOT work properly!\n",
                      int(img), int(dev), int(header));
        m.m_flashapi_p->EvtLogPost(line);
    }
    // The whole reserve stays free of image data: its blocks replace bad
    // blocks and hold the header blocks.
    const UL reserve = m_ReservedAreaBlocks < dev ? m_ReservedAreaBlocks : dev;
    std::snprintf(line, sizeof line,
                  "Please note the blocks from #%d to #%d of data file will be truncated as this is bad block "
                  "reserved area!\n",
                  int(dev - reserve), int(dev - 1));
    m.m_flashapi_p->EvtLogPost(line);
    for (UL i = 0; i < reserve; ++i) {
        const UL h = dev - 1 - i;
        if (h < img && h != header) m.m_flashapi_p->BlockEnableSet(1, h, 0);
    }
    m.m_flashapi_p->BlockEnableSet(1, header, 1);
    m.m_flashapi_p->BlockEnableCommit();
    m.m_flashapi_p->EvtLogPost("Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n");
}

bool DlBlockMapArea::IsHeaderPage(const BadBlockMgr& m, const DlVariant& v, UL block, UL page) const {
    return block == HeaderLogical(m, v) && page <= m_BmpLen / m.m_mainarea_sz_bytes;
}

int DlBlockMapArea::HeaderBlocksAssign(BadBlockMgr& m, const DlVariant& v) {
    const UL dev = m.m_dev_blocks, low = dev - m.m_BlkBadMax;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL& next = m_HeaderPhyBlockNext[s];
        UL& header = m_HeaderPhyBlock[s];
        const char* failure = nullptr;
        if (!v.headerOnTop) {
            // The next header block is the highest block not listed, the
            // header block the good one below it.
            next = dev - 1;
            while (!failure && LowerPass(m, s, next, false, nullptr))
                if (next <= low) failure = kNoNext;
            header = next - 1;
            while (!failure && LowerPass(m, s, header, false, nullptr))
                if (header < low) failure = kNoHeader;
        } else {
            // The header block on top; a pass whose last lowering came from
            // the list's first entry ends the search.
            header = dev - 1;
            for (;;) {
                bool fromFirst = false;
                if (!LowerPass(m, s, header, true, &fromFirst) || fromFirst) break;
                if (header <= low) {
                    failure = kNoNext;
                    break;
                }
            }
            next = header - 1;
            // A bad block below the header is skipped, not named as the next.
            if (!failure && Listed(m, s, next)) {
                do --next;
                while (next >= low && Listed(m, s, next));
                if (next < low) failure = kNoHeader;
            }
        }
        if (failure) {
            if (!SocketFail(m, failure, s)) return 1;
            continue;
        }
        bool noSocket = false;
        if (!Replacements(m, s, &noSocket) && noSocket) return 1;
    }
    return 0;
}

bool DlBlockMapArea::Replacements(BadBlockMgr& m, int s, bool* noSocket) {
    const UL dev = m.m_dev_blocks, low = dev - m.m_BlkBadMax;
    const UL bottom = dev - (m_ReservedAreaBlocks < dev ? m_ReservedAreaBlocks : dev);
    BB_LIST_ENTRY* list = m.m_BadBlkList_p[s].get();
    const UL n = m.m_BadBlkListed[s];
    UL cursor = dev;
    for (UL e = 0; e < n; ++e) {
        if (list[e].block > low) {
            list[e].replacement = list[e].block;
            continue;
        }
        UL c = cursor - 1;
        bool changed = true, below = c < bottom;
        auto lower = [&](UL block) {
            if (below || c != block) return;
            changed = true;
            below = c == bottom;
            --c;
        };
        while (changed && !below) {
            changed = false;
            lower(m_HeaderPhyBlockNext[s]);
            lower(m_HeaderPhyBlock[s]);
            for (UL k = n; k-- > 0;) lower(list[k].block);
        }
        if (below) {
            *noSocket = !SocketFail(m, kNoReplacement, s);
            return false;
        }
        list[e].replacement = cursor = c;
    }
    return true;
}

int DlBlockMapArea::Generate(BadBlockMgr& m, const DlVariant& v) {
    const UL dev = m.m_dev_blocks, reserve = m_ReservedAreaBlocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* p = m_BmpBuf_p[s].get();
        if (!p) {
            m.Raise(553, __LINE__, v.file, kNoMemory);
            return 0;
        }
        std::memset(p, 0xFF, m_BmpLen);
        std::memcpy(p, "dBBM5.00", 8);
        bo::store_le32(p + 8, m_SerialNumber);
        bo::store_le32(p + 12, 12);
        bo::store_le16(p + 16, US(m.m_pages_per_blk));
        UC shift = 1;
        while (shift < 31 && (UL(1) << shift) < m.m_mainarea_sz_bytes) ++shift;
        p[18] = shift;
        p[19] = 0;
        bo::store_le16(p + 20, US(reserve));
        bo::store_le16(p + 22, 0);
        bo::store_le32(p + 24, dev - reserve);
        bo::store_le32(p + 28, reserve);
        bo::store_le32(p + 32, 1);
        bo::store_le32(p + 36, m_HeaderPhyBlockNext[s] & 0xFFFFFF);
        std::memset(p + 40, 0, 8);
        // Entry of reserved block P at 44 + 4 (D - P); nothing outside the reserve.
        auto entry = [&](UL phys, UL value) {
            if (phys < dev && dev - phys <= reserve) bo::store_le32(p + 44 + 4 * (dev - phys), value);
        };
        for (UL e = 0; e < m.m_BadBlkListed[s]; ++e) {
            const BB_LIST_ENTRY& b = m.m_BadBlkList_p[s][e];
            entry(b.replacement, b.block & 0x0FFFFFFF);
        }
        entry(m_HeaderPhyBlock[s], (m_HeaderPhyBlock[s] & 0x0FFFFFFF) | kHeaderFlag);
        entry(m_HeaderPhyBlockNext[s], (m_HeaderPhyBlockNext[s] & 0x0FFFFFFF) | kHeaderFlag);
        bo::store_le32(p + 44, datalight_v33::Crc32(p, m_BmpLen));
        m.BBMgr_SwapEndian(p, m_BmpLen, nullptr, UC(m.m_data_width));
    }
    return 0;
}

void DlBlockMapArea::Translate(BadBlockMgr& m, const DlVariant& v, UL block, UL* phys) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = block;
    if (block == HeaderLogical(m, v)) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_HeaderPhyBlock[s];
        dbgprintf("HEADER was programmed to phical block for [0~3]: #%d, #%d, #%d, #%d\n", int(phys[0]), int(phys[1]),
                  int(phys[2]), int(phys[3]));
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        for (UL e = 0; e < m.m_BadBlkListed[s]; ++e)
            if (m.m_BadBlkList_p[s][e].block == block) {
                phys[s] = m.m_BadBlkList_p[s][e].replacement;
                break;
            }
}

bool DlBlockMapArea::PageData(BadBlockMgr& m, const DlVariant& v, UL block, UL page, BadBlockMgr::DATA_MODE_E& mode,
                              UC** buf, ImagePageInfo& impi) {
    m.BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    if (!IsHeaderPage(m, v, block, page)) return false;
    const UC* image = buf[0];
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* out = m_PageBuf_p[s].get();
        std::memcpy(out, image, m.m_page_sz_bytes);
        std::memcpy(out, m_BmpBuf_p[s].get() + page * m.m_mainarea_sz_bytes, m.m_mainarea_sz_bytes);
        buf[s] = out;
    }
    return true;
}

namespace dlbmp {
void SectorCodes(UC* page, UL mainBytes, UL spareBytes, UL at) {
    GeneratedPages::EccField fields[16];
    const UL n = mainBytes / 512 < 16 ? mainBytes / 512 : 16;
    for (UL k = 0; k < n; ++k) fields[k] = {512 * k, 512, at + 3 * k, 3};
    GeneratedPages::PlaceEcc(page, mainBytes, spareBytes, std::span<const GeneratedPages::EccField>(fields, n),
                             [](const UC* d, UL, UC* ecc, UL) { bcm5892::SectorCode(d, ecc); });
}
}  // namespace dlbmp
