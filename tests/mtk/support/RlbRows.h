// "MTK RLB/TF4/JM8 Style" (0xb2) and its V306 revision (0xb9): their settings, the small FMD 4 and FMD 5
// images of its tests (map tables, region headers and entry tables), and the
// block placement worked here from the layout's rules, independently of the
// scheme: the code partitions over each socket's good blocks, the FMD 4
// regions with their pattern blocks, and the FMD 5 table blocks, reserved
// replacements and their records.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LayoutChecker.h"

namespace testkit::rlb {

constexpr UL kScheme = 0xb2;
constexpr UL kV306 = 0xb9;
constexpr UL kNone = 0xFFFFFFFF;

struct Part {
    UL start = 0, size = 0, attr = 0, max = 0;
};
// An FMD 5 region as its header and entry table give it; entries are
// {physical block, group}.
struct Region {
    UL lead = 0, groups = 1, data = 0, rvd = 0, rvdLog = 0, tableSize = 64;
    std::vector<std::pair<UL, UL>> entries;
};

// A job: the settings and the image's tables.
struct Job {
    UL fmd = 0x400, ecc = 0, feature = 2, mapTableOffset = 0;
    UL exBlock = 0, exAddr = 0;                        // layout mode 1
    UL fsStart = kNone, fsPhys = 0, fsPhysBlocks = 0;  // other modes
    std::vector<Part> parts;
    // FMD 4: the count and the table's values; FMD 5: the count (at the raw
    // offset) and T(i) at data offsets.
    UL count = 0;
    std::vector<UL> values;
    std::map<UL, Region> regions;  // FMD 5: header block -> region
    bool fmd5() const { return fmd == 0x500; }
};

// Every setting of the job (the partitions by index from 0, "Max Partitions"
// their count).
void setJob(sim::Host& host, const Job& j);
// The job's tables in the bytes of image block `block` on geometry g (a 16-bit
// bus: the bytes of every word exchanged, as the target reads them).
void putTables(const Geometry& g, const Job& j, UL block, std::vector<u8>& bytes);
// A little-endian u32 into page bytes (pair-swapped for a 16-bit bus).
void put32(std::vector<u8>& b, std::size_t at, u32 v, bool x16 = false);

// The rows' layouts (16 image blocks): layout mode 2, block 0 holds the
// tables and is not programmed; partitions 0 [1, 3), 1 [3, 5), 2 [5, 7)
// reserving 3 blocks, 3 [8, 9); the file system from block 10: FMD 4 with
// two regions from physical block 128, values {0, 1, 300}; FMD 5 with a
// region of one lead block, two groups and two data blocks at block 10 and a
// region of one data block at block 14, their blocks from physical 200 on.
Job fmd4Job();
Job fmd5Job(UL devBlocks);
// Layout mode 1 over fmd5Job's image: code partitions 0 [1, 2), 1 [2, 4)
// (bit 3), 2 [4, 5) MFlash, 3 [5, 6), 4 [6, 8) MFlash from page 1 (with
// `uAttr`), 5 [8, 9) (with `lastAttr`); the file-system partition 6 [10, 16)
// with fmd5Job's two regions; the ex-header in blocks 2 and 3 at `exAddr`.
Job mode1Job(UL exAddr, UL uAttr = 0, UL lastAttr = 0);

// The placement worked from the rules, for one socket's listed bad blocks.
struct Record {
    UL region, index, group, next, row;
    bool operator==(const Record&) const = default;
};
struct Placement {
    std::map<UL, UL> map;         // image block -> physical block
    std::map<UL, UL> tableIndex;  // FMD 5: image block -> T index
    std::vector<Record> records;  // FMD 5
    bool fails = false;
};
Placement place(const Job& j, const std::set<UL>& bad, UL devBlocks, UL maxBad);

// The code partitions of the job (layout mode 1: up to the first with
// attribute bit 2) and its first file-system block (the device's end without).
UL codeParts(const Job& j);
UL fsStartBlock(const Job& j, UL devBlocks);

// The generated pages, worked from their format: the page the scheme hands a
// socket with placement p (and listed bad blocks `bad`) for image block b,
// page pg, or nullopt where the image page stands. `image` gives n raw image
// bytes at an offset; the result is the page as the part receives it (a
// 16-bit bus: the bytes of every word exchanged). The spare codes come from
// the definitions' parities (MtkLayout's references).
using ImageBytes = std::function<std::vector<u8>(u64 offset, std::size_t n)>;
std::optional<std::vector<u8>> expectedPage(const Geometry& g, const Job& j, const Placement& p,
                                            const std::set<UL>& bad, UL b, UL pg, const ImageBytes& image,
                                            bool v306 = false);

// A fault for every page the program walk gave passing socket s that is not
// what expectedPage() gives (a generated page where the image page stands,
// or the other way round, or other bytes).
void pageFaults(const SchemeHarness& h, const Layout& L, const Job& j, int s, const Placement& p, bool v306,
                std::vector<std::string>& faults);

// The sweep row (FMD 4), and the same for FMD 5 (run by the scheme's tests);
// their tables checks compare each passing socket's translation (and the
// FMD 5 records) with place().
SchemeRow row(bool fmd5 = false, UL id = kScheme);

}  // namespace testkit::rlb
