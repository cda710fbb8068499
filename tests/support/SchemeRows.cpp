// One row per registered scheme (see SchemeHarness.h). Keep the rows in
// registry order.
#include "LayoutChecker.h"

namespace testkit {

namespace {
SchemeRow plain(UL id) { return SchemeRow(id); }
}  // namespace

const std::vector<SchemeRow>& schemeRows() {
    static const std::vector<SchemeRow> rows = [] {
        std::vector<SchemeRow> r;
        // Base skip schemes.
        SchemeRow none(0x0);
        none.dataOnBadBlocks = true;  // no bad-block handling at all
        r.push_back(none);
        r.push_back(plain(0x1));
        r.push_back(plain(0x6));
        SchemeRow ignore(0x111);
        ignore.dataOnBadBlock0 = true;  // block 0 is written whatever its state
        r.push_back(ignore);
        SchemeRow block0(0xd1);
        // A job of this scheme programs block 0 only; the last block keeps the
        // host's selection, so the job leaves it out too.
        block0.setup = [](sim::Host& host, const Geometry& g) { host.select(1, g.devBlocks - 1, false); };
        r.push_back(block0);
        // Aliases of "Skip Bad Blocks".
        for (UL id : {0xb5u, 0x116u, 0x12bu, 0x13bu, 0x142u, 0x149u}) r.push_back(plain(id));
        return r;
    }();
    return rows;
}

const SchemeRow* findRow(UL id) {
    for (auto& r : schemeRows())
        if (r.id == id) return &r;
    return nullptr;
}

}  // namespace testkit
