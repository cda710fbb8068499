/*
 * Works out by rule where the MTK_RLB schemes must place image blocks on a socket and which pages
 * they must generate, then holds a finished run against that. setJob gives a job's settings to the
 * host and putTables writes its tables into the image. place() turns the job and a socket's listed
 * bad blocks into a Placement, and expectedPage builds page bytes from it. The callbacks of row()
 * all take their job from rowJob, so settings, image and expectation agree; its check compares
 * pass or fail first, then translation, pages and FMD 5 replacement records.
 */
#include "RlbRows.h"

#include <algorithm>

#include "MtkLayout.h"
#include "mtk/BBMgr_MTK_RLB.h"
#include "mtk/BBMgr_MTK_RLB_V306.h"

namespace testkit::rlb {

using mtkrows::refEcc256;
using mtkrows::refEcc512;
using mtkrows::refEcc8;
using mtkrows::refSpareSum;

// Partition names count from 0, matching the index into parts. Settings of partitions beyond the
// job's own are not touched here.
void setJob(sim::Host& host, const Job& j) {
    host.setValue("FMD Version", j.fmd);
    host.setValue("ECC Version", j.ecc);
    host.setValue("Feature set", j.feature);
    host.setValue("Map Table Offset", j.mapTableOffset);
    host.setValue("Ex-Header Block", j.exBlock);
    host.setValue("Ex-Header Addr", j.exAddr);
    host.setValue("FielSystem Start Block", j.fsStart);
    host.setValue("FielSystem Start Physical Block", j.fsPhys);
    host.setValue("FileSystem Physical number of Blocks", j.fsPhysBlocks);
    host.setValue("Max Partitions", UL(j.parts.size()));
    for (std::size_t i = 0; i < j.parts.size(); ++i) {
        const std::string n = "MTK Partition " + std::to_string(i) + " ";
        host.setValue(n + "Start", j.parts[i].start);
        host.setValue(n + "Size", j.parts[i].size);
        host.setValue(n + "Attribute", j.parts[i].attr);
        host.setValue(n + "Max Blks", j.parts[i].max);
    }
}

// On a 16-bit bus the two bytes of each word trade places: 0x11223344 at byte 0 is stored as 33 44
// 11 22, not 44 33 22 11. The XOR acts on the index within the value, so `at` has to be even to
// meet the image's word borders.
void put32(std::vector<u8>& b, std::size_t at, u32 v, bool x16) {
    for (std::size_t i = 0; i < 4; ++i) b.at(x16 ? at + (i ^ 1) : at + i) = u8(v >> (8 * i));
}

// Called once per image block. Table positions are offsets into the whole image, so raw() drops
// each value that starts in another block.
void putTables(const Geometry& g, const Job& j, UL block, std::vector<u8>& bytes) {
    const bool x16 = g.dataWidth == 16;
    const u64 Bm = u64(g.mainWords) * (g.dataWidth / 8), Bp = g.pageBytes(), Bb = Bp * g.pagesPerBlk;
    auto raw = [&](u64 at, u32 v) {
        if (at / Bb == block) put32(bytes, std::size_t(at % Bb), v, x16);
    };
    raw(j.mapTableOffset, j.count);
    for (std::size_t i = 0; i < j.values.size(); ++i) {
        if (!j.fmd5()) {
            raw(j.mapTableOffset + 4 + 4 * i, j.values[i]);
        } else {
            // With 2048 + 64 byte pages and the table at 1024, value 255 has d = 1024 + 4 + 1020 =
            // 2048, the first byte of the second main area, and so lands at raw offset 2112. The
            // FMD 4 branch adds no such step because its offset already counts spare bytes.
            const u64 d = j.mapTableOffset + 4 + 4 * i;  // counts main-area bytes only
            raw(d + (d / Bm) * (Bp - Bm), j.values[i]);
        }
    }
    const auto r = j.regions.find(block);
    if (r == j.regions.end()) return;
    const Region& g5 = r->second;
    // The header's eight words fill bytes 0 to 31; bytes 32 to 47 keep what the image has, and the
    // entries follow from 48.
    const UL words[8] = {g5.lead, g5.groups, UL(g5.entries.size()), g5.data, 0, g5.rvd, g5.rvdLog, g5.tableSize};
    for (std::size_t w = 0; w < 8; ++w) put32(bytes, 4 * w, words[w], x16);
    // An entry packs the block above an 8-bit group: {201, 1} becomes 0xC901. Entries that would
    // run past the block's bytes are left out.
    for (std::size_t k = 0; k < g5.entries.size() && 48 + 4 * k + 4 <= bytes.size(); ++k)
        put32(bytes, 48 + 4 * k, g5.entries[k].first << 8 | g5.entries[k].second, x16);
}

// The number of leading partitions that hold code. Only layout mode 1 looks for the 0x04 attribute
// that ends them: mode1Job has seven partitions, the mark is on index 6, so the result is 6.
// Without a mark all partitions count.
UL codeParts(const Job& j) {
    if ((j.feature & 3) == 1)
        for (UL i = 0; i < j.parts.size(); ++i)
            if (j.parts[i].attr & 0x04) return i;
    return UL(j.parts.size());
}

// First image block of the file system. devBlocks stands for "none", which keeps every block of
// the device on the code side of a `b < FSL` test.
UL fsStartBlock(const Job& j, UL devBlocks) {
    if ((j.feature & 3) == 1)
        return codeParts(j) < j.parts.size() && j.fmd5() ? j.parts[codeParts(j)].start : devBlocks;
    return j.fsStart == kNone ? devBlocks : j.fsStart;
}

namespace {
// Image block 7 belongs to no partition, and partition 2 has a max of 3 for its two blocks.
// Partition 3 therefore starts three places after partition 2's first block rather than right
// after its last.
std::vector<Part> rowParts() { return {{1, 2, 0, 0}, {3, 2, 1, 0}, {5, 2, 0, 3}, {8, 1, 0, 0}}; }
}  // namespace

Job fmd4Job() {
    Job j;
    j.fmd = 0x400;
    j.feature = 2;
    j.parts = rowParts();
    j.fsStart = 10;
    j.fsPhys = 128;
    j.fsPhysBlocks = 512;
    // Three logical blocks at image blocks 10 to 12; the two 256-block regions add their own
    // blocks at 13 and 14. Value 300 is past the first region's 244, so it exercises the second
    // one.
    j.values = {0, 1, 300};
    j.count = UL(j.values.size());
    j.mapTableOffset = 2112;  // block 0 page 1 of a 2048 + 64 page (set per geometry by row())
    return j;
}

Job fmd5Job(UL devBlocks) {
    Job j;
    j.fmd = 0x500;
    j.feature = 2;
    j.parts = rowParts();
    j.fsStart = 10;
    j.fsPhys = 200;
    j.fsPhysBlocks = 512;
    j.mapTableOffset = 1024;
    j.count = 6;  // the disk: blocks 10 to 15
    // From 4 on the neighbours are swapped (4 holds 5, 5 holds 4), so a table index never equals
    // its physical block there and a mix-up of the two shows.
    for (UL i = 0; i < devBlocks; ++i) j.values.push_back(i < 4 ? i : i ^ 1);
    Region a;
    // The lead of 1 puts this region's table on image block 11 and its data on 12 and 13; block 10
    // itself gets no place. The second region has lead 0, so its table is on 14 and its data on
    // 15.
    a.lead = 1, a.groups = 2, a.data = 2, a.rvd = 2;
    a.entries = {{200, 0}, {201, 1}, {202, 0}, {203, 1}, {204, 0}, {205, 1}, {206, 0}, {207, 0}};
    Region b;
    b.lead = 0, b.groups = 1, b.data = 1, b.rvd = 1, b.tableSize = 32;
    b.entries = {{210, 0}, {211, 0}, {212, 0}, {213, 0}};
    j.regions = {{10, a}, {14, b}};
    return j;
}

// Layout mode 1 with six code partitions and the file system at block 10. The two attribute
// arguments go to partition 4 and to partition 5, the last code partition.
Job mode1Job(UL exAddr, UL uAttr, UL lastAttr) {
    Job j = fmd5Job(1024);
    j.feature = 1;
    j.fsStart = kNone;
    j.fsPhys = 0;
    // Two ex-header blocks in one setting: block 2 in the low 16 bits, block 3 in the high ones.
    // Both belong to partition 1.
    j.exBlock = 2 | 3u << 16;
    j.exAddr = exAddr;
    j.parts = {{1, 1},           {2, 2, 0x08}, {4, 1, 0x01}, {5, 1}, {6, 2, 0x01 | 0x20 | uAttr},
               {8, 1, lastAttr}, {10, 6, 0x04}};
    return j;
}

namespace {

// The n-th good block, counted from 0, at or after `from`. There is no upper limit, so the result
// can lie beyond the device; place() turns such results into kNone at its end.
UL goodFrom(const std::set<UL>& bad, u64 from, UL n) {
    for (u64 b = from;; ++b) {
        if (bad.count(UL(b))) continue;
        if (n-- == 0) return UL(b);
    }
}
UL countIn(const std::set<UL>& bad, u64 lo, u64 hi) {  // [lo, hi)
    UL n = 0;
    for (UL x : bad) n += x >= lo && x < hi;
    return n;
}

// FMD 4 code partitions in layout modes 1 to 3.
void code4(const Job& j, const std::set<UL>& bad, UL devBlocks, Placement& p) {
    const auto& P = j.parts;
    const UL P0 = P[0].start, C = codeParts(j), FSL = fsStartBlock(j, devBlocks), mode = j.feature & 3;
    // Counts good blocks from physical 0 without regard to partition borders, so gaps between
    // partitions use up blocks too. With P0 = 1 and block 1 bad, image block 1 goes to 0 and image
    // block 2 to 2.
    auto run = [&](UL from, UL to, UL shift) {
        for (UL b = from; b < to; ++b) p.map[b] = goodFrom(bad, 0, b - P0 + shift);
    };
    if (mode == 3) {
        run(P0, FSL, 0);
        return;
    }
    // q0 is the first code partition with a max. Blocks before it are placed in one run; from it
    // on each partition is placed relative to the one before.
    UL q0 = C;
    for (UL i = mode == 1 ? 4 : 2; i < C; ++i)
        if (P[i].max) {
            q0 = i;
            break;
        }
    const UL E = q0 == C ? FSL : P[q0].start;
    if (mode == 1) {
        run(P0, P[3].start, 0);
        run(P[3].start, E, 5);  // five good blocks stay free
    } else {
        run(P0, E, 0);
    }
    for (UL q = q0; q < C; ++q) {
        const Part& r = P[q - 1];
        const UL last = p.map.at(r.start + r.size - 1);
        // With a max, the next partition starts at a fixed distance from this one's first block,
        // otherwise right after its last. For rowParts without bad blocks, partition 2 takes 4 and
        // 5, and partition 3 starts at 4 + 3 = 7. If 5 and 6 are bad, partition 2 ends on 7, which
        // is no longer below 7, and the placement fails.
        u64 F = r.max ? u64(p.map.at(r.start)) + r.max : u64(last) + 1;
        if (r.max && last >= F) p.fails = true;
        for (UL k = 0; k < P[q].size; ++k) p.map[P[q].start + k] = goodFrom(bad, F, k);
    }
}

// Partition 0 takes the first good blocks directly. The later ones follow the map table, starting
// behind the entry that names partition 0's last block, so a table without that block fails.
void code5(const Job& j, const std::set<UL>& bad, Placement& p) {
    const auto& P = j.parts;
    const auto& T = j.values;
    for (UL k = 0; k < P[0].size; ++k) p.map[P[0].start + k] = goodFrom(bad, 0, k);
    const auto at = std::find(T.begin(), T.end(), p.map.at(P[0].start + P[0].size - 1));
    if (at == T.end()) {
        p.fails = true;
        return;
    }
    u64 idx = u64(at - T.begin()) + 1;
    for (UL q = 1; q < codeParts(j); ++q) {
        const Part& r = P[q - 1];
        // Partition 0 has no tableIndex entries, so its max cannot be used and partition 1 just
        // continues. For rowParts, partition 2 starts at index 4, so partition 3 starts at 4 + 3 =
        // 7, whose value is block 6.
        if (q >= 2 && r.max) {
            idx = u64(p.tableIndex.at(r.start)) + r.max;
            if (p.tableIndex.at(r.start + r.size - 1) >= idx) p.fails = true;
        }
        // Five table entries are left out before partition 3, but only when it directly follows
        // partition 2. In rowParts the gap at block 7 prevents it; in mode1Job partition 2 ends
        // where partition 3 starts, at 5.
        if ((P.size() > 3 ? P[3].start : 0) == r.start + r.size) idx += 5;
        for (UL k = 0; k < P[q].size; ++k) {
            while (idx < T.size() && bad.count(T[idx])) ++idx;
            if (idx >= T.size()) {
                p.fails = true;
                return;
            }
            p.map[P[q].start + k] = T[idx];
            p.tableIndex[P[q].start + k] = UL(idx++);
        }
    }
}

void fs4(const Job& j, const std::set<UL>& bad, Placement& p) {
    // The map is sorted by image block and holds only code blocks so far, so the loop ends with
    // the place of the highest one. This has to run before the file system blocks are added.
    UL lastCode = 0;
    for (const auto& [b, phys] : p.map) lastCode = phys;
    if (lastCode >= j.fsPhys) p.fails = true;
    const UL R = j.fsPhysBlocks / 256, L = UL(j.values.size());
    std::vector<UL> off(R);
    UL sum = 0;
    for (UL r = 0; r < R; ++r) {
        // off[r] is the running total of usable blocks through region r: 244 for each, less its
        // listed bad ones. Without bad blocks that gives 244 and 488.
        sum += 244 - countIn(bad, j.fsPhys + 256 * r, j.fsPhys + 256 * (r + 1));
        off[r] = sum;
    }
    std::vector<UL> used(R, 0);
    for (UL i = 0; i < L; ++i) {
        UL r = 0;
        // The region is the number of totals not above the value. 300 passes 244 but not 488, so
        // it belongs to region 1, while 0 and 1 stay in region 0.
        for (UL k = 0; k < R; ++k) r += off[k] <= j.values[i];
        if (r >= R) {
            p.fails = true;
            return;
        }
        // The count is raised before use, which keeps each region's first good block free for the
        // region's own block, placed below. Blocks within a region go by order of i, not by value:
        // in fmd4Job 0, 1 and 300 land on 129, 130 and 385.
        p.map[j.fsStart + i] = goodFrom(bad, j.fsPhys + 256 * r, ++used[r]);
    }
    for (UL r = 0; r < R; ++r) p.map[j.fsStart + L + r] = goodFrom(bad, j.fsPhys + 256 * r, 0);
    if (countIn(bad, j.fsPhys, j.fsPhys + 256 * R) > 244 * R - L) p.fails = true;
}

// Regions are taken in order of image block, and their ordinal goes into the records; page() has
// to count them the same way. Replacements are tracked per group and start afresh with each
// region.
void fs5(const Job& j, const std::set<UL>& bad, UL maxBad, Placement& p) {
    UL region = 0;
    for (const auto& entry : j.regions) {
        const Region& g = entry.second;
        const UL m = entry.first + g.lead;
        std::map<UL, UL> next;  // group -> next reserved entry
        auto nextOf = [&](UL group) { return next.count(group) ? next[group] : g.rvd; };
        for (UL i = 0; i < g.data; ++i) {
            UL blk = g.entries[i].first;
            const UL group = g.entries[i].second;
            // A reserved block that is itself bad is replaced again, with one more record. In
            // region a with 200 and 202 bad, entry 2 (202) is tried first, entry 3 is skipped as
            // group 1, and entry 4 (204) is taken. The records hold rows 1 and 2 and next rows 2
            // and 3.
            while (bad.count(blk)) {
                UL k = nextOf(group);
                while (k < g.entries.size() && g.entries[k].second != group) ++k;
                // The limit covers the records of all regions together, not of one region.
                if (k >= g.entries.size() || p.records.size() >= maxBad) {
                    p.fails = true;
                    return;
                }
                blk = g.entries[k].first;
                p.records.push_back({region, i, group, k / g.groups + 1, k / g.groups});
                next[group] = k + 1;
            }
            p.map[m + 1 + i] = blk;
            if (i == 0 && blk < j.fsPhys) p.fails = true;
        }
        bool found = false;
        // The table block is the last good group 0 entry. The decrement happens after the test, so
        // the lowest entry tried is nextOf(0) + 1. Region a without bad blocks gives 207, and 206
        // if 207 is bad.
        for (UL k = UL(g.entries.size()); k-- > nextOf(0) + 1;) {
            if (!bad.count(g.entries[k].first) && g.entries[k].second == 0) {
                p.map[m] = g.entries[k].first;
                found = true;
                break;
            }
        }
        if (!found) p.fails = true;
        ++region;
    }
}

}  // namespace

// A failed result can hold a partial map, so callers must look at `fails` before using it.
Placement place(const Job& j, const std::set<UL>& bad, UL devBlocks, UL maxBad) {
    Placement p;
    if (bad.count(0) || bad.size() > maxBad) p.fails = true;
    if (j.fmd5()) {
        code5(j, bad, p);
        if (!p.fails && !j.regions.empty()) fs5(j, bad, maxBad, p);
    } else {
        if ((j.feature & 3) == 1 && codeParts(j) < j.parts.size()) p.fails = true;  // "Format 3 does not use FMD4x"
        code4(j, bad, devBlocks, p);
        if (!p.fails && j.fsStart != kNone && (j.feature & 3) != 1) fs4(j, bad, p);
    }
    // Done last because the steps above compare real block numbers, such as the last code block
    // against fsPhys.
    for (auto& [b, phys] : p.map)
        if (phys >= devBlocks) phys = kNone;
    return p;
}


namespace {

// The page model's view of one socket.
struct PageModel {
    // The references are borrowed from the caller, so a model must not outlive the call that built
    // it.
    const Geometry& g;
    const Job& j;
    const Placement& p;
    const std::set<UL>& bad;
    const ImageBytes& image;
    bool v306;
    UL Bm, Bp, P, C, D, FSL, mode;
    bool x16;

    // An index past the end gives a default Part, which lets the page builders run through their
    // fixed number of records without range checks.
    Part part(UL i) const { return i < j.parts.size() ? j.parts[i] : Part{}; }
    UL phys(u64 b) const {
        const auto e = p.map.find(UL(b));
        return e == p.map.end() || b > 0xFFFFFFFFu ? kNone : e->second;
    }
    // The number by which generated pages name a block: the physical block for FMD 4, the map
    // table index for FMD 5. Blocks of partition 0 have no index and give kNone under FMD 5.
    UL val(u64 b) const {
        if (!j.fmd5()) return phys(b);
        const auto e = p.tableIndex.find(UL(b));
        return e == p.tableIndex.end() ? kNone : e->second;
    }
    static void le32(std::vector<u8>& v, std::size_t at, u32 x) {
        for (int i = 0; i < 4; ++i) v.at(at + i) = u8(x >> (8 * i));
    }
    static u32 get32(const std::vector<u8>& v, std::size_t at) {
        return u32(v.at(at)) | u32(v.at(at + 1)) << 8 | u32(v.at(at + 2)) << 16 | u32(v.at(at + 3)) << 24;
    }
    // Swapping twice restores the order. page() swaps on entry and again on return, so everything
    // between works in 8-bit order on both bus widths.
    void swap(std::vector<u8>& v) const {
        if (x16)
            for (std::size_t i = 0; i + 1 < v.size(); i += 2) std::swap(v[i], v[i + 1]);
    }
    // The ex-header's image bytes of block `blk`, in 8-bit order.
    std::vector<u8> exImage(UL blk) const {
        std::vector<u8> ex(128);
        for (UL i = 0; i < 128; ++i) {
            const u64 x = u64(blk) * P * Bm + j.exAddr + i;  // a main-area offset
            const u64 col = x16 ? (x % Bm) ^ 1 : x % Bm;
            ex[i] = image((x / Bm) * Bp + col, 1).at(0);
        }
        const Part p1 = part(1);
        // Up to ten block values go from 0x20 in steps of 8, stopping at partition 1's last block;
        // places beyond keep the image's bytes. In mode1Job, blocks 2 and 3 fill 0x20 and 0x28,
        // and block 3 is repeated at 0x6C.
        const UL F = (j.exBlock & 0xFFFF) == 0 ? 0 : p1.start;
        const u64 Lb = u64(p1.start) + p1.size - 1;
        for (UL k = 0; k < 10; ++k)
            if (F + k <= Lb) le32(ex, 0x20 + 8 * k, val(F + k));
        le32(ex, 0x6C, val(Lb));
        return ex;
    }
    // Needs finished main bytes, since the codes cover them. A 2048-byte page has four 512-byte
    // sectors with a code each; other sizes are treated as one sector.
    void spare(std::vector<u8>& v, bool fs, u32 value) const {
        const bool four = Bm == 2048;
        u8* sp = &v[Bm];
        const UL S = Bp - Bm;
        if (j.ecc == 2) {
            for (UL k = 0; k < (four ? 4u : 1u); ++k) {
                u8* at = sp + (four ? 16 * k : 0) + 8;
                const std::vector<u8> a = refEcc256(&v[512 * k]), b = refEcc256(&v[512 * k + 256]);
                std::copy(a.begin(), a.end(), at);
                std::copy(b.begin(), b.end(), at + 3);
                // File system pages also get a code over the first 8 spare bytes of each 16-byte
                // group, placed in its bytes 14 and 15. `value` is not written with this ECC
                // version.
                if (fs) {
                    const std::vector<u8> c = refEcc8(sp + (four ? 16 * k : 0));
                    at[6] = c[0], at[7] = c[1];
                }
            }
            return;
        }
        if (!fs) {
            for (UL k = 0; k < (four ? 4u : 1u); ++k) {
                const std::vector<u8> c = refEcc512(&v[512 * k]);
                std::copy(c.begin(), c.end(), sp + (four ? 44 + 4 * k : 8));
            }
            // The sum comes after the codes because it covers them. It leaves out the spare's last
            // word, where it is stored itself.
            const u16 sum = refSpareSum(sp, S);
            sp[S - 2] = u8(sum), sp[S - 1] = u8(sum >> 8);
            return;
        }
        if (four && !j.fmd5()) le32(v, Bm + 4, value);
        for (UL k = 0; k < (four ? 4u : 1u); ++k) {
            const std::vector<u8> c = refEcc512(&v[512 * k]);
            std::copy(c.begin(), c.end(), sp + (four ? 16 * k + 8 : 0));
        }
        if (!four && !j.fmd5()) le32(v, Bm + 12, value);
    }

    // Returns nothing where the image page is to be written as it is.
    std::optional<std::vector<u8>> page(UL b, UL pg) const {
        const UL P0 = part(0).start;
        std::vector<u8> v = image((u64(b) * P + pg) * Bp, Bp);
        swap(v);
        auto done = [&](bool fs, u32 value) {
            spare(v, fs, value);
            swap(v);
            return std::optional<std::vector<u8>>(v);
        };
        // The attribute bit that sets the last code partition apart differs: 0x80 for V306, 0x10
        // otherwise. Such a partition is left out of the numbered records and counts below.
        const bool specialLast = mode == 1 && C && (part(C - 1).attr & (v306 ? 0x80 : 0x10));
        s32 uImage = -1;  // V306, layout mode 1: the last U-Image before a last B-Image
        if (v306 && mode == 1 && specialLast)
            for (UL i = 0; i + 1 < C; ++i)
                if (part(i).attr & 0x10) uImage = s32(i);
        if (b == P0 && pg == 0) {
            std::vector<u8> ex;
            if (mode == 1) ex = exImage(j.exBlock & 0xFFFF);
            // The first 512 bytes hold eight copies of a 64-byte header, all patched alike. In
            // mode 1 the word at 0x18 is XORed with the ex-header's 32 words, taken after the
            // block values were filled in.
            for (UL c = 0; c < 8; ++c) {
                if (mode == 1) {
                    u32 x = get32(v, 64 * c + 0x18);
                    for (UL w = 0; w < 32; ++w) x ^= get32(ex, 4 * w);
                    le32(v, 64 * c + 0x18, x);
                }
                for (UL k = 1; k <= 6; ++k) {
                    // Physical places of partition 0's blocks after its first, and 0 from
                    // partition 1's start on. rowParts without bad blocks gives 1, 0, 0, 0, 0, 0.
                    const u16 e = P0 + k < part(1).start ? u16(phys(P0 + k)) : 0;
                    v[64 * c + 0x32 + 2 * (k - 1)] = u8(e), v[64 * c + 0x33 + 2 * (k - 1)] = u8(e >> 8);
                }
            }
            return done(false, 0);
        }
        auto list = [&]() {
            // For rowParts in mode 2 the list starts at partition 2 and counts K = 4 - 2 = 2
            // entries. Without bad blocks, records 0 and 1 hold 4 and 7, the others 0.
            UL i0 = mode == 3 ? 1 : 2, L = C, K = mode == 3 ? C - 1 : C - 2;
            if (specialLast) L = C - 1, K = C - 3;
            const s32 u = uImage > 0 && UL(uImage) < L ? uImage : -1;
            if (u >= 0) --K;
            for (UL k = 0; k < 10; ++k) {
                const UL i = i0 + k;
                // The skipped partition's record keeps the image's bytes; the count was lowered
                // above.
                if (s32(i) == u) continue;
                const bool named = i < L && !(mode == 1 && k == 0);
                const UL x = named ? val(part(i).start) : 0;
                le32(v, 16 * k + 8, x);
                // A partition with attribute 8 also puts its value into record 0. Records run
                // upward, so this replaces what record 0 wrote earlier.
                if (named && (part(i).attr & 8)) le32(v, 8, x);
                if (part(i).attr & 1) std::copy_n("ENFB", 4, &v[16 * k + 12]);
                else if (part(i).attr & 2) std::copy_n("RESB", 4, &v[16 * k + 12]);
            }
            le32(v, 160, K);
            return done(false, 0);
        };
        auto space = [&]() {
            UL i0 = mode == 1 ? 3 : 2, L = C, K = mode == 1 ? C - 3 : C - 2;
            if (specialLast) L = C - 1, K = C - 4;
            const s32 u = uImage > 0 && UL(uImage) < L ? uImage : -1;
            if (u >= 0) --K;
            le32(v, 4, K);
            auto rec = [&](std::size_t at, UL i) {
                // Start, end and reserved end. Partition 2 of rowParts gives 4, 5 and 4 + 3 - 1 =
                // 6; without a max the last two are equal. Unused places and the skipped partition
                // get zeros.
                u32 a = 0, e = 0, r = 0;
                if (i < L && s32(i) != u) {
                    a = val(part(i).start), e = val(u64(part(i).start) + part(i).size - 1);
                    r = part(i).max ? a + part(i).max - 1 : e;
                }
                le32(v, at, a), le32(v, at + 4, e), le32(v, at + 8, r);
            };
            for (UL k = 0; k < 10; ++k) rec(8 + 12 * k, i0 + k);
            // The fill has to precede the ends() calls, which write the set-apart partitions into
            // these 16 bytes.
            std::fill(v.begin() + 128, v.begin() + 144, 0xFF);
            auto ends = [&](std::size_t at, UL i) {
                le32(v, at, val(part(i).start)), le32(v, at + 4, val(u64(part(i).start) + part(i).size - 1));
            };
            if (v306 && mode == 1) {
                if (u >= 0) ends(128, UL(u));
                if (specialLast) ends(136, C - 1);
            } else if (C && (part(C - 1).attr & 0x10)) {
                ends(128, C - 1);
            }
            for (UL k = 0; k < 4; ++k) rec(144 + 12 * k, i0 + 10 + k);
            std::fill(v.begin() + 192, v.begin() + 268, 0);
            u32 sum = 0;
            // The 67 words are bytes 0 to 267, so the sum has to follow all other writes to them.
            for (UL w = 0; w < 67; ++w) sum += get32(v, 4 * w);
            le32(v, 268, sum);
            return done(false, 0);
        };
        auto table = [&](UL from) -> std::optional<std::vector<u8>> {
            for (UL q = from; q < C; ++q) {
                const Part t = part(q);
                if (b != t.start || !(t.attr & 1)) continue;
                // With attribute 0x20 in mode 1 the partition's first page stays as it is and the
                // table begins on page 1. In mode1Job, page 1 of block 6 starts with the value of
                // block 7.
                const bool one = mode == 1 && (t.attr & 0x20);
                if (one && pg == 0) return std::nullopt;
                const u64 n = Bm / 4, lo = (one ? pg - 1 : pg) * n;
                if (lo > t.size) return std::nullopt;
                for (u64 e = 0; e < std::min<u64>(n, t.size - lo); ++e) le32(v, 4 * e, val(t.start + 1 + lo + e));
                return done(false, 0);
            }
            return std::nullopt;
        };
        auto three = [&]() -> std::optional<std::vector<u8>> {
            if (pg == 0) {
                std::copy_n("MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31, v.begin());
                swap(v);
                return v;  // the image's spare
            }
            return pg == 1 ? space() : list();
        };
        if (b < FSL) {
            if (mode == 3) return b == part(1).start && pg == P - 1 ? list() : table(2);
            if (mode == 2) return b == part(1).start && pg <= 2 ? three() : table(3);
            if (mode == 1) {
                const UL ex0 = j.exBlock & 0xFFFF, ex1 = j.exBlock >> 16, o = j.exAddr % Bm, p1 = j.exAddr / Bm;
                // The forms differ when the ex-header ends exactly at a page's end. With 2048-byte
                // pages and o = 1920, V306 stays on one page, while the other scheme also
                // generates the next page, with no ex-header bytes on it but a fresh spare.
                const UL p2 = v306 ? (o + 128 > Bm ? p1 + 1 : p1) : (j.exAddr + 128) / Bm;
                if ((b == ex0 || b == ex1) && (pg == p1 || pg == p2)) {
                    // V306 starts from each block's own image bytes; the other scheme uses those
                    // of the first ex-header block for both.
                    const std::vector<u8> ex = exImage(v306 ? b : ex0);
                    // With o = 2000, 48 bytes go to the end of the first page and 80 to the start
                    // of the next.
                    const UL head = std::min<UL>(128, Bm - o);
                    if (pg == p1) std::copy_n(ex.begin(), head, v.begin() + o);
                    else std::copy(ex.begin() + head, ex.end(), v.begin());
                    return done(false, 0);
                }
                return b == part(2).start && pg <= 2 ? three() : table(4);
            }
            return std::nullopt;
        }
        if (mode == 1) {
            if (!j.fmd5()) return std::nullopt;
            UL r = 0;
            for (const auto& [head, g5] : j.regions) {
                if (b == head + g5.lead && u64(pg) * Bm < g5.tableSize) {
                    auto put = [&](u64 t, u16 x) {
                        for (u64 i = 0; i < 2; ++i)
                            if ((t + i) / Bm == pg) v[(t + i) % Bm] = u8(x >> (8 * i));
                    };
                    // Later records overwrite earlier ones of the same data index or group, so the
                    // last replacement stands. In region b with 210 bad, entry 1 replaces it: row
                    // 1 goes to byte 0 and next row 2 to byte 32 - 16 = 16. put() works bytewise,
                    // so a value may cross a page border.
                    for (const Record& rec : p.records) {
                        if (rec.region != r) continue;
                        put(2 * u64(rec.index), u16(rec.row));
                        put(u64(g5.tableSize) - 16 + 2 * rec.group, u16(rec.next));
                    }
                    return done(true, 0);
                }
                // Counts every region, matched or not, to stay in step with the ordinal in the
                // records.
                ++r;
            }
            return std::nullopt;
        }
        const UL N = j.count, R = j.fsPhysBlocks / 256;
        if (!j.fmd5() && j.fsStart != kNone && pg == 0 && b >= FSL + N && b < FSL + N + R) {
            const UL r = b - FSL - N;
            // The pattern is the page just before the map table, so an FMD 4 job needs its table
            // at least one page into the image.
            v = image(j.mapTableOffset - Bp, Bp);
            swap(v);
            UL n = 0;
            for (UL x : bad) n += x >= j.fsPhys + 256 * r && x < j.fsPhys + 256 * (r + 1);
            // The region's listed bad blocks plus 12, at two places and again as the spare value:
            // 14 for a region with two listed.
            le32(v, 0x40, n + 12), le32(v, 0x140, n + 12);
            return done(true, n + 12);
        }
        return std::nullopt;
    }
};

}  // namespace

std::optional<std::vector<u8>> expectedPage(const Geometry& g, const Job& j, const Placement& p,
                                            const std::set<UL>& bad, UL b, UL pg, const ImageBytes& image, bool v306) {
    // Geometry counts main size in bus words; the model works in bytes.
    const UL bw = g.dataWidth / 8;
    PageModel m{g,
                j,
                p,
                bad,
                image,
                v306,
                g.mainWords * bw,
                g.pageBytes(),
                g.pagesPerBlk,
                codeParts(j),
                g.devBlocks,
                fsStartBlock(j, g.devBlocks),
                j.feature & 3,
                g.dataWidth == 16};
    return m.page(b, pg);
}

void pageFaults(const SchemeHarness& h, const Layout& L, const Job& j, int s, const Placement& p, bool v306,
                std::vector<std::string>& faults) {
    const std::vector<u8> img = h.editedImage();
    const ImageBytes image = [&img](u64 at, std::size_t n) {
        // Reads past the end of the edited image give 0xFF.
        std::vector<u8> v(n, 0xFF);
        for (std::size_t i = 0; i < n && at + i < img.size(); ++i) v[i] = img[size_t(at + i)];
        return v;
    };
    const std::set<UL> bad = h.listedBad()[size_t(s)];
    const std::string who = "socket " + std::to_string(s) + ": ";
    for (const auto& [q, writes] : L.phys[size_t(s)])
        for (const Layout::BlockWrite& w : writes)
            for (UL pg = 0; pg < w.pages.size(); ++pg) {
                const PageSource& src = w.pages[pg];
                // Only pages that were written are judged. Both directions count as faults: a
                // generated page that should be the image's, and the reverse. Bytes beyond the
                // expected length are not compared.
                if (src.kind == PageSource::None) continue;
                const auto want = expectedPage(h.geo, j, p, bad, w.logical, pg, image, v306);
                const std::string at = who + "image block " + std::to_string(w.logical) + " page " + std::to_string(pg);
                if (!want) {
                    if (src.kind != PageSource::Image)
                        faults.push_back(at + ": generated, the format keeps the image page");
                } else if (src.kind != PageSource::Generated) {
                    faults.push_back(at + ": the image page, the format generates it");
                } else if (src.bytes.size() < want->size() ||
                           !std::equal(want->begin(), want->end(), src.bytes.begin())) {
                    faults.push_back(at + ": generated bytes differ from the format's");
                }
            }
}

namespace {
Job rowJob(const Geometry& g, bool fmd5) {
    Job j = fmd5 ? fmd5Job(g.devBlocks) : fmd4Job();
    if (!fmd5) j.mapTableOffset = g.pageBytes();  // block 0 page 1; its page 0 is the pattern page
    return j;
}
}  // namespace

SchemeRow row(bool fmd5, UL id) {
    SchemeRow r(id);
    r.geo.devBlocks = 1024;
    r.geo.imgBlocks = 16;
    r.geo.maxBadBlks = 12;
    r.setup = [fmd5](sim::Host& host, const Geometry& g) {
        setJob(host, rowJob(g, fmd5));
        // The job selects the image's blocks (FMD 5 leaves out nothing past its regions).
        host.selectDefault(1, false);
        for (UL b = 0; b < g.imgBlocks; ++b) host.select(1, b, true);
    };
    r.image = [fmd5](const Geometry& g, UL block, std::vector<u8>& bytes) {
        putTables(g, rowJob(g, fmd5), block, bytes);
    };
    // Besides the partition starts, these are places where the file system rules change: data
    // entry 200 and reserved entry 204 for FMD 5, the starts of the two regions, 128 and 384, for
    // FMD 4.
    r.boundaries = fmd5 ? std::vector<UL>{1, 3, 5, 8, 200, 204} : std::vector<UL>{1, 3, 5, 8, 128, 384};
    r.tables = [fmd5, id](const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
        const Job j = rowJob(h.geo, fmd5);
        const BadSets listed = h.listedBad();
        const mtk::RlbLayout* scheme = nullptr;
        // The two scheme classes are told apart by cast. If neither fits, the pointer stays null
        // and only the record comparison is left out.
        if (const auto* a = dynamic_cast<const BBMgr_MTK_RLB*>(h.scheme())) scheme = &a->m_rlb;
        if (const auto* b = dynamic_cast<const BBMgr_MTK_RLB_V306*>(h.scheme())) scheme = &b->m_rlb;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!(L.activeMask & (1u << s))) continue;
            const std::string who = "socket " + std::to_string(s) + ": ";
            const Placement p = place(j, listed[size_t(s)], h.geo.devBlocks, h.geo.maxBadBlks);
            const bool failed = h.failedEver() & (1u << s);
            // A failure the rules expect is a pass for the row, but nothing further is compared on
            // that socket.
            if (failed != p.fails) {
                faults.push_back(who + (failed ? "failed, the rules place it" : "passed, the rules fail it"));
                continue;
            }
            if (failed) continue;
            // A block without a place under the rules must be kNone here, as image block 10 of
            // fmd5Job is.
            for (const auto& [b, t] : L.translation) {
                const auto e = p.map.find(b);
                const UL want = e == p.map.end() ? kNone : e->second;
                if (t[size_t(s)] != want)
                    faults.push_back(who + "image block " + std::to_string(b) + " on " + std::to_string(t[size_t(s)]) +
                                     ", the rules give " + std::to_string(want));
            }
            pageFaults(h, L, j, s, p, id == kV306, faults);
            if (!fmd5 || !scheme) continue;
            std::vector<Record> got;
            // The fields are put in Record's order. The comparison is by position, so the scheme
            // must also list its replacements in the order fs5 makes them.
            for (const auto& rec : scheme->Records(s))
                got.push_back({rec.region, rec.dataIdx, rec.group, rec.nextRow, rec.row});
            if (got != p.records) faults.push_back(who + "replacement records differ from the rules'");
        }
    };
    return r;
}

}  // namespace testkit::rlb
