#include "BBMgr_ReadBack.h"

#include <cstdint>
#include <cstdio>

#include "LM_Phapi.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"BBM RB: BB Mark Location",      "BBM RB: BB Mark Style",
                                                  "BBM RB: Move Read Blocks",      "BBM RB: Read Bad Blocks",
                                                  "BBM RB: Read Chip Blocks From", "BBM RB: Total Read Blocks"};

static const char* const kFile = "..\\BBMgr_ReadBack";

BBMgr_ReadBack::BBMgr_ReadBack(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS),
      m_bReadBadBlocks(0),
      m_bMoveReadBlocks(0),
      m_ReadStartBlk(0),
      m_ReadBlkCount(0),
      m_bDefaultBBMark(1),
      m_pBBMarkDesc(nullptr) {}

BadBlockMgr* BBMgr_ReadBack::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_ReadBack>(p, 0); }

void BBMgr_ReadBack::Initialize() {
    FlashProgAPI* api = m_flashapi_p;
    api->EvtLogPost("BBMgr_ReadBack::Initialize()\n");
    api->EvtLogPost("\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n");
    api->EvtLogPost("This BBM can only be used for 'Load Master' or 'Read Job'\n");
    api->EvtLogPost("If you machine get dead while read or verify, Please ask Orvantis Algo Engineer\n");
    api->EvtLogPost(
        "wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() properly\n");
    api->EvtLogPost("\nAnd, it's prefered to close the 'partial download' feature\n");
    api->EvtLogPost("!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\n");

    BadBlockMgr::Initialize();
    m_bReadBadBlocks = m_bMoveReadBlocks = 0;
    m_ReadStartBlk = 0;
    m_ReadBlkCount = m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks;
    m_bDefaultBBMark = 1;

    u32 v = 0;
    if (api->SFValueGet("BBM RB: Read Bad Blocks", &v)) m_bReadBadBlocks = v != 0;
    if (api->SFValueGet("BBM RB: Move Read Blocks", &v)) m_bMoveReadBlocks = v != 0;
    if (api->SFValueGet("BBM RB: Read Chip Blocks From", &v))
        m_ReadStartBlk = v < (m_bMoveReadBlocks ? m_dev_blocks : m_ReadBlkCount) ? v : 0;
    if (api->SFValueGet("BBM RB: Total Read Blocks", &v)) {
        if (m_bMoveReadBlocks) {
            if (v != 0 && v <= m_img_blocks && u64(m_ReadStartBlk) + v <= m_dev_blocks) m_ReadBlkCount = v;
            else m_ReadBlkCount = m_dev_blocks - m_ReadStartBlk;
            if (m_ReadBlkCount > m_img_blocks) m_ReadBlkCount = m_img_blocks;
        } else {
            if (v != 0 && u64(m_ReadStartBlk) + v <= m_ReadBlkCount) m_ReadBlkCount = v;
            else m_ReadBlkCount = m_ReadBlkCount - m_ReadStartBlk;
        }
    }
    // The range read ends inside the part (and, in place, inside the image).
    const UL limit = m_bMoveReadBlocks ? m_dev_blocks : (m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks);
    if (u64(m_ReadStartBlk) + m_ReadBlkCount > limit) m_ReadBlkCount = limit - m_ReadStartBlk;

    char line[200];
    if (api->SFValueGet("BBM RB: BB Mark Style", &v)) {
        const u32 style = v;
        m_bDefaultBBMark = style == 0;
        if (style != 0) {
            u32 loc = 0;
            if (!api->SFValueGet("BBM RB: BB Mark Location", &loc)) {
                Raise(553, __LINE__, kFile, "'BBM RB: BB Mark Location' missed");
                return;
            }
            if (loc >= m_spare_sz_words) {
                Raise(553, __LINE__, kFile, "'BBM RB: BB Mark Location' has bad value");
                return;
            }
            const UL n = m_spare_sz_words;
            if (!m_pBBMarkDesc) {
                m_pBBMarkDesc = static_cast<US*>(api->MemAlloc(2 * n + 20));
                if (!m_pBBMarkDesc) {
                    Raise(553, __LINE__, kFile, "Not Enough Available Memory.");
                    return;
                }
            }
            for (UL i = 0; i <= n; ++i) m_pBBMarkDesc[i] = i < loc ? 0 : i == loc ? US(style) : 15;
            std::snprintf(line, sizeof line, "BB mark located at #%dth of spare area, style is 0x%X\n", int(loc),
                          unsigned(style));
            api->EvtLogPost(line);
        }
    }

    const int first = int(m_ReadStartBlk), last = int(m_ReadStartBlk + m_ReadBlkCount - 1);
    api->EvtLogPost("\nAccording the default settings and/or the special feature settings, \n");
    api->EvtLogPost("This BBM will work as below information: \n");
    if (m_bReadBadBlocks) {
        api->EvtLogPost("As enabled to read the bad block, Please pay attention to the below settings:\n");
        api->EvtLogPost("___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n");
        api->EvtLogPost("___2nd, Verify may have errors because of the error-bits;\n\n");
    }
    std::snprintf(line, sizeof line,
                  "Only blocks #%dth ~ #%dth of the chip will be read and other location of the image file is "
                  "meaningless\n",
                  first, last);
    api->EvtLogPost(line);
    if (m_bMoveReadBlocks)
        std::snprintf(line, sizeof line,
                      "#%dth ~ #%dth blocks of the chip will located from 0th ~ #%dth blocks of the image file.\n",
                      first, last, int(m_ReadBlkCount) - 1);
    else
        std::snprintf(line, sizeof line,
                      "#%dth ~ #%dth blocks of the chip will located at the same location of the image file.\n", first,
                      last);
    api->EvtLogPost(line);
    api->EvtLogPost(
        "\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over range!\n");
}

UL BBMgr_ReadBack::NumBlocksProgGet() {
    if (m_bMoveReadBlocks) return m_ReadBlkCount;
    return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks;
}
UL BBMgr_ReadBack::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_ReadBack::BadOnSocket(int s, UL phys) const {
    if (!m_BadBlkList_p[s]) return false;
    for (UL i = 0; i < m_BadBlkListed[s] && i <= m_BlkBadMax; ++i)
        if (m_BadBlkList_p[s][i].block == phys) return true;
    return false;
}

void BBMgr_ReadBack::BlockNumTranslate(UL block, UL* phys) {
    const UL chip = PhysBlock(block);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = chip;
        if (m_bReadBadBlocks || !BadOnSocket(s, chip)) continue;
        phys[s] = 0;
        dbgprintf("BlockNumTranslate Bad block at dut #%d, block #%d\n", s, int(chip));
    }
}

UC* BBMgr_ReadBack::PageInRange(UL block, UL page, ImagePageInfo& impi) {
    const u64 offset = (u64(block) * m_pages_per_blk + page) * m_page_sz_bytes;
    const u64 dist = UL(UL(offset) - impi.beg_data_offset);
    const auto beg = reinterpret_cast<std::uintptr_t>(impi.beg_data_p);
    const auto end = reinterpret_cast<std::uintptr_t>(impi.end_data_p);
    if (!impi.beg_data_p || end < beg || dist + m_page_sz_bytes - 1 > u64(end - beg)) {
        Raise(40, __LINE__, kFile, nullptr);
        return nullptr;
    }
    if (!m_bMoveReadBlocks) {
        if (block < m_ReadStartBlk || u64(block) >= u64(m_ReadStartBlk) + m_ReadBlkCount) {
            if (page == 0) dbgprintf("PageDataGetRead Block #%d over range A\n", int(block));
            return nullptr;
        }
    } else if (block >= m_ReadBlkCount) {
        if (page == 0) dbgprintf("PageDataGetRead Block #%d over range B\n", int(block));
        return nullptr;
    }
    return impi.beg_data_p + dist;
}

// A read takes one socket's part: a block bad there is not read (it
// translates to block 0); a block bad on other sockets only is.
void BBMgr_ReadBack::PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi) {
    buf = PageInRange(block, page, impi);
    if (!buf || m_bReadBadBlocks) return;
    const UL chip = PhysBlock(block);
    u16 dut = 1;
    LM_Phapi::ActiveReadDUTGet(&dut);
    const int s = int(dut) - 1;
    if (!BadOnSocket(s, chip)) return;
    if (page == 0) dbgprintf("PageDataGetRead Bad block at dut #%d, block #%d\n", s, int(chip));
    buf = nullptr;
}

// Program and verify skip the pages a read leaves out, socket by socket: a
// block bad on one socket is withheld from that socket only (its translation
// there is block 0), and the others get the image's page.
void BBMgr_ReadBack::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    mode = DATA_MODE_GANG;
    UC* p = PageInRange(block, page, impi);
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) buf[n] = p;
    if (!p || m_bReadBadBlocks) return;
    const UL chip = PhysBlock(block);
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) {
        if (!BadOnSocket(n, chip)) continue;
        buf[n] = nullptr;
        mode = DATA_MODE_PER_SOCKET;
    }
}

BBMgr_ReadBack::~BBMgr_ReadBack() {
    dbgprintf("BBMgr_ReadBack: dtor\n");
    if (m_pBBMarkDesc) m_flashapi_p->MemFree(m_pBBMarkDesc);
    m_pBBMarkDesc = nullptr;
}

BBM_REGISTER_SCHEME("BBM_ReadBack", 0x8C, "..\\BBMgr_ReadBack", &BBMgr_ReadBack::Construct)
