#include "V310Rows.h"

#include <algorithm>

#include "RefBch.h"
#include "SchemeHarness.h"

namespace testkit::v310 {

namespace {
struct Geo {
    UL D, P, Bm, Bs, Bp;
    u64 Bb, Bd;
    bool x16;
    explicit Geo(const Geometry& g)
        : D(g.devBlocks),
          P(g.pagesPerBlk),
          Bm(g.mainWords * (g.dataWidth / 8)),
          Bs(g.spareWords * (g.dataWidth / 8)),
          Bp(g.pageBytes()),
          Bb(u64(g.pagesPerBlk) * g.pageBytes()),
          Bd(u64(g.pagesPerBlk) * Bm),
          x16(g.dataWidth == 16) {}
};

UL ceilDiv(u64 a, u64 b) { return UL((a + b - 1) / b); }

// A little-endian u32 of the image as the target reads it.
void le32(std::vector<u8>& b, std::size_t at, u32 v, bool x16) {
    for (std::size_t i = 0; i < 4; ++i) b.at(x16 ? at + (i ^ 1) : at + i) = u8(v >> (8 * i));
}

// A 32-bit field of a generated page: little-endian bytes on an 8-bit bus,
// low half then high half as big-endian bus words on a 16-bit bus.
void field(std::vector<u8>& page, const Geo& G, u64 at, u32 v) {
    if (at + 4 > G.Bm) return;
    if (G.x16) {
        page[at] = u8(v >> 8), page[at + 1] = u8(v), page[at + 2] = u8(v >> 24), page[at + 3] = u8(v >> 16);
    } else {
        for (int i = 0; i < 4; ++i) page[at + i] = u8(v >> (8 * i));
    }
}
u32 fieldValue(const std::vector<u8>& page, const Geo& G, u64 at) {
    if (G.x16) return u32(page[at] << 8 | page[at + 1]) | u32(page[at + 2] << 8 | page[at + 3]) << 16;
    return u32(page[at]) | u32(page[at + 1]) << 8 | u32(page[at + 2]) << 16 | u32(page[at + 3]) << 24;
}

UL sectorsOf(const Geo& G) { return std::min({G.Bp / 528, G.Bm / 512, G.Bs / 16}); }
}  // namespace

Job standardJob(const Geometry& g) {
    const Geo G(g);
    Job j;
    j.boot = {{1, 2, 0, 0}, {3, 1, 0, 2}};
    j.images = {{4, 4, 0, 0}, {6, 2, 0x01, 3}, {8, 2, 0x61, 0}, {10, 1, 0x10, 0}, {11, 1, 0x80, 0}, {12, 4, 0x04, 0}};
    for (UL b = 0; b < G.D; ++b) j.ctrl.push_back(b);
    const UL F = 3 * G.D / 4;
    Region r;
    r.dataBytes = UL(G.Bd + 100);
    r.entries = {{F, 1}, {F + 1, 0}, {F + 2, 1}, {F + 3, 0}, {F + 4, 1}, {F + 5, 0}, {F + 6, 0}};
    j.fs = {{r}};
    return j;
}

void putImage(const Geometry& g, const Job& j, UL block, std::vector<u8>& bytes) {
    const Geo G(g);
    // No stray factory mark: the data byte that lands on the first spare byte.
    const UL sector = G.Bm / 528, in = G.Bm % 528;
    if (sector < sectorsOf(G) && in < 512)
        for (UL p = 0; p < G.P; ++p) bytes[std::size_t(p) * G.Bp + 512 * sector + in] = 0xFF;
    auto raw = [&](u64 at, u32 v) {
        if (at / G.Bb == block) le32(bytes, std::size_t(at % G.Bb), v, G.x16);
    };
    // Main-area bytes only from a raw offset on: the raw position of data byte n.
    auto dataPos = [&](u64 pos, u64 k) {
        while (true) {
            if (pos % G.Bp >= G.Bm) {
                pos += G.Bp - pos % G.Bp;
                continue;
            }
            const u64 run = G.Bm - pos % G.Bp;
            if (k < run) return pos + k;
            k -= run, pos += run;
        }
    };
    // A little-endian u32 at data byte n from a raw offset (byte by byte: it may straddle a spare area).
    auto data = [&](u64 from, u64 n, u32 v) {
        for (u64 i = 0; i < 4; ++i) {
            const u64 q = dataPos(from, n + i);
            if (q / G.Bb != block) continue;
            const std::size_t o = std::size_t(q % G.Bb);
            bytes.at(G.x16 ? (o ^ 1) : o) = u8(v >> (8 * i));
        }
    };
    const u32 w8 = j.word8 != kNone ? j.word8 : (j.ioWidth ? j.ioWidth : g.dataWidth);
    const u32 pageSize = j.pageSize ? j.pageSize : G.Bm, blockSize = j.blockSize ? j.blockSize : UL(G.Bd / 1024);
    data(0, 0, pageSize | blockSize << 16);
    data(0, 8, w8);
    data(0, 12, j.fdm | j.ecc << 16);
    data(0, 16, j.imex);
    const u64 ctrlOff = j.ctrlOff ? j.ctrlOff : G.Bp;
    data(0, 32, j.bootOff);
    data(0, 36, j.imageOff);
    data(0, 40, u32(ctrlOff));
    data(0, 44, u32(j.boot.size()) | u32(j.images.size()) << 16);
    auto table = [&](u64 off, const std::vector<Entry>& t) {
        for (std::size_t i = 0; i < t.size(); ++i) {
            data(off, 16 * i, t[i].start);
            data(off, 16 * i + 4, t[i].blocks);
            data(off, 16 * i + 8, t[i].attr);
            data(off, 16 * i + 12, t[i].max);
        }
    };
    table(j.bootOff, j.boot);
    table(j.imageOff, j.images);
    data(ctrlOff, 0, u32(j.ctrl.size()));
    for (std::size_t i = 0; i < j.ctrl.size(); ++i) data(ctrlOff + 4, 4 * i, j.ctrl[i]);
    if (!j.images.empty()) data(u64(j.images[0].start) * G.Bb, 20, j.normalCBR);
    // File-system region records and map arrays, raw at each region's first byte.
    std::size_t fsIndex = 0;
    for (const Entry& t : j.images) {
        if (!(t.attr & 0x04) && fsIndex == 0) continue;
        if (fsIndex >= j.fs.size()) break;
        u64 e = t.start;
        for (const Region& r : j.fs[fsIndex]) {
            const u32 words[8] = {r.head, r.groups, u32(r.entries.size()), r.mapped, 0, r.firstSpare, 0, r.dataBytes};
            for (int w = 0; w < 8; ++w) raw(e * G.Bb + 4 * w, words[w]);
            for (std::size_t k = 0; k < r.entries.size(); ++k)
                raw(e * G.Bb + 48 + 4 * k, r.entries[k].first << 8 | r.entries[k].second);
            e += r.head + ceilDiv(r.dataBytes, G.Bd) + r.mapped;
        }
        ++fsIndex;
    }
}

std::vector<u8> image(const Geometry& g, const Job& j, UL blocks, u8 (*fill)(u64)) {
    const Geo G(g);
    std::vector<u8> img(std::size_t(blocks * G.Bb));
    for (std::size_t i = 0; i < img.size(); ++i) img[i] = fill(i);
    for (UL b = 0; b < blocks; ++b) {
        std::vector<u8> one(img.begin() + std::ptrdiff_t(b * G.Bb), img.begin() + std::ptrdiff_t((b + 1) * G.Bb));
        putImage(g, j, b, one);
        std::copy(one.begin(), one.end(), img.begin() + std::ptrdiff_t(b * G.Bb));
    }
    return img;
}

Placement place(const Geometry& g, const Job& j, const std::set<UL>& bad) {
    const Geo G(g);
    Placement pl;
    std::vector<bool> used(G.D, false);
    for (UL b : bad)
        if (b < G.D) used[b] = true;
    const std::vector<UL>& L = j.ctrl;
    const UL n = UL(L.size());
    auto fail = [&] {
        pl.fails = true;
        return pl;
    };
    auto tooMany = [&](const Entry& t) {
        UL k = 0;
        for (UL b = t.start; b < t.start + t.blocks; ++b) k += used[b];
        return t.max && k > t.max;
    };
    // The re-mark block: the socket's last good block.
    UL top = G.D;
    while (top > 0 && used[top - 1]) --top;
    if (top == 0) return fail();
    pl.map[0] = top - 1;
    used[top - 1] = true;

    // Boot images: image 0 over physical blocks from 0, the others over the list.
    UL c = 0;
    for (std::size_t i = 0; i < j.boot.size(); ++i) {
        const Entry& t = j.boot[i];
        if (tooMany(t)) return fail();
        for (UL b = t.start; b < t.start + t.blocks; ++b, ++c) {
            if (i == 0) {
                while (c < G.D && used[c]) ++c;
                if (c == G.D) return fail();
                pl.map[b] = c;
            } else {
                while (c < n && used[L[c]]) ++c;
                if (c == n) return fail();
                pl.map[b] = L[c];
            }
            pl.pos[b] = c;
        }
        Span sp;
        if (i == 0) {
            if (t.blocks) {
                auto it = std::find(L.begin(), L.end(), pl.map[t.start + t.blocks - 1]);
                if (it != L.end()) c = UL(it - L.begin()) + 1;
            }
            sp.start = t.start * G.P;
        } else {
            sp.start = pl.pos[t.start] * G.P;
        }
        sp.used = c * G.P - 1;
        sp.end = t.max ? sp.start + t.max * G.P : c * G.P;
        c = sp.end / G.P;
        pl.boot.push_back(sp);
    }
    pl.brlytFirst = pl.boot.size() > 1 ? pl.boot[1].start : 0;
    pl.bootEnd = pl.boot.back().end;

    // Code images: image 0 at fixed positions with replacements after its CBR blocks.
    std::size_t codes = 0;
    while (codes < j.images.size() && !(j.images[codes].attr & 0x04)) ++codes;
    if (codes) {
        std::vector<Entry> img(j.images.begin(), j.images.begin() + std::ptrdiff_t(codes));
        img[0].max = img[0].blocks;
        img[0].blocks = 2 * j.normalCBR;
        const UL k = pl.bootEnd / G.P;
        pl.cbrPrev = k - 1, pl.cbrStart = k, pl.cbrEnd = k + img[0].max - 1;
        c = k;
        UL r = k + 2 * j.normalCBR;
        for (std::size_t x = 0; x < codes; ++x) {
            const Entry& t = img[x];
            if (tooMany(t)) return fail();
            std::vector<UL> phys, posn;
            for (UL b = 0; b < t.blocks; ++b, ++c) {
                if (x == 0 && c < n && !used[L[c]]) {
                    phys.push_back(L[c]);
                } else if (x == 0) {
                    while (r < n && used[L[r]]) ++r;
                    if (r >= n) return fail();
                    phys.push_back(L[r++]);
                } else {
                    while (c < n && used[L[c]]) ++c;
                    if (c >= n) return fail();
                    phys.push_back(L[c]);
                }
                posn.push_back(c);
            }
            if ((t.attr & 0x40) && t.blocks > 1) {  // the first block last, the others one down
                std::rotate(phys.begin(), phys.end() - 1, phys.end());
                std::rotate(posn.begin(), posn.end() - 1, posn.end());
            }
            for (UL b = 0; b < t.blocks; ++b) pl.map[t.start + b] = phys[b], pl.pos[t.start + b] = posn[b];
            Span sp;
            sp.start = x == 0 ? k * G.P : pl.code.back().end + 1;
            if (x == 0) c = r;
            sp.used = c * G.P - 1;
            sp.end = t.max ? sp.start + t.max * G.P - 1 : c * G.P - 1;
            c = (sp.end + 1) / G.P;
            pl.code.push_back(sp);
        }
    }

    // File-system regions.
    for (std::size_t f = 0; f < j.fs.size(); ++f) {
        UL e = j.images[codes + f].start;
        for (std::size_t ri = 0; ri < j.fs[f].size(); ++ri) {
            const Region& R = j.fs[f][ri];
            const UL base = e + R.head, dB = ceilDiv(R.dataBytes, G.Bd);
            std::vector<UL> next(R.groups, R.firstSpare);
            bool replaced = false;
            for (UL k = 0; k < R.mapped; ++k) {
                const auto [blk, grp] = R.entries.at(k);
                if (!used[blk]) {
                    pl.map[base + dB + k] = blk;
                    continue;
                }
                UL x = next.at(grp);
                while (x < R.entries.size() && (R.entries[x].second != grp || used[R.entries[x].first])) ++x;
                if (x >= R.entries.size()) return fail();
                pl.map[base + dB + k] = R.entries[x].first;
                auto& pt = pl.patches[{UL(f), UL(ri)}];
                pt[2 * k] = x / R.groups;
                pt[R.dataBytes - 16 + 2 * grp] = x / R.groups + 1;
                next[grp] = x + 1;
                replaced = true;
            }
            if (replaced)
                for (UL i = 0; i < dB; ++i)
                    pl.valid[base + i] = i + 1 < dB ? UL(G.Bd) : R.dataBytes - UL((dB - 1) * G.Bd);
            long w = long(R.entries.size()) - 1;
            for (UL i = 0; i < dB; ++i, --w) {
                while (w >= long(next[0]) && (R.entries[size_t(w)].second != 0 || used[R.entries[size_t(w)].first]))
                    --w;
                if (w < long(next[0])) return fail();
                pl.map[base + i] = R.entries[size_t(w)].first;
            }
            e = base + dB + R.mapped;
        }
    }
    return pl;
}

std::vector<u8> convert(const Geometry& g, const std::vector<u8>& img) {
    const Geo G(g);
    std::vector<u8> dev(G.Bp, 0xFF);
    for (UL i = 0; i < sectorsOf(G); ++i) {
        std::copy_n(img.begin() + 512 * i, 512, dev.begin() + 528 * i);
        std::copy_n(img.begin() + G.Bm + 16 * i, 16, dev.begin() + 528 * i + 512);
    }
    return dev;
}

namespace {
std::vector<u8> unswapped(const Geo& G, std::vector<u8> page) {
    if (G.x16)
        for (std::size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
    return page;
}
// Sector bit q (8 x byte + bit from the least significant) is the coefficient of x^(4211 - q).
bool codeword(const u8* sector) {
    static const refbch::Field f(13, 0x201B);
    refbch::Word w(4212);
    for (std::size_t q = 0; q < 4212; ++q) w[4211 - q] = (sector[q / 8] >> (q % 8)) & 1;
    return refbch::isCodeword(f, w, 4);
}
bool parityBit(std::size_t byteInSector, int bit) {
    return (byteInSector >= 520 && byteInSector <= 525) || (byteInSector == 526 && bit < 4);
}
}  // namespace

bool sectorsAreCodewords(const Geometry& g, const std::vector<u8>& devicePage) {
    const Geo G(g);
    const std::vector<u8> p = unswapped(G, devicePage);
    for (UL i = 0; i < G.Bp / 528; ++i)
        if (!codeword(p.data() + 528 * i)) return false;
    return true;
}

std::vector<u8> expectedPage(const Geometry& g, const Job& j, const Placement& pl, UL b, UL p,
                             const std::vector<u8>& img, bool& generated, u16 goodBi, const std::string& pattern) {
    const Geo G(g);
    generated = false;
    if (b == 0) {
        std::vector<u8> page(G.Bp, 0xFF);
        if (p != 0) return page;
        std::copy(pattern.begin(), pattern.end(), page.begin());
        if (G.x16) {
            page[512] = u8(goodBi >> 8), page[513] = u8(goodBi);
            for (std::size_t i = 0; i < pattern.size(); i += 2) std::swap(page[i], page[i + 1]);
        } else {
            page[512] = u8(goodBi), page[513] = u8(goodBi >> 8);
        }
        return page;
    }
    std::vector<u8> w = img;
    std::size_t codes = 0;
    while (codes < j.images.size() && !(j.images[codes].attr & 0x04)) ++codes;
    const Entry& boot0 = j.boot[0];
    if (boot0.blocks && b == boot0.start && p == 1) {
        field(w, G, 12, pl.brlytFirst);
        field(w, G, 16, pl.bootEnd);
        for (std::size_t i = 1; i < j.boot.size(); ++i) {
            field(w, G, 20 * i + 8, pl.boot[i].start);
            field(w, G, 20 * i + 12, pl.boot[i].end);
        }
        generated = true;
    } else if (codes && b == j.images[0].start && (p == 0 || p == 2 || p == 3)) {
        const bool lastB = j.images[codes - 1].attr & 0x80;
        if (p == 0) field(w, G, 64, pl.cbrStart);
        if (p == 2) {
            field(w, G, 20, pl.cbrPrev), field(w, G, 24, pl.cbrStart), field(w, G, 28, pl.cbrEnd);
            for (std::size_t i = 1; i < (lastB ? codes - 1 : codes); ++i)
                if (!(j.images[i].attr & 0x10)) {
                    field(w, G, 16 * i + 36, pl.code[i].start);
                    field(w, G, 16 * i + 40, pl.code[i].end);
                }
        }
        if (p == 3) {
            for (int k = 32; k < 36; ++k) field(w, G, 4 * k, 0xFFFFFFFF);
            for (std::size_t i = 0; i < codes; ++i)
                if (j.images[i].attr & 0x10) {
                    field(w, G, 128, pl.code[i].start / G.P);
                    field(w, G, 132, pl.code[i].used / G.P);
                }
            if (lastB) {
                field(w, G, 136, pl.code[codes - 1].start / G.P);
                field(w, G, 140, pl.code[codes - 1].used / G.P);
            }
            for (std::size_t e = 0; e < 20 && e + 1 < codes; ++e) {
                const Entry& t = j.images[e + 1];
                if (t.attr & 0x90) continue;
                const std::size_t at = 4 * (e < 10 ? 2 + 3 * e : 6 + 3 * e);
                const Span& s = pl.code[e + 1];
                field(w, G, at, s.start / G.P);
                field(w, G, at + 4, s.used / G.P);
                field(w, G, at + 8, t.max ? s.start / G.P + t.max - 1 : s.used / G.P);
            }
            u32 sum = 0;
            for (int k = 0; k < 67; ++k) sum += fieldValue(w, G, 4 * k);
            field(w, G, 268, sum);
        }
        generated = true;
    }
    for (std::size_t x = 1; x < codes; ++x) {
        const Entry& t = j.images[x];
        if (!(t.attr & 0x41) || t.start != b) continue;
        const bool p1 = t.attr & 0x20;
        if (p1 && p == 0) {
            generated = false;
            continue;
        }
        const UL E = G.Bm / 4, q = p1 ? p - 1 : p;
        generated = u64(q) * E < t.blocks;
        for (UL n = q * E; generated && n < std::min<u64>(u64(q) * E + E, t.blocks); ++n) {
            const auto it = pl.pos.find(t.start + n + 1);
            field(w, G, 4 * (n - q * E), it == pl.pos.end() ? kNone : it->second);
        }
    }
    const auto v = pl.valid.find(b);
    if (v != pl.valid.end() && p < ceilDiv(v->second, G.Bm)) {
        // The block's own raw page with the region's patches.
        UL e = 0;
        for (std::size_t f = 0; f < j.fs.size(); ++f) {
            e = j.images[codes + f].start;
            for (std::size_t ri = 0; ri < j.fs[f].size(); ++ri) {
                const Region& R = j.fs[f][ri];
                const UL base = e + R.head, dB = ceilDiv(R.dataBytes, G.Bd);
                if (b >= base && b < base + dB) {
                    w = img;
                    const u64 page = u64(b - base) * G.P + p;
                    auto it = pl.patches.find({UL(f), UL(ri)});
                    if (it != pl.patches.end())
                        for (auto [o, val] : it->second) {
                            if (o / G.Bm != page) continue;
                            const std::size_t at = std::size_t(o % G.Bm) & ~std::size_t(1);
                            if (G.x16) w[at] = u8(val >> 8), w[at + 1] = u8(val);
                            else w[at] = u8(val), w[at + 1] = u8(val >> 8);
                        }
                }
                e = base + dB + R.mapped;
            }
        }
        generated = true;
    }
    return convert(g, w);
}

bool samePage(const Geometry& g, const std::vector<u8>& got, const std::vector<u8>& want, bool generated,
              std::string* why) {
    const Geo G(g);
    auto say = [&](const std::string& s) {
        if (why) *why = s;
        return false;
    };
    if (got.size() < G.Bp) return say("short page");
    if (!generated) {
        for (std::size_t i = 0; i < G.Bp; ++i)
            if (got[i] != want[i]) return say("byte " + std::to_string(i) + " differs");
        return true;
    }
    const std::vector<u8> a = unswapped(G, std::vector<u8>(got.begin(), got.begin() + G.Bp)), b = unswapped(G, want);
    const UL whole = G.Bp / 528;
    for (std::size_t i = 0; i < G.Bp; ++i) {
        const bool inSector = i / 528 < whole;
        for (int bit = 0; bit < 8; ++bit) {
            if (inSector && parityBit(i % 528, bit)) continue;
            if (((a[i] ^ b[i]) >> bit) & 1) return say("byte " + std::to_string(i) + " differs");
        }
    }
    if (!sectorsAreCodewords(g, std::vector<u8>(got.begin(), got.begin() + G.Bp)))
        return say("a sector is no codeword");
    return true;
}

std::set<UL> selected(const Job& j, UL normalCBR) {
    std::set<UL> s{0};
    for (const Entry& t : j.boot)
        for (UL b = t.start; b < t.start + t.blocks; ++b) s.insert(b);
    std::size_t codes = 0;
    while (codes < j.images.size() && !(j.images[codes].attr & 0x04)) ++codes;
    for (std::size_t x = 0; x < codes; ++x) {
        const UL n = x == 0 ? 2 * normalCBR : j.images[x].blocks;
        for (UL b = j.images[x].start; b < j.images[x].start + n; ++b) s.insert(b);
    }
    return s;
}

void settings(sim::Host& /*host*/) {}

SchemeRow row() {
    SchemeRow r(kScheme);
    r.geo.devBlocks = 64, r.geo.imgBlocks = 48, r.geo.pagesPerBlk = 4, r.geo.maxBadBlks = 6;
    r.geo.mainWords = 4096, r.geo.spareWords = 224;
    r.image = [](const Geometry& g, UL block, std::vector<u8>& bytes) { putImage(g, standardJob(g), block, bytes); };
    r.boundaries = {1, 4, 6, 12};
    r.tables = [](const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
        const Geometry& g = h.geo;
        const Job j = standardJob(g);
        const std::vector<u8> img = h.editedImage();
        const BadSets listed = h.listedBad();
        const u16 failed = h.failedMask();
        const UL P = g.pagesPerBlk, Bp = g.pageBytes();
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!(L.activeMask & (1u << s)) || (failed & (1u << s))) continue;
            const std::string sk = "socket index " + std::to_string(s) + ": ";
            const Placement pl = place(g, j, listed[size_t(s)]);
            if (pl.fails) {
                faults.push_back(sk + "passes where the layout fails");
                continue;
            }
            for (const auto& [b, phys] : pl.map) {
                const auto t = L.translation.find(b);
                if (t == L.translation.end()) {
                    faults.push_back(sk + "image block " + std::to_string(b) + " not walked");
                    continue;
                }
                if (t->second[size_t(s)] != phys) {
                    faults.push_back(sk + "image block " + std::to_string(b) + " on " +
                                     std::to_string(t->second[size_t(s)]) + ", not " + std::to_string(phys));
                    continue;
                }
                const auto at = L.phys[size_t(s)].find(phys);
                if (at == L.phys[size_t(s)].end()) continue;
                for (const auto& wr : at->second) {
                    if (wr.logical != b) continue;
                    for (UL p = 0; p < P && p < wr.pages.size(); ++p) {
                        const PageSource& src = wr.pages[p];
                        std::vector<u8> got;
                        if (src.kind == PageSource::Generated) got = src.bytes;
                        else if (src.kind == PageSource::Image)
                            got.assign(img.begin() + std::ptrdiff_t(src.imageOffset),
                                       img.begin() + std::ptrdiff_t(src.imageOffset + Bp));
                        else {
                            faults.push_back(sk + "image block " + std::to_string(b) + " page " + std::to_string(p) +
                                             " withheld");
                            continue;
                        }
                        const u64 off = (u64(b) * P + p) * Bp;
                        const std::vector<u8> page(img.begin() + std::ptrdiff_t(off),
                                                   img.begin() + std::ptrdiff_t(off + Bp));
                        bool gen = false;
                        const std::vector<u8> want = expectedPage(g, j, pl, b, p, page, gen);
                        std::string why;
                        if (!samePage(g, got, want, gen, &why))
                            faults.push_back(sk + "image block " + std::to_string(b) + " page " + std::to_string(p) +
                                             ": " + why);
                    }
                }
            }
        }
    };
    return r;
}

}  // namespace testkit::v310
