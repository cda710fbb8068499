#include "IceraFamily.h"

#include <cstring>

#include "Checksums.h"
#include "HostBuffer.h"
#include "LM_Phapi.h"
#include "byteorder.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"ICERA: Boot Code Blocks",
                                                  "ICERA: Boot Code Copies",
                                                  "ICERA: Filesystem 1st Partition Blocks",
                                                  "ICERA: Filesystem 2nd Partition Blocks",
                                                  "ICERA: Filesystem 2nd Partition Start Block",
                                                  "ICERA: Filesystem 3rd Partition Blocks",
                                                  "ICERA: Filesystem 3rd Partition Start Block",
                                                  "ICERA: Filesystem 4th Partition Blocks",
                                                  "ICERA: Filesystem 4th Partition Start Block",
                                                  "ICERA: Filesystem 5th Partition Blocks",
                                                  "ICERA: Filesystem 5th Partition Start Block",
                                                  "ICERA: Filesystem Start Block",
                                                  "ICERA: Header Copies",
                                                  "ICERA: Max BB in Header Area"};

namespace icera_style {
const IceraStyle kIcera{"BBMgr_ICERA", "..\\BBMgr_ICERA", icera_page::Code::Chunk16, false};
const IceraStyle kIcera4bitEcc{"BBMgr_ICERA_4bitECC", "..\\BBMgr_ICERA_4bitECC", icera_page::Code::Bch4, true};
}  // namespace icera_style

namespace {
constexpr const char* kMalloc = "Malloc is not successful.";

// Entry 0 is the file system's start; entries 1 to 4 the later partitions.
const char* const kStartNames[5] = {"ICERA: Filesystem Start Block", "ICERA: Filesystem 2nd Partition Start Block",
                                    "ICERA: Filesystem 3rd Partition Start Block",
                                    "ICERA: Filesystem 4th Partition Start Block",
                                    "ICERA: Filesystem 5th Partition Start Block"};
const char* const kBlocksNames[5] = {"ICERA: Filesystem 1st Partition Blocks", "ICERA: Filesystem 2nd Partition Blocks",
                                     "ICERA: Filesystem 3rd Partition Blocks", "ICERA: Filesystem 4th Partition Blocks",
                                     "ICERA: Filesystem 5th Partition Blocks"};

u16 Active() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    return LM_Phapi::ActiveDUTMaskGet();
}
}  // namespace

template <const IceraStyle& S>
BBMgr_ICERA_Family<S>::BBMgr_ICERA_Family(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS),
      m_UBABlocks(0),
      m_RBABlocks(0),
      m_UBAStart(0),
      m_LastTablePage(-1),
      m_dwNumHeaderCpy(4),
      m_dwMaxBBallowedWithinHeaderArea(0),
      m_dwBootCodeBlocks(1),
      m_dwBootCodeCopies(4),
      m_dwImageFSStartBlock(16),
      m_FSPartStart{},
      m_FSPartDataBlks{},
      m_FSPartBBMax{},
      m_BootSpareBlocks(0),
      m_HeaderPage_p(*this, S.file),
      m_BitmapPage_p(*this, S.file),
      m_EccPage_p(*this, S.file),
      m_readback(*this, S.file, m_EccPage_p) {}

template <const IceraStyle& S>
BBMgr_ICERA_Family<S>::~BBMgr_ICERA_Family() {
    dbgprintf("%s: dtor\n", S.name);
}

template <const IceraStyle& S>
void BBMgr_ICERA_Family<S>::Initialize() {
    dbgprintf("%s::Initialize ()\n", S.name);
    dbgprintf("main area %u bytes, spare area %u bytes, page %u bytes\n", unsigned(m_mainarea_sz_bytes),
              unsigned(m_spare_sz_bytes), unsigned(m_page_sz_bytes));
    BadBlockMgr::Initialize();
    // The generated pages must hold every check field and one bit per block.
    if (!icera_page::Fits(S.code, m_mainarea_sz_bytes, m_page_sz_bytes))
        return Raise(553, __LINE__, S.file, "Page too small for the ICERA page ECC!");
    if (u64(m_dev_blocks) > 8 * u64(m_mainarea_sz_bytes))
        return Raise(553, __LINE__, S.file, "Too many device blocks for the bad block bitmap page!");

    m_dwNumHeaderCpy = 4;
    m_dwBootCodeBlocks = 1;
    m_dwBootCodeCopies = 4;
    m_dwImageFSStartBlock = 16;
    m_dwMaxBBallowedWithinHeaderArea = 0;
    m_flashapi_p->SFValueGet("ICERA: Header Copies", &m_dwNumHeaderCpy);
    m_flashapi_p->SFValueGet("ICERA: Boot Code Blocks", &m_dwBootCodeBlocks);
    m_flashapi_p->SFValueGet("ICERA: Boot Code Copies", &m_dwBootCodeCopies);
    m_flashapi_p->SFValueGet(kStartNames[0], &m_dwImageFSStartBlock);
    m_flashapi_p->SFValueGet("ICERA: Max BB in Header Area", &m_dwMaxBBallowedWithinHeaderArea);
    const UL H = m_dwNumHeaderCpy, F = m_dwImageFSStartBlock;
    if (m_dwMaxBBallowedWithinHeaderArea >= H - 1)
        return Raise(553, __LINE__, S.file, "Too many BB allowed in header area!");

    const UL prog = NumBlocksProgGet();
    for (int i = 0; i < kParts; ++i) {
        UL start = i == 0 ? F : prog, v = 0;
        if (i > 0 && m_flashapi_p->SFValueGet(kStartNames[i], &v) && v > m_FSPartStart[i - 1] && v < prog) start = v;
        m_FSPartStart[i] = start;
        m_FSPartDataBlks[i] = prog - start;
        if (m_flashapi_p->SFValueGet(kBlocksNames[i], &v) && v > 0 && v < prog - start) m_FSPartDataBlks[i] = v;
    }
    for (int i = 0; i < kParts; ++i) {
        m_FSPartBBMax[i] = int(m_BlkBadMax);
        if (!PartitionUsed(i)) continue;
        for (int k = 0; k < kParts; ++k) {
            if (m_FSPartStart[k] >= prog || m_FSPartStart[k] <= m_FSPartStart[i]) continue;
            const long long room = (long long)m_FSPartStart[k] - (long long)m_FSPartStart[i] - m_FSPartDataBlks[i];
            if (room < 0) {
                dbgprintf("FS partition[#%d] start = #%u, data blocks = #%u\n", i, unsigned(m_FSPartStart[i]),
                          unsigned(m_FSPartDataBlks[i]));
                dbgprintf("next FS partition[#%d] start = #%u\n", k, unsigned(m_FSPartStart[k]));
                return Raise(553, __LINE__, S.file, "FS partition settings overlapped!");
            }
            m_FSPartBBMax[i] = int(room);
            break;
        }
    }
    const u64 boot = u64(m_dwBootCodeBlocks) * m_dwBootCodeCopies;
    if (u64(F) < H + boot) return Raise(553, __LINE__, S.file, "Filesystem start block error");
    m_BootSpareBlocks = UL(F - (H + boot));

    if (!m_HeaderPage_p.Allocate(MAX_SOCKET_NUM, m_page_sz_bytes, __LINE__, kMalloc) ||
        !m_BitmapPage_p.Allocate(MAX_SOCKET_NUM, m_page_sz_bytes, __LINE__, kMalloc) ||
        !m_EccPage_p.Allocate(MAX_SOCKET_NUM, m_page_sz_bytes, __LINE__, kMalloc))
        return;

    // Blocks from NumBlocksProgGet on are never programmed: only the ones below it are deselected.
    for (UL b = F - m_BootSpareBlocks; b < F && b < prog; ++b) m_flashapi_p->BlockEnableSet(1, b, 0);
    for (UL b = F; b < prog; ++b)
        if (FindFSPartition(int(b)) < 0) m_flashapi_p->BlockEnableSet(1, b, 0);
    for (UL& n : m_BadBlkListed) n = 0;

    m_UBABlocks = m_dev_blocks - m_BlkBadMax;
    m_RBABlocks = m_BlkBadMax;
    m_UBAStart = 0;
    if (m_dev_blocks < m_img_blocks) return Raise(553, __LINE__, S.file, "Image blks exceed device blks");
    if (m_UBAStart >= m_dev_blocks) return Raise(553, __LINE__, S.file, "UBA area exceeds device size.");
    if (m_UBABlocks <= m_UBAStart && m_UBAStart <= m_UBABlocks + m_RBABlocks)
        return Raise(553, __LINE__, S.file, "UBA start block is in RBA area.");
    m_flashapi_p->BlockEnableCommit();

    if (!m_readback.m_BadBlockInfo_p) {
        m_readback.m_BadBlockInfo_p = static_cast<UC*>(m_flashapi_p->MemAlloc(m_dev_blocks));
        if (!m_readback.m_BadBlockInfo_p) return ExcErrorMsg(32, __LINE__, S.file, "assert failed: m_BadBlockInfo_p");
        std::memset(m_readback.m_BadBlockInfo_p, 0, m_dev_blocks);
    }

    dbgprintf("%s:\n", S.name);
    dbgprintf("header copies = #%u, max BB in header area = #%u\n", unsigned(H),
              unsigned(m_dwMaxBBallowedWithinHeaderArea));
    dbgprintf("boot code blocks = #%u, boot code copies = #%u, FS start block = #%u\n", unsigned(m_dwBootCodeBlocks),
              unsigned(m_dwBootCodeCopies), unsigned(F));
    for (int i = 0; i < kParts; ++i)
        if (PartitionUsed(i))
            dbgprintf("FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n", i,
                      int(m_FSPartStart[i]), int(m_FSPartDataBlks[i]), m_FSPartBBMax[i]);
}

template <const IceraStyle& S>
int BBMgr_ICERA_Family<S>::FindFSPartition(int block) {
    if (block < 0) return -1;
    for (int i = 0; i < kParts; ++i)
        if (PartitionUsed(i) && UL(block) >= m_FSPartStart[i] &&
            u64(UL(block)) < u64(m_FSPartStart[i]) + m_FSPartDataBlks[i])
            return i;
    return -1;
}

template <const IceraStyle& S>
void BBMgr_ICERA_Family<S>::BlockNumTranslate(UL block, UL* phys) {
    const UL H = m_dwNumHeaderCpy, F = m_dwImageFSStartBlock;
    if (block < H) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = block;
        return;
    }
    UL from = F;
    if (block < F) {
        from = H;
    } else {
        const int i = FindFSPartition(int(block));
        if (i >= 0) from = m_FSPartStart[i];
    }
    BlockNumTranslate_Skip(block, phys, from);
}

template <const IceraStyle& S>
void BBMgr_ICERA_Family<S>::HeaderPageBuild(int s, UL h, const UC* image, const UL (*pointers)[MAX_SOCKET_NUM],
                                            int count) {
    UC* p = m_HeaderPage_p.CopyOf(s, image, m_page_sz_bytes);
    if (!p) return;
    bo::store_le32(p + kDevBlocksAt, m_dev_blocks);
    bo::store_le32(p + kCopyAt, h);
    for (int k = 0; k < 4; ++k) bo::store_le32(p + kPointersAt + 4 * k, pointers[k][s]);
    if (count > 4) bo::store_le32(p + kFifthPointerAt, pointers[4][s]);
    bo::store_le32(p + kChecksumAt, icera::CalculateChecksumI4(p + kChecksumFrom, kChecksumBytes));
}

template <const IceraStyle& S>
void BBMgr_ICERA_Family<S>::BitmapPageBuild(int s) {
    UC* p = m_BitmapPage_p[s];
    if (!p) return;
    std::memset(p, 0, m_mainarea_sz_bytes);
    std::memset(p + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    for (UL e = 0; list && e < m_BadBlkListed[s]; ++e) {
        const UL b = list[e].block;
        if (b / 8 < m_mainarea_sz_bytes) p[b / 8] = UC(p[b / 8] | (1u << (b & 7)));
    }
}

template <const IceraStyle& S>
void BBMgr_ICERA_Family<S>::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    const UL H = m_dwNumHeaderCpy, B = m_dwBootCodeBlocks;
    if (block >= H) return;
    if (page <= 1) {
        mode = DATA_MODE_PER_SOCKET;
        if (page == 0) {
            const int count = S.fifthPointer ? 5 : 4;
            UL pointers[5][MAX_SOCKET_NUM] = {};
            for (int k = 0; k < 4; ++k) BlockNumTranslate_Skip(H + UL(k) * B, pointers[k], H);
            if (S.fifthPointer) BlockNumTranslate_Skip(H + 4 * B - 1, pointers[4], H);
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
                HeaderPageBuild(s, block, buf[s], pointers, count);
                buf[s] = m_HeaderPage_p[s];
            }
        } else {
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
                BitmapPageBuild(s);
                buf[s] = m_BitmapPage_p[s];
            }
        }
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            UC* e = m_EccPage_p.Erased(s, m_page_sz_bytes);
            if (!e || !buf[s]) {
                buf[s] = nullptr;
                continue;
            }
            std::memcpy(e, buf[s], m_page_sz_bytes);
            icera_page::Set(S.code, e, m_mainarea_sz_bytes, m_page_sz_bytes);
            BBMgr_SwapEndian(e, 0, nullptr, 0);
            buf[s] = e;
        }
    }
    if (m_dwMaxBBallowedWithinHeaderArea == 0) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        for (UL e = 0; list && e < m_BadBlkListed[s]; ++e)
            if (list[e].block == block) {
                mode = DATA_MODE_PER_SOCKET;
                buf[s] = nullptr;
            }
    }
}

template <const IceraStyle& S>
int BBMgr_ICERA_Family<S>::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    const UL H = m_dwNumHeaderCpy, F = m_dwImageFSStartBlock;
    for (int s = 0; s < MAX_SOCKET_NUM && result == 0; ++s) {
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        int header = 0, boot = 0, part[kParts] = {};
        for (UL e = 0; list && e < m_BadBlkListed[s]; ++e) {
            const UL b = list[e].block;
            header += b < H;
            boot += b >= H && b < F;
            for (int i = 0; i < kParts; ++i)
                if (PartitionUsed(i) && b >= m_FSPartStart[i] &&
                    (long long)b < (long long)m_FSPartStart[i] + m_FSPartDataBlks[i] + m_FSPartBBMax[i])
                    ++part[i];
        }
        const int dut = int(SocketNumChange(UL(s) + 1));
        if (header > int(m_dwMaxBBallowedWithinHeaderArea)) {
            if (!FailSocketf(s,
                             "There are too many bad blocks(%d) within header copy area on DUT%d, "
                             "only #%d BB allowed\n",
                             header, dut, int(m_dwMaxBBallowedWithinHeaderArea)))
                result = 1;
            continue;
        }
        if (boot > int(m_BootSpareBlocks)) {
            if (!FailSocketf(s,
                             "There are too many bad blocks(%d) within boot code copy area on DUT%d, "
                             "only #%d BB allowed\n",
                             boot, dut, int(m_BootSpareBlocks)))
                result = 1;
            continue;
        }
        for (int i = 0; i < kParts && result == 0; ++i) {
            if (!PartitionUsed(i) || part[i] <= m_FSPartBBMax[i]) continue;
            if (!FailSocketf(s,
                             "There are too many bad blocks(%d) within FS partition(%d) on DUT%d, "
                             "only #%d BB allowed\n",
                             part[i], i, dut, m_FSPartBBMax[i]))
                result = 1;
        }
    }
    return result;
}

template <const IceraStyle& S>
int BBMgr_ICERA_Family<S>::BB_InitialHandleBBMark() {
    m_LastTablePage = -1;
    m_readback.Begin();
    return 1;
}

template <const IceraStyle& S>
int BBMgr_ICERA_Family<S>::BB_TableQueryPage(int index, int& block, int& page) {
    if (index < 0 || UL(index) >= m_dwNumHeaderCpy) return 0;
    block = index;
    page = 1;
    return 1;
}

template <const IceraStyle& S>
int BBMgr_ICERA_Family<S>::BB_TableAnalyzeResult(int index, US** data) {
    // Only header blocks inside the part hold bitmap pages.
    if (index < 0 || UL(index) >= m_dwNumHeaderCpy || UL(index) >= m_dev_blocks || !data) return 0;
    const u16 active = Active();
    UC* info = m_readback.m_BadBlockInfo_p;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s))) continue;
        if (!m_EccPage_p.Erased(s, m_page_sz_bytes)) return 0;
        UC* page = m_readback.CopyOut(s, data[s]);
        if (!page) return 0;
        if (S.code == icera_page::Code::Chunk16) {
            const icera_page::Mismatch m = icera_page::Check(S.code, page, m_mainarea_sz_bytes, m_page_sz_bytes);
            if (m.chunk >= 0) {
                dbgprintf("BBMgr_ICERA::BB_TableAnalyzeResult pageindex = #%d\n", index);
                dbgprintf("dut#%d ecc mismatch while  fragment = 0x%X, ecclocation = #%d offset = #%d\n",
                          int(SocketNumChange(UL(s) + 1)), unsigned(m.chunk),
                          int(m_mainarea_sz_bytes + 8 + 16 * UL(m.chunk)), int(icera_page::kChunkBytes * UL(m.chunk)));
                dbgprintf("ecc = 0x%X, realecc = 0x%X\n", unsigned(m.stored), unsigned(m.computed));
                m_flashapi_p->EvtLogPost("BB_TableAnalyzeResult ECC mismatch!\n");
                return 0;
            }
        } else {
            const HostBuffer spare(m_flashapi_p, m_spare_sz_bytes);
            if (!spare) {
                Raise(553, __LINE__, S.file, kMalloc);
                return 0;
            }
            if (icera_page::Check(S.code, page, m_mainarea_sz_bytes, m_page_sz_bytes, spare.get()).chunk >= 0) {
                m_flashapi_p->EvtLogPost("BB_TableAnalyzeResult ECC mismatch!\n");
                return 0;
            }
        }
        page = m_readback.CopyOut(s, data[s]);
        for (UL j = 0; info && page && j < m_mainarea_sz_bytes && 8 * u64(j) < m_dev_blocks; ++j)
            for (UL k = 0; k < 8; ++k)
                if (page[j] & (1u << k)) m_readback.MarkBad(s, 8 * j + k);
    }
    m_LastTablePage = index;
    return 1;
}

template <const IceraStyle& S>
int BBMgr_ICERA_Family<S>::BB_GetBadBlockInfo(UC* info) {
    // Handed over only when every header copy's bitmap was accepted (none: no table).
    if (!info || m_dwNumHeaderCpy == 0 || m_LastTablePage != int(m_dwNumHeaderCpy) - 1 || !m_readback.m_BadBlockInfo_p)
        return 0;
    std::memcpy(info, m_readback.m_BadBlockInfo_p, m_dev_blocks);
    return 1;
}

template class BBMgr_ICERA_Family<icera_style::kIcera>;
template class BBMgr_ICERA_Family<icera_style::kIcera4bitEcc>;
