#include "BBMgr_Datalight_v3.h"

#include <cstdio>

#include "HostBuffer.h"
#include "ParityCodes.h"
#include "dbg.h"

BBMgrDatalight_v3::BBMgrDatalight_v3(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), Fx3BlockMapArea(*this, kFile) {}

BadBlockMgr* BBMgrDatalight_v3::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgrDatalight_v3>(p); }

void BBMgrDatalight_v3::Initialize() { InitializeV3(); }

void BBMgrDatalight_v3::BlockNumTranslate(UL block, UL* phys) { Translate(block, phys); }
UL BBMgrDatalight_v3::NumBlocksProgGet() { return m_DataBlocks + 2; }
UL BBMgrDatalight_v3::NumBlocksReadGet() { return m_DataBlocks; }
UL BBMgrDatalight_v3::NumWordsProgPerPageGet(UL block, UL) { return ProgWords(block); }
UL BBMgrDatalight_v3::NumWordsReadPerPageGet(UL, UL) { return ReadWords(); }

void BBMgrDatalight_v3::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    PageData(block, page, mode, buf, impi);
}

int BBMgrDatalight_v3::BadBlocksReadNotify() {
    if (const int r = BadBlockMgr::BadBlocksReadNotify()) return r;
    return BMPBufferGenerate();
}

void BBMgrDatalight_v3::NewImageDataNotify() {}
int BBMgrDatalight_v3::HasSpecialBBmark() { return m_bytes_per_word == 2; }
US* BBMgrDatalight_v3::GetSpecialBBmark() { return MarkDescriptor(); }

int BBMgrDatalight_v3::BMPBufferGenerate() {
    HostBuffer scratch(m_flashapi_p, u32(MapEntries() * 4));
    if (!scratch) {
        Raise(553, __LINE__, kFile, "Malloc is not successful.");
        return 0;
    }
    u32* map = scratch.dwords();
    const fx3::Header header{m_RbaStart, fx3::BlockSizeCode(m_mainarea_sz_bytes * m_pages_per_blk), m_RbaBlocks};
    bool noSocket = false;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        SocketReset(s);
        // Only a socket that passed the checks gets its map.
        if (!SocketChecks(s, m_BlkBadMax, noSocket)) continue;
        const u32 copy1 = BlockMapGenerate(s, map, true);
        if (copy1 == fx3::kNoBlock) {
            ReserveTooSmall(s, noSocket);
            continue;
        }
        m_BmpBlock[s] = copy1 - 1;
        BuildPages(s, header, map, MapEntries());
    }
    return noSocket ? 1 : 0;
}

u32 BBMgrDatalight_v3::BlockMapGenerate(int socket, u32* map, bool fromTop) {
    const UL entries = MapEntries(), dev = m_dev_blocks, low = m_RbaStart;
    for (UL i = 0; i < entries; ++i) map[i] = fx3::kFree;
    BB_LIST_ENTRY* list = m_BadBlkList_p[socket].get();
    const UL n = list ? m_BadBlkListed[socket] : 0;
    for (UL i = n; i-- > 0 && list[i].block >= low;) {
        const UL index = dev - 1 - list[i].block;
        map[index] = fx3::kBad;
        char line[64];
        std::snprintf(line, sizeof line, "RBA area bad blocks - Skt:%X Index:%X", unsigned(socket), unsigned(index));
        m_flashapi_p->EvtLogPost(line);
    }
    // The highest pair of adjacent free entries (pairs from entries 0 to R - 3).
    UL k = 0;
    while (k + 2 < m_RbaBlocks && !(map[k] == fx3::kFree && map[k + 1] == fx3::kFree)) ++k;
    if (k + 2 >= m_RbaBlocks) return fx3::kNoBlock;
    map[k] = map[k + 1] = fx3::kCopy;
    const UL copy1 = dev - 1 - k;
    UL b = fromTop ? dev - 1 : copy1 - 2;
    for (UL i = 0; i < n && list[i].block < low; ++i) {
        while (b >= low && map[dev - 1 - b] != fx3::kFree) --b;
        if (b < low) {
            Raise(553, __LINE__, kFile, "BlockMapGenerate found too many blocks!\n");
            return copy1;
        }
        list[i].replacement = b;
        map[dev - 1 - b] = fx3::kReplaces + list[i].block;
        --b;
    }
    return copy1;
}

u32 BBMgrDatalight_v3::DclEccGenerate(const u8* data, unsigned int length) {
    return datalight_v3::DclEccGenerate(data, length);
}

BBMgrDatalight_v3::~BBMgrDatalight_v3() { dbgprintf("BBMgrDatalight_v3: dtor\n"); }

BBM_REGISTER_SCHEME("Datalight FlashFX Pro 3.0", 0x4C, "..\\BBMgr_Datalight_v3", &BBMgrDatalight_v3::Construct)
