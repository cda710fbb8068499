// Partitions that each carry a bad-block style: style 0 keeps every image
// block on its own device block and leaves a socket's bad blocks without data,
// style 1 skips a socket's bad blocks from the partition's start. A scheme
// holds one table (its file text, its partition count), fills it from its own
// settings and calls these steps; every raise carries the scheme's file text.
//
// Vocabulary: the image blocks of partition i are m_PartLogStart .. + Length
// - 1; its device blocks m_PartStart .. m_PartEnd. A partition is used when
// its Start is not all ones and its Length is neither 0 nor all ones.
//
// A scheme that sets m_SkipBack also has the table styles: 2 keeps the
// partition's data in its last Length image blocks and fills the partition
// from its End downward through m_SkipBack, 3 keeps blocks in place like 0.
#pragma once
#include <functional>
#include <vector>

#include "BadBlockMgr.h"

class PartitionStyleTable {
public:
    static constexpr UL kAllOnes = 0xFFFFFFFFu;
    enum : UL { STYLE_NONE = 0, STYLE_SKIP = 1, STYLE_MAP_SKIP = 2, STYLE_MAP_NONE = 3 };

    PartitionStyleTable(BadBlockMgr& owner, const char* file, UL partitions);

    UL Count() const { return m_count; }
    bool IsPartitionUsed(UL i) const {
        return i < m_count && m_PartStart[i] != kAllOnes && m_PartLength[i] != 0 && m_PartLength[i] != kAllOnes;
    }
    // The first used partition i whose image range (Start .. End moved by
    // LogStart - Start) holds the block, and then LogStart <= block < LogStart
    // + Length (style 2: the range's last Length blocks, unless packed);
    // Count() when there is none.
    UL FindPartition(UL block) const;
    bool MapStyles() const { return bool(m_SkipBack); }
    // Style 2 or 3 (with the table styles).
    bool IsTableStyle(UL style) const { return MapStyles() && (style == STYLE_MAP_SKIP || style == STYLE_MAP_NONE); }
    // The device block of image block `block` in partition i.
    UL DeviceBlock(UL i, UL block) const {
        return block - m_PartLogStart[i] + (Packed(i) ? m_PartEnd[i] - m_PartLength[i] + 1 : m_PartStart[i]);
    }

    // Deselects for programming every block below `blocks` that lies in no
    // partition, one commit per block.
    void DeselectUnplaced(UL blocks);
    // phys[s] = the device block; style 1 then skips each socket's bad blocks
    // from the partition's start through the owner's slot 25, style 2 from
    // its End down through m_SkipBack. A block in no partition, another
    // style, or a skipped block beyond the partition's End on an active
    // socket raise 40.
    void Translate(UL block, UL* phys);
    // For a block of a partition that keeps its blocks in place (style 0, or
    // 3 with the table styles): no data (NULL buffer, per-socket mode) for
    // every socket whose list holds its device block.
    void WithholdBad(UL block, BadBlockMgr::DATA_MODE_E& mode, UC** buf) const;
    // True when a used partition keeps its blocks in place.
    bool AnyStyleNone() const;

    std::vector<UL> m_PartStart, m_PartEnd, m_PartLength, m_PartStyle, m_PartLogStart;
    // The downward skip of style 2 (device block, phys, from = End).
    std::function<void(UL block, UL* phys, UL from)> m_SkipBack;
    // Style-2 partitions whose image holds their Length data blocks only (no
    // spare blocks before them): found at LogStart .. + Length - 1 like the
    // other styles, their data is for the partition's last Length blocks.
    std::vector<bool> m_PartPacked;

private:
    bool Packed(UL i) const { return MapStyles() && m_PartStyle[i] == STYLE_MAP_SKIP && m_PartPacked[i]; }
    bool InPlace(UL style) const { return style == STYLE_NONE || (MapStyles() && style == STYLE_MAP_NONE); }

    BadBlockMgr& m_owner;
    const char* m_file;
    UL m_count;
};

// The warning of the styled-partition schemes on a 16-bit bus.
constexpr const char* kMixedStyle16BitWarning =
    "Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping function under "
    "16bit mode.\n";
