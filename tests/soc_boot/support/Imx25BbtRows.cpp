#include "Imx25BbtRows.h"

#include <string>
#include <utility>

#include "GmpfEccBbtRows.h"
#include "RefRs9.h"
#include "SchemeHarness.h"

namespace imx25bbt {

const std::vector<u8> kMainEcc = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
const std::vector<u8> kMirrorEcc = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};


std::vector<u8> refTablePage(const testkit::Geometry& g, const std::set<UL>& bad, bool mirror) {
    std::vector<u8> page(g.pageBytes(), 0xFF);
    const UL d = g.devBlocks;
    for (UL b : bad) {
        if (b >= d) continue;
        const std::size_t at = b / 4 + 16 * (b / 2048);
        page[at] = u8(page[at] & ~(3u << (2 * (b % 4))));
    }
    const char* sig = mirror ? "1tbB" : "Bbt0";
    for (std::size_t k = 0; k < 4; ++k) page[512 + k] = u8(sig[k]);
    page[516] = 0x01;
    const std::vector<u8>& empty = mirror ? kMirrorEcc : kMainEcc;
    for (std::size_t k = 0; k < 9; ++k) page[519 + k] = empty[k];
    if (g.dataWidth == 16)
        for (std::size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
    const std::size_t sectors = (d + 3) / 4 > 512 ? 2 : 1;
    for (std::size_t k = 0; k < sectors; ++k) {
        const std::vector<u8> ecc = ref::rs9Check(&page[528 * k]);
        for (std::size_t j = 0; j < 9; ++j) page[528 * k + 519 + j] = ecc[j];
    }
    return page;
}

std::array<UL, 4> tableBlocks(UL devBlocks, const std::set<UL>& bad) {
    std::array<UL, 4> at{};
    UL q = devBlocks;
    for (auto& b : at) {
        do --q;
        while (bad.count(q));
        b = q;
    }
    return at;
}

testkit::SchemeRow row(testkit::SchemeRow r) {
    // Where the image ends below the device's top (this part in the sweep) the
    // table partition ends with it, below the blocks the table is read back from.
    r.refusal = testkit::SchemeRow::Refusal{
        553, "The table partition (partition 2) ends at block 15; it must end at the last block, 4095."};
    r.tables = [](const testkit::SchemeHarness& h, const testkit::Layout& L, std::vector<std::string>& faults) {
        const testkit::BadSets listed = h.listedBad();
        const UL d = h.geo.devBlocks;
        gmpfbbt::checkTablePages(h, L, faults, true, false, [&](int s, bool mirror, const testkit::PageSource&) {
            return refTablePage(h.geo, listed[size_t(s)], mirror);
        });
        const u16 failed = h.failedMask();
        const std::vector<u8> erased(h.geo.pageBytes(), 0xFF);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!(L.activeMask & (1u << s)) || (failed & (1u << s))) continue;
            const std::array<UL, 4> want = tableBlocks(d, listed[size_t(s)]);
            for (UL n = 0; n < 4; ++n) {
                const UL logical = d - 1 - n;
                const std::string who = "socket index " + std::to_string(s) + " block " + std::to_string(logical);
                const auto t = L.translation.find(logical);
                if (t == L.translation.end() || t->second[size_t(s)] != want[n]) {
                    faults.push_back(who + ": not on the socket's good block " + std::to_string(want[n]));
                    continue;
                }
                if (n >= 2) continue;  // image blocks
                const auto at = L.phys[size_t(s)].find(want[n]);
                if (at == L.phys[size_t(s)].end()) continue;
                for (const auto& w : at->second)
                    for (UL p = 1; p < w.pages.size(); ++p)
                        if (w.logical == logical &&
                            (w.pages[p].kind != testkit::PageSource::Generated || w.pages[p].bytes != erased))
                            faults.push_back(who + " page " + std::to_string(p) + ": not written erased");
            }
        }
    };
    return r;
}

}  // namespace imx25bbt
