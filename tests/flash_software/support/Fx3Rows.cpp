#include "Fx3Rows.h"

#include <map>
#include <string>

#include "FlashSoftwareRows.h"
#include "ParityCodes.h"
#include "RefParity.h"

namespace testkit {

namespace {
std::string sk(int s) { return "socket index " + std::to_string(s) + ": "; }
u32 le32(const std::vector<u8>& b, std::size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}
u32 le16(const std::vector<u8>& b, std::size_t at) { return u32(b[at]) | u32(b[at + 1]) << 8; }
bool oddOnes(u32 v) { return __builtin_popcount(v) % 2 == 1; }

constexpr UL kTiImg1Blocks = 4, kTiImg2Start = 6, kTiImg2Blocks = 4, kTiFs = 12;
}  // namespace

std::vector<u8> fx3V41Code(const u8* sector) {
    const ref::BlockParity p = ref::blockParity(sector, 512, 1, false);
    return ref::pack(p, {"~LP15 ~LP14 ~LP13 ~LP12 ~LP11 ~LP10 ~LP9 ~LP8", "~LP7 ~LP6 ~LP5 ~LP4 ~LP3 ~LP2 ~LP1 ~LP0",
                         "~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0 1 1"});
}

Geometry fx3Geometry(UL mainBytes, UC width) {
    Geometry g;
    g.devBlocks = 256;
    g.imgBlocks = 16;
    g.maxBadBlks = 6;
    g.dataWidth = width;
    g.mainWords = mainBytes / (width / 8);
    g.spareWords = mainBytes / 32 / (width / 8);
    return g;
}

void fx3DeselectTail(sim::Host& host, UL imgBlocks, UL dataBlocks) {
    for (UL b = dataBlocks + 2; b < imgBlocks; ++b) host.select(1, b, false);
}

Fx3Format fx3Format(UL id) {
    Fx3Format f;
    auto erased = [](const std::vector<u8>&, UL spare, UL) { return std::vector<u8>(spare, 0xFF); };
    f.spare = erased;
    if (id == 0x8D) f.fsStart = kTiFs;
    if (id == 0x8D || id == 0x8E) f.topDown = true;
    if (id == 0x8E)
        f.spare = [](const std::vector<u8>& main, UL spare, UL) {
            std::vector<u8> v(spare, 0xFF);
            // The part holds the six bytes in order: the code of the natural order's words.
            for (UL j = 0; j < main.size() / 512; ++j) monahans::ECC_Monahans_6BYTE(&main[512 * j], &v[40 + 6 * j], 1);
            return v;
        };
    if (id == 0xD2)
        f.spare = [](const std::vector<u8>& main, UL spare, UL bytesPerWord) {
            std::vector<u8> v(spare, 0xFF);
            // The status byte is set in the bus's order: on a 16-bit bus it lands
            // on the other byte of its word.
            v[bytesPerWord == 2 ? 6 : 7] = 0x0F;
            const std::vector<u8> c = fx3V41Code(main.data());
            for (int i = 0; i < 3; ++i) v[std::size_t(12 + i)] = v[std::size_t(8 + i)] = c[std::size_t(i)];
            return v;
        };
    if (id == 0xD4)
        f.spare = [](const std::vector<u8>&, UL spare, UL) {
            std::vector<u8> v(spare, 0xFF);
            v[3] = 0x00;
            return v;
        };
    return f;
}

void fx3Tables(const SchemeHarness& h, const Layout& L, const Fx3Format& f, std::vector<std::string>& faults) {
    const Geometry& g = h.geo;
    const BadSets listed = h.listedBad();
    const UL N = g.devBlocks, W = g.dataWidth / 8, M = g.mainWords * W, S = g.spareWords * W;
    if (L.walked < 2) return;
    const UL D = L.walked - 2, entries = (M - 32) / 4;
    const auto t0 = L.translation.find(D), t1 = L.translation.find(D + 1);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (sockFailed(h, L, s)) continue;
        if (t0 == L.translation.end() || t1 == L.translation.end()) {
            faults.push_back(sk(s) + "map blocks not selected");
            return;
        }
        const UL c0 = t0->second[s], c1 = t1->second[s];
        if (c1 != c0 + 1) faults.push_back(sk(s) + "map copies not in adjacent blocks");
        std::vector<u8> page[2];
        for (UL c = 0; c < 2; ++c) {
            const Layout::BlockWrite* w = writeOf(L, s, D + c);
            if (!w || w->pages.empty() || w->pages[0].kind != PageSource::Generated) {
                faults.push_back(sk(s) + "no map page in copy " + std::to_string(c));
                break;
            }
            page[c] = w->pages[0].bytes;
            if (W == 2)
                for (std::size_t i = 0; i + 1 < page[c].size(); i += 2) std::swap(page[c][i], page[c][i + 1]);
        }
        if (page[1].empty()) continue;
        const std::vector<u8>& b = page[0];
        const u8 sig[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
        const u32 first = le32(b, 8), size = le16(b, 12), reserve = le16(b, 26);
        if (!std::equal(sig, sig + 8, b.begin()) || le32(b, 16) != first || le16(b, 20) != size ||
            le16(b, 28) != reserve || le16(b, 22) != (M <= 512 ? 512u : 2048u) || le16(b, 24) != 0xFFFF ||
            le16(b, 30) != 0xFFFF || le16(b, 14) != 0 || le16(page[1], 14) != 0xFFFF) {
            faults.push_back(sk(s) + "header fields");
            continue;
        }
        if (!oddOnes(first) || !oddOnes(size) || !oddOnes(reserve)) faults.push_back(sk(s) + "header parity");
        const UL R = reserve & 0x7FFF;
        if ((first & 0x7FFFFFFF) != N - R - f.fsStart) faults.push_back(sk(s) + "first reserved block");
        u32 wantSize = f.fsStart ? g.mainWords * g.pagesPerBlk : M * g.pagesPerBlk;
        for (u32 code = 15; !f.fsStart && code <= 21; ++code)
            if (wantSize == u32(1) << code) wantSize = code;
        if ((size & 0x7FFF) != (wantSize & 0x7FFF)) faults.push_back(sk(s) + "block size field");
        for (std::size_t i = 0; i < M; ++i)
            if (i != 14 && i != 15 && page[1][i] != b[i]) {
                faults.push_back(sk(s) + "the two copies differ at byte " + std::to_string(i));
                break;
            }
        std::map<UL, UL> entryOf;  // physical -> data block it replaces
        int copies = 0;
        for (UL k = 0; k < entries; ++k) {
            const u32 v = le32(b, 32 + 4 * k);
            const UL p = N - 1 - k;
            const std::string at = sk(s) + "entry " + std::to_string(k) + " (block " + std::to_string(p) + ")";
            if (k >= R || v == 0xFFFFFFFF) {
                if (v != 0xFFFFFFFF) faults.push_back(at + " beyond the reserve");
                else if (k < R && !f.topDown && listed[s].count(p)) faults.push_back(at + " bad but free");
                continue;
            }
            if (v == 0x7FFFFFFF) {
                ++copies;
                if (p != c0 && p != c1) faults.push_back(at + " a map copy the translation does not name");
                continue;
            }
            if (v == 0x7FFFFFFE) {
                if (!listed[s].count(p) && !(f.topDown && listed[s].count(p - 1)))
                    faults.push_back(at + " marked bad, but good");
                continue;
            }
            UL block;
            if (f.fsStart) {
                if (!oddOnes(v)) faults.push_back(at + " parity");
                block = (v & 0x7FFFFFFF) + f.fsStart;
            } else {
                if (!(v & 0x80000000)) faults.push_back(at + " without its flag");
                block = v & 0x7FFFFFFF;
            }
            if (!listed[s].count(block)) faults.push_back(at + " replaces good block " + std::to_string(block));
            if (listed[s].count(p)) faults.push_back(at + " replacement on a bad block");
            entryOf[p] = block;
        }
        if (copies != 2) faults.push_back(sk(s) + std::to_string(copies) + " map copies in the map");
        for (auto& [l, phys] : L.translation) {
            if (l == D || l == D + 1 || l < f.fsStart || phys[s] == l) continue;
            const auto e = entryOf.find(phys[s]);
            if (e == entryOf.end() || e->second != l)
                faults.push_back(sk(s) + "block " + std::to_string(l) + " moved to " + std::to_string(phys[s]) +
                                 " without its map entry");
        }
        if (f.spare)
            for (UL c = 0; c < 2; ++c) {
                const std::vector<u8> main(page[c].begin(), page[c].begin() + std::ptrdiff_t(M));
                const std::vector<u8> want = f.spare(main, S, W);
                if (!std::equal(want.begin(), want.end(), page[c].begin() + std::ptrdiff_t(M)))
                    faults.push_back(sk(s) + "spare area of copy " + std::to_string(c));
            }
    }
}

void fx3Rows(std::vector<SchemeRow>& r) {
    for (UL id : {0x4Cu, 0x8Eu, 0x8Du, 0xD2u, 0xD4u}) {
        SchemeRow row(id);
        row.geo = fx3Geometry();
        const bool ti = id == 0x8D;
        if (ti) row.geo.imgBlocks = 24;
        row.setup = [ti](sim::Host& host, const Geometry& g) {
            UL reserve = g.devBlocks * 24 / 1024;
            if (ti) {
                host.setValue("TI Partition: 1st Image Code Size (blocks)", kTiImg1Blocks);
                host.setValue("TI Partition: 2nd Image Start Block", kTiImg2Start);
                host.setValue("TI Partition: 2nd Image Code Size (blocks)", kTiImg2Blocks);
                host.setValue("TI Partition: FS Image Start Block", kTiFs);
                reserve = 3 * (g.devBlocks - kTiFs) / 128;
            }
            if (g.imgBlocks >= reserve) fx3DeselectTail(host, g.imgBlocks, g.imgBlocks - reserve);
        };
        const UL reserve = ti ? 3 * (row.geo.devBlocks - kTiFs) / 128 : row.geo.devBlocks * 24 / 1024;
        const UL dataBlocks = row.geo.imgBlocks - reserve;
        row.boundaries = {dataBlocks, row.geo.devBlocks - reserve};
        if (ti) row.boundaries.insert(row.boundaries.end(), {kTiImg2Start, kTiFs});
        // This part with the sweep's 16-block image: less than the reserve.
        row.refusal = SchemeRow::Refusal{553, "Image blks below reserved area blks"};
        const Fx3Format f = fx3Format(id);
        row.tables = [f](const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
            fx3Tables(h, L, f, faults);
        };
        r.push_back(row);
    }
}

}  // namespace testkit
