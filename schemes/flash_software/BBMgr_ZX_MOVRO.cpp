#include "BBMgr_ZX_MOVRO.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "MovroMapSector.h"
#include "dbg.h"

namespace {
const char* const kFile = "..\\BBMgr_ZX_MOVRO";
}  // namespace

BBMgr_ZX_MOVRO::BBMgr_ZX_MOVRO(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS) { dbgprintf("BBMgr_ZX_MOVRO: ctor\n"); }

BadBlockMgr* BBMgr_ZX_MOVRO::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_ZX_MOVRO>(p); }

void BBMgr_ZX_MOVRO::Initialize() {
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_ZX_MOVRO::Initialize()\n");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (auto* p : {&m_MapPage0_p[s], &m_MapPage1_p[s]}) {
            if (!*p) p->reset(new (std::nothrow) UC[m_page_sz_bytes]);
            if (!*p) return Raise(553, __LINE__, kFile, "No enough memory allocated\n");
            std::memset(p->get(), 0xFF, m_page_sz_bytes);
        }
    }
    const UL M = m_BlkBadMax;
    if (M > kMaxBad) {
        char msg[128];
        std::snprintf(msg, sizeof msg,
                      "ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #%d\n", int(M));
        m_flashapi_p->EvtLogPost(msg);
        return Raise(553, __LINE__, kFile, "Too many bad block allowed");
    }
    const UL N = m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
    // The map blocks are image blocks N - M - 2 and N - M - 1.
    if (N < M + 2 || m_dev_blocks < M + 3)
        return Raise(553, __LINE__, kFile, "Image blks fewer than the reserved block area");
    // Image blocks past D - M would land on the replacement blocks.
    if (N > m_dev_blocks - M && N < m_dev_blocks)
        return Raise(553, __LINE__, kFile, "Image blks reach the reserved blocks");
    m_MapLogBlk_1 = N - M - 1;
    m_MapLogBlk_2 = N - M - 2;
    char msg[200];
    std::snprintf(
        msg, sizeof msg,
        "The two sectors(#%d, #%d) of sector table are reserved as 'BBM map blocks' and there should be empty "
        "in your data file\n",
        int(m_MapLogBlk_1), int(m_MapLogBlk_2));
    m_flashapi_p->EvtLogPost(msg);
    m_ReservedStart = m_dev_blocks - M - 2;
    m_flashapi_p->BlockEnableSet(1, m_MapLogBlk_1, 1);
    m_flashapi_p->BlockEnableSet(1, m_MapLogBlk_2, 1);
    m_flashapi_p->BlockEnableCommit();
}

int BBMgr_ZX_MOVRO::BadBlocksReadNotify() {
    const int base = BadBlockMgr::BadBlocksReadNotify();
    if (base) return base;
    const UL R0 = m_ReservedStart, D = m_dev_blocks, count = m_BlkBadMax + 2;
    UL p1[MAX_SOCKET_NUM], p2[MAX_SOCKET_NUM];
    BlockNumTranslate_Skip(R0 + 1, p1, R0);
    BlockNumTranslate_Skip(R0, p2, R0);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_Map_PhyBlk_1[s] = p1[s], m_Map_PhyBlk_2[s] = p2[s];
    dbgprintf("m_Map_PhyBlk_1[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", unsigned(p1[0]), unsigned(p1[1]), unsigned(p1[2]),
              unsigned(p1[3]));
    dbgprintf("m_Map_PhyBlk_2[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", unsigned(p2[0]), unsigned(p2[1]), unsigned(p2[2]),
              unsigned(p2[3]));
    std::vector<u32> map(count);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (auto& e : map) e = movro::kFree;
        for (UL b : {m_Map_PhyBlk_1[s], m_Map_PhyBlk_2[s]})
            if (b >= R0 && b - R0 < count) map[b - R0] = movro::kMapBlock;
        BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        const UL n = list ? m_BadBlkListed[s] : 0;
        UL prev = D;
        for (UL i = 0; i < n; ++i) {
            const UL b = list[i].block;
            if (b >= R0) {
                list[i].replacement = b;
                if (b - R0 < count) map[b - R0] = (map[b - R0] & 0xFFFFFF00u) | 0xF9;
                continue;
            }
            UL r = prev - 1;
            for (UL j = n; j-- > 0;)
                if (list[j].block == r) --r;
            list[i].replacement = prev = r;
            if (r >= R0 && r - R0 < count) map[r - R0] = (map[r - R0] & 0xFF000000u) | (b & 0x00FFFFFFu);
        }
        UC* one = m_MapPage1_p[s].get();
        UC* zero = m_MapPage0_p[s].get();
        movro::BuildMapSector(one, 1, 0, map.data(), count);
        movro::BuildMapSector(zero, 0, 0, map.data(), count);
    }
    return 0;
}

UL BBMgr_ZX_MOVRO::NumBlocksProgGet() {
    const UL N = m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
    return N < m_dev_blocks - m_BlkBadMax ? N : m_dev_blocks - m_BlkBadMax;
}

void BBMgr_ZX_MOVRO::BlockNumTranslate(UL block, UL* phys) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (block == m_MapLogBlk_1) {
            phys[s] = m_Map_PhyBlk_1[s];
            continue;
        }
        if (block == m_MapLogBlk_2) {
            phys[s] = m_Map_PhyBlk_2[s];
            continue;
        }
        phys[s] = block;
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        for (UL i = 0; list && i < m_BadBlkListed[s]; ++i)
            if (list[i].block == block) {
                phys[s] = list[i].replacement;
                break;
            }
    }
}

void BBMgr_ZX_MOVRO::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    if (page != 0 || (block != m_MapLogBlk_1 && block != m_MapLogBlk_2)) return;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        buf[s] = block == m_MapLogBlk_1 ? m_MapPage0_p[s].get() : m_MapPage1_p[s].get();
}

BBMgr_ZX_MOVRO::~BBMgr_ZX_MOVRO() { dbgprintf("BBMgr_ZX_MOVRO: dtor\n"); }

BBM_REGISTER_SCHEME("MTK_MTD_MP", 0xD6, "..\\BBMgr_ZX_MOVRO", &BBMgr_ZX_MOVRO::Construct)
