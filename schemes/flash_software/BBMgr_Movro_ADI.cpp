#include "BBMgr_Movro_ADI.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "LM_Phapi.h"
#include "MovroMapSector.h"
#include "ParityCodes.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"BootCode SizeBlock", "Movro Version"};

namespace {
const char* const kFile = "..\\BBMgr_Movro_ADI";
constexpr UL kNone = 0xFFFFFFFFu;

template <class T>
bool make(std::unique_ptr<T[]>& p, UL n) {
    if (!p) p.reset(new (std::nothrow) T[n]);
    if (p) std::memset(p.get(), 0xFF, n * sizeof(T));
    return bool(p);
}
}  // namespace

BBMgr_ADI_Movro::BBMgr_ADI_Movro(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS) { dbgprintf("BBMgr_ADI_Movro::ctor\n"); }

BadBlockMgr* BBMgr_ADI_Movro::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_ADI_Movro>(p); }

UL BBMgr_ADI_Movro::MapPages() const {
    return (m_BmpEntries + movro::kEntriesPerSector - 1) / movro::kEntriesPerSector;
}

void BBMgr_ADI_Movro::Initialize() {
    dbgprintf("BBMgr_ADI_Movro::Initialize\n");
    BadBlockMgr::Initialize();
    UL v = 0, b = 0;
    SFValueGetPrivate("Movro Version", &v, __LINE__, kFile);
    SFValueGetPrivate("BootCode SizeBlock", &b, __LINE__, kFile);
    // The padding is the rest of the eight boot blocks.
    if (b > kBootEntries)
        return Raise(553, __LINE__, kFile, "BootCode SizeBlock exceeds the 8 blocks of the boot area.");
    m_MovroVersion = v ? v : 2;
    m_BootCodeBlocks = b;
    m_BootEntries = kBootEntries;
    for (auto& n : m_BadBlkListed) n = 0;

    m_PageBytes = (m_mainarea_sz_words + m_spare_sz_words) * m_bytes_per_word;
    if (m_img_blocks > m_dev_blocks) return Raise(553, __LINE__, kFile, "Image blks exceed device blks");
    // The map blocks are the image's blocks from I - S: the image must reach them.
    const u64 rba = u64(m_BlkBadMax) + m_MovroVersion;
    if (rba > m_img_blocks || rba + kBootEntries > m_dev_blocks)
        return Raise(553, __LINE__, kFile, "Image blks fewer than the reserved block area");
    m_RbaBlocks = m_BmpEntries = UL(rba);
    m_RbaStart = m_dev_blocks - m_RbaBlocks;
    m_MapLogicalStart = m_img_blocks - m_RbaBlocks;
    bool ok = make(m_FFPage_p, m_PageBytes);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        ok = make(m_Bmp_p[s], m_BmpEntries) && make(m_BootMap_p[s], m_BootEntries) &&
             make(m_PageBuf_p[s], m_PageBytes) && make(m_MapBlk_p[s], m_MovroVersion) && ok;
    if (!ok) return Raise(553, __LINE__, kFile, "No enough memory allocated\n");

    for (UL j = m_BootCodeBlocks; j < kBootEntries; ++j) m_flashapi_p->BlockEnableSet(1, j, 0);
    m_flashapi_p->BlockEnableCommit();
    for (UL j = m_MapLogicalStart; j < m_MapLogicalStart + m_MovroVersion; ++j) {
        m_flashapi_p->BlockEnableSet(1, j, 1);
        m_flashapi_p->BlockEnableSet(0, j, 1);
        dbgprintf("%d block of Map Blocks sets enabled for program\n", int(j));
    }
    m_flashapi_p->BlockEnableCommit();
}

int BBMgr_ADI_Movro::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL inBoot = 0;
        for (UL i = 0; i < m_BadBlkListed[s]; ++i)
            inBoot += m_BadBlkList_p[s][i].block >= 1 && m_BadBlkList_p[s][i].block <= 7;
        if (inBoot <= kBootEntries - m_BootCodeBlocks) continue;
        if (!FailSocketf(
                s,
                "There are too many bad blocks in boot partition on the device need:%d blocks of padding on DUT%d \n",
                int(kBootEntries - m_BootCodeBlocks), int(SocketNumChange(UL(s) + 1))))
            result = 1;
    }
    if (result) return result;
    BootLoaderBlockMapGenerate();
    return BMPBufferGenerate();
}

void BBMgr_ADI_Movro::BootLoaderBlockMapGenerate() {
    dbgprintf("BBMgr_ADI_Movro::BootLoaderBlockMapGenerate()\n");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        for (UL k = 0; k < m_BootEntries; ++k) m_BootMap_p[s][k] = SkipTranslateSocket(s, k, 0);
}

int BBMgr_ADI_Movro::BMPBufferGenerate() {
    dbgprintf("BBMgr_ADI_Movro::BMPBufferGenerate()\n");
    const UL D = m_dev_blocks, M = m_BlkBadMax, S = m_BmpEntries, V = m_MovroVersion;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    int result = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u32* map = m_Bmp_p[s].get();
        BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        const UL n = list ? m_BadBlkListed[s] : 0;
        for (UL x = 0; x < S; ++x) map[x] = movro::kFree;
        auto listed = [&](UL b) {
            for (UL i = 0; i < n; ++i)
                if (list[i].block == b) return true;
            return false;
        };
        // Map blocks: the first V good blocks from the area's start; the bad ones passed are marked.
        UL at = m_RbaStart;
        for (UL c = 0; c < V; ++c, ++at) {
            while (at < D && listed(at)) map[at++ - m_RbaStart] = movro::kBad;
            m_MapBlk_p[s][c] = at;
        }
        for (UL c = 0; c < V; ++c)
            if (m_MapBlk_p[s][c] < D) map[m_MapBlk_p[s][c] - m_RbaStart] = movro::kMapBlock;
        const UL lastMap = m_MapBlk_p[s][V - 1];

        // Replacements from the top, skipping bad blocks of the area.
        UL h = 0, boot = 0;
        bool exhausted = lastMap >= D;
        for (UL idx = 0; idx < n && list[idx].block <= D - M && !exhausted; ++idx) {
            const UL b = list[idx].block;
            if (b < kBootEntries) {
                ++boot;
                continue;
            }
            const UL r = idx - boot;
            for (UL j = n; j-- > 0;) {
                if (list[j].block != D - 1 - r - h) continue;
                if (D - 1 - r - h > lastMap) map[D - 1 - r - h - m_RbaStart] = movro::kBad;
                ++h;
            }
            const UL repl = D - 1 - r - h;
            // A bad map-area block costs two reserve blocks: the reserve may run out.
            if (repl <= lastMap) {
                exhausted = true;
                break;
            }
            list[idx].replacement = repl;
            if (b < D - M) map[repl - m_RbaStart] = u32(b);
        }
        // A bad block of the area never reads as free, walked or not.
        for (UL i = 0; i < n; ++i) {
            const UL b = list[i].block;
            if (b >= m_RbaStart && b < D && map[b - m_RbaStart] == movro::kFree) map[b - m_RbaStart] = movro::kBad;
        }
        if (!exhausted || !(active & (1u << s))) continue;
        if (!FailSocketf(s, "Not enough reserved blocks: replacements reach the map blocks on DUT%d \n",
                         int(SocketNumChange(UL(s) + 1))))
            result = 1;
    }
    return result;
}

void BBMgr_ADI_Movro::BlockNumTranslate(UL block, UL* phys) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (block < m_BootEntries) {
            phys[s] = m_BootMap_p[s] ? m_BootMap_p[s][block] : block;
            continue;
        }
        if (block >= m_MapLogicalStart && block < m_MapLogicalStart + m_MovroVersion) {
            phys[s] = m_MapBlk_p[s] ? m_MapBlk_p[s][block - m_MapLogicalStart] : kNone;
            dbgprintf("map blk = %d, translated_block_nums = %d\n", int(block), int(phys[s]));
            continue;
        }
        phys[s] = block;
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        for (UL i = 0; list && i < m_BadBlkListed[s]; ++i) {
            if (list[i].block != block) continue;
            phys[s] = list[i].replacement;
            dbgprintf("skt : %d bad blk = %d, translated_block_nums = %d\n", s, int(block), int(phys[s]));
            break;
        }
    }
}

UL BBMgr_ADI_Movro::NumWordsProgPerPageGet(UL block, UL /*page*/) {
    return (m_bProgSpare || block >= m_MapLogicalStart) ? m_mainarea_sz_words + m_spare_sz_words : m_mainarea_sz_words;
}

void BBMgr_ADI_Movro::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block < m_MapLogicalStart) return BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    const UL copy = block - m_MapLogicalStart;
    if (copy >= m_MovroVersion)
        return ExcErrorMsg(32, __LINE__, kFile, "assert failed: bmp_copy < MAP_TABLE_NUM_BLOCKS && bmp_copy >= 0");
    if (u64(movro::kEntriesPerSector) * page >= m_BmpEntries) {
        mode = DATA_MODE_GANG;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = m_FFPage_p.get();
        return;
    }
    const UL sequence = page + copy * MapPages();
    dbgprintf("map blk = %d, dwSequence = %d\n", int(block), int(sequence));
    mode = DATA_MODE_PER_SOCKET;
    const bool swap = m_bytes_per_word == 2 && m_flashapi_p->JobOptionGet(8) == 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* p = m_PageBuf_p[s].get();
        std::memset(p, 0xFF, m_PageBytes);
        movro::BuildMapSector(p, sequence, page, m_Bmp_p[s].get(), m_BmpEntries);
        SetSpareAreaValues(p, p + m_mainarea_sz_bytes);
        if (swap) SwapEndianBuff(p, m_PageBytes, 2);
        buf[s] = p;
    }
}

void BBMgr_ADI_Movro::SetSpareAreaValues(const UC* mainArea, UC* spare) const {
    movro::MakeECC(mainArea, spare + 8, m_bytes_per_word);
    ECC_SpareGen(spare + 2, spare + 11);
    spare[14] = FMD_CountBits(spare + 2, 6);
}

// The spare information's code: bit 2j (2j + 1) the parity of the bits whose
// address bit j is 0 (1), over the six bytes as 48 bits (byte index bits 0-2,
// bit number bits 3-5), complemented, bits 12-15 ones.
void BBMgr_ADI_Movro::ECC_SpareGen(const UC* info, UC* code) {
    u32 p = 0;
    for (u32 a = 0; a < 48; ++a) {
        if (!((info[a / 8] >> (a % 8)) & 1)) continue;
        const u32 addr = (a / 8) | (a % 8) << 3;
        for (int j = 0; j < 6; ++j) p ^= 1u << (2 * j + ((addr >> j) & 1));
    }
    p = ~p;
    code[0] = UC(p);
    code[1] = UC((p >> 8) | 0xF0);
}

UC BBMgr_ADI_Movro::FMD_CountBits(const UC* data, UL count) {
    static const auto zeros = [] {
        std::array<UC, 256> t{};
        for (int v = 0; v < 256; ++v)
            for (int b = 0; b < 8; ++b) t[size_t(v)] = UC(t[size_t(v)] + !((v >> b) & 1));
        return t;
    }();
    UL n = 0;
    for (UL i = 0; i < count; ++i) n += zeros[data[i]];
    return UC(n);
}

void BBMgr_ADI_Movro::SwapEndianBuff(UC* buf, UL length, int mode) {
    if (mode == 2)
        for (UL i = 0; i + 1 < length; i += 2) std::swap(buf[i], buf[i + 1]);
    else if (mode == 4)
        for (UL i = 0; i + 3 < length; i += 4) std::swap(buf[i], buf[i + 3]), std::swap(buf[i + 1], buf[i + 2]);
}

BBMgr_ADI_Movro::~BBMgr_ADI_Movro() { dbgprintf("BBMgr_ADI_Movro: dtor\n"); }

BBM_REGISTER_SCHEME("ADI With Movro System", 0xA3, "..\\BBMgr_Movro_ADI", &BBMgr_ADI_Movro::Construct)
