/*
 * Finds the partition an image block belongs to and turns the block into a device block per
 * socket, as the partition's style demands. The scheme must fill the public vectors first, and set
 * m_SkipBack if it wants styles 2 and 3, because both the lookup and the accepted styles depend on
 * it. Translate and WithholdBad share the lookup and complement each other: one steers skipping
 * styles past bad blocks, the other drops the data of in-place blocks that are bad.
 */
#include "PartitionStyles.h"

#include "LM_Phapi.h"

// An all-ones Start and a zero Length each mark a partition as unused, so entries the scheme does
// not fill are ignored by the lookup.
PartitionStyleTable::PartitionStyleTable(BadBlockMgr& owner, const char* file, UL partitions)
    : m_PartStart(partitions, kAllOnes),
      m_PartEnd(partitions, kAllOnes),
      m_PartLength(partitions, 0),
      m_PartStyle(partitions, STYLE_SKIP),
      m_PartLogStart(partitions, kAllOnes),
      m_PartPacked(partitions, false),
      m_owner(owner),
      m_file(file),
      m_count(partitions) {}

UL PartitionStyleTable::FindPartition(UL block) const {
    for (UL i = 0; i < m_count; ++i) {
        if (!IsPartitionUsed(i)) continue;
        // The device range moved onto the image: the same range unless an
        // earlier partition leaves its spare blocks out of the image.
        const s64 lo = m_PartLogStart[i], hi = s64(m_PartEnd[i]) + lo - s64(m_PartStart[i]), b = block;
        if (b < lo || b > hi) continue;
        if (MapStyles() && m_PartStyle[i] == STYLE_MAP_SKIP && !m_PartPacked[i]) {
            // Only the tail of the range matches: an image range of 80 to 179 with Length 60
            // matches 120 to 179. The first test rejects a Length larger than hi + 1, which would
            // put the lower limit below the image's first block.
            if (hi + 1 >= s64(m_PartLength[i]) && b > hi - s64(m_PartLength[i])) return i;
        } else if (u64(block) < u64(m_PartLogStart[i]) + m_PartLength[i]) {
            return i;
        }
    }
    return m_count;
}

void PartitionStyleTable::DeselectUnplaced(UL blocks) {
    FlashProgAPI* api = m_owner.m_flashapi_p;
    for (UL k = 0; k < blocks; ++k) {
        // Blocks inside a partition keep whatever selection they have; nothing is selected here.
        if (FindPartition(k) != m_count) continue;
        api->BlockEnableSet(1, k, 0);
        api->BlockEnableCommit();
    }
}

void PartitionStyleTable::Translate(UL block, UL* phys) {
    const UL i = FindPartition(block);
    if (i == m_count) {
        m_owner.Raise(40, __LINE__, m_file, nullptr);
        return;
    }
    const UL d = DeviceBlock(i, block);
    // Every socket starts from the same device block; the skip calls below then adjust the entries
    // per socket. In-place styles return with this value, and WithholdBad deals with their bad
    // blocks.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = d;
    if (InPlace(m_PartStyle[i])) return;
    if (MapStyles() && m_PartStyle[i] == STYLE_MAP_SKIP) {
        m_SkipBack(d, phys, m_PartEnd[i]);
        return;
    }
    // Without m_SkipBack, styles 2 and 3 end here too.
    if (m_PartStyle[i] != STYLE_SKIP) {
        m_owner.Raise(40, __LINE__, m_file, nullptr);
        return;
    }
    m_owner.BlockNumTranslate_Skip(d, phys, m_PartStart[i]);
    // A block skipped past the End would land in the next partition.
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    // Inactive sockets are left out, so their entries cannot raise. With End 199, device block 198
    // pushed on by two bad blocks becomes 200 and raises.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if ((active & (1u << s)) && phys[s] > m_PartEnd[i]) {
            m_owner.Raise(40, __LINE__, m_file, nullptr);
            return;
        }
}

void PartitionStyleTable::WithholdBad(UL block, BadBlockMgr::DATA_MODE_E& mode, UC** buf) const {
    const UL i = FindPartition(block);
    if (i == m_count || !InPlace(m_PartStyle[i])) return;
    const UL d = DeviceBlock(i, block);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BB_LIST_ENTRY* list = m_owner.m_BadBlkList_p[s].get();
        if (!list) continue;
        for (UL k = 0; k < m_owner.m_BadBlkListed[s]; ++k)
            if (list[k].block == d) {
                buf[s] = nullptr;
                mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
                break;
            }
    }
}

bool PartitionStyleTable::AnyStyleNone() const {
    for (UL i = 0; i < m_count; ++i)
        if (IsPartitionUsed(i) && InPlace(m_PartStyle[i])) return true;
    return false;
}
