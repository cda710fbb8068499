#include "BBMgr_Skip_BBList.h"

#include <cstdint>
#include <cstring>

#include "byteorder.h"
#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Skip_BBList";

BBMgr_Skip_BBL::BBMgr_Skip_BBL(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS), m_page0(*this, kFile), m_lists(*this, kFile) {
    dbgprintf("BBMgr_Skip_BBL: ctor\n");
}

BadBlockMgr* BBMgr_Skip_BBL::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_BBL>(p); }

void BBMgr_Skip_BBL::Initialize() {
    BadBlockMgr::Initialize();
    if (m_mainarea_sz_words < 2 * m_BlkBadMax) {
        Raise(553, __LINE__, kFile, "Too many Bad Block Number locations needed!!");
        return;
    }
    if (!m_lists.Allocate(MAX_SOCKET_NUM, m_page_sz_bytes, __LINE__, "Allocation of Bad Block Number page Failed."))
        return;
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) m_lists.Erased(n, m_page_sz_bytes);
}

void BBMgr_Skip_BBL::BlockNumTranslate(UL block, UL* phys) { BlockNumTranslate(block, phys, 0); }

void BBMgr_Skip_BBL::BlockNumTranslate(UL block, UL* phys, UL from) {
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) {
        phys[n] = SkipTranslateSocket(n, block, from);
        if (phys[n] >= m_dev_blocks) {
            Raise(40, __LINE__, kFile, nullptr);
            return;
        }
    }
}

UL BBMgr_Skip_BBL::NumBlocksProgGet() { return SkipBlocksProg(); }
UL BBMgr_Skip_BBL::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_BBL::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    const u64 index = u64(block) * m_pages_per_blk + page;
    if (index >= u64(m_img_blocks) * m_pages_per_blk || block > NumBlocksProgGet() || page > m_pages_per_blk) {
        Raise(40, __LINE__, kFile, nullptr);
        return;
    }
    const u64 dist = UL(UL(index * m_page_sz_bytes) - impi.beg_data_offset);
    const auto beg = reinterpret_cast<std::uintptr_t>(impi.beg_data_p);
    const auto end = reinterpret_cast<std::uintptr_t>(impi.end_data_p);
    if (!impi.beg_data_p || end < beg || dist + m_page_sz_bytes - 1 > u64(end - beg)) {
        Raise(40, __LINE__, kFile, nullptr);
        return;
    }
    UC* data = impi.beg_data_p + dist;
    mode = DATA_MODE_GANG;
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) buf[n] = data;
    if (block != 0 || page > 1) return;

    mode = DATA_MODE_PER_SOCKET;
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) {
        const UL listed = m_BadBlkListed[n];
        if (page == 0) {
            UC* p0 = m_page0[n];
            if (!p0) {
                p0 = m_page0.Get(n, m_page_sz_bytes, __LINE__, "Allocation of Bad struct page Failed.");
                if (!p0) return;
                m_page0.CopyOf(n, data, m_page_sz_bytes);
            }
            if (kCountByte < m_page_sz_bytes) p0[kCountByte] = UC(listed);
            buf[n] = p0;
        } else {
            UC* list = m_lists.Erased(n, m_page_sz_bytes);
            if (!list) continue;
            for (UL e = 0; e < listed && 2 * e + 1 < m_mainarea_sz_bytes; ++e)
                bo::store_be16(list + 2 * e, US(m_BadBlkList_p[n][e].block));
            buf[n] = list;
        }
    }
}

void BBMgr_Skip_BBL::PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGetRead(block, page, buf, impi);
}

BBMgr_Skip_BBL::~BBMgr_Skip_BBL() {
    dbgprintf("BBMgr_Skip_BBL: dtor\n");
    m_page0.Release();
    m_lists.Release();
}

BBM_REGISTER_SCHEME("Skip with BB list", 0x65, "..\\BBMgr_Skip_BBList", &BBMgr_Skip_BBL::Construct)
