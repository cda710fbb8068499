#include "BBMgr_SamMS.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "HammingEcc.h"
#include "byteorder.h"
#include "dbg.h"

static const char* const kFile = "..\\BBMgr_SamMS";

BBMgr_SamMS::BBMgr_SamMS(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS),
      m_Socket{},
      m_pFirstPage(nullptr),
      m_pNextPage(nullptr),
      m_pSpareCopy(nullptr),
      m_BBFISize(0),
      m_SpareBytes(m_spare_sz_words * m_bytes_per_word),
      m_Tables(*this, kFile),
      m_Copies(*this, kFile) {}

BadBlockMgr* BBMgr_SamMS::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_SamMS>(p, 2); }

static const char* const kNoMemory = "Not enough memory for the BBFI buffers";

void BBMgr_SamMS::Initialize() {
    m_pSpareCopy = m_Copies.Get(2, m_SpareBytes, __LINE__, kNoMemory);
    m_pFirstPage = m_Copies.Get(0, m_page_sz_bytes, __LINE__, kNoMemory);
    m_pNextPage = m_Copies.Get(1, m_page_sz_bytes, __LINE__, kNoMemory);
    // The first page is kept as it stands in the image; bytes the image does
    // not have are erased.
    std::memset(m_pFirstPage, 0xFF, m_page_sz_bytes);
    UC* first = m_pFirstPage;
    m_flashapi_p->ImageBufGet(0, &first, m_page_sz_bytes);
    std::memcpy(m_pSpareCopy, m_pFirstPage + m_mainarea_sz_words * m_bytes_per_word, m_SpareBytes);
    // The count and one slot per block fill at most the pages after page 0.
    if (m_pages_per_blk < 2 || u64(m_dev_blocks) + 1 > u64(m_pages_per_blk - 1) * SlotsPerPage()) {
        Raise(553, __LINE__, kFile, "BBFI table does not fit in one block");
        return;
    }
    m_BBFISize = (m_pages_per_blk - 1) * m_page_sz_bytes;
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) {
        m_Socket[n].m_pBBFI = m_Tables.Get(n, m_BBFISize, __LINE__, kNoMemory);
        std::memset(m_Socket[n].m_pBBFI, 0xFF, m_BBFISize);
    }
    BadBlockMgr::Initialize();
}

UC* BBMgr_SamMS::GetPointerToBlockInBBFI(UC* table, UL block) const {
    const UL slot = block + 1, k = SlotsPerPage();
    return table + (slot / k) * m_page_sz_bytes + 2 * (slot % k);
}

UL BBMgr_SamMS::NumBlocksProgGet() {
    const UL room = m_dev_blocks - m_BlkBadMax;
    return m_img_blocks < room ? m_img_blocks : room;
}
UL BBMgr_SamMS::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_SamMS::FailSocket(int s) {
    return FailSocketf(s, "Number of bad blocks exceeds maximum on dut%d", int(SocketNumChange(UL(s) + 1)));
}

int BBMgr_SamMS::BadBlocksReadNotify() {
    if (const int r = BadBlockMgr::BadBlocksReadNotify()) return r;
    const UL dev = m_dev_blocks, max = m_BlkBadMax;
    int result = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        SocketRecord& rec = m_Socket[s];
        rec.m_BBFIBlock = rec.m_BBFIBadCnt = 0;
        std::memset(rec.m_pBBFI, 0xFF, m_BBFISize);
        std::vector<bool> bad(dev);
        for (UL e = 0; e < m_BadBlkListed[s]; ++e)
            if (m_BadBlkList_p[s][e].block < dev) bad[m_BadBlkList_p[s][e].block] = true;
        auto listed = [&](UL b) { return b < dev && bad[b]; };

        // The table block: the highest of the top M + 1 blocks not listed.
        UL table = dev - 1, count = 0;
        while (table + max + 1 >= dev && table > 0 && listed(table)) {
            ++count;
            --table;
        }
        rec.m_BBFIBlock = table;
        rec.m_BBFIBadCnt = count;
        if (count >= max) {
            if (!FailSocket(s)) result = 1;
            continue;
        }
        // Replacements downward from below the table block.
        US candidate = US(table - 1);
        for (UL j = 0; j < dev; ++j) {
            UC* entry = GetPointerToBlockInBBFI(rec.m_pBBFI, j);
            if (!listed(j)) {
                bo::store_le16(entry, 0xFFFF);
                continue;
            }
            ++count;
            while (listed(candidate) && count <= max) {
                ++count;
                --candidate;
            }
            bo::store_le16(entry, candidate--);
        }
        rec.m_BBFIBadCnt = count;
        if (count >= max) {
            if (!FailSocket(s)) result = 1;
            continue;
        }
        bo::store_le16(rec.m_pBBFI, US(count));
        // Full table pages carry the first page's spare area with the code of
        // their first 512 bytes at spare bytes 8 to 10.
        const UL k = SlotsPerPage(), main = m_mainarea_sz_bytes;
        for (UL t = 0; (t + 1) * k - 1 <= dev && t + 1 < m_pages_per_blk; ++t) {
            UC* page = rec.m_pBBFI + t * m_page_sz_bytes;
            std::memcpy(page + main, m_pSpareCopy, m_SpareBytes);
            static constexpr GeneratedPages::EccField kCode[1] = {{0, 512, 8, 3}};
            GeneratedPages::PlaceEcc(page, main, m_SpareBytes, kCode, [](const UC* d, UL, UC* ecc, UL) {
                make_ecc_512(d);
                std::memcpy(ecc, ecc_gen, 3);
            });
        }
    }
    return result;
}

void BBMgr_SamMS::BlockNumTranslate(UL block, UL* phys) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (block == BBFILogical()) {
            phys[s] = m_Socket[s].m_BBFIBlock;
            continue;
        }
        phys[s] = block;
        if (block >= m_dev_blocks || !m_Socket[s].m_pBBFI) continue;
        const US entry = bo::load_le16(GetPointerToBlockInBBFI(m_Socket[s].m_pBBFI, block));
        if (entry != 0xFFFF) phys[s] = entry;
    }
}

void BBMgr_SamMS::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    mode = DATA_MODE_GANG;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = nullptr;
    const UL ppb = m_pages_per_blk;
    if (page >= ppb) {
        Raise(40, __LINE__, kFile, nullptr);
        return;
    }
    if (block == BBFILogical()) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            buf[s] = page == 0 ? m_pFirstPage : m_Socket[s].m_pBBFI + (page - 1) * m_page_sz_bytes;
        return;
    }
    if (page + 1 < ppb) {
        BadBlockMgr::PageDataGet(block, page + 1, mode, buf, impi);
        return;
    }
    // The last page takes the next block's first image page; past the image
    // there is none.
    if (block + 1 >= m_img_blocks) return;
    if (block != impi.beg_sector + impi.num_sectors - 1) {
        BadBlockMgr::PageDataGet(block + 1, 0, mode, buf, impi);
        return;
    }
    std::memset(m_pNextPage, 0xFF, m_page_sz_bytes);
    UC* next = m_pNextPage;
    if (!m_flashapi_p->ImageBufGet(u64(block + 1) * ppb * m_page_sz_bytes, &next, m_page_sz_bytes)) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = m_pNextPage;
}

BBMgr_SamMS::~BBMgr_SamMS() {
    dbgprintf("BBMgr_SamMS: dtor\n");
    m_Tables.Release();
    m_Copies.Release();
    for (auto& r : m_Socket) r.m_pBBFI = nullptr;
    m_pSpareCopy = m_pFirstPage = m_pNextPage = nullptr;
}

BBM_REGISTER_SCHEME("Samsung Windows CE style", 0x10, "..\\BBMgr_SamMS", &BBMgr_SamMS::Construct)
