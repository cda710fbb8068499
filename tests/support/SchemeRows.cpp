// One row per registered scheme (see SchemeHarness.h). Keep the rows in
// registry order.
#include "LayoutChecker.h"

namespace testkit {

namespace {
SchemeRow plain(UL id) { return SchemeRow(id); }

// Three partitions over the whole part, the first 3/4 of each for the image;
// partitions 4 to 16 not used.
void threePartitions(sim::Host& host, const Geometry& g) {
    const UL d = g.devBlocks, cut[4] = {0, d / 4, d / 2, d};
    for (UL n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        const bool used = n <= 3;
        const UL start = used ? cut[n - 1] : 0xFFFFFFFF, end = used ? cut[n] - 1 : 0xFFFFFFFF;
        host.setValue(p + " Start", start);
        host.setValue(p + " End", end);
        host.setValue(p + " Length", used ? (end - start + 1) * 3 / 4 : 0);
    }
}
SchemeRow partitioned(UL id) {
    SchemeRow r(id);
    r.geo.imgBlocks = r.geo.devBlocks;  // the image is laid out as a copy of the part
    r.setup = threePartitions;
    return r;
}
// Two whole zones of 1024 blocks, small pages, 24 bad blocks allowed.
Geometry zonedGeometry() {
    Geometry g;
    g.devBlocks = g.imgBlocks = 2048;
    g.pagesPerBlk = 2;
    g.mainWords = 64;
    g.spareWords = 16;
    g.maxBadBlks = 24;
    return g;
}
// A job that selects the image's blocks only.
void selectImageOnly(sim::Host& host, const Geometry& g) {
    for (UL b = g.imgBlocks; b < g.devBlocks; ++b) host.select(1, b, false);
}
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
        // Multiple-partition schemes.
        r.push_back(partitioned(0x74));
        r.push_back(partitioned(0x72));
        r.push_back(partitioned(0x1a));
        for (UL id : {0x100u, 0xa7u, 0x124u, 0x126u, 0x128u, 0x14bu, 0x14au, 0x14cu}) r.push_back(partitioned(id));
        // Zoned skip schemes: two whole zones of 1024 blocks.
        for (UL id : {0x15u, 0x36u}) {
            SchemeRow zoned(id);
            zoned.geo = zonedGeometry();
            r.push_back(zoned);
        }
        // Page-skipping skip schemes.
        for (UL id : {0x62u, 0x8au, 0xb0u, 0xbau, 0x8bu}) r.push_back(plain(id));
        SchemeRow endFree(0x155);
        endFree.setup = selectImageOnly;  // the job's last block is the image's last
        r.push_back(endFree);
        // Plain skip variants.
        SchemeRow checkImage(0xfe);
        checkImage.dataOnBadBlock0 = true;  // logical block 0 stays in block 0
        r.push_back(checkImage);
        r.push_back(plain(0xe4));
        SchemeRow privateArea(0x6b);
        privateArea.setup = [](sim::Host& host, const Geometry& g) {
            host.setValue("Blocks of Private Area", g.imgBlocks - 8);
        };
        r.push_back(privateArea);
        SchemeRow reedSolomon(0xf2);
        reedSolomon.setup = selectImageOnly;  // it walks one block beyond the image
        r.push_back(reedSolomon);
        for (UL id : {0xc0u, 0xfbu}) r.push_back(plain(id));
        // Skip schemes with a special bad-block mark or a no-bad-block area.
        SchemeRow bbMark(0x3c);
        bbMark.setup = [](sim::Host& host, const Geometry&) { host.setValue("Bad Block Marker Offset", 3); };
        r.push_back(bbMark);
        r.push_back(plain(0x58));
        SchemeRow rgb(0x5e);
        rgb.setup = [](sim::Host& host, const Geometry&) {
            host.setValue(BadBlockMgr::m_spec_func_needed_good_blk_start, 2);
            host.setValue(BadBlockMgr::m_spec_func_needed_good_blk_size, 4);
        };
        r.push_back(rgb);
        for (UL id : {0x96u, 0x17u}) r.push_back(plain(id));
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
