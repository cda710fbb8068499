#include "ImxBch16Rows.h"

#include <bitset>

#include "SchemeHarness.h"

namespace imxbch16 {

namespace {
constexpr UL kFcbCopies = 4;
}  // namespace

std::vector<u8> refBch16(const u8* data, std::size_t n) {
    // g(x) of the t = 16 code over GF(2^13) (x^13 + x^4 + x^3 + x + 1), the
    // product of the minimal polynomials of alpha^1 .. alpha^32.
    static const std::bitset<209> g = imxdbbt::hexBits<209>("1cbbe3f0dbec563b5fb20ff07f7aa45ff026fb378a601cdd0fdd1");
    return imxdbbt::serialRemainder<208>(g, data, n);
}

testkit::Geometry geometry(UC width) {
    testkit::Geometry g;
    g.devBlocks = g.imgBlocks = 64;
    g.pagesPerBlk = 8;  // the table page is 4 pages after the DBBT page of each DBBT block
    g.dataWidth = width;
    g.mainWords = width == 16 ? 2048 : 4096;
    g.spareWords = width == 16 ? 112 : 224;
    return g;
}

testkit::SchemeRow row() {
    testkit::SchemeRow r(kScheme);
    r.geo = geometry();
    r.setup = [](sim::Host& host, const testkit::Geometry& g) { imxdbbt::rowSettings(host, g, kScheme); };
    r.image = [](const testkit::Geometry& g, UL block, std::vector<u8>& bytes) {
        imxdbbt::rowImage(g, block, bytes, kScheme);
    };
    r.boundaries = {8, 8 + (r.geo.imgBlocks - 8) / 4};
    r.tables = [](const testkit::SchemeHarness& h, const testkit::Layout& L, std::vector<std::string>& faults) {
        const testkit::Geometry& g = h.geo;
        const bool x16 = g.dataWidth == 16;
        const std::size_t P = g.pageBytes(), M = std::size_t(g.mainWords) * (g.dataWidth / 8);
        const std::vector<u8> tmpl = imxdbbt::editedPage(h, kFcbCopies, 0);
        // The first socket's chunks judged by the reference decoder.
        imxdbbt::DbbtPageCheck c;
        c.expect = [&](const std::vector<UL>& list, std::vector<u8>& dbbt, std::vector<u8>& table) {
            dbbt = refDbbtPage(tmpl, list.size(), M, x16);
            table = refTablePage(list, P, g.mainWords, x16);
        };
        c.codewords = [x16](const std::vector<u8>& page) { return chunksAreCodewords(page, x16); };
        c.judgeOnce = true;
        imxdbbt::checkDbbtPages(h, L, faults, c);
    };
    return r;
}

}  // namespace imxbch16
