#include "GmpfEccBbtRows.h"

#include <string>
#include <utility>

#include "RefParity.h"
#include "SchemeHarness.h"

namespace gmpfbbt {

namespace {
// Code bytes from bit 7 down: Xilinx's V (even parities in bits 0-11, odd in
// 12-23), complemented when the chunk has an even number of one bits;
// MPC8313's pairs, always complemented.
const std::vector<const char*> kXilinxBits = {
    "!P0.7 !P0.6 !P0.5 !P0.4 !P0.3 !P0.2 !P0.1 !P0.0",
    "!P1.3 !P1.2 !P1.1 !P1.0 !P0.11 !P0.10 !P0.9 !P0.8",
    "!P1.11 !P1.10 !P1.9 !P1.8 !P1.7 !P1.6 !P1.5 !P1.4",
};
const std::vector<const char*> kMpc8313Bits = {
    "~P1.6 ~P0.6 ~P1.5 ~P0.5 ~P1.4 ~P0.4 ~P1.3 ~P0.3",
    "~P1.10 ~P0.10 ~P1.9 ~P0.9 ~P1.8 ~P0.8 ~P1.7 ~P0.7",
    "~P1.2 ~P0.2 ~P1.1 ~P0.1 ~P1.0 ~P0.0 ~P1.11 ~P0.11",
};

struct Fields {
    std::size_t signature, ecc;
};
Fields fieldsOf(UL id) { return id == kXilinx ? Fields{2056, 2100} : Fields{523, 518}; }


void rowSettings(sim::Host& host, const testkit::Geometry& g) {
    const UL d = g.devBlocks;
    const UL part[3][3] = {{0, d / 4 - 1, d * 3 / 16}, {d / 4, d / 2 - 1, d * 3 / 16}, {d / 2, d - 1, d / 8}};
    for (UL n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        const bool used = n <= 3;
        host.setValue(p + " Start", used ? part[n - 1][0] : 0xFFFFFFFFu);
        host.setValue(p + " End", used ? part[n - 1][1] : 0xFFFFFFFFu);
        host.setValue(p + " Length", used ? part[n - 1][2] : 0);
    }
    host.setValue("BBT Enabled", 0);
}
}  // namespace

const testkit::PageSource* generatedAt(const testkit::Layout& L, int s, UL phys, UL logical) {
    auto it = L.phys[s].find(phys);
    if (it == L.phys[s].end()) return nullptr;
    for (auto& w : it->second)
        if (w.logical == logical && !w.pages.empty() && w.pages[0].kind == testkit::PageSource::Generated)
            return &w.pages[0];
    return nullptr;
}

void checkTablePages(const testkit::SchemeHarness& h, const testkit::Layout& L, std::vector<std::string>& faults,
                     bool withMirror, bool walkOptional, const WantPage& want) {
    const UL d = h.geo.devBlocks;
    const u16 failed = h.failedMask();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s)) || (failed & (1u << s))) continue;
        for (const bool mirror : {false, true}) {
            if (mirror && !withMirror) continue;
            const UL logical = mirror ? d - 2 : d - 1;
            const std::string who = "socket index " + std::to_string(s) + (mirror ? " mirror" : " main table");
            const auto t = L.translation.find(logical);
            if (t == L.translation.end()) {
                if (!walkOptional) faults.push_back(who + ": table block not walked");
                continue;
            }
            const testkit::PageSource* got = generatedAt(L, s, t->second[size_t(s)], logical);
            if (!got) {
                faults.push_back(who + ": no generated page 0");
                continue;
            }
            if (got->bytes != want(s, mirror, *got))
                faults.push_back(who + ": page differs from the socket's bad blocks");
        }
    }
}

std::vector<u8> refCode(UL id, const u8* data) {
    const ref::BlockParity p = ref::blockParity(data, 512, 1, false);
    return ref::pack(p, id == kXilinx ? kXilinxBits : kMpc8313Bits);
}

std::vector<u8> refTablePage(UL id, const testkit::Geometry& g, const std::set<UL>& bad, bool mirror) {
    std::vector<u8> page(g.pageBytes(), 0xFF);
    for (UL b : bad) page[b / 4] = u8(page[b / 4] & ~(3u << (2 * (b % 4))));
    const Fields f = fieldsOf(id);
    const char* sig = mirror ? "1tbB" : "Bbt0";
    for (int k = 0; k < 4; ++k) page[f.signature + std::size_t(k)] = u8(sig[k]);
    page[f.signature + 4] = 1;
    if (g.dataWidth == 16)
        for (std::size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
    for (std::size_t j = 0; j < page.size() / 512; ++j) {
        const std::vector<u8> code = refCode(id, &page[512 * j]);
        for (std::size_t k = 0; k < 3; ++k) page[f.ecc + 3 * j + k] = code[k];
    }
    return page;
}

testkit::Geometry tableGeometry(UL id, UL blocks, UC width) {
    testkit::Geometry g;
    g.devBlocks = g.imgBlocks = blocks;
    g.dataWidth = width;
    const UL main = id == kXilinx ? 2048 : 512, spare = id == kXilinx ? 64 : 16;
    g.mainWords = main / (width / 8);
    g.spareWords = spare / (width / 8);
    return g;
}

testkit::SchemeRow row(UL id) {
    testkit::SchemeRow r(id);
    r.geo = tableGeometry(id);
    r.setup = rowSettings;
    if (id == kMpc8313) r.partMarkOffset = 5;  // small pages: the mark descriptor checks the sixth spare byte
    r.boundaries = {r.geo.devBlocks / 4, r.geo.devBlocks / 2, r.geo.devBlocks - r.geo.devBlocks / 8};
    r.refusal = testkit::SchemeRow::Refusal{
        553, id == kXilinx ? "BBT Enabled 0 needs 2048 + 64-byte pages and at most 8224 blocks: the table page "
                             "does not fit this part."
                           : "BBT Enabled 0 needs 512 + 16-byte pages and at most 2072 blocks: the table page "
                             "does not fit this part."};
    r.tables = [id](const testkit::SchemeHarness& h, const testkit::Layout& L, std::vector<std::string>& faults) {
        const testkit::BadSets listed = h.listedBad();
        checkTablePages(h, L, faults, true, false, [&](int s, bool mirror, const testkit::PageSource&) {
            return refTablePage(id, h.geo, listed[size_t(s)], mirror);
        });
    };
    return r;
}

}  // namespace gmpfbbt
