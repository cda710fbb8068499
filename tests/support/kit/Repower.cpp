/*
 * Prepares a harness for a row's job with chosen bad blocks, and later initialises and powers up
 * the same parts again. A raised call ends the second power-up early and leaves the host's last
 * error in the text.
 */
#include "Repower.h"

#include <algorithm>

#include "RowNames.h"

namespace testkit {

BadSets repowerBadBlocks(const SchemeRow& row, const Geometry& g) {
    const UL D = g.devBlocks;
    BadSets bad;
    auto add = [&](int s, UL b) {
        // Blocks 0-2 and the top eight hold many schemes' headers and tables.
        if (b >= 3 && b + 8 < D) bad[size_t(s)].insert(b);
    };
    for (UL b : {3u, 5u, 6u}) add(0, b);
    // When the image fills the part this is the top block, which add then drops.
    add(0, std::min<UL>(g.imgBlocks, D) - 1);
    for (UL b : row.boundaries) add(1, b);
    add(3, 4);
    add(3, D / 2);
    // Leaves at most maxBadBlks - 1 blocks a socket, dropping the highest first: an allowance of 4
    // keeps three.
    for (auto& s : bad)  // within the allowance
        while (s.size() + 1 > g.maxBadBlks && !s.empty()) s.erase(std::prev(s.end()));
    return bad;
}

void repowerJob(BoardHarness& hh, const SchemeRow& row) {
    if (row.setup) row.setup(hh.host, hh.geo);
    // Set after the row's own settings, so it overrides them.
    hh.host.setValue("Check BB Marker In DataFile", 0);
    hh.windowBlocks = std::min<UL>(row.windowBlocks ? row.windowBlocks : 8, hh.geo.imgBlocks);
    hh.bad = repowerBadBlocks(row, hh.geo);
    hh.markOffset = row.partMarkOffset;
    hh.useRowImage(row);
}

std::optional<int> powerUpAgain(BoardHarness& hh, UL detection, std::string& why) {
    hh.host.setValue("bad block detection", detection);
    if (!hh.host.callVoid([&] { hh.nand()->Initialize(); })) {
        why = "Initialize raised " + lastError(hh.host);
        return std::nullopt;
    }
    if (!hh.powerUp()) {
        why = "power-up raised " + lastError(hh.host);
        return std::nullopt;
    }
    return hh.scheme()->BB_QueryStyle();
}

}  // namespace testkit
