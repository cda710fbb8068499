#include "ImxBch4Rows.h"

#include <algorithm>
#include <bitset>
#include <string>
#include <utility>

#include "ImxDbbtRows.h"
#include "RefBch.h"
#include "SchemeHarness.h"

namespace imxbch4 {

namespace {
constexpr std::size_t kMeta = 10, kData = 512, kParity = 52;
constexpr UL kFwStart = 8;  // the first block after the boot partition

void store32(std::vector<u8>& p, std::size_t at, u32 v) {
    for (int k = 0; k < 4; ++k) p[at + std::size_t(k)] = u8(v >> (8 * k));
}
}  // namespace

std::vector<u8> refBch4(const u8* data, std::size_t n) {
    static const std::bitset<kParity + 1> g = [] {
        // g(x), character j the coefficient of x^j.
        const char* c = "11010101011000011101010111000010000011000100101000101";
        std::bitset<kParity + 1> bits;
        for (std::size_t j = 0; j <= kParity; ++j) bits[j] = c[j] == '1';
        return bits;
    }();
    return imxdbbt::serialRemainder<kParity>(g, data, n);
}

std::size_t chunkStart(std::size_t k) {
    return k == 0 ? 0 : 8 * (kMeta + kData) + kParity + (k - 1) * (8 * kData + kParity);
}
std::size_t chunkBits(std::size_t k) { return 8 * ((k == 0 ? kMeta : 0) + kData) + kParity; }

std::size_t markerFor(std::size_t M) {
    const std::size_t last = chunkStart(M / kData - 1);  // odd: at bit 4 of a byte
    return kData * (M / kData - 1) + (8 * M - 4 - last) / 8;
}

std::vector<u8> refPack(const std::vector<u8>& page, std::size_t M, std::size_t P, std::size_t x) {
    std::vector<u8> raw(P, 0xFF);
    std::vector<u8> bits;
    auto put = [&bits](const std::vector<u8>& bytes) {
        for (u8 c : bytes)
            for (int b = 0; b < 8; ++b) bits.push_back(u8((c >> b) & 1));
    };
    const std::size_t n = M / kData;
    for (std::size_t k = 0; k < n; ++k) {
        std::vector<u8> chunk;
        if (k == 0) {
            chunk.assign(page.begin(), page.begin() + std::ptrdiff_t(kMeta + kData));
            chunk[0] = u8((page[kMeta + x + 1] << 4) | (page[kMeta + x] >> 4));
        } else {
            chunk.assign(page.begin() + std::ptrdiff_t(kMeta + kData * k),
                         page.begin() + std::ptrdiff_t(kMeta + kData * (k + 1)));
        }
        std::vector<u8> coded = chunk;
        if (k + 1 == n) coded[x - kData * k] |= 0xF0, coded[x - kData * k + 1] |= 0x0F;
        const std::vector<u8> ecc = refBch4(coded.data(), coded.size());
        put(chunk);
        for (std::size_t s = 0; s < kParity; ++s) bits.push_back(u8((ecc[s / 8] >> (s % 8)) & 1));
    }
    for (std::size_t i = 0; i < (bits.size() + 7) / 8; ++i) raw[i] = 0;
    for (std::size_t i = 0; i < bits.size(); ++i) raw[i / 8] = u8(raw[i / 8] | (bits[i] << (i % 8)));
    raw[M] = 0xFF;
    return raw;
}

bool chunksAreCodewords(const std::vector<u8>& raw, std::size_t M) {
    static const refbch::Field f(13, 0x201B);
    for (std::size_t k = 0; k < M / kData; ++k) {
        const std::size_t N = chunkBits(k), at = chunkStart(k);
        // Stream bit i of the chunk is the coefficient of x^(N - 1 - i).
        refbch::Word w(N, 0);
        for (std::size_t i = 0; i < N; ++i) w[N - 1 - i] = u8(streamBit(raw, at + i));
        if (!refbch::isCodeword(f, w, 4)) return false;
    }
    return true;
}

std::vector<u8> unpack(const std::vector<u8>& raw, std::size_t M, std::size_t x) {
    std::vector<u8> out;
    for (std::size_t k = 0; k < M / kData; ++k) {
        const std::size_t bytes = (chunkBits(k) - kParity) / 8, at = chunkStart(k);
        for (std::size_t i = 0; i < bytes; ++i) {
            unsigned v = 0;
            for (int b = 0; b < 8; ++b) v |= streamBit(raw, at + 8 * i + std::size_t(b)) << b;
            out.push_back(u8(v));
        }
    }
    out[kMeta + x] = u8((out[kMeta + x] & 0x0F) | ((out[0] & 0x0F) << 4));
    out[kMeta + x + 1] = u8((out[kMeta + x + 1] & 0xF0) | (out[0] >> 4));
    return out;
}

void swapPairs(std::vector<u8>& page) { imxdbbt::swapPairs(page); }

void putFcb(std::vector<u8>& page, u8 seed, UL x, UL x2) {
    if (x2 == 0xFFFFFFFFu) x2 = x;
    for (std::size_t i = 16; i < 524; ++i) page[i] = u8(seed + i * 13);
    page[136] = u8(x), page[137] = u8(x >> 8);
    page[156] = u8(x2), page[157] = u8(x2 >> 8);
    u32 sum = 0;
    for (std::size_t i = 16; i < 524; ++i) sum += page[i];
    store32(page, 12, ~sum);
    for (std::size_t i = 0; i < 512; ++i) page[524 + i] = imxdbbt::refHamming(page[12 + i]);
}

std::vector<u8> refDbbtPage(std::size_t listed, std::size_t M, std::size_t P, std::size_t x) {
    std::vector<u8> page(P, 0xFF);
    std::fill(page.begin() + 10, page.begin() + std::ptrdiff_t(10 + M), u8(0));
    const char* sig = "DBBT";
    for (std::size_t k = 0; k < 4; ++k) page[14 + k] = u8(sig[k]);
    page[21] = 1;
    store32(page, 26, u32((4 * listed + M - 1) / M));
    return refPack(page, M, P, x);
}

std::vector<u8> refTablePage(const std::vector<UL>& bad, std::size_t M, std::size_t P, std::size_t mainWords,
                             std::size_t x, bool x16) {
    std::vector<u8> page(P, 0xFF);
    if (bad.empty()) return page;
    page[0] = 0;
    page[mainWords] = 0xFF;
    for (std::size_t i = 10; i < 14; ++i) page[i] = 0;
    store32(page, 14, u32(bad.size()));
    for (std::size_t k = 0; k < bad.size(); ++k) store32(page, 18 + 4 * k, bad[k]);
    page = refPack(page, M, P, x);
    if (x16) swapPairs(page);
    return page;
}

void rowSettings(sim::Host& host, const testkit::Geometry& g) {
    // The BCH8 row's partitions and selection, without its fourth setting and its DBBT switch.
    imxdbbt::rowSettings(host, g);
    for (UL n = 1; n <= 16; ++n) host.removeSetting("QMP Partition " + std::to_string(n) + " Attribute");
    host.removeSetting("iMX DBBT Create?");
}

void rowImage(const testkit::Geometry& g, UL block, std::vector<u8>& bytes) {
    const std::size_t P = g.pageBytes();
    if (block != 0 || bytes.size() < P) return;
    std::vector<u8> page(bytes.begin(), bytes.begin() + std::ptrdiff_t(P));
    const std::size_t M = std::size_t(g.mainWords) * (g.dataWidth / 8);
    putFcb(page, 0x5A, UL(markerFor(M)));
    std::copy(page.begin(), page.end(), bytes.begin());
}

testkit::SchemeRow row(UL id) {
    testkit::SchemeRow r(id);
    r.geo.imgBlocks = r.geo.devBlocks;
    r.geo.pagesPerBlk = 8;  // the table page is page 4 of each DBBT block
    r.setup = rowSettings;
    r.image = rowImage;
    r.boundaries = {kFwStart, kFwStart + (r.geo.imgBlocks - kFwStart) / 4};
    r.tables = [](const testkit::SchemeHarness& h, const testkit::Layout& L, std::vector<std::string>& faults) {
        const testkit::Geometry& g = h.geo;
        const bool x16 = g.dataWidth == 16;
        const std::size_t P = g.pageBytes(), M = std::size_t(g.mainWords) * (g.dataWidth / 8), x = markerFor(M);
        imxdbbt::checkDbbtCopies(h, L, faults,
                                 [&](int, const std::vector<UL>& list, const testkit::Layout::BlockWrite& w,
                                     const std::string& who) {
                                     const auto& p0 = w.pages[0];
                                     const auto& p4 = w.pages[4];
                                     if (p0.kind != testkit::PageSource::Generated ||
                                         p0.bytes != refDbbtPage(list.size(), M, P, x))
                                         faults.push_back(who + ": DBBT page differs");
                                     if (p4.kind != testkit::PageSource::Generated ||
                                         p4.bytes != refTablePage(list, M, P, g.mainWords, x, x16))
                                         faults.push_back(who + ": table page differs");
                                     if (!chunksAreCodewords(p0.bytes, M))
                                         faults.push_back(who + ": DBBT page chunk not a codeword");
                                     std::vector<u8> t = p4.bytes;
                                     if (x16) swapPairs(t);
                                     if (!list.empty() && !chunksAreCodewords(t, M))
                                         faults.push_back(who + ": table page chunk not a codeword");
                                 });
    };
    return r;
}

}  // namespace imxbch4
