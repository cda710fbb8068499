#include "Imx35BbtRows.h"

#include <utility>

#include "GmpfEccBbtRows.h"
#include "RefRs9.h"
#include "SchemeHarness.h"

namespace imx35bbt {

std::vector<u8> refTablePage(const testkit::Geometry& g, const std::set<UL>& bad, bool mirror, bool swapped) {
    std::vector<u8> page(g.pageBytes(), 0xFF);
    for (UL b : bad) {
        const std::size_t at = b / 4 + 16 * (b / 2048);  // table byte b / 4 in its 528-byte sector
        page[at] = u8(page[at] & ~(3u << (2 * (b % 4))));
    }
    const char* sig = mirror ? "1tbB" : "Bbt0";
    for (std::size_t k = 0; k < 4; ++k) page[512 + k] = u8(sig[k]);
    page[516] = 0x01;
    for (std::size_t k = 0; k < 4 && 528 * (k + 1) <= page.size(); ++k) {
        const std::vector<u8> ecc = ref::rs9Check(&page[528 * k]);
        for (std::size_t j = 0; j < 9; ++j) page[528 * k + 519 + j] = ecc[j];
    }
    if (swapped)
        for (std::size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
    return page;
}

testkit::SchemeRow row() {
    testkit::SchemeRow r(kId);
    r.geo.imgBlocks = r.geo.devBlocks;               // the image is laid out as a copy of the part
    r.setup = gmpfbbt::row(gmpfbbt::kXilinx).setup;  // the same partitions, "BBT Enabled" 0
    r.boundaries = {r.geo.devBlocks / 4, r.geo.devBlocks / 2, r.geo.devBlocks - r.geo.devBlocks / 8};
    // The main table is programmed first; an image that ends below it is refused with the range error.
    r.pageRefusal = testkit::SchemeRow::Refusal{40, ""};
    r.tables = [](const testkit::SchemeHarness& h, const testkit::Layout& L, std::vector<std::string>& faults) {
        const testkit::BadSets listed = h.listedBad();
        const bool swapped = h.geo.dataWidth == 16 && h.host.JobOptionGet(8) == 0;
        gmpfbbt::checkTablePages(h, L, faults, true, false, [&](int s, bool mirror, const testkit::PageSource&) {
            return refTablePage(h.geo, listed[size_t(s)], mirror, swapped);
        });
    };
    return r;
}

}  // namespace imx35bbt
