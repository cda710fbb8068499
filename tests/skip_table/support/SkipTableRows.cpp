/*
 * Works out the expected result of three skip-table schemes and compares a programmed Layout with
 * it. skipTableRows builds one SchemeRow per scheme and attaches a checking function, which passes
 * over inactive and failed sockets, recomputes block positions and table pages from each socket's
 * listed bad blocks, and appends a text to faults for each mismatch. Falcrest table pages are
 * compared byte for byte, codes included. For the two BCH schemes the parity bytes are left out of
 * that comparison and tested as codewords instead. The rank counting relies on std::set keeping
 * the bad blocks in ascending order.
 */
#include "SkipTableRows.h"

#include <algorithm>
#include <string>

#include "RefBch.h"
#include "RefParity.h"

namespace testkit {

namespace {

std::string sk(int s) { return "socket index " + std::to_string(s) + ": "; }

bool passes(const SchemeHarness& h, const Layout& L, int s) {
    return (L.activeMask & (1u << s)) && !(h.failedMask() & (1u << s));
}

// One physical block can carry several logical ones. With 100 blocks in both part and image and
// maxBad 10, Falcrest logical 85 (table copy 0) and logical 99 both map to block 99, so the
// logical number has to match too. Null means nothing was written for that pair; the pointer
// refers into L.
const Layout::BlockWrite* writeOf(const Layout& L, int s, UL phys, UL logical) {
    auto it = L.phys[s].find(phys);
    if (it == L.phys[s].end()) return nullptr;
    for (auto& w : it->second)
        if (w.logical == logical) return &w;
    return nullptr;
}

}  // namespace

// Sizes are in bus words, so a 2048-byte page on a 16-bit part is given as mainWords 1024.
Geometry tableGeometry(UL dev, UL img, UL maxBad, UL pages, UL mainWords, UL spareWords, UC width) {
    Geometry g;
    g.devBlocks = dev;
    g.imgBlocks = img;
    g.maxBadBlks = maxBad;
    g.pagesPerBlk = pages;
    g.mainWords = mainWords;
    g.spareWords = spareWords;
    g.dataWidth = width;
    return g;
}

// ---- "Falcrest NAND" ----

namespace {

void falcrestTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    const FalcrestGeo g = falcrestGeo(h.geo);
    // T is signed because an image smaller than maxBad would otherwise wrap to a huge value and
    // pass the T >= 5 tests.
    const long long T = (long long)h.geo.imgBlocks - (long long)h.geo.maxBadBlks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!passes(h, L, s)) continue;
        for (auto& [l, phys] : L.translation) {
            const UL want = falcrestPhys(g, h.geo.imgBlocks, listed[s], l);
            if (phys[s] != want) {
                faults.push_back(sk(s) + "logical " + std::to_string(l) + " on " + std::to_string(phys[s]) + ", not " +
                                 std::to_string(want));
                // The page check below looks the write up under the expected block, so a misplaced
                // block is reported once, as a wrong position.
                continue;
            }
            // The five table copies are the logical blocks T - 5 to T - 1. With 100 image blocks
            // and maxBad 10, T is 90 and logical 85 to 89 are copies 0 to 4.
            const long long k = (long long)l - (T - 5);
            if (T < 5 || k < 0 || k >= 5) continue;
            const Layout::BlockWrite* w = writeOf(L, s, want, l);
            if (!w) {
                faults.push_back(sk(s) + "table copy " + std::to_string(k) + " not written");
                continue;
            }
            // Pages past the end of the table are compared too: falcrestTablePage gives them as
            // all 0xFF, and they must still be marked Generated.
            for (UL p = 0; p < w->pages.size(); ++p)
                if (w->pages[p].kind != PageSource::Generated ||
                    w->pages[p].bytes != falcrestTablePage(g, listed[s], UL(k), p))
                    faults.push_back(sk(s) + "table copy " + std::to_string(k) + " page " + std::to_string(p));
        }
    }
}

}  // namespace

UL FalcrestGeo::bbmPages() const {
    UL n = 2 * devBlocks / mainBytes;
    // With more than 512 words a page, the count is the rounded-down quotient plus one, even on an
    // exact fit: 1024 blocks on 2048-byte pages need 2048 bytes, yet give 2 pages. The final max
    // covers small pages, where the plain round-up applies.
    if (mainBytes / width > 512 && n < 1024) ++n;
    return std::max(n, (2 * devBlocks + mainBytes - 1) / mainBytes);
}

FalcrestGeo falcrestGeo(const Geometry& g) {
    const UL w = g.dataWidth / 8;
    return {g.devBlocks, g.maxBadBlks, g.mainWords * w, g.spareWords * w, w};
}

// Cases are tried in order: T and above keep their number, the five table copies count good blocks
// down from the top, and the rest stay in place unless bad. All ones means too few good blocks
// were left. A T below 5 leaves no room for tables, so those two cases drop out.
UL falcrestPhys(const FalcrestGeo& g, UL imgBlocks, const std::set<UL>& bad, UL l) {
    const long long T = (long long)imgBlocks - (long long)g.maxBad;
    if (T >= 5 && (long long)l >= T) return l;
    if (T >= 5 && (long long)l >= T - 5) {
        UL seen = 0;
        for (UL q = g.devBlocks; q-- > 0;)
            if (!bad.count(q) && seen++ == UL((long long)l - (T - 5))) return q;
        return ~UL(0);
    }
    // The second test is l >= reserve() written without the subtraction on the left: bad blocks
    // inside the reserve are not remapped.
    if (!bad.count(l) || l + 6 > g.devBlocks - g.maxBad) return l;
    // The n-th listed block takes the (n + 1)-th good block from the reserve up.
    const UL n = UL(std::distance(bad.begin(), bad.find(l)));
    // The rank counts all listed blocks, in ascending order. With 100 blocks, maxBad 10 and bad
    // blocks 3, 7 and 85, the reserve starts at 85, which is bad, so 3 goes to 86 and 7 to 87.
    UL seen = 0;
    for (UL q = g.reserve(); q < g.devBlocks; ++q)
        if (!bad.count(q) && seen++ == n) return q;
    return ~UL(0);
}

// The page starts as all 0xFF, the table bits are filled in, and only then are the chunk codes
// computed from the main area and stored in the spare bytes. A page beyond the table returns
// early, with neither codes nor marker.
std::vector<u8> falcrestTablePage(const FalcrestGeo& g, const std::set<UL>& bad, UL k, UL page) {
    const UL B = g.mainBytes, P = g.pageBytes();
    std::vector<u8> p(P, 0xFF);
    const bool bbm = k >= 3;
    if (page >= (bbm ? g.bbmPages() : g.bbtPages())) return p;
    if (!bbm) {
        for (UL b : bad) {
            if (b / (4 * B) != page) continue;
            if (g.width == 1) {
                // Two bits per block, cleared for a bad one. Block 5 sits in byte 1 at bits 2 and
                // 3, so that byte becomes 0xF3.
                p[(b / 4) % B] &= u8(~(3u << (2 * (b % 4))));
            } else {
                // A 16-bit word holds eight blocks. Block 5 has bit offset 10, which is in the
                // high byte, stored first at byte 0; block 1 has offset 2 and lands in byte 1.
                const UL at = 2 * ((b / 8) % (B / 2)), bit = 2 * (b % 8);  // word high byte first
                p[at + (bit < 8 ? 1 : 0)] &= u8(~(3u << (bit % 8)));
            }
        }
    } else {
        UL n = 0;
        for (UL b : bad) {
            // The index advances before the skip test, so blocks filtered out here still use up a
            // rank. falcrestPhys ranks by position in the whole set, and the two must agree.
            const UL idx = n++;
            if (b + 6 > g.devBlocks - g.maxBad || b / (B / 2) != page) continue;
            UL seen = 0, r = 0;
            for (UL q = g.reserve(); q < g.devBlocks; ++q)
                if (!bad.count(q) && seen++ == idx) {
                    r = q;
                    break;
                }
            // The entry is the replacement's distance from the reserve, not its block number:
            // block 86 with the reserve at 85 is stored as 1. Entries of blocks that are not
            // remapped stay 0xFFFF.
            const u16 v = u16(r - g.reserve());
            const UL at = (2 * b) % B;
            p[at] = g.width == 1 ? u8(v) : u8(v >> 8);
            p[at + 1] = g.width == 1 ? u8(v >> 8) : u8(v);
        }
    }
    // The code of chunk j: P0/P1 of the 12-bit addresses 16 w + bit, w the
    // 16-bit word (low byte first on 8-bit parts, the bus word on 16-bit ones).
    std::vector<std::vector<u8>> codes;
    for (UL j = 0; j < B / 512; ++j) {
        const ref::BlockParity bp = ref::blockParity(p.data() + 512 * j, 512, 2, g.width == 2);
        codes.push_back(
            ref::pack(bp, {"P0.7 P0.6 P0.5 P0.4 P0.3 P0.2 P0.1 P0.0", "P1.7 P1.6 P1.5 P1.4 P1.3 P1.2 P1.1 P1.0",
                           "P1.11 P1.10 P1.9 P1.8 P0.11 P0.10 P0.9 P0.8"}));
    }
    u8* spare = p.data() + B;
    for (UL j = 0; j < codes.size(); ++j) {
        if (g.width == 1) {
            std::copy(codes[j].begin(), codes[j].end(), spare + 40 + 3 * j);
        } else if (j % 2 == 1) {
            // Spare words read low byte first: a0 a1 a2 b0 b1 b2.
            const auto &a = codes[j - 1], &b = codes[j];
            // Two 3-byte codes share three spare words, so the swap crosses the code boundary: the
            // bytes are stored as a1 a0 b0 a2 b2 b1.
            const u8 le[6] = {a[0], a[1], a[2], b[0], b[1], b[2]};
            for (UL i = 0; i < 3; ++i)
                spare[40 + 6 * (j / 2) + 2 * i] = le[2 * i + 1], spare[40 + 6 * (j / 2) + 2 * i + 1] = le[2 * i];
        }
    }
    // The marker and the zero in spare byte 1 are set on the first page only, after the codes,
    // which cover main bytes alone.
    if (page == 0) {
        static const char* const markers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
        spare[1] = 0x00;
        std::copy(markers[k], markers[k] + 4, p.end() - 4);
    }
    return p;
}

// ---- "Skip With Block0 BBT" ----

namespace {

// The received word of n bytes then `parityBytes` bytes, each from bit 0, the
// first bit the highest power.
refbch::Word lsbWord(const u8* data, std::size_t n, const u8* parity, std::size_t parityBits) {
    const std::size_t total = 8 * n + parityBits;
    refbch::Word w(total);
    // Index 0 of the word is the lowest power. For 512 data bytes and 104 parity bits, data bit 0
    // goes to w[4199], the last data bit to w[104] and parity bit 0 to w[103].
    for (std::size_t j = 0; j < 8 * n; ++j) w[total - 1 - j] = (data[j / 8] >> (j % 8)) & 1;
    for (std::size_t j = 0; j < parityBits; ++j) w[parityBits - 1 - j] = (parity[j / 8] >> (j % 8)) & 1;
    return w;
}

void block0BbtTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    const UL main = h.geo.mainWords * h.geo.dataWidth / 8;
    const UL pages = block0BbtPages(h.geo.devBlocks, main);
    const std::vector<u8> image = h.editedImage();
    const std::size_t pb = h.geo.pageBytes();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!passes(h, L, s)) continue;
        for (auto& [l, phys] : L.translation)
            if (phys[s] != block0BbtPhys(listed[s], l))
                faults.push_back(sk(s) + "logical " + std::to_string(l) + " on " + std::to_string(phys[s]));
        const Layout::BlockWrite* w = writeOf(L, s, 0, 0);
        if (!w) {
            faults.push_back(sk(s) + "no block 0");
            continue;
        }
        for (UL p = 0; p < pages && p < w->pages.size(); ++p) {
            // The table pages belong to logical block 0, which starts the image, so the page
            // number alone gives the offset.
            const std::vector<u8> img(image.begin() + std::ptrdiff_t(p * pb),
                                      image.begin() + std::ptrdiff_t((p + 1) * pb));
            const auto want = block0BbtPage(img, listed[s], h.geo.devBlocks, main, p);
            const auto& got = w->pages[p];
            if (got.kind != PageSource::Generated) {
                faults.push_back(sk(s) + "table page " + std::to_string(p) + " not generated");
                continue;
            }
            // The data bytes as worked out; the parity bytes as codewords.
            if (block0BbtData(got.bytes, main) != block0BbtData(want, main))
                faults.push_back(sk(s) + "table page " + std::to_string(p));
            if (!block0BbtBadSectors(got.bytes, main).empty())
                faults.push_back(sk(s) + "table page " + std::to_string(p) + " parity");
        }
    }
}

}  // namespace

UL block0BbtPhys(const std::set<UL>& bad, UL l) {
    if (l == 0) return 0;
    UL rank = 0;
    // Counting starts at block 5, so blocks 1 to 4 are never returned. With block 5 bad, logical 1
    // gives 6. No part size bounds the search; a result past the end simply fails to match.
    for (UL q = 5;; ++q) {
        if (bad.count(q)) continue;
        if (rank++ == l - 1) return q;
    }
}

UL block0BbtPages(UL devBlocks, UL mainBytes) {
    UL pages = 1;
    while (pages * mainBytes < devBlocks + 28) ++pages;
    return pages;
}

std::vector<u8> block0BbtPage(std::vector<u8> image, const std::set<UL>& bad, UL devBlocks, UL mainBytes, UL page) {
    std::vector<u8> stream(devBlocks + 28, 0);
    const u32 count = u32(bad.size());
    for (int i = 0; i < 4; ++i) stream[24 + std::size_t(i)] = u8(count >> (8 * i));
    for (UL b = 0; b < devBlocks; ++b) stream[28 + b] = bad.count(b) ? 0xA5 : 0xFF;
    for (UL i = 0; i < mainBytes; ++i) {
        const UL at = page * mainBytes + i;  // stream offset
        // Stream bytes 0 to 23 and those past the last block's entry keep what the image has
        // there.
        if (at < 24 || at >= stream.size()) continue;
        // Each sector is 512 data bytes plus 13 parity bytes, after a 12-byte prefix. Stream byte
        // 512 of a page therefore lands at 537, and four sectors end at 2112, the size of a 2048 +
        // 64 page.
        image[12 + 525 * (i / 512) + i % 512] = stream[at];
    }
    return image;
}

std::vector<u8> block0BbtData(std::vector<u8> page, UL mainBytes) {
    // Erasing from the last sector down keeps the offsets of the earlier parity fields valid.
    for (UL j = mainBytes / 512; j-- > 0;)
        page.erase(page.begin() + std::ptrdiff_t(524 + 525 * j), page.begin() + std::ptrdiff_t(537 + 525 * j));
    return page;
}

std::vector<UL> block0BbtBadSectors(const std::vector<u8>& page, UL mainBytes) {
    static const refbch::Field f(13, 0x201B);
    std::vector<UL> bad;
    for (UL j = 0; j < mainBytes / 512; ++j) {
        // Sector 0 also covers the 12-byte prefix, hence 524 bytes from offset 0. Its parity still
        // starts at 524, like the others at a stride of 525.
        const UL at = j == 0 ? 0 : 12 + 525 * j, n = j == 0 ? 524 : 512;
        if (!refbch::isCodeword(f, lsbWord(page.data() + at, n, page.data() + 524 + 525 * j, 104), 8)) bad.push_back(j);
    }
    return bad;
}

// ---- "Skip BBT With 7ByteECC" ----

namespace {

void bbt7Tables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    const std::vector<u8> image = h.editedImage();
    const std::size_t pb = h.geo.pageBytes();
    auto imagePage = [&](UL b, UL p) {
        const auto at = image.begin() + std::ptrdiff_t((b * h.geo.pagesPerBlk + p) * pb);
        return std::vector<u8>(at, at + std::ptrdiff_t(pb));
    };
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!passes(h, L, s)) continue;
        for (auto& [l, phys] : L.translation)
            if (phys[s] != bbt7Phys(listed[s], l))
                faults.push_back(sk(s) + "logical " + std::to_string(l) + " on " + std::to_string(phys[s]));
        const UL second = bbt7Phys(listed[s], 1), list0 = bbt7Phys(listed[s], 2), list1 = bbt7Phys(listed[s], 3);
        for (UL l = 0; l < 4 && l < h.geo.imgBlocks; ++l) {
            const Layout::BlockWrite* w = writeOf(L, s, bbt7Phys(listed[s], l), l);
            if (!w) continue;
            // Boot blocks are checked on every page, list blocks on page 0 only.
            for (UL p = 0; p < w->pages.size() && (l < 2 || p == 0); ++p) {
                const auto img = imagePage(l, p);
                const auto want = l < 2 ? bbt7BootPage(img, second, list0, list1, p)
                                        : bbt7ListPage(img, listed[s], l == 2 ? list1 : list0);
                const PageSource& got = w->pages[p];
                const std::string at = sk(s) + "logical " + std::to_string(l) + " page " + std::to_string(p);
                // When patching changes nothing, the page is expected straight from the image and
                // no code is checked.
                if (want == img) {
                    if (got.kind != PageSource::Image) faults.push_back(at + ": not the image page");
                    continue;
                }
                if (got.kind != PageSource::Generated) {
                    faults.push_back(at + ": not generated");
                    continue;
                }
                std::vector<u8> masked = got.bytes;
                // The expected page holds the image's parity bytes, not computed ones. Copying
                // them over the received ones confines the comparison to the other bytes;
                // bbt7Coded then judges the real parity.
                std::copy_n(want.begin() + 520, 7, masked.begin() + 520);
                const bool two = l >= 2 && listed[s].size() > 256;
                if (two) std::copy_n(want.begin() + 1041, 7, masked.begin() + 1041);
                if (masked != want) faults.push_back(at);
                if (!bbt7Coded(got.bytes, 0, 520, 520)) faults.push_back(at + ": first sector's code");
                if (two && !bbt7Coded(got.bytes, 528, 512, 1041)) faults.push_back(at + ": second sector's code");
            }
        }
    }
}

}  // namespace

UL bbt7Phys(const std::set<UL>& bad, UL l) {
    UL rank = 0;
    for (UL q = 0;; ++q) {
        if (bad.count(q)) continue;
        if (rank++ == l) return q;
    }
}

std::vector<u8> bbt7BootPage(std::vector<u8> p, UL second, UL list0, UL list1, UL page) {
    if (page < 8) {
        // The factor is fixed at 64 pages a block, whatever the geometry. Block 5 gives page 320,
        // stored as 0x40 0x01 0x00.
        const UL addr = second * 64;
        p[514] = u8(addr), p[515] = u8(addr >> 8), p[516] = u8(addr >> 16);
    }
    p[517] = u8(list0), p[518] = u8(list1);
    return p;
}

std::vector<u8> bbt7ListPage(std::vector<u8> p, const std::set<UL>& bad, UL other) {
    p[514] = u8(other), p[515] = u8(other >> 8);
    std::size_t i = 0;
    for (UL b : bad) {
        // Block 0 is left out without using an entry, so the list stays dense.
        if (b == 0) continue;
        // Entry 255 ends at byte 511 and entry 256 starts at 528, jumping over the fields and code
        // between. Nothing here checks for more than 512 entries, which would run past byte 1039.
        const std::size_t at = i < 256 ? 2 * i : 528 + 2 * (i - 256);
        p[at] = u8(b), p[at + 1] = u8(b >> 8);
        ++i;
    }
    return p;
}

bool bbt7Coded(const std::vector<u8>& page, UL at, UL n, UL codeAt) {
    static const refbch::Field f(13, 0x201B);
    if (page.size() < codeAt + 7) return false;
    // Four 13-bit syndromes' worth of parity is 52 bits, so the last 4 bits of the seven bytes are
    // not examined.
    return refbch::isCodeword(f, refbch::msbFirstWord(page.data() + at, n, page.data() + codeAt, 52), 4);
}

void bbt7Image(UL block, UL pagesPerBlk, UL pageBytes, std::vector<u8>& bytes) {
    for (UL p = 0; p < pagesPerBlk; ++p) {
        u8* page = bytes.data() + std::size_t(p) * pageBytes;
        if (block < 2) page[512] = 0xC9;
        if ((block == 2 || block == 3) && p == 0) {
            // Both entry areas must be blank because bbt7ListPage writes only the entries it has
            // and takes the rest from the image.
            std::fill(page, page + 512, 0xFF);
            std::fill(page + 528, page + 1040, 0xFF);
            page[512] = 0xBB, page[513] = 0xFF;
        }
    }
}

void bbt7Selection(sim::Host& host, const Geometry& g) {
    for (UL b = g.imgBlocks; b < g.devBlocks; ++b) host.select(1, b, false);
}

void skipTableRows(std::vector<SchemeRow>& r) {
    SchemeRow falcrest(0xAE);
    falcrest.geo.imgBlocks = falcrest.geo.devBlocks;  // the tables end the image, as on the product
    // With the image as large as the part, T - 5 equals the reserve start, so the first boundary
    // is also the first table copy's logical block.
    falcrest.tables = falcrestTables;
    // The reserve and the five table copies.
    falcrest.boundaries = {falcrestGeo(falcrest.geo).reserve(), falcrest.geo.devBlocks - falcrest.geo.maxBadBlks};
    r.push_back(falcrest);
    SchemeRow block0(0x133);
    block0.tables = block0BbtTables;
    block0.boundaries = {1, 5};
    r.push_back(block0);
    SchemeRow bbt7(0x131);
    bbt7.image = [](const Geometry& g, UL block, std::vector<u8>& bytes) {
        bbt7Image(block, g.pagesPerBlk, g.pageBytes(), bytes);
    };
    bbt7.setup = bbt7Selection;
    bbt7.tables = bbt7Tables;
    bbt7.refusal = SchemeRow::Refusal{553, "Current only support 2048+64 8bit."};
    r.push_back(bbt7);
}

}  // namespace testkit
