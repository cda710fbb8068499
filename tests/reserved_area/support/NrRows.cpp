#include "NrRows.h"

#include <string>

namespace testkit {

namespace {
std::string sk(int s) { return "socket index " + std::to_string(s) + ": "; }
}  // namespace

Geometry nrGeometry(UC width) {
    Geometry g;
    g.devBlocks = 4096;
    g.imgBlocks = 48;
    g.pagesPerBlk = 64;
    g.maxBadBlks = 16;
    g.dataWidth = width;
    g.mainWords = 2048 / (width / 8);
    g.spareWords = 64 / (width / 8);
    return g;
}

UL nrNext(const Geometry& g, const NrSettings& nr) { return nr.next ? nr.next : g.devBlocks; }

void setNrSettings(sim::Host& host, const Geometry& g, const NrSettings& nr) {
    if (nr.bootRom) {
        host.setValue("RBA area: Number of blocks", nr.n);
        host.setValue("Reserved block direction", nr.down ? 1 : 0);
        host.setValue("RBA area: Start block", nrNext(g, nr) - nr.n);
        return;
    }
    host.setValue("MON: Number of Reserved blocks", nr.n);
    if (nr.next) host.setValue("MON: Next Block of Reserved Area", nr.next);
    host.setValue("Spare area", nr.spareArea);
    host.setValue("MON: Force filling FF to reserved bad block tables", nr.forceFF);
}

void nrTables(const SchemeHarness& h, const Layout& L, const NrSettings& nr, std::vector<std::string>& faults) {
    const Geometry& g = h.geo;
    const BadSets listed = h.listedBad();
    const bool bus16 = g.dataWidth == 16;
    const UL ppb = g.pagesPerBlk, next = nrNext(g, nr), lo = next - nr.n;
    const UL mainBytes = 2048, tail = 4 * nr.n + 4;
    // The image's last page of block 0, with the harness's edits.
    const std::size_t pageBytes = g.pageBytes();
    std::vector<u8> block0(ppb * pageBytes);
    SchemeHarness::imageBytes(block0.data(), block0.size(), 0);
    if (h.editImage) h.editImage(0, block0);
    const std::vector<u8> image(block0.end() - std::ptrdiff_t(pageBytes), block0.end());
    auto inReserve = [&](UL b) { return b >= lo && b < next; };
    for (UL b : L.selected)
        if (inReserve(b)) faults.push_back("reserve block " + std::to_string(b) + " is selected");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s)) || (h.failedMask() & (1u << s))) continue;
        const auto t0 = L.translation.find(0);
        const PageSource* p = nullptr;
        if (t0 != L.translation.end()) {
            auto w = L.phys[s].find(t0->second[s]);
            if (w != L.phys[s].end())
                for (auto& bw : w->second)
                    if (bw.logical == 0 && bw.pages.size() == ppb && bw.pages[ppb - 1].kind == PageSource::Generated)
                        p = &bw.pages[ppb - 1];
        }
        if (!p) {
            faults.push_back(sk(s) + "no table page");
            continue;
        }
        const std::vector<u8>& b = p->bytes;
        // Byte o of the 8-bit layout; on the 16-bit bus each word's bytes stand high first.
        auto at = [&](UL o) { return b[bus16 ? o ^ 1 : o]; };
        auto field = [&](UL o) { return UL(at(o) | at(o + 1) << 8); };
        if (at(0) != 'N' || at(1) != 'R') faults.push_back(sk(s) + "no NR signature");
        if (field(2) != listed[s].size())
            faults.push_back(sk(s) + "count " + std::to_string(field(2)) + ", listed " +
                             std::to_string(listed[s].size()));
        UL o = 4, rank = 0;
        for (UL bad : listed[s]) {
            ++rank;
            const UL eb = field(o), r = field(o + 2);
            o += 4;
            if (eb != bad)
                faults.push_back(sk(s) + "entry names " + std::to_string(eb) + ", listed " + std::to_string(bad));
            UL want = 0xFFFF;
            if (!inReserve(bad)) {
                // The rank-th block not listed from the reserve's top down (or its start up).
                UL q = nr.down ? next : lo - 1;
                for (UL k = 0; k < rank;) {
                    q = nr.down ? q - 1 : q + 1;
                    if (!listed[s].count(q)) ++k;
                }
                want = q;
                if (!inReserve(q))
                    faults.push_back(sk(s) + "block " + std::to_string(bad) + " replaced outside the reserve");
                auto t = L.translation.find(bad);
                if (t != L.translation.end() && t->second[s] != q)
                    faults.push_back(sk(s) + "logical " + std::to_string(bad) + " translated to " +
                                     std::to_string(t->second[s]) + ", its replacement is " + std::to_string(q));
            }
            if (r != want)
                faults.push_back(sk(s) + "block " + std::to_string(bad) + " replaced by " + std::to_string(r) +
                                 " in the table, not " + std::to_string(want));
        }
        for (; o < tail; ++o)
            if (at(o) != 0xFF) {
                faults.push_back(sk(s) + "byte " + std::to_string(o) + " after the entries is not 0xFF");
                break;
            }
        for (UL i = tail; i < b.size(); ++i) {
            bool code = false;
            for (auto [first, last] : nr.codeFields) code |= i >= mainBytes + first && i <= mainBytes + last;
            if (!code && b[i] != image[i]) {
                faults.push_back(sk(s) + "byte " + std::to_string(i) + " is not the image's");
                break;
            }
        }
        for (auto& [blk, phys] : L.translation)
            if (!listed[s].count(blk) && phys[s] != blk)
                faults.push_back(sk(s) + "good block " + std::to_string(blk) + " moved to " + std::to_string(phys[s]));
    }
}

void nrRows(std::vector<SchemeRow>& r) {
    const std::vector<std::pair<UL, UL>> code6{{40, 63}}, bch{{32, 61}}, onDie{{8, 15}, {24, 31}, {40, 47}, {56, 63}};
    auto row = [&](UL id, UC width, NrSettings nr) {
        SchemeRow x(id);
        x.geo = nrGeometry(width);
        x.setup = [nr](sim::Host& host, const Geometry& g) { setNrSettings(host, g, nr); };
        x.tables = [nr](const SchemeHarness& h, const Layout& L, std::vector<std::string>& f) {
            nrTables(h, L, nr, f);
        };
        const UL next = nrNext(x.geo, nr);
        x.boundaries = {next - nr.n, next};
        x.refusal = SchemeRow::Refusal{553, "Only Large page devices supportted by this BBM now"};
        return x;
    };
    // N one below the allowance: the patterns give N and N + 1 listed blocks
    // (the scheme's own refusal) and N + 2 (the base's).
    NrSettings mon{.codeFields = code6};
    mon.forceFF = 1;
    r.push_back(row(0x6C, 8, mon));
    NrSettings atmel{.codeFields = code6};
    atmel.next = 40;  // the reserve 25 to 39 among the image's blocks
    r.push_back(row(0xC9, 16, atmel));
    r.push_back(row(0xF8, 16, NrSettings{.codeFields = bch}));
    NrSettings boot{.bootRom = true, .down = false, .codeFields = bch};
    boot.next = 4015;  // the reserve 4000 to 4014, counted up
    r.push_back(row(0xE1, 8, boot));
    r.push_back(row(0xE6, 8, NrSettings{.codeFields = onDie}));
    NrSettings v2{.codeFields = code6};
    v2.next = 2000;
    r.push_back(row(0xE9, 16, v2));
    SchemeRow bbt = row(0x11E, 8, NrSettings{.codeFields = code6});
    bbt.boundaries.push_back(4015);  // block 4015 must be good
    r.push_back(bbt);
}

}  // namespace testkit
