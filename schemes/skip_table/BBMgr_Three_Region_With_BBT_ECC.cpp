#include "BBMgr_Three_Region_With_BBT_ECC.h"

#include <cstdio>
#include <cstring>

#include "BchCodes.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"The Number Of Block in Program Region"};

namespace {
const char* const kFile = "..\\BBMgr_Three_Region_With_BBT_ECC";
constexpr UL kNone = 0xFFFFFFFFu;
constexpr UC kHeader[] = {0x96, 0x96, 0x00, 0x00};
constexpr UC kBadBoot[] = {0xAD, 0xDB, 0xBA, 0x00};
// BOOT needs a good block in every eight.
constexpr UL kMaxBootRun = 7;

void putLe32(UC* p, UL v) {
    for (int i = 0; i < 4; ++i) p[i] = UC(v >> (8 * i));
}
}  // namespace

BBMgr_ThreeRegionWithBBTECC::BBMgr_ThreeRegionWithBBTECC(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS) {
    dbgprintf("BBMgr_ThreeRegionWithBBTECC: Ctor\n");
}

BadBlockMgr* BBMgr_ThreeRegionWithBBTECC::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_ThreeRegionWithBBTECC>(p);
}

void BBMgr_ThreeRegionWithBBTECC::Initialize() {
    BadBlockMgr::Initialize();
    if (m_mainarea_sz_words != 2048 || m_spare_sz_words != 128)
        return Raise(553, __LINE__, kFile, "Current only support 2048+128 8bit.");
    if (m_dev_blocks != 1024 || m_BlkBadMax != 20)
        return Raise(553, __LINE__, kFile, "Current only support 2048+128 8bit.");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // A failed allocation is reported at the next power-up.
        if (!m_TablePage_p[s]) m_TablePage_p[s] = static_cast<UC*>(m_flashapi_p->MemAlloc(u32(m_page_sz_bytes)));
        if (!m_BlockMap[s]) m_BlockMap[s] = static_cast<UL*>(m_flashapi_p->MemAlloc(u32(4 * m_dev_blocks)));
    }
    m_ProgRegionBlocks = kDefaultProgBlocks;
    UL n = 0;
    if (m_flashapi_p->SFValueGet("The Number Of Block in Program Region", &n)) m_ProgRegionBlocks = n;
    if (m_ProgRegionBlocks > kMaxProgBlocks)
        return Raise(553, __LINE__, kFile,
                     "The Number Of Block in Program Region is above 970: the program region would reach the table "
                     "blocks.");
    m_flashapi_p->BlockEnableSet(1, kTableBlock, 1);
    m_flashapi_p->BlockEnableSet(1, kTableBlock + 1, 1);
    m_flashapi_p->BlockEnableCommit();
}

void BBMgr_ThreeRegionWithBBTECC::ResetVariantBeforeBBScan() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* p = m_TablePage_p[s];
        if (!p) return Raise(553, __LINE__, kFile, "Malloc is not successful.");
        std::memset(p, 0xFF, m_page_sz_bytes);
        std::memcpy(p, kHeader, sizeof kHeader);
        std::memset(p + kEntriesAt, 0, kBootWordsAt + 4 * kBootBlocks - kEntriesAt);
        std::memset(p + kParity0At, 0, kParityBytes);
        std::memset(p + kParity1At, 0, kParityBytes);
        if (!m_BlockMap[s]) return Raise(553, __LINE__, kFile, "Malloc is not successful.");
        for (UL b = 0; b < m_dev_blocks; ++b) m_BlockMap[s][b] = kNone;
        m_NextSpareBlk[s] = m_dev_blocks - 1;
    }
}

void BBMgr_ThreeRegionWithBBTECC::BlockNumTranslate(UL block, UL* phys) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        phys[s] = (m_BlockMap[s] && block < m_dev_blocks) ? m_BlockMap[s][block] : kNone;
}

UL BBMgr_ThreeRegionWithBBTECC::NumBlocksProgGet() {
    const UL top = m_dev_blocks - m_BlkBadMax;
    return m_img_blocks < top ? m_img_blocks : top;
}

bool BBMgr_ThreeRegionWithBBTECC::Listed(int s, UL block) const {
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    for (UL i = 0; list && i < m_BadBlkListed[s]; ++i)
        if (list[i].block == block) return true;
    return false;
}

void BBMgr_ThreeRegionWithBBTECC::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block < kBootBlocks) {
        BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            if (Listed(s, block)) buf[s] = nullptr, mode = DATA_MODE_PER_SOCKET;
        return;
    }
    if (block < kBootBlocks + m_ProgRegionBlocks) return BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    if (block >= kTableBlock && page < 2) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = m_TablePage_p[s];
        return;
    }
    mode = DATA_MODE_GANG;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = nullptr;
}

void BBMgr_ThreeRegionWithBBTECC::MapBlocks(int s) {
    UL* map = m_BlockMap[s];
    UC* page = m_TablePage_p[s];
    const UL last = m_dev_blocks - m_BlkBadMax;
    for (UL i = 0; i < last; ++i) {
        if (i < kBootBlocks + m_ProgRegionBlocks || i < kTableBlock) {
            map[i] = i;
            // Program blocks: replacements from the top, chained past bad ones.
            while (i >= kBootBlocks && i < kBootBlocks + m_ProgRegionBlocks && Listed(s, map[i])) {
                UC* e = page + kEntriesAt + 8 * (m_dev_blocks - m_NextSpareBlk[s]);
                putLe32(e, kAddrBase + map[i] * kBlockBytes);
                putLe32(e + 4, kAddrBase + m_NextSpareBlk[s] * kBlockBytes);
                map[i] = m_NextSpareBlk[s]--;
            }
            continue;
        }
        // Table blocks: skipped upward from 1002.
        const UL phys = SkipTranslateSocket(s, i, kTableBlock);
        // With at most 20 bad blocks the table blocks stay below the replacements
        // handed out: those take one block per bad program block or bad block above 1001.
        map[i] = phys;
    }
}

int BBMgr_ThreeRegionWithBBTECC::BadBlocksReadNotify() {
    bool callFailed = false;
    u16 failed = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const int n = int(SocketNumChange(UL(s) + 1));
        const UL listed = m_BadBlkListed[s];
        char msg[128];
        msg[0] = 0;
        if (listed > m_BlkBadMax) {
            std::snprintf(msg, sizeof msg, "Too many bad blocks on Skt%d, need:%d blocks", n, int(listed + 1));
            m_BadBlkListed[s] = m_BlkBadMax;
        } else {
            UL run = 0;
            for (UL b = 0; b < kBootBlocks && !msg[0]; ++b) {
                run = Listed(s, b) ? run + 1 : 0;
                if (run > kMaxBootRun)
                    std::snprintf(msg, sizeof msg,
                                  "BOOT region haven't got 1 or more normal block in each 8 blocks on Skt%d", n);
            }
        }
        if (!msg[0]) continue;
        failed = u16(failed | (1u << s));
        m_flashapi_p->EvtLogPost(msg);
        if (m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, 1u << s, 0, 1) == 0) callFailed = true;
    }
    if (callFailed) return 1;

    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (failed & (1u << s)) continue;
        UC* page = m_TablePage_p[s];
        MapBlocks(s);
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        for (UL i = 0; list && i < m_BadBlkListed[s]; ++i)
            if (list[i].block < kBootBlocks) std::memcpy(page + kBootWordsAt + 4 * list[i].block, kBadBoot, 4);
        putLe32(page + kCountAt, m_dev_blocks - 1 - m_NextSpareBlk[s]);
        ECC_Calculate(page, page + kParity0At);
        ECC_Calculate(page + kSector1, page + kParity1At);
    }
    return 0;
}

void BBMgr_ThreeRegionWithBBTECC::ECC_Calculate(const UC* data, UC* parity) { Bch16Ecc1k::ECC_Calculate(data, parity); }

void BBMgr_ThreeRegionWithBBTECC::FreeBuffers() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_TablePage_p[s]) m_flashapi_p->MemFree(m_TablePage_p[s]);
        if (m_BlockMap[s]) m_flashapi_p->MemFree(m_BlockMap[s]);
        m_TablePage_p[s] = nullptr;
        m_BlockMap[s] = nullptr;
    }
}

BBMgr_ThreeRegionWithBBTECC::~BBMgr_ThreeRegionWithBBTECC() {
    dbgprintf("BBMgr_ThreeRegionWithBBTECC: dtor\n");
    FreeBuffers();
}

BBM_REGISTER_SCHEME("Three Region With BBT and ECC", 0x150, "..\\BBMgr_Three_Region_With_BBT_ECC",
                    &BBMgr_ThreeRegionWithBBTECC::Construct)
