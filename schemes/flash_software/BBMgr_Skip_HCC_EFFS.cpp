#include "flash_software/BBMgr_Skip_HCC_EFFS.h"

#include <cstdio>
#include <cstring>

#include "ParityCodes.h"
#include "byteorder.h"
#include "Crc.h"
#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Skip_HCC_EFFS";

BBMgr_Skip_HCC_EFFS::BBMgr_Skip_HCC_EFFS(BBM_CTOR_PARAMS)
    : BBMgr_Skip(BBM_CTOR_ARGS),
      m_PageBytes(m_bytes_per_word * (m_mainarea_sz_words + m_spare_sz_words)),
      m_BbPage_p{},
      m_Pages(*this, kFile) {}

BadBlockMgr* BBMgr_Skip_HCC_EFFS::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_HCC_EFFS>(p); }

void BBMgr_Skip_HCC_EFFS::Initialize() {
    BadBlockMgr::Initialize();
    // The fixed layout needs 2060 bytes a page, and a full list (the allowance)
    // must end before byte 2048.
    char msg[96];
    if (m_PageBytes < kPageNeeds) {
        std::snprintf(msg, sizeof msg, "A page of %d bytes cannot hold the bad block page of %d bytes.",
                      int(m_PageBytes), int(kPageNeeds));
        Raise(553, __LINE__, kFile, msg);
        return;
    }
    if (m_BlkBadMax > kMaxListed) {
        std::snprintf(msg, sizeof msg, "%d bad blocks allowed, the bad block page lists at most %d.", int(m_BlkBadMax),
                      int(kMaxListed));
        Raise(553, __LINE__, kFile, msg);
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (!(m_BbPage_p[s] = m_Pages.Get(s, m_PageBytes, __LINE__, "Malloc is not successful.\n"))) return;
}

int BBMgr_Skip_HCC_EFFS::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* page = m_BbPage_p[s];
        if (!page) continue;
        std::memset(page, 0xFF, m_PageBytes);
        static constexpr UC kHead[4] = {0x42, 0x23, 0x1A, 0xBB}, kTail[4] = {0x53, 0x74, 0x98, 0x78};
        std::memcpy(page, kHead, 4);
        std::memcpy(page + 2056, kTail, 4);
        const UL n = m_BadBlkListed[s];
        bo::store_le16(page + 8, US(n));
        for (UL k = 0; k < n; ++k) bo::store_le16(page + 10 + 2 * k, US(m_BadBlkList_p[s][k].block));
        bo::store_le32(page + 4, hcc_effs::CalculateECC_Page63_CRC32(page + 8, 2048 - 8));
        bo::store_le32(page + 2052, hcc_effs::CalculateECC_SpareArea(page, 2048));
    }
    return result;
}

void BBMgr_Skip_HCC_EFFS::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block == 0 && page + 1 == m_pages_per_blk) {
        m_Pages.HandOut(mode, buf, true);
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
}

BBMgr_Skip_HCC_EFFS::~BBMgr_Skip_HCC_EFFS() {
    dbgprintf("BBMgr_Skip_HCC_EFFS: dtor\n");
    m_Pages.Release();
    for (auto& p : m_BbPage_p) p = nullptr;
}

BBM_REGISTER_SCHEME("Skip HCC EFFS", 0xA6, "..\\BBMgr_Skip_HCC_EFFS", &BBMgr_Skip_HCC_EFFS::Construct)
