/*
 * Describes a PocketMory test layout of seven regions per bank, works out the context page
 * expected for it, and checks the pages a program walk generated. pocketMoryRow stores one layout
 * in both the setup and the tables callback, so host settings and check can't drift apart.
 * pocketMoryTables goes through each bank of each working socket, takes the context page from the
 * region at index 4 and tests its spare area, bad block list and position against the listed bad
 * blocks and the translation. Block numbers inside a context page are relative to the bank.
 */
#include "PocketMoryLayout.h"

#include <algorithm>

#include "RefBch.h"

namespace testkit {

namespace {
std::string sk(int s) { return "socket index " + std::to_string(s) + ": "; }
UL le16(const std::vector<u8>& b, std::size_t at) { return UL(b[at] | b[at + 1] << 8); }
UL le32(const std::vector<u8>& b, std::size_t at) {
    return UL(b[at]) | UL(b[at + 1]) << 8 | UL(b[at + 2]) << 16 | UL(b[at + 3]) << 24;
}
void put16(std::vector<u8>& b, std::size_t at, UL v) { b[at] = u8(v), b[at + 1] = u8(v >> 8); }
// The generated page `page` of logical `block` on socket s, or null.
const std::vector<u8>* generated(const Layout& L, int s, UL block, UL page) {
    auto t = L.translation.find(block);
    if (t == L.translation.end()) return nullptr;
    auto p = L.phys[s].find(t->second[s]);
    if (p == L.phys[s].end()) return nullptr;
    for (auto& w : p->second)
        if (w.logical == block && page < w.pages.size() && w.pages[page].kind == PageSource::Generated)
            return &w.pages[page].bytes;
    return nullptr;
}
}  // namespace

void setPocketMory(sim::Host& host, const PocketMoryLayout& l) {
    for (int n = 0; n < 7; ++n) {
        const std::string p = "PocketMory " + std::to_string(n + 1) + " ";
        host.setValue(p + "Start", l.start[n]);
        host.setValue(p + "End", l.end[n]);
        host.setValue(p + "Length", l.length[n]);
        // The option is one value for the whole layout and is carried by the first entry; the
        // other six get 0.
        host.setValue(p + "Option", n == 0 ? l.option : 0);
    }
}

PocketMoryLayout pocketMoryRowLayout(UL option) {
    PocketMoryLayout l{{1, 4, 7, 13, 19, 27, 30}, {3, 6, 12, 18, 26, 29, 31}, {3, 1, 4, 4, 1, 0, 2}, option};
    return l;
}

// Leaves the region at index 5, the reserve blocks, out of the job in each bank. For the row's
// layout these are blocks 27 to 29 of the bank.
void pocketMoryRowSetup(sim::Host& host, const Geometry&, const PocketMoryLayout& l) {
    setPocketMory(host, l);
    for (UL b = 0; b < l.banks(); ++b)
        for (UL r = l.start[5]; r < l.start[6]; ++r) host.select(1, b * l.span() + r, false);
}

SchemeRow pocketMoryRow() {
    SchemeRow r(0x6F);
    r.geo.devBlocks = 64;
    r.geo.imgBlocks = 64;
    r.geo.pagesPerBlk = 128;                                     // the status page in page 126
    const PocketMoryLayout l = pocketMoryRowLayout(0x01000000);  // two banks
    // Both callbacks hold their own copy of the layout, since they run after this function has
    // returned.
    r.setup = [l](sim::Host& host, const Geometry& g) { pocketMoryRowSetup(host, g, l); };
    // Regions 1-3 and 5 are mapped in place or by pairs and candidates, and a
    // reserve block may itself be bad: those blocks take their data as they are.
    r.dataOnBadBlocks = true;
    // The region starts of both banks, with the logical bank span as offset; the span itself is
    // added after the loop.
    for (UL b = 0; b < 2; ++b)
        for (int n = 0; n < 7; ++n) r.boundaries.push_back(b * l.span() + l.start[n]);
    r.boundaries.push_back(l.span());
    r.tables = [l](const SchemeHarness& h, const Layout& L, std::vector<std::string>& f) {
        pocketMoryTables(h, L, l, f);
    };
    return r;
}

std::vector<u8> pocketMoryContext(const PocketMoryLayout& l, const std::set<UL>& bad, UL bank, UL devBlocks) {
    const UL pb = bank * (devBlocks / l.banks()), P = l.planes();
    // Takes a number relative to the bank, so every loop below can work with the layout's own
    // block numbers.
    auto isBad = [&](UL blk) { return bad.count(pb + blk) != 0; };
    std::vector<u8> c(2012, 0xFF);
    c[0] = u8(bank), c[1] = c[2] = c[3] = 0;
    for (UL k = 0; k < 10; ++k) put16(c, 4 + 2 * k, l.start[6] / P + k);
    put16(c, 134, 0);
    c[140] = 3, c[141] = c[142] = c[143] = 0;
    put16(c, 146, 0);
    put16(c, 148, 0);
    // Clears the 800 two-byte list slots, bytes 152 to 1751. It must come before the marks and
    // list entries are written.
    std::fill(c.begin() + 152, c.begin() + 1752, 0);
    UL count = 0, n = 0;
    // Slot k stands for reserve block k, and FFFF marks a bad one. The list is written afterwards
    // from slot 0, so an entry replaces a mark in the same slot.
    for (UL blk = l.start[5]; blk < l.start[6]; ++blk)
        if (isBad(blk)) put16(c, 152 + 2 * (blk - l.start[5]), 0xFFFF), ++count;
    // Both calls share n, so the second area's entries follow directly on the first's.
    auto listed = [&](UL lo, UL hi) {
        for (UL blk = lo; blk < hi; ++blk)
            if (isBad(blk)) {
                put16(c, 152 + 2 * n++, blk);
                // One bit for eight blocks, highest bit first, cleared when a listed block falls
                // in that group. Block 30 is group 3, so byte 1752 goes from FF to EF; block 100
                // is group 12 and clears 08 in byte 1753.
                c[1752 + blk / 64] = u8(c[1752 + blk / 64] & ~(0x80 >> (blk / 8 % 8)));
                ++count;
            }
    };
    listed(l.start[3], l.start[4]);
    // Steps by the number of planes, so just the first block of each group is tested and counted.
    for (UL blk = l.start[4]; blk < l.start[5]; blk += P) count += isBad(blk);
    // Candidate k is block S5 + k.
    for (UL k = 0; k < 4 && l.start[4] + k < l.start[5]; ++k) c[2008 + k] = isBad(l.start[4] + k) ? 1 : 0;
    // Runs up to the device size rather than the bank's end, and pocketMoryTables has no upper
    // limit either. With 64 blocks and two banks, bad block 40 is therefore in bank 0's list.
    listed(l.start[6], devBlocks);
    put16(c, 144, count);
    // With more than one plane this is half the count rounded up: 3 bad blocks give 2.
    put16(c, 150, P == 1 ? count : (count + 1) / 2);
    return c;
}

std::vector<std::string> pocketMorySpareFaults(const u8* main, std::size_t mainBytes, const u8* spare,
                                               std::size_t spareBytes, int mark) {
    std::vector<std::string> faults;
    // Expected bytes start as FF with a 00 at byte 1 and are filled in step by step, then compared
    // with the real spare area at the end.
    std::vector<u8> want(spareBytes, 0xFF);
    if (spareBytes > 1) want[1] = 0x00;
    std::size_t sectors = 0, codesAt = 0, metaBytes = 0;
    // The numbers fill the spare area exactly: 4 + 12 + 4 x 8 = 48 = 4 + 44, then the meta code
    // and its copy of 8 bytes each reach 64. For 4096 bytes the same sum gives 88 and then 104.
    // Other sizes have no codes, and only the FF and 00 pattern is checked.
    if (mainBytes == 2048 && spareBytes >= 64) sectors = 4, codesAt = 12, metaBytes = 44;
    if (mainBytes == 4096 && spareBytes >= 104) sectors = 8, codesAt = 20, metaBytes = 84;
    const refbch::Field f(13, 0x201B);
    // A 7-byte code at `code` over 512 bytes: a codeword of g(x) = (x + 1) g4(x), its low 3 bits 0.
    auto checkCode = [&](const u8* data, std::size_t at, const std::string& what) {
        // 53 bits are 4 x 13 for the four-error code plus one for the factor (x + 1); seven bytes
        // hold 56, which leaves the 3 low bits.
        if (!refbch::isEvenCodeword(f, refbch::msbFirstWord(data, 512, spare + at, 53), 4) || (spare[at + 6] & 7))
            faults.push_back(what + " code at spare byte " + std::to_string(at) + " is not a codeword");
        // The code has been judged as a codeword, so its real bytes are copied to keep the final
        // comparison from reporting them again.
        for (std::size_t i = 0; i < 7; ++i) want[at + i] = spare[at + i];
    };
    if (sectors) {
        want[4 + 4] = mark ? 0x00 : 0xFF;
        for (std::size_t k = 0; k < sectors; ++k) {
            checkCode(main + 512 * k, 4 + codesAt + 8 * k, "sector " + std::to_string(k));
            want[4 + codesAt + 8 * k + 7] = 0x00;
        }
        std::vector<u8> meta(512, 0xFF);
        // The meta code covers the spare bytes from 4 up to itself, the sector codes included,
        // padded with FF to 512 bytes.
        std::copy(spare + 4, spare + 4 + metaBytes, meta.begin());
        const std::size_t at = 4 + metaBytes;
        checkCode(meta.data(), at, "meta");
        want[at + 7] = 0x00;
        // The last 8 bytes must repeat the meta code and its closing 00.
        for (std::size_t i = 0; i < 8; ++i) want[at + 8 + i] = want[at + i];
    }
    for (std::size_t i = 0; i < spareBytes; ++i)
        if (spare[i] != want[i]) {
            faults.push_back("spare byte " + std::to_string(i) + " is " + std::to_string(spare[i]) + ", not " +
                             std::to_string(want[i]));
            // Only the first differing byte is reported, so one shifted field does not flood the
            // list.
            break;
        }
    return faults;
}

void pocketMoryTables(const SchemeHarness& h, const Layout& L, const PocketMoryLayout& l,
                      std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    const UL dev = h.geo.devBlocks, physSpan = dev / l.banks();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s)) || (h.failedMask() & (1u << s))) continue;
        for (UL b = 0; b < l.banks(); ++b) {
            // Logical and physical banks have different bases: the layout's span for the image, an
            // equal share of the device for the part.
            const UL lb = b * l.span(), pb = b * physSpan, cxtBlock = lb + l.start[4];
            if (!L.translation.count(cxtBlock)) continue;  // beyond the image
            const std::string who = sk(s) + "bank " + std::to_string(b) + ": ";
            const std::vector<u8>* page = generated(L, s, cxtBlock, 0);
            if (!page) {
                faults.push_back(who + "no context page");
                continue;
            }
            const std::vector<u8>& c = *page;
            if (le32(c, 0) != b) faults.push_back(who + "bank number");
            const std::size_t main = h.geo.mainWords * (h.geo.dataWidth / 8u);
            for (const auto& f : pocketMorySpareFaults(c.data(), main, c.data() + main, c.size() - main, 1))
                faults.push_back(who + "context page " + f);
            // The list: the VFS areas' bad blocks, each translated to its reserve block.
            std::vector<UL> want;
            for (UL x : listed[s]) {
                if (x < pb) continue;
                // The bad blocks come in ascending order, so `want` has the order in which
                // pocketMoryContext fills its slots.
                const UL rel = x - pb;
                if ((rel >= l.start[3] && rel < l.start[4]) || rel >= l.start[6]) want.push_back(rel);
            }
            // The list has 800 slots; further bad blocks are not compared.
            for (std::size_t k = 0; k < want.size() && k < 800; ++k) {
                const UL x = le16(c, 152 + 2 * k);
                if (x != want[k]) {
                    faults.push_back(who + "list entry " + std::to_string(k) + " names " + std::to_string(x) +
                                     ", not " + std::to_string(want[k]));
                    break;
                }
                auto t = L.translation.find(lb + x);
                // Only blocks near the start of the two areas, up to length + 1 past it, are tied
                // to a reserve block: 13 to 18 and 30 to 33 in the row's layout. Entry k must then
                // be on reserve block k of the bank.
                const bool paired = x <= l.start[3] + l.length[3] + 1 ||
                                    (x >= l.start[6] && x <= l.start[6] + l.length[6] + 1);
                if (paired && x < l.span() && t != L.translation.end() && t->second[s] != pb + l.start[5] + k)
                    faults.push_back(who + "block " + std::to_string(x) + " of list entry " + std::to_string(k) +
                                     " translated to " + std::to_string(t->second[s]));
            }
            // The context position names the candidate its block went to.
            const UL pos = le32(c, 140), phys = L.translation.at(cxtBlock)[s];
            // Unsigned, so a block below the candidates wraps to a huge number and fails the cand
            // >= 4 test, which comes before cand is used as an index.
            const UL cand = phys - pb - l.start[4];
            bool anyGood = false;
            for (int k = 0; k < 4; ++k) anyGood |= c[2008 + std::size_t(k)] == 0;
            // The position is one behind the candidate, modulo 4: candidate 0 gives 3, candidate 1
            // gives 0. If none of the four has status 0, the context is expected on candidate 0
            // with position 3.
            if (anyGood ? (cand >= 4 || c[2008 + cand] != 0 || pos != (cand + 3) % 4) : (cand != 0 || pos != 3))
                faults.push_back(who + "context position " + std::to_string(pos) + " with the context on " +
                                 std::to_string(phys));
            if (listed[s].count(phys)) faults.push_back(who + "context on bad block " + std::to_string(phys));
            // The status page carries the candidates' status bytes.
            if (h.geo.pagesPerBlk < 127) continue;
            const std::vector<u8>* status = generated(L, s, lb, 126);
            if (!status || !std::equal(status->begin(), status->begin() + 4, c.begin() + 2008))
                faults.push_back(who + "status page");
        }
    }
}

}  // namespace testkit
