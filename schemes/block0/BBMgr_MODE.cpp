#include "BBMgr_MODE.h"

#include <cstring>

#include "LM_Phapi.h"
#include "byteorder.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"device blocks offset"};

namespace mode_list {
const ModeStyle kMode4{"NAND128MMODE4", 1, 19, false, false, "..\\BBMgr_MODE4", "BBMgr_MODE4: dtor\n"};
const ModeStyle kMode5{"NAND002GMODE5", 2, 20, true, true, "..\\BBMgr_MODE5", "BBMgr_MODE5: dtor\n"};
}  // namespace mode_list

template <const ModeStyle& S>
void BBMgr_MODE<S>::Initialize() {
    BadBlockMgr::Initialize();
    if (!m_ModePage_p.Allocate(MAX_SOCKET_NUM, m_page_sz_bytes, __LINE__, "Not enough memory for the mode page"))
        return;
    UL offset = m_DevBlkOffset;
    if (m_flashapi_p->SFValueGet("device blocks offset", &offset)) m_DevBlkOffset = offset;
    if (S.selectsExtraBlock) {
        const UL last = NumBlocksProgGet() - 1;
        m_flashapi_p->BlockEnableSet(1, last, 1);
        m_flashapi_p->BlockEnableSet(0, last, 1);
        m_flashapi_p->BlockEnableCommit();
    }
}

template <const ModeStyle& S>
void BBMgr_MODE<S>::BlockNumTranslate(UL block, UL* phys) {
    if (IsListBlock(block)) {
        for (int n = 0; n < MAX_SOCKET_NUM; ++n) phys[n] = 0;
        return;
    }
    const UL at = block + m_DevBlkOffset + 1;
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) {
        phys[n] = SkipTranslateSocket(n, at, 0);
        if (phys[n] >= m_dev_blocks && !(m_Overrun & (1u << n))) {
            Raise(40, __LINE__, S.file, nullptr);
            return;
        }
    }
}

template <const ModeStyle& S>
UL BBMgr_MODE<S>::NumBlocksProgGet() {
    const UL d = DeviceRoom();
    if (S.progCapsAtImage && m_img_blocks < d) return m_img_blocks;
    const UL u = S.progCapsAtImage ? d : (m_img_blocks < d ? m_img_blocks : d);
    return m_DevBlkOffset == 0 ? u + 1 : u;
}

template <const ModeStyle& S>
UL BBMgr_MODE<S>::NumBlocksReadGet() {
    const UL d = DeviceRoom();
    return m_img_blocks < d ? m_img_blocks : d;
}

template <const ModeStyle& S>
void BBMgr_MODE<S>::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block > NumBlocksProgGet() || page > m_pages_per_blk) {
        Raise(40, __LINE__, S.file, nullptr);
        return;
    }
    if (IsListBlock(block)) {
        m_ModePage_p.HandOut(mode, buf, true);
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
}

template <const ModeStyle& S>
int BBMgr_MODE<S>::BadBlocksReadNotify() {
    // The pages are built whatever the checks found: the sockets that pass
    // still get their own list page when another one fails.
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    // The highest image block: below the list block when there is one.
    const UL prog = NumBlocksProgGet();
    const UL images = m_DevBlkOffset == 0 && prog > 0 ? prog - 1 : prog;
    m_Overrun = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const int shown = int(SocketNumChange(UL(s) + 1));
        const UL count = m_BadBlkListed[s];
        const bool isActive = active & (1u << s);
        // The list must fit the page and the count field; a socket whose list
        // does not is failed (its page keeps what fits).
        const UL room = m_page_sz_bytes > S.listAt ? (m_page_sz_bytes - S.listAt) / 2 : 0;
        if (isActive && count > room)
            FailSocketf(s, "%u bad blocks do not fit the list page on Skt%d", unsigned(count), shown);
        else if (isActive && S.countBytes == 1 && count + 1 > 0xFF)
            FailSocketf(s, "%u bad blocks exceed the list page's 8-bit count on Skt%d", unsigned(count), shown);
        // With the maximum of bad blocks below it, the last image block would
        // land past the part: that socket leaves the job now, not mid-program.
        if (images > 0 && SkipTranslateSocket(s, images - 1 + m_DevBlkOffset + 1, 0) >= m_dev_blocks) {
            m_Overrun = u16(m_Overrun | (1u << s));
            if (isActive)
                FailSocketf(s, "Image block %u lands beyond the device on Skt%d", unsigned(images - 1), shown);
        }

        UC* page = m_ModePage_p.Erased(s, m_page_sz_bytes);
        if (!page) continue;
        std::memcpy(page, S.signature, 14);  // the 13 characters and their 0 byte
        page[16] = UC(count + 1);
        page[17] = S.countBytes == 2 ? UC((count + 1) >> 8) : 0;
        for (UL at = kCountAt + S.countBytes; at < S.listAt; ++at) page[at] = 0;
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        for (UL e = 0; list && e < count && e < room; ++e) bo::store_le16(page + S.listAt + 2 * e, US(list[e].block));
    }
    return r;
}

template <const ModeStyle& S>
BBMgr_MODE<S>::~BBMgr_MODE() {
    dbgprintf("%s", S.dtor);
    m_ModePage_p.Release();
}

template class BBMgr_MODE<mode_list::kMode4>;
template class BBMgr_MODE<mode_list::kMode5>;
