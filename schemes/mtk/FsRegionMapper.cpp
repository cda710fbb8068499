#include "mtk/FsRegionMapper.h"

#include <vector>

namespace mtk {

UL FsRegionMapper::CountListed(std::span<const BB_LIST_ENTRY> list, u64 lo, u64 hi) {
    UL n = 0;
    for (const BB_LIST_ENTRY& e : list) n += e.block >= lo && e.block <= hi;
    return n;
}

UL FsRegionMapper::AreaBad(std::span<const BB_LIST_ENTRY> list, const FsRegionArea& area) {
    if (area.regions == 0) return 0;
    return CountListed(list, area.physStart, u64(area.physStart) + u64(kRegionBlocks) * area.regions - 1);
}

u64 FsRegionMapper::NthGood(std::span<const BB_LIST_ENTRY> list, u64 from, UL n) {
    // The skip rule: v = from + n, then past the listed blocks in [lo, v] until none is left.
    u64 v = from + n, lo = from;
    for (;;) {
        const UL c = CountListed(list, lo, v);
        if (c == 0) return v;
        lo = v + 1;
        v += c;
    }
}

FsMapFault FsRegionMapper::MapSocket(const FsRegionArea& area, std::span<const UL> values,
                                     std::span<const BB_LIST_ENTRY> list, UL devBlocks, std::span<UL> map,
                                     std::span<UL> badPerRegion, const FsRegionTraces& traces) {
    const UL R = area.regions;
    auto base = [&](UL r) { return u64(area.physStart) + u64(kRegionBlocks) * r; };
    auto put = [&](u64 logical, u64 phys) {
        if (logical < map.size()) map[size_t(logical)] = phys < devBlocks ? UL(phys) : kNoBlock;
    };
    std::vector<UL> capacity(R);
    UL sum = 0;
    for (UL r = 0; r < R; ++r) {
        const UL bad = CountListed(list, base(r), base(r) + kRegionBlocks - 1);
        if (r < badPerRegion.size()) badPerRegion[r] = bad;
        sum += kRegionOffers - bad;  // unsigned: a region with more than 244 bad blocks lowers the sums after it
        capacity[r] = sum;
        if (traces.counted) traces.counted(r, bad, sum);
    }

    FsMapFault fault;
    UL entered = 0;  // regions whose pattern block is placed
    auto patternsUpTo = [&](UL end, FsRegionTraces::Why last) {
        for (; entered < end; ++entered) {
            const UL r = entered;
            const u64 phys = NthGood(list, base(r), 0);
            const u64 logical = u64(area.patternStart) + r;
            if (phys >= base(r) + kRegionBlocks) {
                if (fault.kind == FsMapFault::None) fault = {FsMapFault::NoPattern, 0, 0, r, 0};
                continue;
            }
            put(logical, phys);
            const FsRegionTraces::Why why = r + 1 == end                   ? last
                                            : last == FsRegionTraces::Last ? last
                                                                           : FsRegionTraces::NoData;
            if (traces.pattern) traces.pattern(r, UL(logical), phys < devBlocks ? UL(phys) : kNoBlock, why);
        }
    };

    UL k = 0, c = 0;  // current region, position in it
    for (UL l = 0; l < values.size() && fault.kind == FsMapFault::None; ++l) {
        const UL v = values[l];
        UL j = 0;
        for (UL r = 0; r < R; ++r) j += capacity[r] <= v;
        if (j >= R) {
            fault = {FsMapFault::NoRegion, l, v, j, R ? capacity[R - 1] : 0};
            break;
        }
        patternsUpTo(j + 1, FsRegionTraces::Entered);
        if (j > k) c = 0;
        k = j;
        ++c;
        const u64 phys = NthGood(list, base(j), c);
        if (phys >= base(j) + kRegionBlocks) {
            // It would take a block of the next region.
            if (fault.kind == FsMapFault::None) fault = {FsMapFault::LeavesRegion, l, v, j, 0};
            break;
        }
        put(u64(area.dataStart) + l, phys);
    }
    patternsUpTo(R, FsRegionTraces::Last);
    return fault;
}

}  // namespace mtk
