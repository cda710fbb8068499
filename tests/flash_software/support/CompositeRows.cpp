#include "CompositeRows.h"

#include <map>
#include <string>

#include "FlashSoftwareRows.h"
#include "Fx3Rows.h"

namespace testkit {

namespace {
std::string sk(int s) { return "socket " + std::to_string(s) + ": "; }
u32 le32(const std::vector<u8>& b, std::size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}
}  // namespace

Geometry fx4Geometry() {
    Geometry g = fx3Geometry();
    g.imgBlocks = g.devBlocks;
    return g;
}

void fx4Settings(sim::Host& host, const Geometry& g, UL fxStart, UL offset) {
    const UL part[3][3] = {{0, 31, 24}, {32, fxStart - 1, (fxStart - 32) * 3 / 4}, {fxStart, g.devBlocks - 1, 0}};
    host.setValue("QMP Max Partitions", 3);
    host.setValue("QMP Data Offset", offset * g.pagesPerBlk * (g.mainWords + g.spareWords));
    for (int p = 0; p < 3; ++p) {
        const std::string n = "QMP Partition " + std::to_string(p);
        host.setValue(n + " Start", part[p][0]);
        host.setValue(n + " End", part[p][1]);
        host.setValue(n + " Length", p == 2 ? part[p][1] - part[p][0] + 1 - offset : part[p][2]);
    }
    // The inner area: reserve (N - A) x 24 / 1024, map copies right after its data.
    const UL n = g.devBlocks - fxStart, dx = g.imgBlocks - fxStart - n * 24 / 1024;
    fx3DeselectTail(host, g.imgBlocks, fxStart + dx);
}

void compositeFxTables(const SchemeHarness& h, const Layout& L, UL base, UL areaEnd, UL dataFrom, UL x,
                       std::vector<std::string>& faults) {
    const Geometry& g = h.geo;
    const BadSets listed = h.listedBad();
    const UL W = g.dataWidth / 8, M = g.mainWords * W, n = areaEnd - base, R = n * 24 / 1024;
    const u8 sig[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (sockFailed(h, L, s)) continue;
        std::vector<u8> page[2];
        for (UL c = 0; c < 2; ++c) {
            const Layout::BlockWrite* w = writeOf(L, s, x + c);
            if (!w || w->pages.empty() || w->pages[0].kind != PageSource::Generated) {
                faults.push_back(sk(s) + "no map page in copy " + std::to_string(c));
                break;
            }
            page[c] = w->pages[0].bytes;
            if (!std::equal(sig, sig + 8, page[c].begin() + std::ptrdiff_t(M)))
                faults.push_back(sk(s) + "spare signature of copy " + std::to_string(c));
            if (W == 1) {  // the two copies of the first sector's code stay
                const std::vector<u8> code = fx3V41Code(page[c].data());
                for (UL at : {8u, 12u})
                    if (!std::equal(code.begin(), code.begin() + 3, page[c].begin() + std::ptrdiff_t(M + at)))
                        faults.push_back(sk(s) + "sector code at spare " + std::to_string(at));
            }
            if (W == 2)
                for (std::size_t i = 0; i + 1 < page[c].size(); i += 2) std::swap(page[c][i], page[c][i + 1]);
        }
        if (page[1].empty()) continue;
        // Entries from the area's last block down: 0x80000000 + the data
        // block (area numbers) replaced there, 0x7FFFFFFF a map copy.
        std::map<UL, UL> entryOf;  // outer physical -> outer-numbered area block it replaces
        for (UL k = 0; k < R; ++k) {
            const u32 v = le32(page[0], 32 + 4 * k);
            const UL p = areaEnd - 1 - k;
            const std::string at = sk(s) + "entry " + std::to_string(k) + " (block " + std::to_string(p) + ")";
            if (v == 0xFFFFFFFF || v == 0x7FFFFFFF || v == 0x7FFFFFFE) continue;
            if (!(v & 0x80000000)) faults.push_back(at + " without its flag");
            const UL block = (v & 0x7FFFFFFF) + base;
            if (!listed[s].count(block)) faults.push_back(at + " replaces good block " + std::to_string(block));
            if (listed[s].count(p)) faults.push_back(at + " replacement on a bad block");
            entryOf[p] = block;
        }
        for (auto& [l, phys] : L.translation) {
            if (l < dataFrom || l >= x) continue;
            const UL own = l - (dataFrom - base);  // the device block the area's numbering gives
            if (phys[s] == own) continue;
            const auto e = entryOf.find(phys[s]);
            if (e == entryOf.end() || e->second != own)
                faults.push_back(sk(s) + "block " + std::to_string(l) + " moved to " + std::to_string(phys[s]) +
                                 " without its map entry");
        }
    }
}

void compositeRows(std::vector<SchemeRow>& r) {
    SchemeRow fx4(0x117);
    fx4.geo = fx4Geometry();
    fx4.setup = [](sim::Host& host, const Geometry& g) { fx4Settings(host, g); };
    const UL x = fx4.geo.imgBlocks - (fx4.geo.devBlocks - 64) * 24 / 1024;
    fx4.boundaries = {32, 64, x, x + 2};
    fx4.refusal = SchemeRow::Refusal{553, "Only 2048 page devices supportted by this BBM now"};
    fx4.tables = [x](const SchemeHarness& h, const Layout& L, std::vector<std::string>& f) {
        compositeFxTables(h, L, 64, h.geo.devBlocks, 64, x, f);
    };
    r.push_back(fx4);
}

Geometry monFxGeometry(UC width) {
    Geometry g = fx3Geometry(2048, width);
    g.imgBlocks = g.devBlocks;
    return g;
}

void monFxSettings(sim::Host& host, const Geometry& g, UL m, UL r) {
    host.setValue("MONFX41_MIX: Monahans blocks", m);
    host.setValue("MON: Number of Reserved blocks", r);
    host.setValue("Spare area", 1);
    // The Monahans reserve is the last r blocks, whatever an earlier job set.
    host.setValue("MON: Next Block of Reserved Area", g.devBlocks);
    host.setValue("MON: Force filling FF to reserved bad block tables", 0);
    fx3DeselectTail(host, g.imgBlocks, monFxMapBlock(g, m, r));
}

UL monFxMapBlock(const Geometry& g, UL m, UL r) {
    const UL n = g.devBlocks - r - m;
    return g.imgBlocks - r - n * 24 / 1024;
}

void monFxRows(std::vector<SchemeRow>& rows) {
    SchemeRow mon(0xEC);
    mon.geo = monFxGeometry(8);
    mon.setup = [](sim::Host& host, const Geometry& g) { monFxSettings(host, g, 6, 5); };
    const UL end = mon.geo.devBlocks - 5, x = monFxMapBlock(mon.geo, 6, 5);
    mon.boundaries = {6, x, end};
    mon.refusal = SchemeRow::Refusal{553, "Only 2048 page devices supportted by this BBM now"};
    mon.tables = [end, x](const SchemeHarness& h, const Layout& L, std::vector<std::string>& f) {
        compositeFxTables(h, L, 6, end, 6, x, f);
    };
    rows.push_back(mon);
}

}  // namespace testkit
