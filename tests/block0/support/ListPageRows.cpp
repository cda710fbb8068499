/*
 * Works out the pages that five block-0 and top-block schemes should program, and reports each
 * difference from a recorded Layout as a line of text. listPageRows appends one SchemeRow per
 * scheme id, whose tables callback gets the harness, the layout and the fault list. The callbacks
 * take each socket's bad blocks from listedBad, build the expected bytes with the page builders
 * further down and compare them with the recorded write. Sockets that are inactive or have failed
 * are passed over. The builders depend on std::set handing out bad blocks in ascending order.
 */
#include "ListPageRows.h"

#include <algorithm>
#include <string>

#include "RefParity.h"

namespace testkit {

namespace {

// Lowest byte first. There is no bounds check, so the caller must keep at + bytes within b.
void putLe(std::vector<u8>& b, std::size_t at, u32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + std::size_t(i)] = u8(v >> (8 * i));
}
u32 getLe32(const std::vector<u8>& b, std::size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}

// The rank-b good block counted from block 0.
UL nthGood(const std::set<UL>& bad, UL b) {
    // g advances only on good blocks, because the bad test short-circuits first; b therefore
    // counts from 0. With bad {3}, b = 3 gives block 4. The loop needs no upper limit, as a finite
    // bad set always leaves another good block.
    UL g = 0;
    for (UL q = 0;; ++q)
        if (!bad.count(q) && g++ == b) return q;
}

std::string sk(int s) { return "socket index " + std::to_string(s) + ": "; }

// Socket s's pages on physical block `phys` written for logical `logical`.
const Layout::BlockWrite* writeOf(const Layout& L, int s, UL phys, UL logical) {
    // The result points into L, so it must not outlive the layout; null means that this logical
    // block was not written there.
    auto it = L.phys[s].find(phys);
    if (it == L.phys[s].end()) return nullptr;
    for (auto& w : it->second)
        if (w.logical == logical) return &w;
    return nullptr;
}

// Page `page` of image block `block` as the harness hands it (its image edits applied).
std::vector<u8> imagePageOf(const SchemeHarness& h, UL block, UL page) {
    const std::size_t pb = h.geo.pageBytes();
    // The whole block is built even for one page, because editImage takes a block's bytes and
    // addresses them from the block's start.
    std::vector<u8> one(std::size_t(h.geo.pagesPerBlk) * pb);
    const u64 base = u64(block) * one.size();
    SchemeHarness::imageBytes(one.data(), one.size(), base);
    if (h.editImage) h.editImage(block, one);
    return std::vector<u8>(one.begin() + std::ptrdiff_t(page * pb), one.begin() + std::ptrdiff_t((page + 1) * pb));
}

bool passes(const SchemeHarness& h, const Layout& L, int s) {
    return (L.activeMask & (1u << s)) && !(h.failedMask() & (1u << s));
}

void modeTables(int mode, const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    // The last logical block walked. With an image of 16 blocks it is 16 when the list block
    // follows the image and 15 when it replaces the last image block.
    const UL extra = L.walked - 1;
    // The list block goes to physical block 0 ("device blocks offset" 0).
    auto t = L.translation.find(extra);
    // Socket 0 decides for all sockets. If the last block lies elsewhere it is an ordinary image
    // block, and there is no list page to check.
    if (t != L.translation.end() && t->second[0] != 0) return;
    // Mode4 leaves the list block to the host's selection.
    if (t == L.translation.end()) {
        if (mode == 5) faults.push_back("the list block " + std::to_string(extra) + " is not selected");
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!passes(h, L, s)) continue;
        const Layout::BlockWrite* w = writeOf(L, s, 0, extra);
        if (!w) {
            faults.push_back(sk(s) + "no list block on physical block 0");
            continue;
        }
        // Built once per socket, since every page of the list block must carry the same bytes.
        const auto want = modeListPage(mode, listed[s], h.geo.pageBytes());
        for (UL p = 0; p < w->pages.size(); ++p)
            if (w->pages[p].kind != PageSource::Generated || w->pages[p].bytes != want)
                faults.push_back(sk(s) + "list page " + std::to_string(p));
    }
}

void cedrixTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!passes(h, L, s)) continue;
        const Layout::BlockWrite* w = writeOf(L, s, 0, 0);
        // A block written with fewer than 16 pages has no page 15 and is reported just like a
        // block that was not written.
        if (!w || w->pages.size() <= 15) {
            faults.push_back(sk(s) + "no block 0");
            continue;
        }
        const auto want = cedrixListPage(listed[s], h.geo.mainWords * h.geo.dataWidth / 8, h.geo.pageBytes());
        if (w->pages[15].kind != PageSource::Generated || w->pages[15].bytes != want)
            faults.push_back(sk(s) + "list page");
    }
}

void bbtTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    // Number of table entries, the same for every socket: 1024 blocks with a maximum of 20 bad
    // give 1004.
    const UL n = h.geo.devBlocks - h.geo.maxBadBlks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!passes(h, L, s)) continue;
        const Layout::BlockWrite* w = writeOf(L, s, 0, 0);
        if (!w) {
            faults.push_back(sk(s) + "no table block");
            continue;
        }
        // Pages past the end of the table are checked too; they must be generated pages of 0xFF,
        // not image data.
        for (UL p = 0; p < w->pages.size(); ++p) {
            const auto want = skipBbtPage(listed[s], n, p, h.geo.mainWords * h.geo.dataWidth / 8, h.geo.pageBytes());
            if (w->pages[p].kind != PageSource::Generated || w->pages[p].bytes != want)
                faults.push_back(sk(s) + "table page " + std::to_string(p));
        }
    }
}

void hktTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    const UL n = L.walked;
    // d counts back from the last logical block, which belongs on the highest good block. The d <=
    // n test keeps the unsigned n - d from wrapping on a short layout.
    for (UL d = 1; d <= 4 && d <= n; ++d) {
        auto t = L.translation.find(n - d);
        if (t == L.translation.end()) continue;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!passes(h, L, s)) continue;
            const UL want = topGood(listed[s], h.geo.devBlocks, d);
            if (t->second[s] != want) {
                faults.push_back(sk(s) + "logical " + std::to_string(n - d) + " on " + std::to_string(t->second[s]) +
                                 ", not " + std::to_string(want));
                // The header is looked up on the expected block, so after a wrong translation a
                // second fault would add nothing.
                continue;
            }
            const Layout::BlockWrite* w = writeOf(L, s, want, n - d);
            if (!w || w->pages.empty()) continue;
            const auto page = hktHeaderPage(listed[s], imagePageOf(h, n - d, 0));
            if (w->pages[0].kind != PageSource::Generated || w->pages[0].bytes != page)
                faults.push_back(sk(s) + "header page of logical " + std::to_string(n - d));
        }
    }
}

}  // namespace

std::vector<u8> modeListPage(int mode, const std::set<UL>& bad, UL pageBytes) {
    std::vector<u8> p(pageBytes, 0xFF);
    const std::string sig = mode == 4 ? "NAND128MMODE4" : "NAND002GMODE5";
    std::copy(sig.begin(), sig.end(), p.begin());
    p[13] = 0;
    // The count includes the zero entry written right after it, which stands ahead of the bad
    // blocks. Bad blocks 5 and 300 thus give a count of 3.
    const u32 count = u32(bad.size()) + 1;
    std::size_t at = 16;
    if (mode == 4) {
        // One count byte here against two in the other style, which moves the first bad block from
        // byte 20 to byte 19.
        p[16] = u8(count), p[17] = 0, p[18] = 0;
        at = 19;
    } else {
        p[16] = u8(count), p[17] = u8(count >> 8), p[18] = 0, p[19] = 0;
        at = 20;
    }
    for (UL b : bad) {
        putLe(p, at, b & 0xFFFF, 2);
        at += 2;
    }
    return p;
}

std::vector<u8> cedrixListPage(const std::set<UL>& bad, UL mainBytes, UL pageBytes) {
    std::vector<u8> p(pageBytes, 0xFF);
    const u8 start[4] = {0xCE, 0xFA, 0xAD, 0xBA}, end[4] = {0xAF, 0xDE, 0xFE, 0xCA};
    std::copy(start, start + 4, p.begin());
    putLe(p, 4, u32(bad.size()), 4);
    // Two 4-byte fields precede the entries and the end marker follows the last one directly. A
    // 512-byte main area thus holds (512 - 12) / 4 = 125 entries.
    std::size_t at = 8;
    for (UL b : bad) {
        putLe(p, at, b & 0xFFFF, 4);
        at += 4;
    }
    std::copy(end, end + 4, p.begin() + std::ptrdiff_t(at));
    // The register starts from the first four bytes: NOT of the MPEG-2 CRC of
    // all but the last four bytes XORed with those four, big-endian.
    const u32 mpeg2 = ref::crcBitSerial(p.data(), mainBytes - 4, 32, 0x04C11DB7, 0xFFFFFFFF, false, 0);
    const u32 tail = u32(p[mainBytes - 4]) << 24 | u32(p[mainBytes - 3]) << 16 | u32(p[mainBytes - 2]) << 8 |
                     u32(p[mainBytes - 1]);
    // The CRC goes behind the main area, so storing it does not change the bytes it covers. It
    // starts at byte 2048 for 2048-byte main areas and one byte further in for others, such as
    // 4097 for 4096.
    putLe(p, mainBytes + (mainBytes == 2048 ? 0 : 1), ~(mpeg2 ^ tail), 4);
    return p;
}

std::vector<u8> skipBbtPage(const std::set<UL>& bad, UL n, UL page, UL mainBytes, UL pageBytes) {
    std::vector<u8> p(pageBytes, 0xFF);
    const UL per = mainBytes / 2, m = UL(bad.size());
    // The last m entries stay 0xFFFF, m being the socket's bad block count. With n = 1024 and two
    // bad blocks, entry 1021 is the last one filled. Entries are stored high byte first.
    for (UL i = page * per; i < (page + 1) * per && i + m < n; ++i) {
        const UL q = nthGood(bad, i);
        p[2 * (i - page * per)] = u8(q >> 8);
        p[2 * (i - page * per) + 1] = u8(q);
    }
    return p;
}

UL topGood(const std::set<UL>& bad, UL devBlocks, UL d) {
    UL seen = 0;
    // The test comes before the decrement, so block 0 is still visited and q does not wrap. With
    // 4096 blocks and 4095 bad, d = 1 gives 4094; fewer than d good blocks give all ones.
    for (UL q = devBlocks; q-- > 0;)
        if (!bad.count(q) && ++seen == d) return q;
    return ~UL(0);
}

std::vector<u8> hktHeaderPage(const std::set<UL>& bad, std::vector<u8> p) {
    // With bad blocks 10 and 20, a value of 15 becomes 16 at block 10 and stays there, since 20 is
    // above it.
    u32 v = getLe32(p, 52);
    for (UL b : bad)
        if (b <= v) ++v;  // ascending: each bad block at or below the moving value
    putLe(p, 52, v, 4);
    putLe(p, 68, u32(bad.size()), 4);
    // From entry 9 on, the offset grows by 16 to step over the spare bytes between the first two
    // 512-byte data areas: entry 8 is at 488 and entry 9 at 552.
    auto entryAt = [](UL j) { return std::size_t(j < 9 ? 104 + 48 * j : 120 + 48 * j); };
    u32 t[15];
    for (UL j = 0; j < 15; ++j) t[j] = getLe32(p, entryAt(j));
    // k is the first entry that does not exceed its predecessor, judged on the values before any
    // shift. For 5, 12, 30, 7 it is 3, so the 7 stays as it is. If all entries rise, k remains 14
    // and the last entry is left alone.
    UL k = 14;
    for (UL j = 1; j <= 14; ++j)
        if (t[j] <= t[j - 1]) {
            k = j;
            break;
        }
    // Ascending order matters, because a shifted entry may reach the next bad block. With 10 and
    // 20 bad, 30 moves to 31 and then 32, while 5 does not move.
    for (UL b : bad)
        for (UL j = 0; j < k; ++j)
            if (b <= t[j]) ++t[j];
    for (UL j = 0; j < k; ++j) putLe(p, entryAt(j), t[j], 4);
    u32 top = getLe32(p, 840);
    // Descending order here, as the value moves down: with 4094 and 4095 bad, 4095 drops to 4094
    // and then 4093. Ascending order would stop on the bad block 4094.
    for (auto it = bad.rbegin(); it != bad.rend(); ++it)
        if (*it >= top) --top;
    putLe(p, 840, top, 4);
    // This must follow all the patches, since the codes cover the patched data. Each 528-byte
    // sector keeps its three code bytes at 518 to 520, so a sector counts only if the page reaches
    // past them.
    for (std::size_t s = 0; s < 4 && 528 * s + 521 <= p.size(); ++s) {
        const ref::BlockParity bp = ref::blockParity(p.data() + 528 * s, 512, 2, false);
        const auto code = ref::pack(bp, {"~LP7 ~LP6 ~LP5 ~LP4 ~LP3 ~LP2 ~LP1 ~LP0",
                                         "~LP15 ~LP14 ~LP13 ~LP12 ~LP11 ~LP10 ~LP9 ~LP8",
                                         "~CP7 ~CP6 ~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0"});
        std::copy(code.begin(), code.end(), p.begin() + std::ptrdiff_t(528 * s + 518));
    }
    return p;
}

void listPageRows(std::vector<SchemeRow>& r) {
    SchemeRow mode4(0x35);
    // The lambda fixes the mode number, which the tables callback has no parameter for.
    mode4.tables = [](const SchemeHarness& h, const Layout& L, std::vector<std::string>& f) { modeTables(4, h, L, f); };
    r.push_back(mode4);
    SchemeRow mode5(0x48);
    mode5.tables = [](const SchemeHarness& h, const Layout& L, std::vector<std::string>& f) { modeTables(5, h, L, f); };
    r.push_back(mode5);
    SchemeRow cedrix(0x27);
    cedrix.geo.pagesPerBlk = 16;  // the list lies in page 15
    cedrix.tables = cedrixTables;
    r.push_back(cedrix);
    SchemeRow hkt(0x54);
    hkt.tables = hktTables;
    r.push_back(hkt);
    SchemeRow bbt(0xF7);
    bbt.tables = bbtTables;
    r.push_back(bbt);
}

}  // namespace testkit
