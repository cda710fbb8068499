/*
 * Builds the expected table pages of two multi-partition layouts and compares the generated pages
 * of a layout with them. The first row's check overlays mixedTablePage, with check symbols from
 * rs10Ref, on the image page; the second hands its table pages to spwtPageFault, which draws its
 * block addresses from pairMap. The partition numbers come from the geometry through mixedParts
 * and spwt, and both the settings callbacks and the checks read them there, so a change reaches
 * both sides. The builders keep no state between calls.
 */
#include "MixedPairRows.h"

#include <algorithm>
#include <array>

#include "MtdTableRows.h"
#include "RefBch.h"
#include "SchemeHarness.h"

namespace testkit {

namespace {
constexpr UL kAllOnes = 0xFFFFFFFFu;

// The mixed-style row: a style-3 table partition of the image's first
// quarter, a skipping one of the second quarter with an eighth spare, and a
// style-2 table partition whose data fills the image's last quarter.
struct MixedParts {
    UL start[3], end[3], length[3], style[3];
};
MixedParts mixedParts(const Geometry& g) {
    const UL n = g.imgBlocks;
    // Ends are inclusive. On 64 blocks the partitions are 0-15, 16-39 and 40-63 with 16 data
    // blocks each: the second has 8 spare, and the third's data, on its last 16 blocks, is 48-63.
    return {{0, n / 4, n / 2 + n / 8}, {n / 4 - 1, n / 2 + n / 8 - 1, n - 1}, {n / 4, n / 4, n / 4}, {3, 1, 2}};
}
void mixedSettings(sim::Host& host, const Geometry& g) {
    const MixedParts m = mixedParts(g);
    for (int p = 0; p < 3; ++p) {
        const std::string n = "QMP Partition " + std::to_string(p + 1);
        host.setValue(n + " Start", m.start[p]);
        host.setValue(n + " End", m.end[p]);
        host.setValue(n + " Length", m.length[p]);
        host.setValue(n + " Attribute", 0xFFFF0000u | m.style[p]);  // maxBB by style
    }
}
// Image blocks that carry table pages: the first partition's, and the last Length of the third's.
bool mixedTableBlock(const Geometry& g, UL b) {
    const MixedParts m = mixedParts(g);
    return b < m.length[0] || (b > m.end[2] - m.length[2] && b <= m.end[2]);
}

void mixedTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    const OP_INFO* op = const_cast<sim::Host&>(h.host).OpInfoGet();
    const bool swap = op && (op->step == 3 || op->step == 10);
    const UL top = h.geo.imgBlocks - 1;  // the highest table block
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s))) continue;
        for (const auto& [phys, writes] : L.phys[size_t(s)])
            for (const auto& w : writes)
                for (UL p = 0; p < w.pages.size(); ++p) {
                    if (w.pages[p].kind != PageSource::Generated) continue;
                    // Block 0 and the highest table block trade places while programming.
                    const UL src = !swap ? w.logical : w.logical == 0 ? top : w.logical == top ? 0 : w.logical;
                    std::vector<u8> want = editedPage(h, src, p);
                    // src decides here rather than w.logical: when the two blocks are swapped,
                    // block 0 carries the top block's content, signature included.
                    if (p == 0 && mixedTableBlock(h.geo, src))
                        want = mixedTablePage(want, listed[s], src, h.geo.devBlocks);
                    const auto& got = w.pages[p].bytes;
                    if (got != want) {
                        std::size_t i = 0;
                        while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
                        faults.push_back("socket index " + std::to_string(s) + ": block " + std::to_string(w.logical) +
                                         " page " + std::to_string(p) + " differs at byte " + std::to_string(i));
                    }
                }
    }
}

// The pair-skipping row: the table partition from block 4 to the free tail
// (an eighth of the part), data from block 16.
struct Spwt {
    UL S, L, D, F;
};
Spwt spwt(const Geometry& g) { return {4, g.devBlocks - g.devBlocks / 8 - 4, 16, g.devBlocks / 8}; }
void spwtSettings(sim::Host& host, const Geometry& g) {
    const Spwt v = spwt(g);
    host.setValue("SPWT:Table Partition Start Block", v.S);
    host.setValue("SPWT:Table Partition Block Number", v.L);
    host.setValue("SPWT:Data Partition Start Block", v.D);
    host.setValue("SPWT:Free Block Numer", v.F);
}
void spwtTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    const Spwt v = spwt(h.geo);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s))) continue;
        for (const auto& [phys, writes] : L.phys[size_t(s)])
            for (const auto& w : writes)
                for (UL p = 0; p < w.pages.size(); ++p) {
                    // The table takes the eight blocks from S, and the test below works both ways:
                    // a generated page elsewhere is a fault, and so is an image page in these
                    // blocks.
                    const bool table = w.logical >= v.S && w.logical < v.S + 8;
                    if ((w.pages[p].kind == PageSource::Generated) != table) {
                        faults.push_back("block " + std::to_string(w.logical) +
                                         ": generated pages only in the table blocks");
                        continue;
                    }
                    if (!table) continue;
                    const std::string f = spwtPageFault(w.pages[p].bytes, editedPage(h, w.logical, p), listed[s],
                                                        w.logical, p, h.geo, v.S, v.L, v.D, v.F);
                    if (!f.empty())
                        faults.push_back("socket index " + std::to_string(s) + ": block " + std::to_string(w.logical) +
                                         " page " + std::to_string(p) + ": " + f);
                }
    }
}
}  // namespace

void mixedPairRows(std::vector<SchemeRow>& rows) {
    SchemeRow mixed(0x9C);
    mixed.setup = mixedSettings;
    mixed.tables = mixedTables;
    mixed.mayLeaveUnwritten = true;  // style 3 gives a socket's bad block no data
    const MixedParts m = mixedParts(mixed.geo);
    mixed.boundaries = {m.start[1], m.start[2], m.end[2] - m.length[2] + 1};
    rows.push_back(mixed);
    SchemeRow pairs(0xB7);
    pairs.setup = spwtSettings;
    pairs.tables = spwtTables;
    // S, the first block after the eight table blocks, and D: written out as numbers, so they have
    // to follow any change to spwt.
    pairs.boundaries = {4, 12, 16};
    rows.push_back(pairs);
}

std::vector<u8> rs10Ref(const u8* data) {
    // exp/log by repeated multiplication by x.
    std::array<unsigned, 1023> ex{};
    std::array<int, 1024> lg{};
    unsigned v = 1;
    for (int i = 0; i < 1023; ++i) {
        ex[size_t(i)] = v, lg[v] = i;
        v <<= 1;
        // Reduction by x^10 + x^3 + 1: 0x200 doubles to 0x400, which becomes 0x009.
        if (v & 0x400) v ^= 0x409;
    }
    // Zero has no logarithm, and lg[0] holds the same 0 as lg[1], so a zero factor must be caught
    // before the lookup.
    auto mul = [&](unsigned a, unsigned b) { return a && b ? ex[size_t((lg[a] + lg[b]) % 1023)] : 0u; };
    std::vector<unsigned> gen{1};  // gen[i] = coefficient of x^i
    for (int r = 1; r <= 8; ++r) {
        // Multiplies gen by x + a^r: the shifted copy goes to i + 1, the copy scaled by a^r to i.
        // After eight rounds gen has nine coefficients and gen[8] is 1, so each division step
        // below cancels rem[j] itself.
        std::vector<unsigned> next(gen.size() + 1, 0);
        for (size_t i = 0; i < gen.size(); ++i) {
            next[i + 1] ^= gen[i];
            next[i] ^= mul(gen[i], ex[size_t(r)]);
        }
        gen = next;
    }
    // Remainder of d(x) x^8, d(x) with data[0] the coefficient of x^511.
    std::vector<unsigned> rem(520, 0);
    for (int m = 0; m < 512; ++m) rem[size_t(519 - m)] = data[m];
    for (int j = 519; j >= 8; --j) {
        const unsigned c = rem[size_t(j)];
        if (!c) continue;
        for (int i = 0; i <= 8; ++i) rem[size_t(j - 8 + i)] ^= mul(c, gen[size_t(i)]);
    }
    std::vector<u8> out(10, 0);
    // Ten-bit symbols straddle bytes: symbol 1 takes bits 2 to 7 of byte 1 and bits 0 to 3 of byte
    // 2.
    for (int i = 0; i < 8; ++i)
        for (int t = 0; t < 10; ++t)
            if ((rem[size_t(i)] >> t) & 1) out[size_t((10 * i + t) / 8)] |= u8(1u << ((10 * i + t) % 8));
    return out;
}

std::vector<u8> mixedTablePage(std::vector<u8> page, const std::set<UL>& bad, UL dev, UL devBlocks) {
    const std::size_t sectors = page.size() / 528;
    const u8* sig = dev == devBlocks - 1 ? reinterpret_cast<const u8*>("Bbt0") : reinterpret_cast<const u8*>("1tbB");
    std::copy(sig, sig + 4, page.begin() + 514);
    for (std::size_t j = 0; j < sectors; ++j) {
        u8* sec = &page[528 * j];
        std::fill(sec, sec + 512, 0xFF);
        if (j == 1) sec[512] = 0x01;
        // A sector's 512 bytes cover 2048 blocks: block 2050 falls in sector 1, byte 0, bits 4 and
        // 5. The check bytes follow afterwards because they cover the finished 512 bytes.
        for (UL b : bad)
            if (b >= 2048 * j && b < 2048 * (j + 1)) sec[(b - 2048 * j) / 4] &= u8(~(3u << (2 * (b % 4))));
        const std::vector<u8> c = rs10Ref(sec);
        std::copy(c.begin(), c.end(), sec + 518);
    }
    return page;
}

std::vector<UL> pairMap(const std::set<UL>& bad, UL devBlocks, UL S, UL L, UL F, UL* freePairs) {
    std::vector<UL> map(devBlocks, kAllOnes);
    auto goodPair = [&](UL j) { return !bad.count(j) && !bad.count(j + 1); };
    UL j = 0;
    for (int i = 0; i < 2; ++i) {
        // Each pass starts its own physical walk, at 0 and at S. With S = 4 and block 5 bad, pair
        // 4-5 is passed over, so logical 4 and 5 go to 6 and 7, and logical 6 to 8.
        j = i == 0 ? 0 : S;
        for (UL k = i == 0 ? 0 : S; k < (i == 0 ? S : devBlocks - F); k += 2) {
            while (!goodPair(j)) j += 2;
            map[k] = j, map[k + 1] = j + 1;
            j += 2;
        }
    }
    UL n = 0;
    // Free pairs follow on from where the second pass stopped, provided it stopped inside the part
    // and block S + L - 1 is mapped inside it. The size test has to precede the lookup, and u64
    // keeps S + L from wrapping.
    if (j < devBlocks && u64(S) + L - 1 < devBlocks && map[S + L - 1] < devBlocks)
        for (UL k = devBlocks - F; k + 1 < devBlocks; k += 2) {
            while (!goodPair(j)) j += 2;
            map[k] = j, map[k + 1] = j + 1;
            // A pair past the end stands in the map by now but is not counted.
            if (j >= devBlocks) break;
            ++n;
            j += 2;
        }
    if (freePairs) *freePairs = n;
    return map;
}

std::string spwtPageFault(const std::vector<u8>& got, const std::vector<u8>& image, const std::set<UL>& bad, UL block,
                          UL page, const Geometry& g, UL S, UL L, UL D, UL F) {
    const UL M = g.mainWords * (g.dataWidth / 8), P = g.pagesPerBlk;
    UL freePairs = 0;
    const std::vector<UL> map = pairMap(bad, g.devBlocks, S, L, F, &freePairs);
    auto entry = [&](u64 x) { return x < map.size() ? map[x] : kAllOnes; };
    std::vector<u8> want = image;
    // A slot is the low 16 bits, low byte first, then two zero bytes, so an unmapped block reads
    // FF FF 00 00. Slots that would cross the end of the main area are left out.
    auto slot = [&](UL at, UL value) {
        if (at + 4 > M) return;
        want[at] = u8(value), want[at + 1] = u8(value >> 8), want[at + 2] = 0, want[at + 3] = 0;
    };
    // Both blocks of a pair get the same numbers. With S 4 and 64 pages per block, block 6 page 5
    // has m 1, h 2 and grp 34; with D 16 its slots hold the mapping of blocks 560, 562 up to 574.
    const UL m = (block - S) / 2, h = page / 2, grp = m * P / 2 + h;
    for (UL i = 0; i < 8; ++i) slot((page % 2 ? 16 : 1208) + 4 * i, entry(u64(D) + 16 * u64(grp) + 2 * i));
    UL badCount = 0;
    for (UL b : bad)  // a bad even block and its odd partner count once
        if (b >= S && !(b % 2 && bad.count(b - 1))) ++badCount;
    // This is the page where grp reaches 235: with 128 pages per block h must be 43, so page 86 in
    // the fourth pair. Signed arithmetic matters because 256 pages give a negative number, which
    // no page matches.
    const bool freePage = page % 2 == 0 && m == 3 && s64(h) == 235 - 3 * s64(P) / 2;
    if (page % 2 == 0) {
        for (UL i = 0; i < 24; ++i) slot(12 + 4 * i, entry(64 + 2 * i));
        slot(1804, entry(block & ~1u));
        if (freePage) {
            slot(2256, freePairs);
            for (UL j = 0; j < freePairs; ++j) slot(2260 + 4 * j, entry(u64(g.devBlocks - F) + 2 * j));
        }
        slot(3284, g.devBlocks - S - 2 * badCount);
        slot(3288, 2 * badCount);
    }
    // Sectors that receive slots are coded: on an even page the offsets 12, 1208, 1804 and 3284
    // fall in sectors 0, 2, 3 and 6; on an odd page offset 16 falls in sector 0. The free page has
    // all its sectors coded.
    std::vector<UL> coded;
    if (freePage)
        for (UL k = 0; k < M / 512; ++k) coded.push_back(k);
    else if (page % 2 == 0) coded = {0, 2, 3, 6};
    else coded = {0};
    const refbch::Field f(13, 0x201B);
    for (UL k : coded) {
        if (512 * (k + 1) > M || M + 16 * k + 16 > got.size()) continue;
        // Everything but the check bytes as worked out; the check bytes make a codeword.
        std::copy(got.begin() + M + 16 * k + 3, got.begin() + M + 16 * k + 16, want.begin() + M + 16 * k + 3);
        std::vector<u8> order;
        // Bytes swap within each pair and the three spare bytes go in backwards; that makes 515
        // bytes, or 4120 bits above the 104 check bits.
        for (UL i = 0; i < 512; i += 2) order.push_back(want[512 * k + i + 1]), order.push_back(want[512 * k + i]);
        for (int i = 2; i >= 0; --i) order.push_back(want[M + 16 * k + UL(i)]);
        refbch::Word w(104 + order.size() * 8, 0);
        for (std::size_t t = 0; t < order.size() * 8; ++t) w[w.size() - 1 - t] = (order[t / 8] >> (t % 8)) & 1;
        for (UL t = 0; t < 104; ++t) w[t] = (got[M + 16 * k + 3 + t / 8] >> (t % 8)) & 1;
        // The data bits came from want, so a page with other data in this sector and check bytes
        // to match is normally reported here too.
        if (!refbch::isCodeword(f, w, 8)) return "sector " + std::to_string(k) + " is no codeword";
    }
    for (std::size_t i = 0; i < want.size(); ++i)
        if (i >= got.size() || got[i] != want[i]) return "byte " + std::to_string(i);
    return "";
}

}  // namespace testkit
