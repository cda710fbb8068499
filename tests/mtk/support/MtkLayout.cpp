/*
 * Recomputes what the schemes should produce, from the geometry and the bad blocks of each socket,
 * and compares it with what was programmed. Row builders fill a SchemeRow with callbacks: setup
 * writes host settings, image plants bytes in the image, and tables checks a programmed Layout.
 * The callbacks derive their layout again from the geometry they are handed, so settings, image
 * and checks agree only while they share the same formulas. A checker passes over inactive and
 * failed sockets, and on a mismatch it adds a line to the fault list and goes on where it can.
 */
#include "MtkLayout.h"

#include <algorithm>
#include <cstring>

#include "RefParity.h"

namespace testkit::mtkrows {

// All sixteen partitions are written, the ones beyond the list with a default Part, so that
// nothing from an earlier call stays behind. Names count from 1 while the index counts from 0. The
// fdm45 form uses another name for the flag and adds the maximum size, the version and the feature
// set.
void setParts(sim::Host& host, const std::vector<Part>& parts, bool fdm45, UL version, UL feature) {
    for (UL i = 0; i < 16; ++i) {
        const Part p = i < parts.size() ? parts[i] : Part{};
        const std::string n = "MTK Partition " + std::to_string(i + 1) + " ";
        host.setValue(n + "Start", p.start);
        host.setValue(n + "Size", p.size);
        host.setValue(n + "CodeFlag", p.code);
        host.setValue(n + (fdm45 ? "MRFlag" : "MFlag"), p.mflag);
        if (fdm45) host.setValue(n + "Max blocks", p.max);
    }
    if (fdm45) {
        host.setValue("Version", version);
        host.setValue("Feature set", feature);
    }
}

// Low byte first, the inverse of put32. Neither checks the range, so the caller must have four
// bytes from at onwards.
u32 le32(const std::vector<u8>& b, std::size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}
void put32(std::vector<u8>& b, std::size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = u8(v >> (8 * i));
}
// Returns the good block with index n counted from zero: with 10 bad, from = 10 gives 11 for n = 0
// and 12 for n = 1. There is no upper limit, so the result can lie past the region the caller has
// in mind.
UL goodFrom(const std::set<UL>& bad, UL from, UL n) {
    for (UL b = from;; ++b) {
        if (bad.count(b)) continue;
        if (n-- == 0) return b;
    }
}

// The order matters. The entry area is cleared, then filled, then bytes 128 to 143 are set to
// 0xFF, which overwrites entry words 30 to 33, and the sum comes last because it covers all of
// that. It adds words 0 to 66 modulo 2^32 and goes into word 67, at 268. Word 0 is not written
// here but is part of the sum, so it must be in place before the call.
void fotaTable(std::vector<u8>& b, u32 count, const std::vector<u32>& entryWords) {
    put32(b, 4, count);
    for (std::size_t at = 8; at < 268; at += 4) put32(b, at, 0);
    for (std::size_t k = 0; k < entryWords.size(); ++k) put32(b, 8 + 4 * k, entryWords[k]);
    std::memset(&b[128], 0xFF, 16);
    u32 sum = 0;
    for (std::size_t w = 0; w < 67; ++w) sum += le32(b, 4 * w);
    put32(b, 268, sum);
}

void putTable(std::vector<u8>& b, const std::vector<UL>& values) {
    for (std::size_t l = 0; l < values.size(); ++l) put32(b, 4 * l, values[l]);
}

// 512 bytes have nine address bits, hence eighteen line parities, LP0 to LP17, next to six column
// parities. The first two strings place the even-numbered ones and the last two the odd-numbered
// ones.
std::vector<u8> refEcc512(const u8* data) {
    return ref::pack(ref::blockParity(data, 512, 1, false),
                     {"LP8 LP6 LP4 LP2 LP0 CP4 CP2 CP0", "0 0 0 0 LP16 LP14 LP12 LP10",
                      "LP9 LP7 LP5 LP3 LP1 CP5 CP3 CP1", "0 0 0 0 LP17 LP15 LP13 LP11"});
}
// Half the data needs one address bit less, so the line parities end at LP15. Even-numbered ones
// run from the first string into the second, where the odd-numbered ones begin.
std::vector<u8> refEcc256(const u8* data) {
    return ref::pack(ref::blockParity(data, 256, 1, false),
                     {"0 ~LP14 ~LP12 ~LP10 ~LP8 ~LP6 ~LP4 ~LP2", "~LP0 ~CP4 ~CP2 ~CP0 0 ~LP15 ~LP13 ~LP11",
                      "~LP9 ~LP7 ~LP5 ~LP3 ~LP1 ~CP5 ~CP3 ~CP1"});
}
// Eight bytes have three address bits, so only LP0 to LP5 exist.
std::vector<u8> refEcc8(const u8* data) {
    return ref::pack(ref::blockParity(data, 8, 1, false),
                     {"0 ~T ~LP4 ~LP2 ~LP0 ~CP4 ~CP2 ~CP0", "0 1 ~LP5 ~LP3 ~LP1 ~CP5 ~CP3 ~CP1"});
}
// Adds the little-endian words of the spare area except the last one, keeping 16 bits. For n = 16
// that is words 0 to 6; bytes 14 and 15 do not count.
u16 refSpareSum(const u8* spare, UL n) {
    unsigned sum = 0;
    for (UL w = 0; w + 1 < n / 2; ++w) sum += unsigned(spare[2 * w]) | unsigned(spare[2 * w + 1]) << 8;
    return u16(sum);
}

// For an image of 48 blocks F is 24 and L is 20. The plain layout then has code partitions at 0, 2
// and 12; fdm45 splits the third at 18, with q = 6. The data partition starts at F, and its size
// of 519 blocks spans the R = 2 regions of 256. In the image, F + L and F + L + 1 are the pattern
// blocks and F + L + R = 46 holds the value table.
RowLayout rowLayout(const Geometry& g, bool fdm45) {
    RowLayout r;
    const UL I = g.imgBlocks, F = I / 2;
    r.F = F;
    r.R = 2;
    r.L = I - F - 4;
    if (!fdm45) {
        r.parts = {{0, 2, 1, 1}, {2, F / 2 - 2, 1, 1}, {F / 2, F / 2 - 1, 1, 0}, {F, 512 + 7, 0, r.L}};
    } else {
        const UL q = F / 4;
        r.parts = {{0, 2, 1, 1},
                   {2, F / 2 - 2, 1, 1},
                   {F / 2, q - 1, 1, 2, q},
                   {F / 2 + q, F - F / 2 - q - 1, 1, 1},
                   {F, 512 + 7, 0, 0, r.L}};
    }
    // Spreads L rising values over 0 to 399: for L = 20 they are 0, 20, 40 up to 380.
    for (UL l = 0; l < r.L; ++l) r.values.push_back(l * 400 / r.L);
    return r;
}

namespace {

SchemeRow row(UL id) {
    const bool fdm45 = id == 0x9D;
    SchemeRow r(id);
    // The image is small, but the data partition reaches 519 blocks past F, so the device has to
    // be much larger.
    r.geo.devBlocks = 1024;
    r.geo.imgBlocks = 48;
    r.geo.maxBadBlks = 12;
    // fdm45 is captured by value because the callbacks outlive this function.
    r.setup = [fdm45](sim::Host& host, const Geometry& g) {
        const RowLayout rl = rowLayout(g, fdm45);
        setParts(host, rl.parts, fdm45, 2, 0);
    };
    r.image = [fdm45](const Geometry& g, UL block, std::vector<u8>& bytes) {
        const RowLayout rl = rowLayout(g, fdm45);
        if (block == rl.F + rl.L + rl.R) putTable(bytes, rl.values);
    };
    const RowLayout rl = rowLayout(r.geo, fdm45);
    // Computed once from the row's own geometry: 2, 12, 24 and 280, the last being the start of
    // the second region.
    r.boundaries = {2, rl.F / 2, rl.F, rl.F + 256};
    r.tables = [fdm45](const SchemeHarness& h, const Layout& L, std::vector<std::string>& f) {
        mtkTables(h, L, fdm45, f);
    };
    return r;
}

}  // namespace

// Starts and sizes are given in bytes, B being the main bytes of one block. For 48 image blocks a
// is 16: partition 0 starts at block 0, partition 1 at 20 and partition 3 at 40. Partition 2 gets
// a size but no start.
void mtdMpSettings(sim::Host& host, const Geometry& g) {
    const u32 B = g.mainWords * (g.dataWidth / 8) * g.pagesPerBlk;
    const UL a = g.imgBlocks / 3;
    const auto part = [&](int i, u64 start, UL blocks) {
        if (start != kUnused) host.setValue("Partition " + std::to_string(i) + " Physical Start", u32(start * B));
        host.setValue("Partition " + std::to_string(i) + " Data Size", u32(blocks * B));
    };
    part(0, 0, a);
    part(1, a + 4, a);
    part(2, kUnused, 2);
    part(3, 2 * a + 8, 4);
}

SchemeRow mtdMpRow() {
    SchemeRow r(0xD5);
    r.setup = mtdMpSettings;
    r.boundaries = {16 + 4, 32 + 8};  // the row geometry's a = 16
    return r;
}

// Gives one page of the re-mark block. The last page is the bad-block list in ascending order,
// four bytes per block with the high byte first, and zeros behind it. Pages 0, 1, P - 4 and P - 2
// carry the mark, and the others stay erased. The list must fit the page, as its length is not
// checked.
std::vector<u8> remarkPage(const Geometry& g, UL page, UL pos, const std::set<UL>& listed) {
    const UL w = g.dataWidth / 8, main = g.mainWords * w, P = g.pagesPerBlk;
    std::vector<u8> b(g.pageBytes(), 0xFF);
    // Tested first, so on a very short block the list wins over the mark.
    if (page + 1 == P) {
        std::fill(b.begin(), b.end(), 0);
        std::size_t at = 0;
        for (UL x : listed) {
            for (int k = 3; k >= 0; --k) b[at++] = u8(x >> (8 * k));
        }
        return b;
    }
    if (page == 0 || page == 1 || page + 4 == P || page + 2 == P) {
        const char mark[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
        // 41 bytes are the 40 characters and the terminating zero. The x16 swap below works on
        // whole words and so covers 42.
        std::copy(mark, mark + 41, b.begin());
        b[main + 2 * pos] = 0;
        if (w == 2)
            for (UL i = 0; i < 42; i += 2) std::swap(b[i], b[i + 1]);
    }
    return b;
}

SchemeRow mtk6516Row() {
    SchemeRow r(0xEE);
    // The re-mark block follows the skipped area in the image: the image reaches it.
    r.geo.imgBlocks = r.geo.devBlocks - r.geo.maxBadBlks + 1;
    // On this part the sweep's image ends before the re-mark block.
    r.refusal = SchemeRow::Refusal{553, "The image does not reach the re-mark block"};
    r.tables = [](const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
        const Geometry& g = h.geo;
        // The re-mark block's logical number is the first one behind the blocks kept for data.
        // With the row's image of devBlocks - maxBadBlks + 1 that is the image's last block.
        const UL skip = std::min(g.imgBlocks, g.devBlocks - g.maxBadBlks), top = g.devBlocks - 1;
        const BadSets listed = h.listedBad();
        for (int s = 0; s < 4; ++s) {
            if (!(L.activeMask & (1u << s)) || (h.failedEver() & (1u << s))) continue;
            const auto it = L.phys[size_t(s)].find(top);
            // Exactly one write is accepted: a second one to the same block would also be a fault.
            if (it == L.phys[size_t(s)].end() || it->second.size() != 1 || it->second[0].logical != skip) {
                faults.push_back("socket " + std::to_string(s) + ": the re-mark block is not on the last block");
                continue;
            }
            for (UL p = 0; p < g.pagesPerBlk; ++p) {
                const PageSource& src = it->second[0].pages[p];
                if (src.kind != PageSource::Generated || src.bytes != remarkPage(g, p, 24, listed[size_t(s)]))
                    faults.push_back("socket " + std::to_string(s) + ": re-mark page " + std::to_string(p));
            }
        }
    };
    return r;
}

// Models the tables of one socket. A set iterates in ascending order, so lower bad blocks get
// lower replacements. Block 20, for instance, clears bit 4 of mask byte 2 and adds 0x14, 0x00 to
// the table. The at() calls throw when the mask or the table is too small, or when fewer than two
// good blocks exist.
ZnqTables znqTables(UL D, UL bbtSize, UL maskSize, const std::set<UL>& listed) {
    ZnqTables t;
    const UL R = D - bbtSize - 2;
    std::vector<UL> good;
    for (UL b = D; b-- > 0 && good.size() < 2;)
        if (!listed.count(b)) good.push_back(b);
    t.top = good.at(0), t.second = good.at(1);
    t.mask.assign(maskSize, 0xFF);
    t.table.assign(bbtSize, 0xFF);
    t.next = R;
    std::size_t at = 0;
    for (UL b : listed) {
        // Bad blocks inside the reserved area or above it are not replaced; they are only stepped
        // over when a replacement is picked.
        if (b >= R) continue;
        while (listed.count(t.next)) ++t.next;
        // next moves on by one and is not checked until another replacement is needed, so the
        // final value may itself be a bad block.
        t.replacement[b] = t.next++;
        t.mask.at(b / 8) = u8(t.mask.at(b / 8) & ~(1u << (b % 8)));
        t.table.at(at++) = u8(b), t.table.at(at++) = u8(b >> 8);
    }
    return t;
}

// For each set bit of the 256 bytes, a takes the XOR of its position and b the XOR of the position
// inverted in eleven bits. With bits 1 and 3 set, a = 1 ^ 3 = 2 and b = 0x7FE ^ 0x7FC = 2. An even
// number of set bits makes the two equal; an odd number makes them differ in all eleven bits.
std::pair<u16, u16> znqRefCode(const u8* chunk) {
    u16 a = 0, b = 0;
    for (UL x = 0; x < 2048; ++x) {
        if (!((chunk[x / 8] >> (x % 8)) & 1)) continue;
        for (int i = 0; i < 11; ++i) {
            if (x >> i & 1) a ^= u16(1u << i);
            else b ^= u16(1u << i);
        }
    }
    return {a, b};
}

// Codes the first 2048 main bytes, whatever the page size. Two chunks share a 16-byte spare group,
// at offsets 8 and 12: chunk 3 lands at main + 28 and chunk 7 ends at main + 63. The page must be
// in table byte order, not swapped for x16.
void znqRefSpare(std::vector<u8>& page, UL main) {
    for (UL j = 0; j < 8; ++j) {
        const auto [a, b] = znqRefCode(&page[256 * j]);
        const UL at = main + 16 * (j / 2) + 8 + 4 * (j % 2);
        page[at] = u8(a), page[at + 1] = u8(a >> 8), page[at + 2] = u8(b), page[at + 3] = u8(b >> 8);
    }
}

void znqSettings(sim::Host& host, UL bbtSize, UL maskSize) {
    host.setValue("Bad Block Table Size", bbtSize);
    host.setValue("Bit Mask Table Size", maskSize);
}

SchemeRow znqRow() {
    SchemeRow r(0x94);
    // 64 blocks of 8 pages: reserved area 46 .. 61, the tables on the top good blocks.
    r.geo.imgBlocks = r.geo.devBlocks;
    r.geo.pagesPerBlk = 8;
    r.geo.maxBadBlks = 16;
    // The sizes 16 and 8 are repeated in the check below and fix the boundaries too (64 - 16 - 2 =
    // 46), so they have to change together.
    r.setup = [](sim::Host& host, const Geometry&) { znqSettings(host, 16, 8); };
    r.boundaries = {46, 62};
    r.refusal = SchemeRow::Refusal{553, "Image blks fewer than device blks"};
    r.tables = [](const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
        const Geometry& g = h.geo;
        const UL main = g.mainWords * (g.dataWidth / 8);
        const BadSets listed = h.listedBad();
        for (int s = 0; s < 4; ++s) {
            if (!(L.activeMask & (1u << s)) || (h.failedEver() & (1u << s))) continue;
            const ZnqTables t = znqTables(g.devBlocks, 16, 8, listed[size_t(s)]);
            const std::string who = "socket " + std::to_string(s) + ": ";
            // A replaced block that was not programmed has no translation and is passed over.
            for (const auto& [b, q] : t.replacement)
                if (L.translation.count(b) && L.translation.at(b)[size_t(s)] != q)
                    faults.push_back(who + "replacement");
            for (UL k = 0; k < 2; ++k) {
                const UL blk = k ? t.second : t.top;
                const auto it = L.phys[size_t(s)].find(blk);
                if (it == L.phys[size_t(s)].end() || it->second.empty()) {
                    faults.push_back(who + "no table block " + std::to_string(blk));
                    continue;
                }
                const auto& pages = it->second.back().pages;
                // Gives an empty vector for a page that was not generated; the size tests below
                // then report a fault before any byte is read.
                auto bytesOf = [&](UL p) {
                    return pages[p].kind == PageSource::Generated ? pages[p].bytes : std::vector<u8>();
                };
                const std::vector<u8> hdr = bytesOf(0), mask = bytesOf(3), table = bytesOf(4);
                // On x16 parts the bytes of a word are swapped, so table byte 12 is found at 13
                // and the other way round.
                const auto w = [&](const std::vector<u8>& b, UL i) { return g.dataWidth == 16 ? b[i ^ 1] : b[i]; };
                if (hdr.size() < main || w(hdr, 12) != u8(t.next) || w(hdr, 13) != u8(t.next >> 8))
                    faults.push_back(who + "header page");
                for (UL i = 0; i < 8; ++i)
                    if (mask.size() < main || w(mask, i) != t.mask[i]) faults.push_back(who + "mask page");
                for (UL i = 0; i < 16; ++i)
                    if (table.size() < main || w(table, i) != t.table[i]) faults.push_back(who + "table page");
            }
        }
    };
    return r;
}

void mtkRows(std::vector<SchemeRow>& rows) {
    rows.push_back(row(0x63));
    rows.push_back(row(0x9D));
}

void mtkTables(const SchemeHarness& h, const Layout& L, bool fdm45, std::vector<std::string>& faults) {
    const RowLayout rl = rowLayout(h.geo, fdm45);
    const BadSets listed = h.listedBad();
    const UL P = h.geo.pagesPerBlk;
    // The last partition is the data partition and is not counted, which leaves 3 plain or 4 fdm45
    // code partitions.
    const UL codeParts = UL(rl.parts.size()) - 1;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s)) || (h.failedMask() & (1u << s))) continue;
        const std::string who = "socket index " + std::to_string(s) + ": ";
        // A logical block with no translation gives kUnused, which page() then fails to find, so
        // it ends as a missing page.
        auto phys = [&](UL logical) -> UL {
            auto t = L.translation.find(logical);
            return t == L.translation.end() ? kUnused : t->second[s];
        };
        // The physical block alone is not enough, as it may have been written for another logical
        // block. The returned pointer refers into L.
        auto page = [&](UL logical, UL pg) -> const std::vector<u8>* {
            auto it = L.phys[s].find(phys(logical));
            if (it == L.phys[s].end()) return nullptr;
            for (auto& w : it->second)
                if (w.logical == logical && pg < w.pages.size() && w.pages[pg].kind == PageSource::Generated)
                    return &w.pages[pg].bytes;
            return nullptr;
        };
        auto expect = [&](bool ok, const std::string& what) {
            if (!ok) faults.push_back(who + what);
        };
        // Header: six entries in each of eight copies.
        if (const auto* b = page(0, 0)) {
            for (UL c = 0; c < 8; ++c)
                for (UL j = 1; j <= 6; ++j) {
                    // Copies are 64 bytes apart with the entries from offset 50: the first copy
                    // uses bytes 50 to 61, the last 498 to 509. Partition 1 has two blocks, so
                    // only entry 1 is filled and the rest must be zero.
                    const UL at = 64 * c + 50 + 2 * (j - 1);
                    const UL want = rl.parts[0].size > j ? (phys(j) & 0xFFFF) : 0;
                    expect(((*b)[at] | (*b)[at + 1] << 8) == int(want), "header entry " + std::to_string(j));
                }
        } else {
            expect(false, "no header page");
        }
        // Mark page of partition 2's first block.
        const UL m = fdm45 ? 2 : 1;
        if (const auto* b = page(rl.parts[1].start, fdm45 ? 2 : P - 1)) {
            for (UL j = m; j < m + 10; ++j) {
                // Entries are 16 bytes apart, the block number at 8 and the tag at 12. The tenth
                // tag ends at 159, just before the count at 160.
                const UL e = j - m;
                const UL want = codeParts > j ? phys(rl.parts[j].start) : 0;
                expect(le32(*b, 8 + 16 * e) == want, "mark entry " + std::to_string(j));
                const UL flag = j < rl.parts.size() ? rl.parts[j].mflag : 0;
                if (flag == 1) expect(std::memcmp(&(*b)[12 + 16 * e], "ENFB", 4) == 0, "ENFB tag " + std::to_string(j));
                if (flag == 2 && fdm45) expect(std::memcmp(&(*b)[12 + 16 * e], "RESB", 4) == 0, "RESB tag");
            }
            if (fdm45) expect(le32(*b, 160) == codeParts - m, "mark count");
            else expect(((*b)[160] | (*b)[161] << 8) == int(codeParts - 1), "mark count");
        } else {
            expect(false, "no mark page");
        }
        if (!fdm45) {
            // Partition 2's block list: the blocks after its first.
            if (const auto* b = page(rl.parts[1].start, 0)) {
                // Entry k names block start + k + 1, so with start 2 and size 10 the list runs
                // from 3 to 12, one past the partition.
                for (UL k = 0; k < rl.parts[1].size; ++k)
                    expect(le32(*b, 4 * k) == phys(rl.parts[1].start + k + 1), "list entry " + std::to_string(k));
            } else {
                expect(false, "no list page");
            }
        } else {
            const auto* hdr = page(rl.parts[1].start, 0);
            expect(hdr && std::memcmp(hdr->data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31) == 0, "FOTA header");
            if (const auto* b = page(rl.parts[1].start, 1)) {
                expect(le32(*b, 4) == codeParts - 2, "FOTA count");
                for (UL j = 2; j <= 15; ++j) {
                    // Ten 12-byte entries fill bytes 8 to 127; from j = 12 on they continue at
                    // 144, leaving out the 16 bytes between.
                    const UL at = j <= 11 ? 8 + 12 * (j - 2) : 144 + 12 * (j - 12);
                    UL want[3] = {0, 0, 0};
                    if (j < codeParts) {
                        const Part& p = rl.parts[j];
                        want[0] = phys(p.start);
                        want[1] = phys(p.start + p.size - 1);
                        // The limit counts physical blocks from the translated start: if block 12
                        // sits on 13 and max is 6, it is 18. Without a maximum it equals the
                        // translated last block.
                        want[2] = p.max ? want[0] + p.max - 1 : want[1];
                    }
                    for (UL k = 0; k < 3; ++k)
                        expect(le32(*b, at + 4 * k) == want[k], "FOTA entry " + std::to_string(j));
                }
                u32 sum = 0;
                for (UL w = 0; w < 67; ++w) sum += le32(*b, 4 * w);
                expect(le32(*b, 268) == sum, "FOTA sum");
            } else {
                expect(false, "no FOTA table page");
            }
        }
        // Pattern blocks: the region's first good block, its count + 12.
        for (UL r = 0; r < rl.R; ++r) {
            const UL base = rl.F + 256 * r;
            const UL first = goodFrom(listed[s], base, 0);
            UL bad = 0;
            // Counts the bad blocks of this region only. With 24 and 30 bad, region 0 has its
            // pattern block on 25 and the count 2 + 12 = 14, stored at 64 and again at 320.
            for (UL b : listed[s]) bad += b >= base && b < base + 256;
            const UL logical = rl.F + rl.L + r;
            expect(phys(logical) == first, "pattern block of region " + std::to_string(r));
            const auto* b = page(logical, 0);
            expect(b && le32(*b, 64) == bad + 12 && le32(*b, 320) == bad + 12,
                   "pattern count of region " + std::to_string(r));
        }
    }
}

}  // namespace testkit::mtkrows
