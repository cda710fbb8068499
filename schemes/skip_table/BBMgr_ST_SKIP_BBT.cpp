/*
 * Builds a bad-block table for each socket and programs it in two copies beside an image that
 * skips bad blocks. Initialize prepares the signature pages and reserves two logical blocks for
 * the copies. Once the bad blocks are known, BadBlocksReadNotify has MapBlocks fill the table
 * pages and fix their physical places, on which BlockNumTranslate and PageDataGet then rely. For
 * parts programmed before, BB_TableAnalyzeResult rebuilds the bad-block list from the pages
 * BB_TableQueryPage names, and BB_GetBadBlockInfo decides whether that list is used.
 */
#include "BBMgr_ST_SKIP_BBT.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "BchCodes.h"
#include "LM_Phapi.h"
#include "MtdBbtPage.h"
#include "PartitionEngine.h"
#include "TableBlocks.h"
#include "dbg.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_ST_SKIP_BBT";
constexpr const char* kMalloc = "Malloc is not successful.";

u16 Active() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    return LM_Phapi::ActiveDUTMaskGet();
}
}  // namespace

BBMgr_ST_SKIP_BBT::BBMgr_ST_SKIP_BBT(BBM_CTOR_PARAMS)
    : BBMgr_Skip(BBM_CTOR_ARGS),
      m_FoundTableInDevice{},
      m_location_mirror{},
      m_location_main{},
      m_BbtBlockMirror(0),
      m_BbtBlockMain(0),
      m_MsgBuf{},
      m_ReadPage_p(*this, kFile),
      m_readback(*this, kFile, m_ReadPage_p) {
    dbgprintf("BBMgr_ST_SKIP_BBT: ctor\n");
}

BBMgr_ST_SKIP_BBT::~BBMgr_ST_SKIP_BBT() { dbgprintf("BBMgr_ST_SKIP_BBT: dtor\n"); }

void BBMgr_ST_SKIP_BBT::PutSignaturePage(UC* page, UL bytes, int copy) {
    static const char kTool[] = "STMicroelectronics U-Boot (stm24_0120)";
    std::memset(page, 0xFF, bytes);
    std::memcpy(page, MtdBbtPage::Signature(copy), 4);
    page[4] = MtdBbtPage::kVersion;
    std::memset(page + 8, 0x10, 8);
    std::memset(page + 16, 0x20, 4);
    std::memcpy(page + 20, kTool, sizeof kTool - 1);
    // The text has 38 characters and starts at byte 20, so byte 58 is its terminating zero, which
    // the copy above leaves out. A text of another length moves this byte.
    page[58] = 0x00;
    // Two sectors, each followed by its code; the stored pages carry a nibble
    // of their own in the high half of each field's last byte.
    Bch18Ecc1k::pageImage(page, 2, 2 * Bch18Ecc1k::kCodedBytes);
    // A coded sector is 1024 data and 32 code bytes, so the two code fields end at bytes 1055 and
    // 2111. The OR must follow pageImage, which writes those bytes.
    page[1055] = UC(page[1055] | (copy == MtdBbtPage::COPY_MAIN ? 0x50 : 0x00));
    page[2111] = UC(page[2111] | 0x30);
}

void BBMgr_ST_SKIP_BBT::CalculateECC(UC* page) const {
    dbgprintf("BBMgr_ST_SKIP_BBT::CalculateECC\n");
    Bch18Ecc1k::pageImage(page, m_mainarea_sz_bytes / Bch18Ecc1k::kSectorBytes, m_page_sz_bytes);
}

void BBMgr_ST_SKIP_BBT::Initialize() {
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_ST_SKIP_BBT: Initialize\n");
    // The coded sectors of the main area must fit the page.
    if (m_page_sz_bytes < 2 * Bch18Ecc1k::kCodedBytes ||
        m_page_sz_bytes < m_mainarea_sz_bytes / Bch18Ecc1k::kSectorBytes * Bch18Ecc1k::kCodedBytes)
        return Raise(553, __LINE__, kFile, "Pages of fewer than 2112 bytes are not supported by this BBM");
    // Allocates a page buffer unless it already exists, so a repeated Initialize keeps its
    // buffers. A failed allocation raises the error and yields false, on which the callers return
    // at once.
    auto make = [this](std::unique_ptr<UC[]>& p) {
        if (!p) p.reset(new (std::nothrow) UC[m_page_sz_bytes]);
        if (!p) Raise(553, __LINE__, kFile, kMalloc);
        return bool(p);
    };
    // The signature pages do not depend on the bad blocks, so they are built once and kept for
    // later runs.
    if (!m_bBBT_main_sig) {
        dbgprintf("BBMgr_ST_SKIP_BBT::Initialize->m_bBBT_main_sig\n");
        if (!make(m_bBBT_main_sig)) return;
        PutSignaturePage(m_bBBT_main_sig.get(), m_page_sz_bytes, MtdBbtPage::COPY_MAIN);
        dbgprintf("BBMgr_ST_SKIP_BBT::Initialize->m_bBBT_mirror_sig\n");
        if (!make(m_bBBT_mirror_sig)) return;
        PutSignaturePage(m_bBBT_mirror_sig.get(), m_page_sz_bytes, MtdBbtPage::COPY_MIRROR);
        // The swap for 16-bit parts comes after the code has been added, because the code is
        // computed over the page in its own byte order.
        if (m_bytes_per_word == 2) {
            BBMgr_SwapEndian(m_bBBT_main_sig.get(), 0, nullptr, 0);
            BBMgr_SwapEndian(m_bBBT_mirror_sig.get(), 0, nullptr, 0);
        }
    }
    m_readback.Allocate(__LINE__, kMalloc);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_TablePage_p[s]) {
            if (!make(m_TablePage_p[s])) return;
            std::memset(m_TablePage_p[s].get(), 0xFF, m_page_sz_bytes);
        }
        m_FoundTableInDevice[s] = 0;
    }
    // These are logical numbers, not places on the part: with 4096 blocks and a maximum of 80 bad
    // ones the mirror is 4016 and the main copy 4017. BlockNumTranslate sends them to the highest
    // good blocks. Both are enabled here so that the job includes them.
    m_BbtBlockMirror = m_dev_blocks - m_BlkBadMax;
    m_BbtBlockMain = m_BbtBlockMirror + 1;
    m_flashapi_p->BlockEnableSet(1, m_BbtBlockMain, 1);
    m_flashapi_p->BlockEnableSet(1, m_BbtBlockMirror, 1);
    m_flashapi_p->BlockEnableCommit();
}

// The limit reaches just past the main table block: 4096 blocks with a maximum of 80 bad give
// 4018, so the last block is 4017. A shorter image ends the count at its own length.
UL BBMgr_ST_SKIP_BBT::NumBlocksProgGet() {
    const UL room = m_dev_blocks - m_BlkBadMax + 2;
    return m_img_blocks < room ? m_img_blocks : room;
}

// The two table blocks go to the places MapBlocks found for each socket, so MapBlocks must have
// run first. Other blocks skip bad ones counting from block 0, whatever start the caller passes.
void BBMgr_ST_SKIP_BBT::BlockNumTranslate(UL block, UL* phys, UL /*from*/) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (block == m_BbtBlockMain) phys[s] = m_location_main[s];
        else if (block == m_BbtBlockMirror) phys[s] = m_location_mirror[s];
        else phys[s] = SkipTranslateSocket(s, block, 0);
    }
}

// The base class fills in the image data first, and the table blocks then replace it. Page 0
// differs from socket to socket; the last page is one signature buffer given to all sockets, and
// the pages between get null buffers. The buffers stay owned by this object.
void BBMgr_ST_SKIP_BBT::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    mode = DATA_MODE_GANG;
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    if (block != m_BbtBlockMain && block != m_BbtBlockMirror) return;
    if (page == 0) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = m_TablePage_p[s].get();
    } else if (page == m_pages_per_blk - 1) {
        mode = DATA_MODE_PER_SOCKET;
        UC* sig = block == m_BbtBlockMain ? m_bBBT_main_sig.get() : m_bBBT_mirror_sig.get();
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = sig;
    } else {
        mode = DATA_MODE_GANG;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = nullptr;
    }
}

int BBMgr_ST_SKIP_BBT::BadBlocksReadNotify() {
    dbgprintf("BBMgr_ST_SKIP_BBT: BadBlocksReadNotify\n");
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    const UL dev = m_dev_blocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        UL top = 0;
        // Counts the listed blocks among the last four, for example 4092 to 4095 of 4096. An entry
        // at or beyond the device size does not count.
        for (UL i = 0; list && i < m_BadBlkListed[s]; ++i) top += list[i].block + 4 >= dev && list[i].block < dev;
        // Two copies need two good blocks, so three bad ones among the last four fail the socket.
        if (top < 3) continue;
        Postf("Can't find the block for bad block table in the last 4 blocks on SKT %d. \n",
              int(SocketNumChange(UL(s) + 1)));
        // A zero from SocketFailSet turns into result 1, which returns before a table is built.
        // The loop still checks the other sockets.
        if (m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, 1u << s, 0, 1) == 0) result = 1;
    }
    if (result != 0) return result;
    dbgprintf("BBMgr_ST_SKIP_BBT: BadBlocksReadNotify::MapBlocks\n");
    MapBlocks();
    // No image block may land on a table block, a bad block or beyond the part.
    UL phys[MAX_SOCKET_NUM];
    // This has to follow MapBlocks, because the translation it calls reads the table locations set
    // there. Each call fills phys for all sockets, of which one is used.
    tableblocks::GuardTableBlocks(*this, NumBlocksProgGet(),
                                  [&](int s, UL b) {
                                      BlockNumTranslate(b, phys, 0);
                                      return phys[s];
                                  },
                                  {m_BbtBlockMirror, m_BbtBlockMain});
    return 0;
}

void BBMgr_ST_SKIP_BBT::MapBlocks() {
    dbgprintf("BBMgr_ST_SKIP_BBT::MapBlocks\n");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* page = m_TablePage_p[s].get();
        if (!page) continue;
        // Starts from all ones, the value of good blocks, so marks from an earlier run do not
        // survive.
        std::memset(page, 0xFF, m_page_sz_bytes);
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        const UL listed = list ? m_BadBlkListed[s] : 0;
        for (UL i = 0; i < listed; ++i) {
            dbgprintf("MapBlocks::Make BBT::Find bad block #%d on socket %d***\n", int(list[i].block), 4 - s);
            // Four blocks share a byte, so a main area of 2048 bytes holds blocks 0 to 8191; a
            // listed block past that range is left out of the map.
            if (list[i].block / 4 < m_mainarea_sz_bytes)
                MtdBbtPage::MarkBad(std::span<UC>(page, m_page_sz_bytes), list[i].block, MtdBbtPage::Plain());
        }
        dbgprintf("BBMgr_ST_SKIP_BBT::MakeSpare\n");
        // The order matters: the code must cover the finished map, and the byte swap for 16-bit
        // parts must come after the code.
        CalculateECC(page);
        if (m_bytes_per_word == 2) BBMgr_SwapEndian(page, 0, nullptr, 0);
        // Rank 0 is the highest good block and rank 1 the next: if 4095 is bad in a part of 4096
        // blocks, the main copy goes to 4094 and the mirror to 4093, provided both are good.
        m_location_main[s] = tableblocks::NthGoodFromTop(static_cast<const BadBlockMgr&>(*this), s, 0,
                                                         m_dev_blocks - 1);
        dbgprintf("Find mainBBT == true,m_location_main:%d\n", int(m_location_main[s]));
        m_location_mirror[s] = tableblocks::NthGoodFromTop(static_cast<const BadBlockMgr&>(*this), s, 1,
                                                           m_dev_blocks - 1);
        dbgprintf("Find mirrorBBT == true,m_location_mirror:%d\n", int(m_location_mirror[s]));
    }
}

// Names the main copy as the block to program ahead of the image. The physical places go out
// through phys, while the return value is the logical number that PageDataGet recognises.
int BBMgr_ST_SKIP_BBT::GetPreProgBlock(UL /*index*/, UL* phys) {
    BlockNumTranslate(m_BbtBlockMain, phys, 0);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) dbgprintf("AFTER chipblocks[%d]=%d \t", s, int(phys[s]));
    dbgprintf("\n");
    std::snprintf(m_MsgBuf, sizeof m_MsgBuf, "PreProgram (BB-table) Block # %d ", int(m_dev_blocks - 1));
    m_flashapi_p->EvtLogPost(m_MsgBuf);
    return int(m_BbtBlockMain);
}

int BBMgr_ST_SKIP_BBT::BB_InitialHandleBBMark() {
    std::memset(m_FoundTableInDevice, 0, sizeof m_FoundTableInDevice);
    m_readback.Begin();
    return 1;
}

// Walks down from the last block with two pages for each: even indexes give the table page, odd
// ones the signature page. With 4096 blocks of 64 pages, index 5 is block 4093, page 63.
int BBMgr_ST_SKIP_BBT::BB_TableQueryPage(int index, int& block, int& page) {
    block = int(m_dev_blocks) - 1 - index / 2;
    page = index % 2 == 0 ? 0 : int(m_pages_per_blk) - 1;
    return 1;
}

int BBMgr_ST_SKIP_BBT::BB_TableAnalyzeResult(int index, US** data) {
    if (index == 0) BB_InitialHandleBBMark();
    if (m_bytes_per_word != 1 && m_bytes_per_word != 2) {
        Raise(553, __LINE__, kFile, "Flexmemcpy Error\n");
        return 1;
    }
    const u16 active = Active();
    UC* info = m_readback.m_BadBlockInfo_p;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // Once a socket's signature has matched, its later pages are ignored, so the copy found
        // first supplies the list.
        if (!(active & (1u << s)) || m_FoundTableInDevice[s] || !data || !data[s]) continue;
        const UC* page = m_readback.CopyOut(s, data[s], false);
        if (!page || !info) continue;
        // The table page comes before its signature, so its marks are provisional until the next
        // index confirms or removes them.
        if (index % 2 == 0) {
            for (UL j = 0; j < m_dev_blocks / 4 && j < m_page_sz_bytes; ++j) {
                if (page[j] == 0xFF) continue;
                // Two bits describe a block and 00 means bad. If byte 5 is 0xF3, its second pair
                // is 00, which marks block 4 * 5 + 1 = 21. Other values are not taken as bad.
                for (UL k = 0; k < 4; ++k)
                    if (((page[j] >> (2 * k)) & 3) == 0) m_readback.MarkBad(s, 4 * j + k);
            }
        } else {
            static const UC kHead[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
            if (std::memcmp(page, kHead, sizeof kHead) == 0) {
                m_FoundTableInDevice[s] = 1;
            } else {
                // Without the expected header the provisional marks are dropped. Each byte of the
                // array holds one bit per socket, so just this socket's bit is cleared.
                for (UL b = 0; b < m_dev_blocks; ++b) info[b] = UC(info[b] & ~(1u << s));
            }
        }
    }
    return 1;
}

// Returns 1 with the list copied when every active socket has a table, and 0 when none has. In a
// mixed set the sockets that have one are failed for programming and the result is 0, so the table
// data is not used.
int BBMgr_ST_SKIP_BBT::BB_GetBadBlockInfo(UC* info) {
    dbgprintf("BBMgr_ST_SKIP_BBT::BB_GetBadBlockInfo\n");
    const u16 active = Active();
    u16 found = 0, fresh = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s))) {
            dbgprintf("Socket %d is not active !\n", s);
            continue;
        }
        if (m_FoundTableInDevice[s]) {
            dbgprintf("m_FoundTableInDevice[%d] == true -- Dut#%d has the signature, it's Re-PROGRAM.\n", s, 4 - s);
            found = u16(found | (1u << s));
        } else {
            dbgprintf("m_FoundTableInDevice[%d] == false -- Dut#%d doesn't have the signature, it's NEW.\n", s, 4 - s);
            fresh = u16(fresh | (1u << s));
        }
    }
    if (!found || !info || !m_readback.m_BadBlockInfo_p) return 0;
    if (!fresh) {
        std::memcpy(info, m_readback.m_BadBlockInfo_p, m_dev_blocks);
        return 1;
    }
    dbgprintf("The devices are mixed.\n");
    Postf("BYTE %d will to disable re-program ones\n", int(found));
    if (m_flashapi_p->SocketFailSet(AlgorithmTypes::PROGRAM, found, 0, 1) == 0) dbgprintf("Exception\n ");
    return 0;
}

BBM_REGISTER_SCHEME("ST Skip Bad Blocks", 0x11D, kFile, &BBMgr_ST_SKIP_BBT::Construct)
