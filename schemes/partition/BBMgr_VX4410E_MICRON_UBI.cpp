#include "BBMgr_VX4410E_MICRON_UBI.h"

#include <cstring>

#include "BchCodes.h"
#include "byteorder.h"

static const char* const kFile = "..\\BBMgr_VX4410E_MICRON_UBI";

namespace ubi {

void VxSpareBch8(UC* page) {
    using S = BBMgr_VX4415E_MICRON_UBI;
    for (UL i = 0; i < S::kTargetMain / 512; ++i)
        ImxBch8Encoder::CalcBCH8m3ECC(8, 8 * 512, 0, page + 512 * i, page + S::kTargetMain + 12 + 13 * i);
}

void BuildVxPage(UbiLayout& layout, UL i, UC* page) {
    UC seq[4] = {};
    layout.ReadImage(BBMgr_VX4415E_MICRON_UBI::kTargetBlockBytes * (u64(layout.m_PartTable[i].LStart) + 1) + 24, seq,
                     4);
    const std::array<u8, kHeaderBytes> h = EcHeader(seq);
    std::memcpy(page, h.data(), kHeaderBytes);
    VxSpareBch8(page);
    if (layout.Owner().m_bytes_per_word == 2) layout.SwapPagePairs(page);
}

void VxSocketMapped(UbiLayout& layout, int s) {
    static_cast<BBMgr_VX4415E_MICRON_UBI&>(layout.Owner()).BuildZeroPage(s);
    layout.Map(s)[0] = 0;
}

}  // namespace ubi

BBMgr_VX4415E_MICRON_UBI::BBMgr_VX4415E_MICRON_UBI(BBM_CTOR_PARAMS)
    : BBMgr_UbiImageHeader<Vx4415eRule>(BBM_CTOR_ARGS), m_ZeroPage{}, m_BootRecord{}, m_ZeroBlock(0) {}

BadBlockMgr* BBMgr_VX4415E_MICRON_UBI::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_VX4415E_MICRON_UBI>(p);
}

void BBMgr_VX4415E_MICRON_UBI::Initialize() {
    BadBlockMgr::Initialize();
    // The image sequence numbers sit at the target's 135168-byte image
    // blocks and the boot record counts 64 pages a block: other geometries
    // would get wrong headers.
    if (m_mainarea_sz_bytes != kTargetMain || m_spare_sz_bytes != kTargetSpare || m_pages_per_blk != kTargetPages) {
        Raise(553, __LINE__, kFile,
              "Only parts of 2048 + 64-byte pages and 64 pages a block are supported by this scheme.");
        return;
    }
    m_ubi.Initialize();
    for (auto& z : m_ZeroPage)
        if (!z && !(z = m_ubi.NewPage())) return;
}

UL BBMgr_VX4415E_MICRON_UBI::BootRecordPage(int s, UL i) const {
    const UL start = i < m_ubi.Records() ? m_ubi.m_PartTable[i].PStart : 0;
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    const UL n = list ? m_BadBlkListed[s] : 0;
    const UL below = start ? PartitionEngine::CountInRange([list](UL k) { return list[k].block; }, n, 0, start - 1) : 0;
    return (start + below) * kTargetPages;
}

void BBMgr_VX4415E_MICRON_UBI::BuildZeroPage(int s) {
    UC* z = m_ZeroPage[s];
    if (!z) return;
    static const UC kHead[24] = {0x53, 0x34, 0x35, 0x33, 0x1F, 0x0B, 0x0E, 0x0E, 0x0F, 0x0E, 0x00, 0x00,
                                 0x33, 0x00, 0x00, 0x00, 5,    3,    3,    1,    64,   64,   1,    1};
    UC* r = m_BootRecord[s];
    std::memcpy(r, kHead, sizeof kHead);
    bo::store_le32(r + 24, BootRecordPage(s, 1));
    bo::store_le32(r + 28, BootRecordPage(s, 2));
    std::memset(r + 32, 0xFF, 16);
    const UC kMid[4] = {0x00, 0x04, 0x00, 0x00};
    std::memcpy(r + 48, kMid, 4);
    std::memset(r + 52, 0xFF, 8);
    std::memset(z, 0xFF, m_page_sz_bytes);
    std::memcpy(z, r, kBootRecordBytes);
    ubi::VxSpareBch8(z);
}

void BBMgr_VX4415E_MICRON_UBI::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block != m_ZeroBlock) {
        m_ubi.PageDataGet(block, page, mode, buf, impi);
        return;
    }
    mode = page == 0 ? DATA_MODE_PER_SOCKET : DATA_MODE_GANG;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = page == 0 ? m_ZeroPage[s] : nullptr;
    if (page == 0) dbgprintf("Boot record pages to block %u\n", unsigned(block));
}

BBMgr_VX4415E_MICRON_UBI::~BBMgr_VX4415E_MICRON_UBI() {
    for (auto& z : m_ZeroPage) {
        if (z && m_flashapi_p) m_flashapi_p->MemFree(z);
        z = nullptr;
    }
}

BBM_REGISTER_SCHEME("GRAVLIN VX4415E Ubi Style", 0xfd, "..\\BBMgr_VX4410E_MICRON_UBI",
                    &BBMgr_VX4415E_MICRON_UBI::Construct)
