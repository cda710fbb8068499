/*
 * Recomputes the block numbers, management page and logical-to-physical map of two layouts
 * straight from a socket's bad-block set, and sets up the test rows. numbers places the block runs
 * and the groups; mgmtPage writes them into the page as byte addresses, and mapped uses the same
 * values to translate a block. The row callbacks prepare the image and host settings, and
 * rowTables then compares the page in logical blocks 0 and 65 with mgmtPage. The layout constants
 * recur in several of these functions and have to change together.
 */
#include "QuillomarRows.h"

#include <algorithm>
#include <string>

namespace testkit::quillomar_ref {

namespace {

void be32(std::vector<u8>& p, std::size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) p[at + std::size_t(i)] = u8(v >> (24 - 8 * i));
}
int bitParity(u32 v) { return __builtin_parity(v); }

// Skip translation of x from f over the socket's bad set.
UL skipFrom(const std::set<UL>& bad, UL x, UL f) {
    // Counts the bad blocks in a window, moves its end up by that count, then looks just at the
    // newly added blocks. With bad blocks 3 and 5, x 4 and f 1, 4 moves to 5, 5 is bad, and the
    // result is 6.
    UL r = x, lo = f;
    for (;;) {
        UL k = 0;
        for (UL b : bad) k += b >= lo && b <= r;
        if (!k) return r;
        lo = r + 1;
        r += k;
    }
}
// Skip translation bound to a region ending at `end`: none where it leaves.
UL boundSkip(const std::set<UL>& bad, UL x, UL f, UL end) {
    const UL r = skipFrom(bad, x, f);
    return r < end ? r : ~UL(0);
}
UL bound(UL p, UL end) { return p < end ? p : ~UL(0); }

}  // namespace

// Column parity comes from the XOR of all bytes, line parity from XORs of bytes grouped by index
// bit. Seven index bits cover 128 bytes, two cover 4. A lone 0x01 at index 0 of 128 bytes gives
// 0x151555.
u32 parity(const u8* d, u32 n) {
    u8 x = 0, acc[14] = {};
    const int bits = n > 4 ? 7 : 2;
    for (u32 i = 0; i < n; ++i) {
        x ^= d[i];
        for (int k = 0; k < bits; ++k) acc[(i >> k) & 1 ? 2 * k : 2 * k + 1] ^= d[i];
    }
    auto xb = [&](int b) { return (x >> b) & 1; };
    const int cp[6] = {xb(0) ^ xb(2) ^ xb(4) ^ xb(6), xb(1) ^ xb(3) ^ xb(5) ^ xb(7), xb(0) ^ xb(1) ^ xb(4) ^ xb(5),
                       xb(2) ^ xb(3) ^ xb(6) ^ xb(7), xb(0) ^ xb(1) ^ xb(2) ^ xb(3), xb(4) ^ xb(5) ^ xb(6) ^ xb(7)};
    int lp[14] = {};
    for (int k = 0; k < bits; ++k) {
        // The halves change places: bytes with index bit k set feed the odd lp, those with it
        // clear the even one.
        lp[2 * k + 1] = bitParity(acc[2 * k]);
        lp[2 * k] = bitParity(acc[2 * k + 1]);
    }
    u32 v = 0;
    for (int i = 0; i < 6; ++i) v |= u32(cp[i]) << (16 + i);
    for (int i = 0; i < 6; ++i) v |= u32(lp[8 + i]) << (8 + i);
    for (int i = 0; i < 8; ++i) v |= u32(lp[i]) << i;
    return v;
}

// Neither this search nor runOf has an upper limit, so a result may lie past its region; mapped
// applies the limit afterwards.
UL firstGood(const std::set<UL>& bad, UL x) {
    while (bad.count(x)) ++x;
    return x;
}

UL runOf(const std::set<UL>& bad, UL n, UL x) {
    // With block 66 bad, a run of two from 65 fails at 65 and 66 and is found at 67.
    for (UL y = x;; ++y) {
        bool good = true;
        for (UL k = 0; k < n && good; ++k) good = !bad.count(y + k);
        if (good) return y;
    }
}

Numbers numbers(UL id, const std::set<UL>& bad, UL n, UL groups) {
    Numbers v;
    if (id == kMgmt) {
        v.runs.push_back(runOf(bad, 2, 65));
        // Each search starts right behind the previous run, so runs do not overlap and a bad block
        // among them pushes the later ones up. Without bad blocks the starts are 65, 67 up to 77,
        // then 79 for the run of three.
        for (int i = 1; i <= 6; ++i) v.runs.push_back(runOf(bad, 2, v.runs.back() + 2));
        v.runs.push_back(runOf(bad, 3, v.runs.back() + 2));
        // 1524 is three times 398 blocks plus the last 330 blocks of the part; in the other layout
        // the groups reach the end.
        v.d0 = n - 1524;
    } else {
        v.runs.push_back(firstGood(bad, 65));
        v.runs.push_back(runOf(bad, 2, v.runs[0] + 1));
        for (int i = 2; i <= 7; ++i) v.runs.push_back(runOf(bad, 2, v.runs.back() + 2));
        v.runs.push_back(runOf(bad, 4, v.runs.back() + 2));
        v.runs.push_back(runOf(bad, 4, v.runs.back() + 4));
        v.d0 = n - 398 * groups;
    }
    for (UL m = 0; m < groups; ++m) {
        const UL f = runOf(bad, 2, v.d0 + 398 * m);
        v.groups.push_back({f, runOf(bad, 2, f + 2)});
    }
    return v;
}

std::vector<u8> mgmtPage(UL id, const std::set<UL>& bad, const Geometry& g, UL language) {
    const UL n = g.devBlocks, a = g.mainWords * (g.dataWidth / 8) * g.pagesPerBlk;
    const UL groups = groupCount(id, language);
    const Numbers v = numbers(id, bad, n, groups);
    std::vector<u8> p(g.pageBytes(), 0xFF);
    const std::string name = "Quillomar2";
    std::copy(name.begin(), name.end(), p.begin());
    auto put = [&](UL k, UL block) {
        // k is a word number in one of three areas: from 0 at byte 10, from 100 at byte 128, from
        // 200 at byte 256. Values are byte addresses over main bytes alone: with 2048-byte pages
        // and 64 pages per block, block 65 is 0x820000.
        const std::size_t at = k < 100 ? 10 + 4 * k : k < 200 ? 128 + 4 * (k - 100) : 256 + 4 * (k - 200);
        be32(p, at, u32(block * a));
    };
    const auto& r = v.runs;
    put(0, firstGood(bad, 1));
    put(1, 65);
    if (id == kMgmt) {
        for (UL i = 0; i <= 6; ++i) put(2 + 2 * i, r[i]), put(3 + 2 * i, r[i] + 2);
        put(16, r[7]), put(17, r[7] + 3), put(18, r[7] + 3);
        put(19, 193), put(20, firstGood(bad, 193)), put(21, 449), put(22, firstGood(bad, 449));
        put(23, 513), put(24, n - 330), put(25, n);
    } else {
        put(2, r[0]);
        for (UL i = 1; i <= 7; ++i) put(1 + 2 * i, r[i]), put(2 + 2 * i, r[i] + 2);
        put(17, r[8]), put(18, r[8] + 4);
        put(19, r[9]), put(20, r[9] + 4), put(21, r[9] + 4);
        put(22, 129), put(23, firstGood(bad, 129)), put(24, 385), put(25, firstGood(bad, 385)), put(26, 449);
    }
    // Bytes 124 to 127 are still 0xFF when parity reads them, so the result covers its own field
    // in that state, and the words before it must be in place by now. The same holds for bytes 252
    // to 255 below.
    be32(p, 124, parity(p.data(), 128));
    for (UL m = 0; m < groups; ++m) {
        const UL gm = v.d0 + 398 * m, f68 = firstGood(bad, gm + 68);
        const UL e[6] = {v.groups[m][0], v.groups[m][1], gm + 68, f68, firstGood(bad, f68 + 1), gm + 398};
        for (UL k = 0; k < 6; ++k) put(100 + 6 * m + k, e[k]);
    }
    be32(p, 252, parity(p.data() + 128, 128));
    UL j = 0;
    for (UL b : bad) put(200 + j++, b);
    return p;
}

UL mapped(UL id, const std::set<UL>& bad, UL n, UL language, UL block) {
    const UL groups = groupCount(id, language);
    const Numbers v = numbers(id, bad, n, groups);
    // An all-ones result means the logical block has no physical one. Block 0 cannot move: its
    // region is one block long.
    if (block == 0) return boundSkip(bad, 0, 0, 1);
    if (block < 65) return boundSkip(bad, block, 1, 65);
    if (id == kMgmt) {
        if (block < 79) return bound(v.runs[(block - 65) / 2] + (block - 65) % 2, 192);
        if (block < 82) return bound(v.runs[7] + block - 79, 192);
        // Logical blocks 82 to 192 share physical block 192; in the other layout 88 to 128 share
        // block 128.
        if (block <= 192) return bad.count(192) ? ~UL(0) : 192;
        if (block < 449) return boundSkip(bad, block, 193, 449);
        if (block < 513) return boundSkip(bad, block, 449, 513);
    } else {
        if (block == 65) return bound(v.runs[0], 128);
        if (block < 80) return bound(v.runs[(block - 64) / 2] + (block - 64) % 2, 128);
        if (block < 84) return bound(v.runs[8] + block - 80, 128);
        if (block < 88) return bound(v.runs[9] + block - 84, 128);
        if (block <= 128) return bad.count(128) ? ~UL(0) : 128;
        if (block < 385) return boundSkip(bad, block, 129, 385);
        if (block < 449) return boundSkip(bad, block, 385, 449);
    }
    const UL first = id == kMgmt ? 513 : 449;
    if (block < v.d0) return boundSkip(bad, block, first, v.d0);
    if (block < v.d0 + 398 * groups) {
        const UL m = (block - v.d0) / 398, c = (block - v.d0) % 398, gm = v.d0 + 398 * m;
        const UL f = v.groups[m][0], s = v.groups[m][1];
        if (c < 2) return bound(f + c, gm + 68);
        if (c < 4) return bound(s + c - 2, gm + 68);
        // Counts from the block after the second pair, since the pairs may have moved: with just
        // gm bad, f is gm + 1 and s is gm + 3, so c = 4 lands on gm + 5.
        if (c < 68) return boundSkip(bad, s + c - 2, s + 2, gm + 68);
        return boundSkip(bad, block, gm + 68, gm + 398);
    }
    return boundSkip(bad, block, n - 330, n);
}

namespace {

// Logical regions of the layout: [first, end) each.
std::vector<std::array<UL, 2>> regions(UL id, UL n, UL language) {
    const UL groups = groupCount(id, language);
    const UL d0 = id == kMgmt ? n - 1524 : n - 398 * groups;
    std::vector<std::array<UL, 2>> v;
    if (id == kMgmt) v = {{1, 65}, {193, 449}, {449, 513}, {513, d0}, {n - 330, n}};
    else v = {{1, 65}, {129, 385}, {385, 449}, {449, d0}};
    for (UL m = 0; m < groups; ++m) {
        v.push_back({d0 + 398 * m + 4, d0 + 398 * m + 68});
        v.push_back({d0 + 398 * m + 68, d0 + 398 * m + 398});
    }
    return v;
}

UL languageOf(UL id) { return id == kMgmt ? 0 : 4; }

// The row image: each region's last blocks blank, so that bad blocks may push
// them out; the blocks whose words are patched hold block addresses.
void rowImage(UL id, const Geometry& g, UL block, std::vector<u8>& bytes) {
    // The test below adds the tail to block instead of subtracting it from the region end, so it
    // cannot wrap below zero. With maxBadBlks 6 the tail is 20, and region 1-64 is blank from 45.
    const UL n = g.devBlocks, tail = 3 * g.maxBadBlks + 2, a = g.mainWords * (g.dataWidth / 8) * g.pagesPerBlk;
    for (const auto& r : regions(id, n, languageOf(id)))
        if (block < r[1] && block + tail >= r[1] && block >= r[0]) std::fill(bytes.begin(), bytes.end(), u8(0xFF));
    const UL groups = groupCount(id, languageOf(id));
    const UL d0 = id == kMgmt ? n - 1524 : n - 398 * groups;
    if (block < d0 || block >= d0 + 398 * groups) return;
    const UL c = (block - d0) % 398;
    if (c != 0 && c != 1 && c != 68) return;
    // Main areas only: the spare bytes stay erased, as the factory marks are read there.
    const std::size_t main = std::size_t(g.mainWords) * (g.dataWidth / 8);
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        if (i % g.pageBytes() >= main) continue;
        const UL w = UL(i / 4);
        // Addresses stay inside the part: on 2560 blocks, block 1036, word 1, gives block (37 +
        // 1036) % 2560 = 1073 plus an offset of 1. Every fifth word is all ones instead.
        const u32 v = w % 5 == 0 ? 0xFFFFFFFFu : u32(((w * 37 + block) % n) * a + w % 7);
        be32(bytes, i, v);
    }
}

void rowSetup(UL id, sim::Host& host, const Geometry& g) {
    const UL groups = groupCount(id, languageOf(id));
    if (id == kLanguage) host.setValue("Quillomar2 - language cnt", languageOf(id));
    const UL blocks = id == kMgmt ? 100 : 20 + 30 * groups;
    host.setWorkSpaceSize(u32(u64(blocks) * g.pagesPerBlk * g.pageBytes()));
    // Without a host image (the harness's own walks) the copies stay erased;
    // the board harness gives the image and its size.
    host.setJobInfo(18, "0");
    // The logical blocks that share one block by the layout's design stay out of the job.
    const UL from = id == kMgmt ? 82 : 88, to = id == kMgmt ? 192 : 128;
    // The upper bound is left out, so the shared block itself stays in the job through logical
    // block 192 or 128.
    for (UL b = from; b < to; ++b) host.select(1, b, false);
}

void rowTables(UL id, const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s)) || (h.failedMask() & (1u << s))) continue;
        const auto want = mgmtPage(id, listed[s], h.geo, languageOf(id));
        const Numbers v = numbers(id, listed[s], h.geo.devBlocks, groupCount(id, languageOf(id)));
        // The same page is expected in logical block 0, which never moves, and in 65, which sits
        // on the first run. Just page 0 of each is compared.
        for (const auto& [logical, phys] : {std::pair<UL, UL>{0, 0}, {65, v.runs[0]}}) {
            auto it = L.phys[s].find(phys);
            if (it == L.phys[s].end()) continue;  // past the image
            for (auto& w : it->second)
                if (w.logical == logical && !w.pages.empty() &&
                    (w.pages[0].kind != PageSource::Generated || w.pages[0].bytes != want))
                    faults.push_back("socket index " + std::to_string(s) + ": management page in logical block " +
                                     std::to_string(logical));
        }
    }
}

SchemeRow row(UL id) {
    SchemeRow r(id);
    r.geo.devBlocks = 2560;
    r.geo.imgBlocks = 2560;  // the image reaches the groups
    // The callbacks outlive this call, so id is captured by value.
    r.setup = [id](sim::Host& host, const Geometry& g) { rowSetup(id, host, g); };
    r.image = [id](const Geometry& g, UL block, std::vector<u8>& bytes) { rowImage(id, g, block, bytes); };
    r.tables = [id](const SchemeHarness& h, const Layout& L, std::vector<std::string>& f) { rowTables(id, h, L, f); };
    // The whole job's image on this part (16 blocks) ends before the blocks the copies come from.
    r.refusal = SchemeRow::Refusal{552, "ImageBufGet Failed"};
    const UL n = r.geo.devBlocks, groups = groupCount(id, languageOf(id));
    const UL d0 = id == kMgmt ? n - 1524 : n - 398 * groups;
    r.boundaries = id == kMgmt ? std::vector<UL>{65, 192, 193, 449, 513, d0, d0 + 68, d0 + 398, n - 330}
                               : std::vector<UL>{65, 128, 129, 385, 449, d0, d0 + 68, d0 + 398};
    return r;
}

}  // namespace

void quillomarRows(std::vector<SchemeRow>& rows) {
    rows.push_back(row(kMgmt));
    rows.push_back(row(kLanguage));
}

}  // namespace testkit::quillomar_ref
