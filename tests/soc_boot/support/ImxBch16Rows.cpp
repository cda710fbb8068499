#include "ImxBch16Rows.h"

#include <algorithm>
#include <bitset>

#include "ImxDbbtRows.h"
#include "RefBch.h"
#include "SchemeHarness.h"

namespace imxbch16 {

namespace {
constexpr std::size_t kDeg = 208;
constexpr UL kFcbCopies = 4;

// g(x) of the t = 16 code over GF(2^13) (x^13 + x^4 + x^3 + x + 1), the product
// of the minimal polynomials of alpha^1 .. alpha^32; bit i the coefficient of x^i.
std::bitset<kDeg + 1> generator() {
    const char* hex = "1cbbe3f0dbec563b5fb20ff07f7aa45ff026fb378a601cdd0fdd1";
    std::bitset<kDeg + 1> g;
    const std::size_t n = std::char_traits<char>::length(hex);
    for (std::size_t k = 0; k < n; ++k) {
        const char c = hex[n - 1 - k];
        const unsigned v = unsigned(c <= '9' ? c - '0' : c - 'a' + 10);
        for (int b = 0; b < 4; ++b)
            if ((v >> b) & 1) g.set(4 * k + std::size_t(b));
    }
    return g;
}

void store32(std::vector<u8>& p, std::size_t at, u32 v) {
    for (int k = 0; k < 4; ++k) p[at + std::size_t(k)] = u8(v >> (8 * k));
}
}  // namespace

std::vector<u8> refBch16(const u8* data, std::size_t n) {
    static const std::bitset<kDeg + 1> g = generator();
    std::bitset<kDeg> r, low;
    for (std::size_t j = 0; j < kDeg; ++j) low[j] = g[j];
    for (std::size_t i = 0; i < n; ++i)
        for (int b = 0; b < 8; ++b) {
            const bool fb = ((data[i] >> b) & 1) != r[kDeg - 1];
            r <<= 1;
            if (fb) r ^= low;
        }
    std::vector<u8> out(kEcc, 0);
    for (std::size_t k = 0; k < kDeg; ++k)
        if (r[kDeg - 1 - k]) out[k / 8] = u8(out[k / 8] | (1u << (k % 8)));
    return out;
}

void codeChunks(std::vector<u8>& page) {
    const std::size_t c = page.size() / 512;
    for (std::size_t j = 0; j < c; ++j) {
        const std::size_t data = kMeta + kStride * j, ecc = data + kData;
        const std::vector<u8> e = j == 0 ? refBch16(&page[0], kMeta + kData) : refBch16(&page[data], kData);
        std::copy(e.begin(), e.end(), page.begin() + std::ptrdiff_t(ecc));
    }
    std::fill_n(page.begin() + std::ptrdiff_t(kMeta + kStride * c), 6, u8(0));
}

bool chunksAreCodewords(std::vector<u8> page, bool x16) {
    static const refbch::Field f(13, 0x201B);
    if (x16) imxdbbt::swapPairs(page);
    for (std::size_t j = 0; j < page.size() / 512; ++j) {
        const std::size_t first = j == 0 ? 0 : kMeta + kStride * j;
        const std::size_t bytes = (j == 0 ? kMeta : 0) + kData + kEcc;
        // Stream bit k (bytes from bit 0) is the coefficient of x^(N - 1 - k).
        const std::size_t N = 8 * bytes;
        refbch::Word w(N, 0);
        for (std::size_t k = 0; k < N; ++k) w[N - 1 - k] = u8((page[first + k / 8] >> (k % 8)) & 1);
        if (!refbch::isCodeword(f, w, 16)) return false;
    }
    return true;
}

std::vector<u8> refDbbtPage(std::vector<u8> page, std::size_t listed, std::size_t mainBytes, bool x16) {
    for (std::size_t i = 10; i < 14; ++i) page[i] = 0;
    store32(page, 18, 0x01000000u);  // 00 00 00 01
    store32(page, 26, u32((4 * listed + mainBytes - 1) / mainBytes));
    codeChunks(page);
    if (x16) imxdbbt::swapPairs(page);
    return page;
}

std::vector<u8> refTablePage(const std::vector<UL>& bad, std::size_t pageBytes, std::size_t mainWords, bool x16) {
    std::vector<u8> page(pageBytes, 0xFF);
    if (bad.empty()) return page;
    page[0] = 0;
    page[mainWords] = 0xFF;
    for (std::size_t i = 10; i < 14; ++i) page[i] = 0;
    store32(page, 14, u32(bad.size()));
    for (std::size_t k = 0; k < bad.size(); ++k) store32(page, 18 + 4 * k, bad[k]);
    codeChunks(page);
    if (x16) imxdbbt::swapPairs(page);
    return page;
}

std::vector<u8> refChipIdPage(std::vector<u8> page, const u8* signature, bool x16) {
    for (std::size_t i = 0; i < 10; ++i) page[i] = 0xFF;
    for (std::size_t i = 0; i < 32; ++i) page[10 + i] = signature[i];
    codeChunks(page);
    if (x16) imxdbbt::swapPairs(page);
    return page;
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
