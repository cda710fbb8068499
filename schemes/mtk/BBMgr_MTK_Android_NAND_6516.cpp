#include "mtk/BBMgr_MTK_Android_NAND_6516.h"

#include <cstring>

#include "LM_Phapi.h"
#include "TableBlocks.h"
#include "byteorder.h"
#include "PartitionEngine.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"BB: mark position"};

static const char* const kFile = "..\\BBMgr_MTK_Android_NAND_6516";

BBMgr_MTK6516::BBMgr_MTK6516(BBM_CTOR_PARAMS)
    : BBMgr_Skip(BBM_CTOR_ARGS), m_BBListBuf(*this, kFile), m_RemarkBuf(*this, kFile) {}

BadBlockMgr* BBMgr_MTK6516::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_MTK6516>(p, 0); }

void BBMgr_MTK6516::Initialize() {
    BBMgr_Skip::Initialize();
    UL pos = 0x0FFFFFFF;
    if (!m_flashapi_p->SFValueGet("BB: mark position", &pos)) pos = 0x0FFFFFFF;
    m_MarkPos = pos == 0x0FFFFFFF ? 24 : pos;
    // The marker byte must lie inside the page.
    if (u64(m_mainarea_sz_bytes) + 2 * u64(m_MarkPos) >= m_page_sz_bytes) {
        Raise(553, __LINE__, kFile, "BB: mark position lies beyond the page");
        return;
    }
    if (!m_BBListBuf.Allocate(MAX_SOCKET_NUM, m_page_sz_bytes, __LINE__, "Allocation of BB list buffer failed") ||
        !m_RemarkBuf.Get(0, m_page_sz_bytes, __LINE__, "Allocation of BB list buffer failed"))
        return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) std::memset(m_BBListBuf[s], 0, m_page_sz_bytes);
    const UL n = NumBlocksProgGet();
    if (n - 1 > 0xFFFF) {  // the re-mark block's number is held in 16 bits
        Raise(553, __LINE__, kFile, "Too many logical blocks for this BBM");
        return;
    }
    // The re-mark block is fetched from the image after the skipped area; an
    // image that ends before it would leave the block unwritten.
    if (m_img_blocks < n) {
        Raise(553, __LINE__, kFile, "The image does not reach the re-mark block");
        return;
    }
    m_LastLogicalBlk = US(n - 1);
    m_flashapi_p->BlockEnableSet(1, n - 1, 1);
    m_flashapi_p->BlockEnableCommit();
    dbgprintf("BBMgr_MTK6516::Initialize\n");
}

UL BBMgr_MTK6516::NumBlocksProgGet() {
    const UL skip = m_dev_blocks > m_BlkBadMax ? m_dev_blocks - m_BlkBadMax : 0;
    return (m_img_blocks < skip ? m_img_blocks : skip) + 1;
}
UL BBMgr_MTK6516::NumBlocksReadGet() { return NumBlocksProgGet(); }

UL BBMgr_MTK6516::Translate(int s, UL block, UL from) const {
    if (block == m_LastLogicalBlk) return m_dev_blocks - 1;
    return SkipTranslateSocket(s, block, from);
}

void BBMgr_MTK6516::BlockNumTranslate(UL block, UL* phys) { BlockNumTranslate(block, phys, 0); }

void BBMgr_MTK6516::BlockNumTranslate(UL block, UL* phys, UL from) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = Translate(s, block, from);
        if (phys[s] < m_dev_blocks) continue;
        // A socket failed at the scan takes no block; any other raises.
        if (m_Failed & (1u << s)) {
            phys[s] = tableblocks::kNone;
            continue;
        }
        Raise(40, __LINE__, kFile, nullptr);
        return;
    }
}

int BBMgr_MTK6516::BadBlocksReadNotify() {
    m_bSetBBTable = 0;
    m_Failed = 0;
    const int r = BBMgr_Skip::BadBlocksReadNotify();
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if ((active & (1u << s)) && m_BadBlkListed[s] > m_BlkBadMax) m_Failed = u16(m_Failed | (1u << s));
    // The re-mark block is the last block of every socket: it must be good,
    // and no skipped block may reach it.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s)) || (m_Failed & (1u << s))) continue;
        const std::vector<bool> listed = ListedBlocks(s);
        if (m_dev_blocks && listed.size() >= m_dev_blocks && listed[m_dev_blocks - 1]) {
            FailSocketf(s, "The re-mark block %u is bad on DUT%d\n", unsigned(m_dev_blocks - 1),
                        int(SocketNumChange(UL(s) + 1)));
            m_Failed = u16(m_Failed | (1u << s));
        }
    }
    m_Failed = u16(m_Failed | tableblocks::GuardTableBlocks(*this, NumBlocksProgGet(),
                                                            [&](int s, UL l) {
                                                                return (m_Failed & (1u << s)) ? tableblocks::kNone
                                                                                              : Translate(s, l, 0);
                                                            },
                                                            {UL(m_LastLogicalBlk)}));
    dbgprintf("MARK = %s\n", MARK);
    m_bSetBBTable = 1;
    dbgprintf("m_bSetBBTable = %d\n", int(m_bSetBBTable));
    return r;
}

void BBMgr_MTK6516::SwapBuff(UC* buf, UL length) {
    for (UL i = 0; i < length; i += 2) {
        const UC a = buf[i];
        buf[i] = buf[i + 1];
        buf[i + 1] = a;
    }
}

void BBMgr_MTK6516::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    const UL P = m_pages_per_blk;
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    mode = DATA_MODE_GANG;
    if (block != m_LastLogicalBlk || (page + 1 == P && !m_bSetBBTable)) return;
    // The re-mark block's pages are built in the scheme's own buffers, never
    // over the host's image.
    if (page + 1 == P) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            UC* p = m_BBListBuf[s];
            std::memset(p, 0, m_page_sz_bytes);
            const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
            const UL n = list ? m_BadBlkListed[s] : 0;
            for (UL i = 0; i < n && 4 * i + 4 <= m_page_sz_bytes; ++i) bo::store_be32(p + 4 * i, list[i].block);
        }
        m_BBListBuf.HandOut(mode, buf, true);
        return;
    }
    UC* p = m_RemarkBuf[0];
    std::memset(p, 0xFF, m_page_sz_bytes);
    if (page == 0 || page == 1 || page + 4 == P || page + 2 == P) {
        std::memcpy(p, MARK, sizeof MARK);
        p[m_mainarea_sz_bytes + 2 * m_MarkPos] = 0x00;
        if (m_data_width == 16) SwapBuff(p, sizeof MARK);
    }
    m_RemarkBuf.HandOut(mode, buf, false);
}

BBMgr_MTK6516::~BBMgr_MTK6516() {
    m_BBListBuf.Release();
    m_RemarkBuf.Release();
    dbgprintf("BBMgr_MTK6516: dtor\n");
}

BBM_REGISTER_SCHEME("MTK Android Nand Writer 6516", 0xEE, kFile, &BBMgr_MTK6516::Construct)
