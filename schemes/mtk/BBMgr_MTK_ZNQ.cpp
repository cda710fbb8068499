#include "mtk/BBMgr_MTK_ZNQ.h"

#include <cstdio>
#include <cstring>
#include <span>

#include "ParityCodes.h"
#include "byteorder.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Bad Block Table Size", "Bit Mask Table Size"};

static const char* const kFile = "..\\BBMgr_MTK_ZNQ";
static constexpr UL kNone = 0xFFFFFFFF;

BBMgr_MTK_ZNQ::BBMgr_MTK_ZNQ(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_PageBuf(*this, kFile) {
    dbgprintf("BBMgr_MTK_ZNQ::ctor\n");
}

BadBlockMgr* BBMgr_MTK_ZNQ::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_MTK_ZNQ>(p, 0); }

void BBMgr_MTK_ZNQ::Initialize() {
    UL v = 0;
    if (SFValueGetPrivate("Bad Block Table Size", &v, __LINE__, kFile) == 0) return;
    m_usBBTSize = v & 0xFFFF;
    if (SFValueGetPrivate("Bit Mask Table Size", &v, __LINE__, kFile) == 0) return;
    m_usBitMaskSize = v & 0xFFFF;
    dbgprintf("m_usBBTSize = %d\n", int(m_usBBTSize));
    dbgprintf("m_usBitMaskSize = %d\n", int(m_usBitMaskSize));
    m_RbaSize = m_usBBTSize + 2;
    m_RbaStart = m_dev_blocks >= m_RbaSize ? m_dev_blocks - m_RbaSize : 0;
    m_UbaStart = 0;
    m_BlkBadMax = m_usBBTSize;
    BadBlockMgr::Initialize();
    // The code covers the first 2048 main bytes and lands in the first 64 spare bytes.
    if (m_mainarea_sz_bytes < 2048 || m_spare_sz_bytes < 64) {
        Raise(553, __LINE__, kFile, "Only devices with 2048+64 bytes pages or larger are supported.");
        return;
    }
    if (m_img_blocks > m_dev_blocks) return Raise(553, __LINE__, kFile, "Image blks exceed device blks");
    if (u64(m_RbaSize) > m_dev_blocks) return Raise(553, __LINE__, kFile, "RBA area exceeds device size.");
    if (m_RbaStart + m_RbaSize != m_dev_blocks)
        return Raise(553, __LINE__, kFile, "RBA area is not at the end of the device");
    if (m_UbaStart >= m_RbaStart && m_UbaStart <= m_RbaStart + m_RbaSize)
        return Raise(553, __LINE__, kFile, "UBA start block is in RBA area.");
    // The table pages are the image's own pages of its last two blocks, and
    // the bad-block table must fit in the pages of a block.
    if (m_img_blocks < m_dev_blocks) return Raise(553, __LINE__, kFile, "Image blks fewer than device blks");
    const UL H = m_mainarea_sz_bytes / 2, T = (m_usBBTSize + H - 1) / H;
    if (4 + T > m_pages_per_blk) return Raise(553, __LINE__, kFile, "Bad Block Table Size exceeds the block.");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_bbTable[s]) m_bbTable[s] = static_cast<UC*>(m_flashapi_p->MemAlloc(m_usBBTSize ? m_usBBTSize : 1));
        if (!m_bitMask[s])
            m_bitMask[s] = static_cast<UC*>(m_flashapi_p->MemAlloc(m_usBitMaskSize ? m_usBitMaskSize : 1));
        if (!m_bbTable[s] || !m_bitMask[s]) return Raise(553, __LINE__, kFile, "Memory allocation failed");
        std::memset(m_bbTable[s], 0xFF, m_usBBTSize);
        std::memset(m_bitMask[s], 0xFF, m_usBitMaskSize);
    }
    if (!m_PageBuf.Allocate(MAX_SOCKET_NUM, m_page_sz_bytes, __LINE__, "Memory allocation failed")) return;
    m_UnlockedBlks = m_img_blocks - m_RbaSize;
    // Blocks from the end of the unlocked area up to the table blocks take no image data.
    for (UL b = m_UnlockedBlks; b + 2 < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(1, b, 0);
    m_flashapi_p->BlockEnableSet(1, m_dev_blocks - 2, 1);
    m_flashapi_p->BlockEnableSet(1, m_dev_blocks - 1, 1);
    m_flashapi_p->BlockEnableCommit();
}

bool BBMgr_MTK_ZNQ::Listed(int s, UL block) const {
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    const UL n = list ? m_BadBlkListed[s] : 0;
    for (UL i = 0; i < n; ++i)
        if (list[i].block == block) return true;
    return false;
}

void BBMgr_MTK_ZNQ::FailSocket(int s, const char* fmt, UL count, int& result) {
    char line[100];
    std::snprintf(line, sizeof line, fmt, int(count), s + 1);
    m_flashapi_p->EvtLogPost(line);
    if (m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, 1u << s, 0, 1) == 0) result = 1;
}

int BBMgr_MTK_ZNQ::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    return r != 0 ? r : CalculateReplacementBlks();
}

int BBMgr_MTK_ZNQ::CalculateReplacementBlks() {
    int result = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        const UL n = list ? m_BadBlkListed[s] : 0;
        m_tableBlk[s][0] = m_tableBlk[s][1] = kNone;
        if (n > m_BlkBadMax) {
            FailSocket(s, "Reserved block array too small, need:%d blocks on DUT%d \n", n, result);
            continue;
        }
        std::memset(m_bitMask[s], 0xFF, m_usBitMaskSize);
        for (UL b = m_dev_blocks, k = 0; b-- > 0 && k < 2;)
            if (!Listed(s, b)) m_tableBlk[s][k++] = b;
        m_nextRsv[s] = m_RbaStart;
        UL replaced = 0;
        bool overflow = false;
        for (UL i = 0; i < n; ++i) {
            const UL b = list[i].block;
            if (b >= m_RbaStart) {
                list[i].replacement = b;
                continue;
            }
            while (Listed(s, m_nextRsv[s])) ++m_nextRsv[s];
            // A replaced block beyond the bit mask or beyond the table's entries
            // cannot be recorded.
            if (b / 8 >= m_usBitMaskSize || 2 * (replaced + 1) > m_usBBTSize) overflow = true;
            else m_bitMask[s][b / 8] = UC(m_bitMask[s][b / 8] & ~(1u << (b % 8)));
            list[i].replacement = m_nextRsv[s]++;
            ++replaced;
        }
        if (overflow || m_tableBlk[s][1] == kNone || m_nextRsv[s] - 1 >= m_tableBlk[s][1]) {
            FailSocket(s, "Bad block Table overflow : %d bad blocks on DUT%d \n", n, result);
            continue;
        }
        std::memset(m_bbTable[s], 0xFF, m_usBBTSize);
        for (UL i = 0, e = 0; i < n; ++i)
            if (list[i].block < m_RbaStart) bo::store_le16(m_bbTable[s] + 2 * e++, u16(list[i].block));
    }
    return result;
}

void BBMgr_MTK_ZNQ::BlockNumTranslate(UL block, UL* phys) {
    if (block >= m_dev_blocks) return Raise(40, __LINE__, kFile, nullptr);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (block + 2 >= m_dev_blocks) {
            phys[s] = m_tableBlk[s][m_dev_blocks - 1 - block];
            continue;
        }
        if (block >= m_UnlockedBlks) {  // reserved: no image data
            phys[s] = kNone;
            continue;
        }
        UL e = block + m_UbaStart;
        if (e >= m_RbaStart) e += m_RbaSize;
        if (e >= m_dev_blocks) return Raise(553, __LINE__, kFile, "effective block number exceeds device size");
        phys[s] = e;
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        const UL n = list ? m_BadBlkListed[s] : 0;
        for (UL i = 0; i < n; ++i)
            if (list[i].block == e) {
                phys[s] = list[i].replacement;
                break;
            }
    }
}

void BBMgr_MTK_ZNQ::BuildPage(int s, UL page, const UC* image, UC* out) {
    std::memcpy(out, image, m_page_sz_bytes);
    if (m_data_width == 16) BBMgr_SwapEndian(out, m_page_sz_bytes, out, 16);
    const UL H = m_mainarea_sz_bytes / 2;
    if (page == 0) {
        bo::store_le16(out + 12, u16(m_nextRsv[s]));
    } else if (page == 3) {
        std::memcpy(out, m_bitMask[s], m_usBitMaskSize < m_mainarea_sz_bytes ? m_usBitMaskSize : m_mainarea_sz_bytes);
    } else {
        const UL at = (page - 4) * H, n = m_usBBTSize - at < H ? m_usBBTSize - at : H;
        std::memcpy(out, m_bbTable[s] + at, n);
    }
    if (m_mainarea_sz_words > 512)
        znq::UpdateECCLargeBlk(std::span<const u8>(out, m_mainarea_sz_bytes),
                               std::span<u8>(out + m_mainarea_sz_bytes, m_spare_sz_bytes));
    if (m_data_width == 16) BBMgr_SwapEndian(out, m_page_sz_bytes, out, 16);
}

void BBMgr_MTK_ZNQ::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block >= m_dev_blocks || page >= m_pages_per_blk) return Raise(40, __LINE__, kFile, nullptr);
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    mode = DATA_MODE_GANG;
    if (block + 2 < m_dev_blocks) return;
    const UL H = m_mainarea_sz_bytes / 2, T = (m_usBBTSize + H - 1) / H;
    if (page != 0 && page != 3 && !(page >= 4 && page < 4 + T)) return;
    if (page == 3) dbgprintf("Make BitMaskTable : blk = %d, page = %d\n", int(block), int(page));
    if (page >= 4) dbgprintf("Make BadBlkTable : blk = %d, page = %d\n", int(block), int(page));
    const UC* image = buf[0];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) BuildPage(s, page, image, m_PageBuf[s]);
    m_PageBuf.HandOut(mode, buf, true);
}

BBMgr_MTK_ZNQ::~BBMgr_MTK_ZNQ() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_bbTable[s]) m_flashapi_p->MemFree(m_bbTable[s]);
        if (m_bitMask[s]) m_flashapi_p->MemFree(m_bitMask[s]);
        m_bbTable[s] = m_bitMask[s] = nullptr;
    }
    m_PageBuf.Release();
    dbgprintf("BBMgr_MTK_ZNQ: dtor\n");
}

BBM_REGISTER_SCHEME("ZNQ NAND Training", 0x94, kFile, &BBMgr_MTK_ZNQ::Construct)
