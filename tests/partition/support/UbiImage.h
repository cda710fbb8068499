// Images of the image-header UBI schemes: the partition table in the first
// block, the header pages the copying members take from it, erased free
// blocks, and the sweep rows' layout.
#pragma once
#include <vector>

#include "LayoutChecker.h"

namespace ubitest {

struct Rec {
    u32 lstart, lsize, pstart, psize;
    u8 ubi;  // 1: a UBI partition
};

// The table in a header block's bytes: `count` (default: the records'),
// records at 512 (byte pairs exchanged on a 16-bit bus), flags at 752.
void writeTable(std::vector<u8>& block, const std::vector<Rec>& recs, bool x16, long count = -1);
// Image blocks of the records' data, the header block included.
u32 realBlocks(const std::vector<Rec>& recs);
// The logical blocks of the free blocks: [realBlocks, realBlocks + free).
u32 freeBlocks(const std::vector<Rec>& recs);
// A recognisable header page at each place `stride` x (i + 1) of the header
// block (0: none): "UBI#", i, then 0xA0 + i to the end of the 64 bytes.
void writeHeaderPages(std::vector<u8>& block, u32 stride);
// The stride of scheme `id`'s header pages in its header block (0: it builds them).
u32 headerStride(UL id, const testkit::Geometry& g);

// The rows' layout on g: a UBI partition, then a plain one, sized from the
// image, from device block `first` on.
std::vector<Rec> rowRecords(const testkit::Geometry& g, u32 first = 0);
// The rows' image edit: the header block, erased free blocks.
void rowImage(UL id, const testkit::Geometry& g, UL block, std::vector<u8>& bytes);
testkit::SchemeRow row(UL id);

}  // namespace ubitest
