/*
 * Supplies the bad-block patterns for the sweep and judges the layout that results from one. The
 * checker starts from the errors the layout already carries, adds faults per socket from the
 * physical blocks written, then checks the translation of the selected blocks, and last lets the
 * row's own table check append to the same list. Faults are collected rather than stopping at the
 * first, so one run reports them together.
 */
#include "LayoutChecker.h"

namespace testkit {

namespace {
std::string sk(int s) { return "socket index " + std::to_string(s) + ": "; }
}  // namespace

std::vector<BadPattern> standardPatterns(const Geometry& geo) {
    const UL dev = geo.devBlocks, max = geo.maxBadBlks;
    // Takes blocks 1, 4, 7 and so on, never block 0 since a wrap onto it becomes 1. The set holds
    // exactly `count` blocks while 1 + 3 * (count - 1) is below dev; past that, repeats can merge.
    auto spread = [&](UL count) {
        std::set<UL> s;
        for (UL i = 0; i < count; ++i) s.insert((1 + 3 * i) % dev == 0 ? 1 : (1 + 3 * i) % dev);
        return s;
    };
    auto sets = [](std::set<UL> a, std::set<UL> b, std::set<UL> c, std::set<UL> d) {
        return BadSets{std::move(a), std::move(b), std::move(c), std::move(d)};
    };
    std::vector<BadPattern> v;
    v.push_back({"none", {}});
    v.push_back({"block 0", sets({0}, {}, {}, {})});
    v.push_back({"runs", sets({3, 4, 5}, {}, {10, 11}, {})});
    v.push_back({"last block", sets({dev - 1}, {dev - 1}, {dev - 1}, {dev - 1})});
    // With max = 0 the unsigned max - 1 would wrap to the largest value and spread would loop that
    // often.
    if (max >= 1) v.push_back({"max - 1", sets({}, spread(max - 1), {}, {})});
    v.push_back({"max", sets({}, spread(max), {}, {})});
    v.push_back({"max + 1", sets({}, spread(max + 1), {}, {})});
    v.push_back({"per socket", sets({1}, {2, 3}, {dev - 2, dev - 1}, {})});
    return v;
}

std::vector<std::string> checkLayout(const SchemeHarness& h, const Layout& L, const SchemeRow& row) {
    std::vector<std::string> faults = L.errors;
    const BadSets listed = h.listedBad();
    const u16 failed = h.failedMask();
    const UL dev = h.geo.devBlocks;

    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const bool isFailed = failed & (1u << s);
        if (isFailed && (L.activeMask & (1u << s))) faults.push_back(sk(s) + "failed but still in the job");
        for (auto& [phys, writes] : L.phys[s]) {
            std::vector<const Layout::BlockWrite*> written;
            for (auto& w : writes)
                if (w.written()) written.push_back(&w);
            // Entries without a written page count neither as a collision nor as data on a bad
            // block, and written[0] below needs at least one.
            if (written.empty()) continue;
            if (isFailed) faults.push_back(sk(s) + "failed socket receives block " + std::to_string(phys));
            if (phys >= dev)
                faults.push_back(sk(s) + "logical " + std::to_string(written[0]->logical) +
                                 " written beyond the part at " + std::to_string(phys));
            if (written.size() > 1)
                faults.push_back(sk(s) + "physical " + std::to_string(phys) + " holds logical " +
                                 std::to_string(written[0]->logical) + " and " +
                                 std::to_string(written[1]->logical));
            if (!listed[s].count(phys) || row.dataOnBadBlocks) continue;
            for (auto* w : written) {
                if (phys == 0 && w->logical == 0 && row.dataOnBadBlock0) continue;
                // Only image pages are faults here, as a scheme may put generated pages on a
                // listed bad block. One fault per block write is enough, hence the break.
                for (auto& p : w->pages)
                    if (p.kind == PageSource::Image) {
                        faults.push_back(sk(s) + "image data of logical " + std::to_string(w->logical) +
                                         " on bad block " + std::to_string(phys));
                        break;
                    }
            }
        }
    }
    for (UL b : L.selected) {
        auto t = L.translation.find(b);
        if (t == L.translation.end()) continue;  // its raise is among the errors
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            if ((L.activeMask & (1u << s)) && t->second[s] >= dev && t->second[s] != ~UL(0))
                faults.push_back(sk(s) + "selected block " + std::to_string(b) + " translated to " +
                                 std::to_string(t->second[s]) + ", outside the part");
    }
    // Optional: a row that generates no tables leaves this empty, and calling an empty
    // std::function throws.
    if (row.tables) row.tables(h, L, faults);
    return faults;
}

}  // namespace testkit
