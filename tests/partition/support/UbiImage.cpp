#include "UbiImage.h"

#include <algorithm>

namespace ubitest {

namespace {
void le32(std::vector<u8>& b, std::size_t at, u32 v) {
    for (int k = 0; k < 4; ++k) b[at + std::size_t(k)] = u8(v >> (8 * k));
}
}  // namespace

void writeTable(std::vector<u8>& block, const std::vector<Rec>& recs, bool x16, long count) {
    le32(block, 4, count < 0 ? u32(recs.size()) : u32(count));
    for (std::size_t i = 0; i < recs.size() && i < 15; ++i) {
        const std::size_t at = 512 + 16 * i;
        le32(block, at, recs[i].lstart);
        le32(block, at + 4, recs[i].lsize);
        le32(block, at + 8, recs[i].pstart);
        le32(block, at + 12, recs[i].psize);
        block[752 + i] = recs[i].ubi;
    }
    if (x16)
        for (std::size_t i = 512; i < 752; i += 2) std::swap(block[i], block[i + 1]);
}

u32 realBlocks(const std::vector<Rec>& recs) {
    u32 n = 1;
    for (const Rec& r : recs) n += r.lsize;
    return n;
}

u32 freeBlocks(const std::vector<Rec>& recs) {
    u32 n = 0;
    for (const Rec& r : recs)
        if (r.ubi == 1) n += r.psize - r.lsize;
    return n;
}

void writeHeaderPages(std::vector<u8>& block, u32 stride) {
    if (!stride) return;
    for (u32 i = 0; i < 15 && std::size_t(stride) * (i + 1) + 64 <= block.size(); ++i) {
        const std::size_t at = std::size_t(stride) * (i + 1);
        const u8 magic[4] = {'U', 'B', 'I', '#'};
        std::copy(magic, magic + 4, block.begin() + std::ptrdiff_t(at));
        block[at + 4] = u8(i);
        std::fill(block.begin() + std::ptrdiff_t(at + 5), block.begin() + std::ptrdiff_t(at + 64), u8(0xA0 + i));
    }
}

u32 headerStride(UL id, const testkit::Geometry& g) {
    if (id == 0x104) return 2112;
    if (id == 0x11a) return g.pageBytes();
    return 0;
}

std::vector<Rec> rowRecords(const testkit::Geometry& g, u32 first) {
    const u32 a = g.imgBlocks / 6, f = g.imgBlocks / 8, b = g.imgBlocks / 3, r = g.devBlocks / 6;
    return {{0, a, first, a + f, 1}, {a, b, first + a + f, b + r, 0}};
}

namespace {
// The boot record scheme keeps device block 0 for itself.
u32 firstDevice(UL id) { return id == 0xfd ? 1 : 0; }
}  // namespace

void rowImage(UL id, const testkit::Geometry& g, UL block, std::vector<u8>& bytes) {
    const std::vector<Rec> recs = rowRecords(g, firstDevice(id));
    if (block == 0) {
        std::fill(bytes.begin(), bytes.end(), u8(0xFF));
        writeHeaderPages(bytes, headerStride(id, g));
        writeTable(bytes, recs, g.dataWidth == 16);
    } else if (block >= realBlocks(recs) && block < realBlocks(recs) + freeBlocks(recs)) {
        std::fill(bytes.begin(), bytes.end(), u8(0xFF));
    }
}

testkit::SchemeRow row(UL id) {
    testkit::SchemeRow r(id);
    if (id == 0xfd) {  // its target's 2048 + 64-byte pages, 64 pages a block
        r.geo.pagesPerBlk = 64;
        r.refusal = testkit::SchemeRow::Refusal{
            553, "Only parts of 2048 + 64-byte pages and 64 pages a block are supported by this scheme."};
    }
    r.image = [id](const testkit::Geometry& g, UL block, std::vector<u8>& bytes) { rowImage(id, g, block, bytes); };
    const std::vector<Rec> recs = rowRecords(r.geo, firstDevice(id));
    for (const Rec& rec : recs) {
        r.boundaries.push_back(rec.pstart);
        r.boundaries.push_back(rec.pstart + rec.psize);
    }
    return r;
}

}  // namespace ubitest
