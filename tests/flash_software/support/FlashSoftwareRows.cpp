#include "FlashSoftwareRows.h"

#include <algorithm>
#include <string>

namespace testkit {

namespace {
std::string sk(int s) { return "socket index " + std::to_string(s) + ": "; }
u32 le32(const std::vector<u8>& b, std::size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}
// CRC-32 of IEEE 802.3, bit by bit.
u32 crc32Bitwise(const u8* d, std::size_t n) {
    u32 r = 0xFFFFFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        r ^= d[i];
        for (int k = 0; k < 8; ++k) r = r & 1 ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    }
    return ~r;
}
}  // namespace

// The pages logical `block` got on socket s, or null.
const Layout::BlockWrite* writeOf(const Layout& L, int s, UL block) {
    auto t = L.translation.find(block);
    if (t == L.translation.end()) return nullptr;
    auto p = L.phys[s].find(t->second[s]);
    if (p == L.phys[s].end()) return nullptr;
    for (auto& w : p->second)
        if (w.logical == block) return &w;
    return nullptr;
}
bool sockFailed(const SchemeHarness& h, const Layout& L, int s) {
    return !(L.activeMask & (1u << s)) || (h.failedMask() & (1u << s));
}

void harnessImage(sim::Host& host, const Geometry& g) {
    std::vector<u8> img(std::size_t(g.imgBlocks) * g.pagesPerBlk * g.pageBytes());
    SchemeHarness::imageBytes(img.data(), img.size(), 0);
    host.setImage(std::move(img));
}

void dlHeaderTables(const SchemeHarness& h, const Layout& L, UL headerFromEnd, std::vector<std::string>& faults) {
    if (h.geo.dataWidth != 8) return;  // the 16-bit page orders are checked by the schemes' own tests
    const BadSets listed = h.listedBad();
    const UL dev = h.geo.devBlocks, header = h.geo.imgBlocks - headerFromEnd, main = h.geo.mainWords;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (sockFailed(h, L, s)) continue;
        const Layout::BlockWrite* w = writeOf(L, s, header);
        if (!w || w->pages.empty() || w->pages[0].kind != PageSource::Generated) {
            faults.push_back(sk(s) + "no header page");
            continue;
        }
        const UL hdrPhys = L.translation.at(header)[s];
        std::vector<u8> b(w->pages[0].bytes.begin(), w->pages[0].bytes.begin() + main);
        const UL reserve = le32(b, 28), len = 48 + 4 * reserve;
        if (std::string(b.begin(), b.begin() + 8) != "dBBM5.00" || le32(b, 24) != dev - reserve || len > main) {
            faults.push_back(sk(s) + "header fields");
            continue;
        }
        const u32 crc = le32(b, 44);
        for (int i = 44; i < 48; ++i) b[std::size_t(i)] = 0;
        if (crc32Bitwise(b.data(), len) != crc) faults.push_back(sk(s) + "header CRC");
        const UL next = le32(b, 36) & 0xFFFFFF;
        std::map<UL, UL> entryOf;  // physical block -> entry
        int flagged = 0;
        for (UL p = dev - reserve; p < dev; ++p) {
            const u32 v = le32(b, 44 + 4 * (dev - p));
            entryOf[p] = v;
            if (v == 0xFFFFFFFF) continue;
            if (v >> 28 == 1) {
                ++flagged;
                if ((v & 0x0FFFFFFF) != p || (p != hdrPhys && p != next))
                    faults.push_back(sk(s) + "header entry of block " + std::to_string(p));
                continue;
            }
            if (!listed[s].count(v)) faults.push_back(sk(s) + "entry of " + std::to_string(p) + " names a good block");
            auto t = L.translation.find(v);
            if (v != p && t != L.translation.end() && t->second[s] != p)
                faults.push_back(sk(s) + "block " + std::to_string(v) + " not translated to its entry's block");
        }
        if (flagged != 2 || (entryOf[hdrPhys] >> 28) != 1) faults.push_back(sk(s) + "header blocks in the map");
        for (auto& [blk, phys] : L.translation) {
            if (blk == header || phys[s] == blk) continue;
            auto e = entryOf.find(phys[s]);
            if (e == entryOf.end() || e->second != blk)
                faults.push_back(sk(s) + "block " + std::to_string(blk) + " moved to " + std::to_string(phys[s]) +
                                 " without its map entry");
        }
    }
}

void bbfiTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    const Geometry& g = h.geo;
    const UL dev = g.devBlocks, logical = dev - g.maxBadBlks - 1, main = g.mainWords * (g.dataWidth / 8);
    const UL k = main / 2;
    if (!L.translation.count(logical)) return;  // a short image has no BBFI block
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (sockFailed(h, L, s)) continue;
        const Layout::BlockWrite* w = writeOf(L, s, logical);
        const auto& img = h.host.image();
        const std::vector<u8> first(img.begin(),
                                    img.begin() + std::ptrdiff_t(std::min<std::size_t>(img.size(), g.pageBytes())));
        if (!w || w->pages[0].kind != PageSource::Generated || w->pages[0].bytes != first) {
            faults.push_back(sk(s) + "BBFI page 0 is not the image's first page");
            continue;
        }
        auto slot = [&](UL i) -> long {
            const UL page = 1 + i / k;
            if (page >= w->pages.size() || w->pages[page].kind != PageSource::Generated) return -1;
            const auto& b = w->pages[page].bytes;
            return long(b[2 * (i % k)] | b[2 * (i % k) + 1] << 8);
        };
        for (UL j = 0; j < dev; ++j) {
            const long e = slot(1 + j);
            if (e < 0) {
                faults.push_back(sk(s) + "no table page for block " + std::to_string(j));
                break;
            }
            if ((e == 0xFFFF) == bool(listed[s].count(j)))
                faults.push_back(sk(s) + "entry of block " + std::to_string(j));
            auto t = L.translation.find(j);
            if (j != logical && t != L.translation.end() && t->second[s] != (e == 0xFFFF ? j : UL(e)))
                faults.push_back(sk(s) + "block " + std::to_string(j) + " not translated as its entry says");
        }
    }
}

void flashSoftwareRows(std::vector<SchemeRow>& r) {
    SchemeRow sam(0x10);
    sam.geo.imgBlocks = sam.geo.devBlocks - sam.geo.maxBadBlks;  // the image reaches the BBFI block
    sam.setup = harnessImage;
    // Image page g + 1 at logical page g; a read keeps logical page g at g.
    sam.imageOffset = [](const SchemeHarness& h, UL block, UL page) {
        return (u64(block) * h.geo.pagesPerBlk + page + 1) * h.geo.pageBytes();
    };
    sam.readKeepsBasePlace = true;
    sam.partMarkOffset = 2;
    sam.boundaries = {sam.geo.devBlocks - sam.geo.maxBadBlks};
    sam.tables = bbfiTables;
    r.push_back(sam);
    auto maxAllowed = [](sim::Host& host, const Geometry& g) { host.setValue("BB: max allowed", g.maxBadBlks); };
    for (UL id : {0xCEu, 0xD0u}) {
        SchemeRow v33(id);
        v33.setup = maxAllowed;
        v33.boundaries = {v33.geo.devBlocks - v33.geo.maxBadBlks - 2, v33.geo.devBlocks - v33.geo.maxBadBlks};
        if (id == 0xD0) v33.pageRefusal = SchemeRow::Refusal{553, "Page size note supported yet!\n"};
        v33.tables = [](const SchemeHarness& h, const Layout& L, std::vector<std::string>& f) {
            dlHeaderTables(h, L, 2, f);
        };
        r.push_back(v33);
    }
    SchemeRow tera(0x107);
    tera.setup = [maxAllowed](sim::Host& host, const Geometry& g) {
        maxAllowed(host, g);
        host.setValue("ECC store from", 32);
    };
    tera.tables = [](const SchemeHarness& h, const Layout& L, std::vector<std::string>& f) {
        dlHeaderTables(h, L, 1, f);
    };
    tera.boundaries = {tera.geo.devBlocks - tera.geo.maxBadBlks - 2, tera.geo.devBlocks - tera.geo.maxBadBlks};
    tera.pageRefusal = SchemeRow::Refusal{545, ""};
    r.push_back(tera);
}

}  // namespace testkit
