// "MTK RLB/TF4/JM8 Style V310" (0xe8): the "IM File" images of its tests
// (header, boot and image tables, control-information list, code image 0's
// count and the file-system region records with their map arrays), the
// placement worked here from the layout rules, independently of the scheme,
// and the pages it must hand out: the BRLYT, CBR, list, space and mapping
// pages, the patched file-system pages, the re-mark page, each generated
// sector a codeword of the BCH-4 sector code by the reference decoder.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "LayoutChecker.h"

namespace testkit::v310 {

constexpr UL kScheme = 0xe8;
constexpr UL kNone = 0xFFFFFFFF;

struct Entry {
    UL start = 0, blocks = 0, attr = 0, max = 0;
};
// A file-system region: its record and map array ({physical block, group}).
struct Region {
    UL head = 1, groups = 2, mapped = 1, firstSpare = 1, dataBytes = 0;
    std::vector<std::pair<UL, UL>> entries;
};

struct Job {
    // The header's checked fields (0: the geometry's own values).
    UL pageSize = 0, blockSize = 0, ioWidth = 0, word8 = kNone;  // word8: the whole u32 at offset 8
    UL fdm = 0x500, ecc = 3, imex = 1;
    UL bootOff = 64, imageOff = 256, ctrlOff = 0;  // ctrlOff 0: page 1 of block 0
    std::vector<Entry> boot, images;
    std::vector<UL> ctrl;
    UL normalCBR = 1;
    std::vector<std::vector<Region>> fs;  // per file-system image, in table order
};

// The rows' job on geometry g: boot 0 [1, 3), boot 1 [3, 4) reserving 2;
// code 0 at 4 (its image-table blocks 4, two CBR blocks), code 1 [6, 8)
// mapped reserving 3, code 2 [8, 10) first-block-last mapped from page 1,
// code 3 a U-image [10, 11), code 4 a B-image [11, 12); the file system at
// [12, 16): one region with a record block, two data blocks and one mapped
// block, two groups, its blocks from physical block 3 D / 4 on; the list
// holds every block from 0 up.
Job standardJob(const Geometry& g);
// The job's bytes in image block `block` (a 16-bit bus: every word's bytes
// exchanged, as the target reads them). On every page the data byte that
// lands on the device's first spare byte is 0xFF (no stray factory mark).
void putImage(const Geometry& g, const Job& j, UL block, std::vector<u8>& bytes);
// The whole image of `blocks` blocks: `fill(offset)` then putImage.
std::vector<u8> image(const Geometry& g, const Job& j, UL blocks, u8 (*fill)(u64));

struct Span {
    UL start = 0, end = 0, used = 0;  // startPage, spanEndPage, usedEndPage
};
// One socket's layout worked from the rules.
struct Placement {
    std::map<UL, UL> map, pos;  // image block -> physical block, position
    std::vector<Span> boot, code;
    UL brlytFirst = 0, bootEnd = 0, cbrPrev = 0, cbrStart = 0, cbrEnd = 0;
    std::map<UL, UL> valid;  // data block -> bytes taken from the patched data
    // Patches of the region data: {file-system image, region} -> data offset -> u16.
    std::map<std::pair<UL, UL>, std::map<UL, UL>> patches;
    bool fails = false;
};
Placement place(const Geometry& g, const Job& j, const std::set<UL>& bad);

// The image page's sectors in the device layout (0xFF after the last sector).
std::vector<u8> convert(const Geometry& g, const std::vector<u8>& imagePage);
// True when every whole 528-byte sector of a device page is a codeword
// (a 16-bit page's byte pairs exchanged first).
bool sectorsAreCodewords(const Geometry& g, const std::vector<u8>& devicePage);
// The page socket s must receive for image page (b, p), worked from the
// placement; `generated` tells whether it carries new sector codes (then
// only the bytes outside the parity bits are given, the parity bits as in
// `imagePage` moved).
std::vector<u8> expectedPage(const Geometry& g, const Job& j, const Placement& pl, UL b, UL p,
                             const std::vector<u8>& imagePage, bool& generated, u16 goodBi = 0x1234,
                             const std::string& pattern = "REMARKED BLOCK");
// Compares a handed-out page with the expected one (parity bits by the decoder).
bool samePage(const Geometry& g, const std::vector<u8>& got, const std::vector<u8>& want, bool generated,
              std::string* why = nullptr);
// The job's selected image blocks.
std::set<UL> selected(const Job& j, UL normalCBR);

void settings(sim::Host& host);
SchemeRow row();

}  // namespace testkit::v310
