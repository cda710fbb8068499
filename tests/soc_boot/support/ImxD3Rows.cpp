#include "ImxD3Rows.h"

#include <string>

#include "ImxDbbtRows.h"
#include "SchemeHarness.h"

namespace imxd3 {

namespace {
void store32(std::vector<u8>& p, std::size_t at, u32 v) {
    for (int k = 0; k < 4; ++k) p[at + std::size_t(k)] = u8(v >> (8 * k));
}
}  // namespace

void putTemplate(std::vector<u8>& page) {
    const char* sig = "DBBT";
    for (std::size_t k = 0; k < 4; ++k) page[16 + k] = u8(sig[k]);
}

std::vector<u8> refDbbtPage(std::vector<u8> page, std::size_t listed, std::size_t mainBytes, bool x16) {
    store32(page, 28, u32((4 * listed + mainBytes - 1) / mainBytes));
    imxdbbt::codeChunks(page, kMeta);
    if (x16) imxdbbt::swapPairs(page);
    return page;
}

std::vector<u8> refTablePage(const std::vector<UL>& bad, std::size_t pageBytes, std::size_t mainWords, bool x16) {
    std::vector<u8> page(pageBytes, 0xFF);
    if (!bad.empty()) {
        page[0] = 0;
        page[mainWords] = 0xFF;
        for (std::size_t i = 12; i < 16; ++i) page[i] = 0;
        store32(page, 16, u32(bad.size()));
        for (std::size_t k = 0; k < bad.size(); ++k) store32(page, 20 + 4 * k, bad[k]);
    }
    imxdbbt::codeChunks(page, kMeta);
    if (x16) imxdbbt::swapPairs(page);
    return page;
}

std::vector<u8> markerPage(std::size_t pageBytes) {
    std::vector<u8> page(pageBytes, 0xFF);
    const char* m = "iwlufmbp";
    for (std::size_t i = 0; i < 8; ++i) page[8 + i] = u8(m[i]);
    return page;
}

Boot boot(const testkit::Geometry& g) { return g.imgBlocks >= 32 ? Boot{kFcbCopies, kFwStart} : Boot{4, 8}; }

void rowSettings(sim::Host& host, const testkit::Geometry& g) {
    const Boot b = boot(g);
    imxdbbt::rowParts(host, g, b.fwStart, false);
    if (b.fwStart != kFwStart) {
        host.setValue("iMX FCB Copies", b.fcbCopies);
        host.setValue("iMX FW Starting Block #", b.fwStart);
    }
    host.setValue("iMX DBBT Create?", 1);
}

void rowImage(const testkit::Geometry& g, UL block, std::vector<u8>& bytes) {
    const std::size_t P = g.pageBytes();
    if (bytes.size() < P || (block != 0 && block != boot(g).fcbCopies)) return;
    std::vector<u8> page(bytes.begin(), bytes.begin() + std::ptrdiff_t(P));
    if (block == 0) imxdbbt::putFcb(page, 0x5A);
    else putTemplate(page);
    std::copy(page.begin(), page.end(), bytes.begin());
}

testkit::SchemeRow row() {
    testkit::SchemeRow r(kScheme);
    r.geo.imgBlocks = r.geo.devBlocks;
    r.geo.pagesPerBlk = 8;  // the table page is page 4 of each DBBT block
    r.setup = [](sim::Host& host, const testkit::Geometry& g) { rowSettings(host, g); };
    r.image = [](const testkit::Geometry& g, UL block, std::vector<u8>& bytes) { rowImage(g, block, bytes); };
    r.boundaries = {kFwStart, kFwStart + (r.geo.imgBlocks - kFwStart) / 4};
    r.tables = [](const testkit::SchemeHarness& h, const testkit::Layout& L, std::vector<std::string>& faults) {
        const testkit::Geometry& g = h.geo;
        const bool x16 = g.dataWidth == 16;
        const std::size_t P = g.pageBytes(), M = std::size_t(g.mainWords) * (g.dataWidth / 8);
        const Boot b = boot(g);
        const std::vector<u8> tmpl = imxdbbt::editedPage(h, b.fcbCopies, 0);
        imxdbbt::DbbtPageCheck c;
        c.expect = [&](const std::vector<UL>& list, std::vector<u8>& dbbt, std::vector<u8>& table) {
            dbbt = refDbbtPage(tmpl, list.size(), M, x16);
            table = refTablePage(list, P, g.mainWords, x16);
        };
        c.codewords = [x16](const std::vector<u8>& page) { return imxdbbt::chunksAreCodewords(page, x16, kMeta); };
        c.emptyTableCoded = true;
        c.fcbCopies = b.fcbCopies;
        c.fwStart = b.fwStart;
        imxdbbt::checkDbbtPages(h, L, faults, c);
    };
    return r;
}

}  // namespace imxd3
