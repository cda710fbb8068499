#include "soc_boot/BBMgr_Skip_iMX51_2Kpage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "BchCodes.h"
#include "MtdBbtPage.h"
#include "dbg.h"
#include "soc_boot/ImxWorkSpace.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Bad Block Marker Offset", "SMP Partition %d End",
                                                  "SMP Partition %d Length", "SMP Partition %d Start",
                                                  "SMP Partition Number"};

static const char* const kFile = "..\\BBMgr_Skip_iMX51_2Kpage";

namespace {
constexpr UL kTableBytes = 512;  // the two-bit table, then the signature
constexpr UL kCodeAt = 520;      // the code of bytes 0 .. 519
}  // namespace

BBMgr_Skip_iMX51_2Kpage::BBMgr_Skip_iMX51_2Kpage(BBM_CTOR_PARAMS)
    : BBMgr_Skip(BBM_CTOR_ARGS),
      m_MainBytes(m_bytes_per_word * m_mainarea_sz_words),
      m_SpareBytes(m_bytes_per_word * m_spare_sz_words),
      m_PageBytes(m_MainBytes + m_SpareBytes),
      m_BlockBytes(m_pages_per_blk * m_PageBytes),
      m_SktBlockMap_p{},
      m_PhysBlk{},
      m_PartStart{},
      m_PartEnd{},
      m_PartLength{},
      m_PartNum(0),
      m_BbtBuf_p(nullptr) {
    UL v = 0;
    if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &v)) m_BadBlkmarkOffset = v;
}

BadBlockMgr* BBMgr_Skip_iMX51_2Kpage::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_iMX51_2Kpage>(p); }

void BBMgr_Skip_iMX51_2Kpage::ReadPartitions() {
    SFValueGetPrivate("SMP Partition Number", &m_PartNum, __LINE__, kFile);
    if (m_PartNum < 1 || m_PartNum > kPartitions) {
        Raise(553, __LINE__, kFile, "SMP Partition Number must lie between 1 and 16.");
        return;
    }
    const u64 s = u64(m_pages_per_blk) * m_MainBytes;  // bytes of a block's main areas
    for (UL p = 0; p < m_PartNum; ++p) {
        char name[48];
        UL start = 0, end = 0, length = 0;
        std::snprintf(name, sizeof name, "SMP Partition %u Start", unsigned(p + 1));
        SFValueGetPrivate(name, &start, __LINE__, kFile);
        std::snprintf(name, sizeof name, "SMP Partition %u End", unsigned(p + 1));
        SFValueGetPrivate(name, &end, __LINE__, kFile);
        std::snprintf(name, sizeof name, "SMP Partition %u Length", unsigned(p + 1));
        SFValueGetPrivate(name, &length, __LINE__, kFile);
        m_PartStart[p] = UL(start / s);
        // -1 (all ones) when End is below one block, all ones included.
        m_PartEnd[p] = UL(UL(end + 1) / s) - 1;
        m_PartLength[p] = UL((u64(length) + s - 1) / s);
        if (m_PartEnd[p] != imxws::kNone && m_PartEnd[p] >= m_dev_blocks) {
            Raise(553, __LINE__, kFile, "Partition End Address exceeds device size.");
            return;
        }
    }
}

void BBMgr_Skip_iMX51_2Kpage::Select() {
    const u64 d = m_dev_blocks;
    // A partition's end of -1 is before every block.
    auto afterEnd = [](UL end) { return end == imxws::kNone ? u64(0) : u64(end) + 1; };
    u64 tail = 0;
    for (UL p = 0; p < m_PartNum; ++p) {
        const u64 start = m_PartStart[p], image = start + m_PartLength[p];
        for (u64 b = start; b < image && b < d; ++b) m_flashapi_p->BlockEnableSet(1, UL(b), 1);
        for (u64 b = image; b < afterEnd(m_PartEnd[p]) && b < d; ++b) m_flashapi_p->BlockEnableSet(1, UL(b), 0);
        tail = std::max(image, afterEnd(m_PartEnd[p]));
    }
    for (u64 b = tail; b < d; ++b) m_flashapi_p->BlockEnableSet(1, UL(b), b + 2 >= d ? 1 : 0);
    m_flashapi_p->BlockEnableCommit();
}

void BBMgr_Skip_iMX51_2Kpage::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitions();
    if (m_MainBytes != 2048) {
        dbgprintf("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n");
        m_flashapi_p->EvtLogPost("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n");
        Raise(40, __LINE__, kFile, nullptr);
        return;
    }
    if (m_dev_blocks > kMaxBlocks) {
        Raise(553, __LINE__, kFile, "BBM Skip_iMX51_2Kpage supports devices of at most 2048 blocks.");
        return;
    }
    imxws::AllocMaps(*this, kFile, m_SktBlockMap_p);
    Select();
    if (!m_BbtBuf_p) {
        m_BbtBuf_p = static_cast<UC*>(m_flashapi_p->MemAlloc(2 * m_PageBytes * MAX_SOCKET_NUM));
        if (!m_BbtBuf_p) {
            Raise(553, __LINE__, kFile, "No Enough memory allocated\n");
            return;
        }
    }
    std::memset(m_BbtBuf_p, 0xFF, 2 * m_PageBytes * MAX_SOCKET_NUM);
    PutDescriptors();
}

void BBMgr_Skip_iMX51_2Kpage::PutDescriptors() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // The main page carries "1tbB", the mirror "Bbt0".
        const std::pair<UC*, int> pages[2] = {{MainPage(s), MtdBbtPage::COPY_MIRROR},
                                              {MirrorPage(s), MtdBbtPage::COPY_MAIN}};
        for (const auto& [page, copy] : pages) {
            MtdBbtPage::PutDescriptor(std::span<UC>(page, m_PageBytes), kTableBytes, copy, 3);
            Mx51Bch4Ecc8::ECC_Skip_iMX51_8BYTE(page, page + kCodeAt);
        }
    }
}

void BBMgr_Skip_iMX51_2Kpage::BlockNumTranslate(UL block, UL* phys) {
    imxws::Translate(*this, m_SktBlockMap_p, block, phys);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_PhysBlk[s] = phys[s];
}

UL BBMgr_Skip_iMX51_2Kpage::NumBlocksProgGet() { return m_dev_blocks; }

UL BBMgr_Skip_iMX51_2Kpage::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_iMX51_2Kpage::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    if (m_BbtBuf_p && page == 0 && block + 2 >= m_dev_blocks && block < m_dev_blocks) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = block + 2 == m_dev_blocks ? MainPage(s) : MirrorPage(s);
        return;
    }
    // A selected block above the skipped body has no physical block: no socket gets it.
    UL phys[MAX_SOCKET_NUM];
    imxws::Translate(*this, m_SktBlockMap_p, block, phys);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (phys[s] == imxws::kNone) {
            mode = DATA_MODE_PER_SOCKET;
            buf[s] = nullptr;
        }
}

void BBMgr_Skip_iMX51_2Kpage::NewDevicesNotify() { BadBlockMgr::NewDevicesNotify(); }

int BBMgr_Skip_iMX51_2Kpage::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    imxws::MapSockets(*this, m_SktBlockMap_p, 2);
    for (int s = 0; m_BbtBuf_p && s < MAX_SOCKET_NUM; ++s)
        for (UC* page : {MainPage(s), MirrorPage(s)}) {
            std::memset(page, 0xFF, kTableBytes);
            const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
            for (UL i = list ? m_BadBlkListed[s] : 0; i-- > 0;)  // from the list's end
                MtdBbtPage::MarkBad(std::span<UC>(page, kTableBytes), list[i].block, MtdBbtPage::Plain());
            Mx51Bch4Ecc8::ECC_Skip_iMX51_8BYTE(page, page + kCodeAt);
        }
    const UL d = m_dev_blocks;
    return imxws::Guard(*this, m_SktBlockMap_p, {d - 2, d - 1});
}

BBMgr_Skip_iMX51_2Kpage::~BBMgr_Skip_iMX51_2Kpage() {
    dbgprintf("BBMgr_Skip_iMX51_2Kpage: dtor\n");
    if (m_BbtBuf_p) m_flashapi_p->MemFree(m_BbtBuf_p);
    m_BbtBuf_p = nullptr;
    imxws::FreeMaps(*this, m_SktBlockMap_p);
}

BBM_REGISTER_SCHEME("Skip_iMX51_2Kpage", 0xc5, "..\\BBMgr_Skip_iMX51_2Kpage", &BBMgr_Skip_iMX51_2Kpage::Construct)
