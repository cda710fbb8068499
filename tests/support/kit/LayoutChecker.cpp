/*
 * Supplies the bad-block sets a scheme is tried with and turns the record of its walks into fault
 * texts. The program walk leaves a Layout, which holds the writes by physical block and the
 * translation by logical block; checkLayout reads it from both sides, since a collision shows only
 * in the first and a block left out only in the second. checkRead then compares a later read walk
 * with that same Layout. No check stops at the first fault, so one run can report several, and an
 * empty result means none was found.
 */
#include "LayoutChecker.h"

#include <map>

namespace testkit {

void useRowImage(SchemeHarness& h, const SchemeRow& row) {
    if (!row.image) return;
    // The edit and the geometry are captured by value, so the lambda does not depend on the row
    // outliving this call. It replaces an editImage set earlier.
    h.editImage = [edit = row.image, g = h.geo](UL b, std::vector<u8>& bytes) { edit(g, b, bytes); };
    h.host.setImage(h.editedImage());
}

namespace {
std::string sk(int s) { return "socket index " + std::to_string(s) + ": "; }
std::string at(UL block, UL page) { return "block " + std::to_string(block) + " page " + std::to_string(page); }
}  // namespace

std::vector<BadPattern> standardPatterns(const Geometry& geo) {
    const UL dev = geo.devBlocks, max = geo.maxBadBlks;
    // Every third block from 1: 1, 4, 7 and so on, wrapped at the end of the part, with 1 in place
    // of block 0. The set has exactly count members while 3 x count - 2 is below dev; past that,
    // wrapped values can meet blocks already taken.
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
    v.push_back({"blocks 0-3", sets({}, {}, {0, 1, 2, 3}, {})});
    v.push_back({"runs", sets({3, 4, 5}, {}, {10, 11}, {})});
    std::set<UL> alternate;
    // Odd blocks 1 to 39, so at most 20, cut shorter by a small part or a small allowance.
    for (UL b = 1; b < 40 && b < dev && alternate.size() < max; b += 2) alternate.insert(b);
    v.push_back({"alternate blocks in the first 40", sets({}, {}, {}, alternate)});
    v.push_back({"last block", sets({dev - 1}, {dev - 1}, {dev - 1}, {dev - 1})});
    std::set<UL> last;
    // Up to four blocks at the end, never block 0 and never more than the allowance: 1024 blocks
    // with max 20 give 1020 to 1023, with max 2 only 1022 and 1023.
    for (UL b = dev - std::min<UL>(dev - 1, std::min<UL>(max, 4)); b < dev; ++b) last.insert(b);
    v.push_back({"last blocks", sets({}, last, {}, {})});
    // With an allowance of 0, max - 1 would wrap round to a huge count.
    if (max >= 1) v.push_back({"max - 1", sets({}, spread(max - 1), {}, {})});
    v.push_back({"max", sets({}, spread(max), {}, {})});
    v.push_back({"max + 1", sets({}, spread(max + 1), {}, {})});
    v.push_back({"per socket", sets({1}, {2, 3}, {dev - 2, dev - 1}, {})});
    // Seeded, a different set on each socket, never block 0, at most half the allowance.
    BadSets random;
    // The fixed seed gives the same sets on every run, and the state carries on from one socket to
    // the next, so each draws its own numbers.
    u32 x = 0x2545F491u;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        for (UL i = 0; i < max / 2 && dev > 1; ++i) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            // The range is 1 to dev - 1; the loop's dev > 1 keeps the divisor from being 0.
            // Repeated draws collapse in the set, so a socket may get fewer than max / 2.
            random[size_t(s)].insert(1 + x % (dev - 1));
        }
    v.push_back({"seeded random", random});
    return v;
}

std::vector<BadPattern> standardPatterns(const Geometry& geo, const SchemeRow& row) {
    std::vector<BadPattern> v = standardPatterns(geo);
    for (UL b : row.boundaries) {
        // A run needs a neighbour on both sides. Boundary 100 gives blocks 99 and 100 on socket
        // index 1, and 100 and 101 on socket index 2.
        if (b == 0 || b + 1 >= geo.devBlocks) continue;
        BadPattern p{"run across block " + std::to_string(b), {}};
        p.bad[1] = {b - 1, b};
        p.bad[2] = {b, b + 1};
        v.push_back(p);
    }
    return v;
}

std::vector<std::string> checkLayout(const SchemeHarness& h, const Layout& L, const SchemeRow& row) {
    std::vector<std::string> faults = L.errors;
    const BadSets listed = h.listedBad();
    const u16 failed = h.failedMask();
    const UL dev = h.geo.devBlocks, ppb = h.geo.pagesPerBlk;
    const u64 pageBytes = h.geo.pageBytes();

    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const bool isFailed = failed & (1u << s);
        // A socket that neither failed nor stayed in the job is still checked for collisions and
        // bad blocks below, but not for where its image pages land.
        const bool passes = !isFailed && (L.activeMask & (1u << s));
        if (isFailed && (L.activeMask & (1u << s))) faults.push_back(sk(s) + "failed but still in the job");
        std::map<u64, std::pair<UL, UL>> landedAt;  // image offset -> physical block, page
        for (auto& [phys, writes] : L.phys[s]) {
            // Only writes that carry data count, so several withheld logical blocks may share a
            // physical block without a fault.
            std::vector<const Layout::BlockWrite*> written;
            for (auto& w : writes)
                if (w.written()) written.push_back(&w);
            if (written.empty()) continue;
            if (isFailed) faults.push_back(sk(s) + "failed socket receives block " + std::to_string(phys));
            if (phys >= dev)
                faults.push_back(sk(s) + "logical " + std::to_string(written[0]->logical) +
                                 " written beyond the part at " + std::to_string(phys));
            if (written.size() > 1) {
                // Finds the second block's first page with data, to name the place where the
                // collision starts.
                UL page = 0;
                while (page < written[1]->pages.size() && written[1]->pages[page].kind == PageSource::None) ++page;
                faults.push_back(sk(s) + "physical " + std::to_string(phys) + " holds logical " +
                                 std::to_string(written[0]->logical) + " and " + std::to_string(written[1]->logical) +
                                 " (" + at(written[1]->logical, page) + " lands on it again)");
            }
            // Each image page lands once, with the bytes of its own block and page.
            for (auto* w : written)
                for (UL p = 0; passes && p < w->pages.size(); ++p) {
                    const PageSource& src = w->pages[p];
                    if (src.kind != PageSource::Image) continue;
                    // With 64 pages of 2112 bytes, logical block 3 page 5 is image page 197,
                    // offset 416064. The cast widens the product before it can overflow 32 bits.
                    const u64 want = row.imageOffset ? row.imageOffset(h, w->logical, p)
                                                     : (u64(w->logical) * ppb + p) * pageBytes;
                    if (src.imageOffset != want) {
                        // The same sum backwards, to name the page whose bytes were found: 416064
                        // / 2112 is 197, which is block 3 page 5.
                        const u64 page = src.imageOffset / pageBytes;
                        faults.push_back(sk(s) + at(w->logical, p) + " (physical " + std::to_string(phys) +
                                         ") holds the image bytes of " + at(UL(page / ppb), UL(page % ppb)) +
                                         (src.imageOffset % pageBytes ? " (not page-aligned)" : ""));
                    }
                    // emplace keeps the first landing, so a later one can name both places. The
                    // map is new for each socket, as sockets may well share image pages.
                    auto [it, fresh] = landedAt.emplace(src.imageOffset, std::make_pair(phys, p));
                    if (!fresh)
                        faults.push_back(sk(s) + "the image page of " + at(w->logical, p) + " lands twice: physical " +
                                         std::to_string(it->second.first) + " page " +
                                         std::to_string(it->second.second) + " and physical " + std::to_string(phys) +
                                         " page " + std::to_string(p));
                }
            // Both sources count: a factory bad block the scheme failed to list is still bad here.
            if ((!listed[s].count(phys) && !h.bad[s].count(phys)) || row.dataOnBadBlocks) continue;
            for (auto* w : written) {
                // The exemption covers logical block 0 alone; another logical block placed on a
                // bad block 0 is a fault.
                if (phys == 0 && w->logical == 0 && row.dataOnBadBlock0) continue;
                for (UL p = 0; p < w->pages.size(); ++p)
                    if (w->pages[p].kind != PageSource::None) {
                        faults.push_back(sk(s) +
                                         (w->pages[p].kind == PageSource::Image ? "image data" : "a generated page") +
                                         " of logical " + std::to_string(w->logical) + " on bad block " +
                                         std::to_string(phys) + " (page " + std::to_string(p) + ")");
                        // One fault per logical block is enough; its further pages would repeat
                        // it.
                        break;
                    }
            }
        }
    }
    for (UL b : L.selected) {
        auto t = L.translation.find(b);
        if (t == L.translation.end()) continue;  // its raise is among the errors
        // All bits set stands for "no physical block", so it is not taken for an address outside
        // the part.
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            if ((L.activeMask & (1u << s)) && t->second[s] >= dev && t->second[s] != ~UL(0))
                faults.push_back(sk(s) + "selected block " + std::to_string(b) + " translated to " +
                                 std::to_string(t->second[s]) + ", outside the part");
    }
    // Every selected block is written on every socket that passes, unless it
    // has no physical block there (every page withheld) or sits on a listed bad
    // block with every page withheld.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((failed & (1u << s)) || !(L.activeMask & (1u << s))) continue;
        for (UL b : L.selected) {
            auto t = L.translation.find(b);
            if (t == L.translation.end()) continue;
            const UL phys = t->second[s];
            const Layout::BlockWrite* mine = nullptr;
            // The physical block may hold writes of several logical blocks, so the match is made
            // on the logical number.
            if (auto it = L.phys[s].find(phys); it != L.phys[s].end())
                for (auto& w : it->second)
                    if (w.logical == b) mine = &w;
            if (!mine) continue;  // the socket left the job during the walk
            if (phys == ~UL(0)) {
                for (UL p = 0; p < mine->pages.size(); ++p)
                    if (mine->pages[p].kind != PageSource::None) {
                        faults.push_back(sk(s) + at(b, p) + " handed for a block with no physical block");
                        break;
                    }
                continue;
            }
            // Logical block 0 is left out because physical 0 can be its real place, so an
            // unwritten one must still be reported.
            if (!mine->written() && row.badBlocksAnswerBlock0 && phys == 0 && b != 0) continue;
            // Only the scheme's own list excuses a withheld block. One that is bad on the part but
            // unlisted is reported.
            if (!mine->written() && !listed[s].count(phys) && !row.mayLeaveUnwritten)
                faults.push_back(sk(s) + "selected " + at(b, 0) + " never written (physical " + std::to_string(phys) +
                                 ")");
        }
        for (UL b : L.unwalked)
            faults.push_back(sk(s) + "selected " + at(b, 0) + " never written: the walk ends at block " +
                             std::to_string(L.walked));
    }
    for (const auto& a : L.afterVerdict)
        faults.push_back(sk(a.socket) + at(a.block, a.page) + " handed to the socket after its verdict");
    // Runs last and appends to the same list, so table faults follow the placement faults.
    if (row.tables) row.tables(h, L, faults);
    return faults;
}

std::vector<std::string> checkRead(const SchemeHarness& h, const Layout& L, const std::vector<ReadPage>& read, int s,
                                   const SchemeRow* row) {
    // Without a row, or without its imageOffset, the read is expected to return each page to the
    // image offset it was programmed from.
    const bool basePlace = row && row->readKeepsBasePlace && row->imageOffset;
    std::vector<std::string> faults;
    const u16 failed = h.failedMask();
    if (!(failed & (1u << s)) && (L.activeMask & (1u << s))) {
        for (const ReadPage& r : read) {
            if (r.dest.kind != PageSource::Image) continue;
            const PageSource* wrote = nullptr;
            bool withheld = false;  // the program walk gave that block this physical block, and no data for the page
            if (auto it = L.phys[s].find(r.phys[s]); it != L.phys[s].end())
                for (const auto& w : it->second) {
                    if (r.page >= w.pages.size()) continue;
                    // Data wins over a withheld page whatever the order of the writes, because
                    // wrote is tested before withheld counts.
                    if (w.pages[r.page].kind != PageSource::None) wrote = &w.pages[r.page];
                    else if (w.logical == r.block) withheld = true;
                }
            if (!wrote && withheld) continue;  // reads erased
            if (!wrote) {
                // A block the program walk never translated has nothing to compare with and is
                // passed over.
                if (L.translation.count(r.block))
                    faults.push_back(sk(s) + "read of " + at(r.block, r.page) + " from physical " +
                                     std::to_string(r.phys[s]) + ", where the program walk wrote nothing");
                continue;
            }
            const u64 own = (u64(r.block) * h.geo.pagesPerBlk + r.page) * h.geo.pageBytes();
            // Two offsets can differ here. If the row programs image page 10 at block 0 page 8,
            // with 2112-byte pages, the part must hold offset 21120 while the read must place it
            // at 16896.
            const u64 want = basePlace ? row->imageOffset(h, r.block, r.page) : r.dest.imageOffset;
            if (wrote->kind == PageSource::Image && wrote->imageOffset != want)
                faults.push_back(sk(s) + "read of " + at(r.block, r.page) + " from physical " +
                                 std::to_string(r.phys[s]) + " gets another image page");
            if (basePlace && r.dest.imageOffset != own)
                faults.push_back(sk(s) + "read of " + at(r.block, r.page) + " not placed at its own image position");
        }
    }
    return faults;
}

}  // namespace testkit
