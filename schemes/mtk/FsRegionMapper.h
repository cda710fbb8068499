// The MTK file-system area in regions of 256 physical blocks: a region offers
// 244 blocks less its bad blocks to the file system's logical blocks, and its
// first good block carries the region's pattern block. The FS logical blocks
// are placed from a table of values, one per logical block: a value names
// the region whose capacity sum first exceeds it, and the region's logical
// blocks take its good blocks after the pattern block, in table order.
//
// One socket at a time, over its ascending bad-block list; the physical
// start, the region count, the logical blocks that receive the data and the
// pattern blocks, the table values and the traces are the caller's.
#pragma once
#include <functional>
#include <span>

#include "BadBlockMgr.h"

namespace mtk {

constexpr UL kRegionBlocks = 256;
constexpr UL kRegionOffers = 244;
constexpr UL kPatternBase = 12;  // a pattern page records 12 plus the region's bad blocks
constexpr UL kNoBlock = 0xFFFFFFFFu;

struct FsRegionArea {
    UL physStart = 0;     // first physical block of region 0
    UL regions = 0;       // R
    UL dataStart = 0;     // logical block of FS logical block 0
    UL patternStart = 0;  // logical block of region 0's pattern block
};

// The traces of one socket's mapping; unset hooks trace nothing.
struct FsRegionTraces {
    // Region r counted: its listed bad blocks and its capacity sum.
    std::function<void(UL region, UL bad, UL capacity)> counted;
    // Region r's pattern block placed (logical block, physical block), as the
    // table enters regions in ascending order: `Entered` for the region a
    // value enters, `NoData` for a region the values pass over, `Last` for the
    // regions after the last value's.
    enum Why { Entered, NoData, Last };
    std::function<void(UL region, UL logical, UL phys, Why why)> pattern;
};

// Why a socket cannot take the table.
struct FsMapFault {
    enum Kind {
        None = 0,
        NoRegion,      // a value at or above the socket's total capacity
        LeavesRegion,  // a logical block beyond its region's blocks
        NoPattern,     // a region without a good block for its pattern block
    };
    Kind kind = None;
    UL index = 0;     // FS logical block (NoRegion, LeavesRegion)
    UL value = 0;     // its table value
    UL region = 0;    // the region it names, or the region without a pattern block
    UL capacity = 0;  // the socket's total capacity (NoRegion)
};

class FsRegionMapper {
public:
    // Listed blocks b with lo <= b <= hi of an ascending list.
    static UL CountListed(std::span<const BB_LIST_ENTRY> list, u64 lo, u64 hi);
    // The listed bad blocks of the whole area, and its allowance 244 R - L
    // (unsigned 32-bit, as the target computes it).
    static UL AreaBad(std::span<const BB_LIST_ENTRY> list, const FsRegionArea& area);
    static UL Allowance(const FsRegionArea& area, UL logicalBlocks) {
        return UL(kRegionOffers * area.regions - logicalBlocks);
    }
    // The n-th block (from 0) at or after `from` that the list does not hold.
    static u64 NthGood(std::span<const BB_LIST_ENTRY> list, u64 from, UL n);

    // One socket's FS entries of `map` (`mapEntries` entries; physical blocks
    // at or beyond `devBlocks` are left unmapped): per region its bad blocks
    // into badPerRegion[r] (R entries), every region's pattern block, and FS
    // logical block l at map[dataStart + l] for each value l. The first fault
    // ends the placing of logical blocks and is answered; every region still
    // gets its pattern block.
    static FsMapFault MapSocket(const FsRegionArea& area, std::span<const UL> values,
                                std::span<const BB_LIST_ENTRY> list, UL devBlocks, std::span<UL> map,
                                std::span<UL> badPerRegion, const FsRegionTraces& traces = {});
};

}  // namespace mtk
