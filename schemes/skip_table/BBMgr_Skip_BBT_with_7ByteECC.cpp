/*
 * Programs an image whose boot pages point to two bad-block list pages, all adjusted for each
 * socket. PageDataGet patches copies of the image pages for logical blocks 0 to 3 and renews their
 * codes, using the same skip translation that places the blocks. The scan first reads the boot
 * page to learn where each socket keeps its list, then reads four list pages and decodes them
 * together. BB_GetBadBlockInfo passes on the result if all active sockets have a list.
 */
#include "BBMgr_Skip_BBT_with_7ByteECC.h"

#include <cstring>

#include "BchHostFaces.h"
#include "LM_Phapi.h"
#include "byteorder.h"
#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Skip_BBT_with_7ByteECC";
static const char* const kMixed = "Can not put new device and programmed device together!\n";

BBMgr_SkipWithBBT7ByteECC::BBMgr_SkipWithBBT7ByteECC(BBM_CTOR_PARAMS)
    : BBMgr_Skip(BBM_CTOR_ARGS),
      m_TableSktMask(0),
      m_PageBuf_p(*this, kFile),
      m_TableBBInfo_p(*this, kFile),
      m_TableBlk{2, 2, 2, 2},
      m_ReadPage_p(*this, kFile) {
    dbgprintf("BBMgr_SkipWithBBT7ByteECC: Ctor\n");
}

BadBlockMgr* BBMgr_SkipWithBBT7ByteECC::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_SkipWithBBT7ByteECC>(p);
}

void BBMgr_SkipWithBBT7ByteECC::Initialize() {
    BadBlockMgr::Initialize();
    if (m_data_width != 8) {
        Raise(553, __LINE__, kFile, "Current only support 8 bit device.");
        return;
    }
    // The later steps use fixed offsets for the marks and codes and assume 64 pages per block, so
    // other page sizes are refused before a buffer is allocated.
    if (m_mainarea_sz_words != 2048 || m_spare_sz_words != 64) {
        Raise(553, __LINE__, kFile, "Current only support 2048+64 8bit.");
        return;
    }
    UC* info = m_TableBBInfo_p.Get(0, m_dev_blocks, __LINE__, "Malloc is not successful.");
    if (!info) return;
    std::memset(info, 0, m_dev_blocks);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* page = m_PageBuf_p.Get(s, m_page_sz_bytes, __LINE__, "Malloc is not successful.\n");
        UC* read = m_ReadPage_p.Get(s, 2 * m_page_sz_bytes, __LINE__, "Malloc is not successful.\n");
        if (!page || !read) return;
        std::memset(page, 0xFF, m_page_sz_bytes);
        std::memset(read, 0xFF, 2 * m_page_sz_bytes);
    }
}

void BBMgr_SkipWithBBT7ByteECC::BlockNumTranslate(UL block, UL* phys) { BlockNumTranslate_Skip(block, phys, 0); }

UL BBMgr_SkipWithBBT7ByteECC::NumBlocksProgGet() { return m_dev_blocks; }

int BBMgr_SkipWithBBT7ByteECC::BadBlocksReadNotify() {
    int r = BadBlockMgr::BadBlocksReadNotify();
    // Every block of the part is programmed, so the last image block may land
    // past the part; and a list page holds 512 entries. Such a socket leaves
    // the job now, not mid-program.
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    const UL images = m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s))) continue;
        const int shown = int(SocketNumChange(UL(s) + 1));
        UL entries = 0;
        const std::vector<bool> listed = ListedBlocks(s);
        // Starts at block 1 as CreateBBTablePage does, so the count agrees with the entries
        // written there.
        for (UL b = 1; b < m_dev_blocks; ++b) entries += listed[b];
        bool left = true;
        // Testing the last image block is enough, because skipping bad blocks only moves later
        // blocks further up. The check for zero images keeps images - 1 from wrapping.
        if (images > 0 && SkipTranslateSocket(s, images - 1, 0) >= m_dev_blocks)
            left = FailSocketf(s, "Image block %u lands beyond the device on Skt%d", unsigned(images - 1), shown);
        else if (entries > kMaxEntries)
            left = FailSocketf(s, "%u bad blocks do not fit the list page on Skt%d", unsigned(entries), shown);
        if (!left) r = 1;
    }
    return r;
}

int BBMgr_SkipWithBBT7ByteECC::ecc_caculator(const UC* data, int n, UC* parity) {
    return Bch4Ecc7::ecc_caculator(m_flashapi_p, kFile, data, n, parity);
}

// The helpers replace buffers of the image page the base class supplied. A result of 1 switches to
// separate data for each socket; list block pages after page 0 return 0 and keep the mode already
// set.
void BBMgr_SkipWithBBT7ByteECC::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    int perSocket = 0;
    if (block == 0 || block == 1) perSocket = CreateBootPage(block, page, buf);
    else if (block == 2 || block == 3) perSocket = CreateBBTablePage(block, page, buf);
    if (perSocket) mode = DATA_MODE_PER_SOCKET;
}

int BBMgr_SkipWithBBT7ByteECC::CreateBootPage(UL /*block*/, UL page, UC** buf) {
    UL second[MAX_SOCKET_NUM], list0[MAX_SOCKET_NUM], list1[MAX_SOCKET_NUM];
    BlockNumTranslate(1, second);
    BlockNumTranslate(2, list0);
    BlockNumTranslate(3, list1);
    // The image pointer is taken before the loop, since the loop may replace buf[0] with the first
    // socket's patched page.
    const UC* image = buf[0];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* p = m_PageBuf_p[s];
        if (!p || !image) continue;
        std::memcpy(p, image, m_page_sz_bytes);
        if (page < 8) {
            // The address is the block number times 64 pages, stored low byte first: a second copy
            // at block 5 gives 320, or 0x140, stored as 40 01 00.
            const UL addr = second[s] * 64;  // page address of the second copy
            p[kBootAddrAt] = UC(addr), p[kBootAddrAt + 1] = UC(addr >> 8), p[kBootAddrAt + 2] = UC(addr >> 16);
        }
        // Each list block number takes a single byte, and the scan reads the first of them back as
        // one byte too.
        p[kListBlkAt] = UC(list0[s]);
        p[kListBlkAt + 1] = UC(list1[s]);
        // If the patched fields already equal those of the image, the socket keeps the image page
        // along with its existing code.
        if (std::memcmp(p + kBootAddrAt, image + kBootAddrAt, 5) == 0) continue;  // the image page as it is
        ecc_caculator(p, int(kCodedBytes), p + kCodeAt);
        buf[s] = p;
    }
    return 1;
}

int BBMgr_SkipWithBBT7ByteECC::CreateBBTablePage(UL block, UL page, UC** buf) {
    if (page != 0) return 0;
    UL other[MAX_SOCKET_NUM];
    // Each list page stores the physical block of the other copy, so block 2 points to 3 and block
    // 3 to 2, after skipping.
    BlockNumTranslate(block == 2 ? 3 : 2, other);
    const UC* image = buf[0];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* p = m_PageBuf_p[s];
        if (!p || !image) continue;
        std::memcpy(p, image, m_page_sz_bytes);
        bo::store_le16(p + kOtherCopyAt, US(other[s]));
        const std::vector<bool> listed = ListedBlocks(s);
        UL n = 0;
        for (UL b = 1; b < m_dev_blocks && n < kMaxEntries; ++b)
            if (listed[b]) bo::store_le16(p + EntryAt(n++), US(b));
        // A sector's code is renewed only if its content may have changed: the first when there
        // are entries or the pointer differs, the second when entries spill over into it. With
        // neither, the image page goes out unchanged.
        const bool first = n > 0 || std::memcmp(p + kOtherCopyAt, image + kOtherCopyAt, 2) != 0;
        const bool second = n > kEntriesPerSector;
        if (first) ecc_caculator(p, int(kCodedBytes), p + kCodeAt);
        if (second) ecc_caculator(p + kSector, int(kSecondCodedBytes), p + kSecondCodeAt);
        if (first || second) buf[s] = p;
    }
    return 1;
}

int BBMgr_SkipWithBBT7ByteECC::BB_InitialHandleBBMark() {
    // Each scan starts with no list found on any socket.
    m_TableSktMask = 0;
    return 1;
}

// Index 0 reads the boot page and indexes 1 to 4 the list page of one socket each, because bad
// blocks can put the list in a different place on every part.
int BBMgr_SkipWithBBT7ByteECC::BB_TableQueryPage(int index, int& block, int& page) {
    if (index < 0 || index > 4) return 0;
    block = index == 0 ? 0 : m_TableBlk[index - 1];
    page = 0;
    return 1;
}

int BBMgr_SkipWithBBT7ByteECC::BB_TableAnalyzeResult(int index, US** data) {
    if (index < 0 || index > 4) return 0;
    if (index == 0) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            // Block 2 is the fallback for a socket without a usable boot page, and it also
            // replaces a number left from an earlier scan.
            m_TableBlk[s] = 2;
            const US* w = data[s];
            // A list block beyond the part is not read.
            if (w && UC(w[512]) == kBootMark && UC(w[kListBlkAt]) < m_dev_blocks) m_TableBlk[s] = UC(w[kListBlkAt]);
        }
        return 1;
    }
    // The block read at this index was chosen for socket index - 1, so the data of the other
    // sockets is ignored.
    UC* copy = m_ReadPage_p[index - 1];
    if (copy && data[index - 1]) BBTable_FlexmemcpyWords(copy, data[index - 1], 0, 0);
    // Decoding waits for the fourth list page, when the copies of all sockets have been gathered.
    if (index < 4) return 1;
    UC* pages[MAX_SOCKET_NUM] = {m_ReadPage_p[0], m_ReadPage_p[1], m_ReadPage_p[2], m_ReadPage_p[3]};
    return BBT_PageAnalyzeResult(pages);
}

int BBMgr_SkipWithBBT7ByteECC::BBT_PageAnalyzeResult(UC** pages) {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    UC* info = m_TableBBInfo_p[0];
    m_TableSktMask = 0;
    if (info) std::memset(info, 0, m_dev_blocks);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const UC* p = pages[s];
        // A list counts as present if its mark is followed by 0xFF. An active socket without it
        // stays out of the mask and is treated as new.
        if (!(active & (1u << s)) || !p || p[512] != kListMark || p[513] != 0xFF) continue;
        m_TableSktMask = UC(m_TableSktMask | (1u << s));
        for (UL i = 0; i < kMaxEntries; ++i) {
            const UL b = bo::load_le16(p + EntryAt(i));
            // Entries are packed from the front, so the first blank one, or one beyond the part,
            // ends the list.
            if (b == 0xFFFF || b >= m_dev_blocks) break;
            if (info) info[b] = UC(info[b] | (1u << s));
        }
    }
    return 1;
}

int BBMgr_SkipWithBBT7ByteECC::BB_GetBadBlockInfo(UC* info) {
    if (m_TableSktMask == 0) return 0;
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    // The mask holds active sockets alone, so equality means that each of them had a list. A
    // partial match is raised as an error, since new and programmed parts cannot share a run.
    if (m_TableSktMask == LM_Phapi::ActiveDUTMaskGet()) {
        const UC* table = m_TableBBInfo_p[0];
        if (!info || !table) return 0;
        std::memcpy(info, table, m_dev_blocks);
        return 1;
    }
    m_flashapi_p->EvtLogPost(kMixed);
    Raise(553, __LINE__, kFile, kMixed);
    return 0;
}

BBMgr_SkipWithBBT7ByteECC::~BBMgr_SkipWithBBT7ByteECC() {
    dbgprintf("BBMgr_SkipWithBBT7ByteECC: dtor\n");
    m_PageBuf_p.Release();
    m_TableBBInfo_p.Release();
    m_ReadPage_p.Release();
}

BBM_REGISTER_SCHEME("Skip BBT With 7ByteECC", 0x131, "..\\BBMgr_Skip_BBT_with_7ByteECC",
                    &BBMgr_SkipWithBBT7ByteECC::Construct)
