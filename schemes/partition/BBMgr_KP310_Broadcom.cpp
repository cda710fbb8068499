#include "BBMgr_KP310_Broadcom.h"

#include <algorithm>
#include <cstdio>

#include "dbg.h"

namespace {
const char* const kFile = "..\\BBMgr_KP310_Broadcom";
constexpr UL kXor = 0x1FC00000u;
constexpr UL kMaxBlockBytes = 4u << 20;

mpf::Lines Lines() {
    mpf::Lines l;
    l.start = 227;
    l.end = 228;
    l.length = 229;
    l.endCheck = 234;
    l.assertEnd = 492;
    l.assertStart = 493;
    return l;
}
}  // namespace

BBMgr_KP310_Broadcom::BBMgr_KP310_Broadcom(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_mpf(*this, kFile, 16, Lines()), m_dwStartOffset(0), m_RemapBadBlks{} {}

BadBlockMgr* BBMgr_KP310_Broadcom::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_KP310_Broadcom>(p); }

UL BBMgr_KP310_Broadcom::RemapBlock(UL b) const {
    const UL bytes = BlockBytes();
    return (((b * bytes) ^ kXor) - m_dwStartOffset) / bytes;
}

UL BBMgr_KP310_Broadcom::DeviceBlock(UL m) const {
    const u64 bytes = BlockBytes(), at = u64(m) * bytes + m_dwStartOffset;
    if (at > 0xFFFFFFFFu) return PartitionEngine::kAllOnes;
    return UL((at ^ kXor) / bytes);
}

void BBMgr_KP310_Broadcom::StartOffsetSet() {
    const UL device = BlockBytes() * m_dev_blocks;
    m_dwStartOffset = 0;
    if (device <= 0x8000000u) m_dwStartOffset = 0x18000000u;
    else if (device <= 0x10000000u) m_dwStartOffset = 0x10000000u;
}

// The remapping and its inverse agree only for blocks of a power of two bytes
// up to 4 MiB on a device whose bytes fit in 32 bits.
bool BBMgr_KP310_Broadcom::CheckGeometry() {
    const u64 bytes = u64(m_mainarea_sz_words) * m_bytes_per_word * m_pages_per_blk;
    if (bytes == 0 || (bytes & (bytes - 1)) != 0 || bytes > kMaxBlockBytes || bytes * m_dev_blocks > 0xFFFFFFFFu) {
        char msg[160];
        std::snprintf(msg, sizeof msg,
                      "XOR remapping needs blocks of a power of two bytes up to 4 MiB and a device below 4 GiB "
                      "(%llu bytes x %u blocks).",
                      static_cast<unsigned long long>(bytes), unsigned(m_dev_blocks));
        Raise(553, __LINE__, kFile, msg);
        return false;
    }
    return true;
}

void BBMgr_KP310_Broadcom::Initialize() {
    BadBlockMgr::Initialize();
    m_mpf.ReadPartitions({}, {}, [this](UL p) { m_mpf.RefuseUnsound(p); });
    if (!CheckGeometry()) return;
    // Beyond the window only a partition's first block gets a physical block.
    const UL window = WindowBlocks();
    for (UL p = 0; p < m_mpf.Count(); ++p)
        if (IsPartitionUsed(p) && m_mpf.m_PartStart[p] >= window && m_mpf.m_PartLength[p] > 1) {
            char msg[160];
            std::snprintf(msg, sizeof msg,
                          "Partition %d starts at block %u, beyond the remapped window of %u blocks: it holds one "
                          "block, not %u.",
                          int(p), unsigned(m_mpf.m_PartStart[p]), unsigned(window), unsigned(m_mpf.m_PartLength[p]));
            Raise(553, __LINE__, kFile, msg);
            return;
        }
    StartOffsetSet();
    dbgprintf("m_dev_blocks = %d, m_dwStartOffset = 0x%4X\n", int(m_dev_blocks), unsigned(m_dwStartOffset));
    m_mpf.DeselectGaps();
    m_mpf.AllocMaps();
    m_mpf.AllocHostMaps(m_RemapBadBlks, m_BlkBadMax);
}

void BBMgr_KP310_Broadcom::BlockNumTranslate(UL block, UL* phys) { m_mpf.Translate(block, phys); }

UL BBMgr_KP310_Broadcom::NumBlocksProgGet() { return m_dev_blocks; }

void BBMgr_KP310_Broadcom::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_mpf.PageDataGet(block, page, mode, buf, impi);
}

int BBMgr_KP310_Broadcom::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    StartOffsetSet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL* remap = m_RemapBadBlks[s];
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        const UL n = m_BadBlkListed[s];
        if (!remap || !list || n == 0) continue;
        for (UL i = 0; i < n; ++i) remap[i] = RemapBlock(list[i].block);
        std::sort(remap, remap + n);
    }
    MapBlocks();
    return 0;
}

// A partition at or beyond the window: its first block only, from the
// socket's list in its reported order.
void BBMgr_KP310_Broadcom::MapFirstBlock(int s, UL p, UL* map) const {
    const UL start = m_mpf.m_PartStart[p];
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    const UL n = list ? m_BadBlkListed[s] : 0;
    if (n > 0 && list[0].block < start) return;
    UL k = 0;
    if (n > 0 && list[0].block == start)
        while (k < n && list[k].block == start + k) ++k;
    const UL q = start + k;
    map[start] = q >= m_dev_blocks ? PartitionEngine::kAllOnes : q;
}

void BBMgr_KP310_Broadcom::MapBlocks() {
    mpf::MapRule rule;
    rule.budgetMessage = "Not enough blocks in partition %d on DUT%d \n";
    rule.badBlocks = [this](int s) -> const UL* { return m_RemapBadBlks[s]; };
    rule.convert = [this](UL m) { return DeviceBlock(m); };
    rule.walkBelowStart = WindowBlocks();
    rule.unwalked = [this](int s, UL p, UL* map) { MapFirstBlock(s, p, map); };
    m_mpf.MapBlocks(rule);
}

BBMgr_KP310_Broadcom::~BBMgr_KP310_Broadcom() {
    dbgprintf("BBMgr_KP310_Broadcom: dtor\n");
    m_mpf.FreeHostMaps(m_RemapBadBlks);
}

BBM_REGISTER_SCHEME("BroadCom XOR Remapping", 0x56, "..\\BBMgr_KP310_Broadcom", &BBMgr_KP310_Broadcom::Construct)
