#include "ImxDbbtRows.h"

#include <algorithm>
#include <bitset>
#include <string>
#include <utility>

#include "RefBch.h"
#include "SchemeHarness.h"

namespace imxdbbt {

namespace {
constexpr std::size_t kData = 512;
constexpr UL kFcbCopies = 4, kFwStart = 8;

void store32(std::vector<u8>& p, std::size_t at, u32 v) {
    for (int k = 0; k < 4; ++k) p[at + std::size_t(k)] = u8(v >> (8 * k));
}
}  // namespace

std::vector<u8> refBch8(const u8* data, std::size_t n) {
    static const std::bitset<105> g = hexBits<105>("115f914e07b0c138741c5c4fb23");
    return serialRemainder<104>(g, data, n);
}

void codeChunks(std::vector<u8>& page, std::size_t meta, const ChunkCode& code) {
    const std::size_t c = page.size() / kData, stride = kData + code.eccBytes;
    for (std::size_t j = 0; j < c; ++j) {
        const std::size_t data = meta + stride * j, ecc = data + kData;
        const std::vector<u8> e = j == 0 ? code.encode(&page[0], meta + kData) : code.encode(&page[data], kData);
        std::copy(e.begin(), e.end(), page.begin() + std::ptrdiff_t(ecc));
    }
    std::fill_n(page.begin() + std::ptrdiff_t(meta + stride * c), code.tail, u8(0));
}

void swapPairs(std::vector<u8>& page) {
    for (std::size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
}

bool chunksAreCodewords(std::vector<u8> page, bool x16, std::size_t meta, const ChunkCode& code) {
    static const refbch::Field f(13, 0x201B);
    if (x16) swapPairs(page);
    const std::size_t stride = kData + code.eccBytes;
    for (std::size_t j = 0; j < page.size() / kData; ++j) {
        const std::size_t first = j == 0 ? 0 : meta + stride * j;
        const std::size_t bytes = (j == 0 ? meta : 0) + stride;
        // Stream bit k (bytes from bit 0) is the coefficient of x^(N - 1 - k).
        const std::size_t N = 8 * bytes;
        refbch::Word w(N, 0);
        for (std::size_t k = 0; k < N; ++k) w[N - 1 - k] = u8((page[first + k / 8] >> (k % 8)) & 1);
        if (!refbch::isCodeword(f, w, code.t)) return false;
    }
    return true;
}

u8 refHamming(u8 d) {
    static const std::vector<std::vector<int>> bits = {
        {6, 5, 3, 2}, {7, 5, 4, 2, 1}, {7, 6, 5, 1, 0}, {7, 4, 3, 0}, {6, 4, 3, 2, 1, 0}};
    u8 p = 0;
    for (std::size_t k = 0; k < bits.size(); ++k) {
        int x = 0;
        for (int b : bits[k]) x ^= (d >> b) & 1;
        p = u8(p | (x << k));
    }
    return p;
}

void putFcb(std::vector<u8>& page, u8 seed) {
    for (std::size_t i = 16; i < 524; ++i) page[i] = u8(seed + i * 13);
    u32 sum = 0;
    for (std::size_t i = 16; i < 524; ++i) sum += page[i];
    store32(page, 12, ~sum);
    for (std::size_t i = 0; i < 512; ++i) page[524 + i] = refHamming(page[12 + i]);
}

void putTemplate(std::vector<u8>& page) {
    const char* sig = "DBBT";
    for (std::size_t k = 0; k < 4; ++k) page[14 + k] = u8(sig[k]);
}

std::vector<u8> refDbbtPage(std::vector<u8> page, std::size_t listed, std::size_t mainBytes, bool x16,
                            const ChunkCode& code) {
    for (std::size_t i = 10; i < 14; ++i) page[i] = 0;
    store32(page, 18, 0x01000000u);  // 00 00 00 01
    store32(page, 26, u32((4 * listed + mainBytes - 1) / mainBytes));
    codeChunks(page, 10, code);
    if (x16) swapPairs(page);
    return page;
}

std::vector<u8> refTablePage(const std::vector<UL>& bad, std::size_t pageBytes, std::size_t mainWords, bool x16,
                             const ChunkCode& code) {
    std::vector<u8> page(pageBytes, 0xFF);
    if (bad.empty()) return page;
    page[0] = 0;
    page[mainWords] = 0xFF;
    for (std::size_t i = 10; i < 14; ++i) page[i] = 0;
    store32(page, 14, u32(bad.size()));
    for (std::size_t k = 0; k < bad.size(); ++k) store32(page, 18 + 4 * k, bad[k]);
    codeChunks(page, 10, code);
    if (x16) swapPairs(page);
    return page;
}

std::vector<u8> refSummedDbbtPage(std::vector<u8> page, std::size_t listed, bool x16) {
    store32(page, 22, u32(listed));
    store32(page, 26, u32(4 * listed / 2048 + 1));
    u32 sum = 0;
    for (std::size_t i = 14; i < 522; ++i) sum += page[i];
    store32(page, 10, ~sum);
    codeChunks(page);
    if (x16) swapPairs(page);
    return page;
}

std::vector<u8> refZeroTablePage(const std::vector<UL>& bad, std::size_t pageBytes, std::size_t mainWords, bool x16) {
    std::vector<u8> page(pageBytes, 0);
    for (std::size_t i = 1; i < 10; ++i) page[i] = 0xFF;
    page[mainWords] = 0xFF;
    store32(page, 14, u32(bad.size()));
    for (std::size_t k = 0; k < bad.size(); ++k) store32(page, 18 + 4 * k, bad[k]);
    codeChunks(page);
    if (x16) swapPairs(page);
    return page;
}

UL dbbtPage(UL scheme, UL pagesPerBlk) { return scheme == kImx6 ? imx6StartPage(pagesPerBlk) % pagesPerBlk : 0; }

std::vector<u8> refChipIdPage(std::vector<u8> page, const u8* signature, bool x16, const ChunkCode& code) {
    for (std::size_t i = 0; i < 10; ++i) page[i] = 0xFF;
    for (std::size_t i = 0; i < 32; ++i) page[10 + i] = signature[i];
    codeChunks(page, 10, code);
    if (x16) swapPairs(page);
    return page;
}

const testkit::Layout::BlockWrite* wrote(const testkit::Layout& L, int s, UL b) {
    const auto t = L.translation.find(b);
    if (t == L.translation.end()) return nullptr;
    const auto it = L.phys[size_t(s)].find(t->second[size_t(s)]);
    if (it == L.phys[size_t(s)].end()) return nullptr;
    for (const auto& w : it->second)
        if (w.logical == b) return &w;
    return nullptr;
}

std::vector<u8> editedPage(const testkit::SchemeHarness& h, UL b, UL p) {
    const std::vector<u8> all = h.editedImage();
    const std::size_t P = h.geo.pageBytes(), at = (std::size_t(b) * h.geo.pagesPerBlk + p) * P;
    return std::vector<u8>(all.begin() + std::ptrdiff_t(at), all.begin() + std::ptrdiff_t(at + P));
}

void rowParts(sim::Host& host, const testkit::Geometry& g, UL fwStart, bool attribute) {
    // Over the image's blocks: the boot partition, a second one in place, a third that skips.
    const UL d = g.imgBlocks, q = (d - fwStart) / 4;
    const UL part[3][3] = {{0, fwStart - 1, fwStart},
                           {fwStart, fwStart + q - 1, q},
                           {fwStart + q, d - 1, (d - fwStart - q) * 3 / 4}};
    for (UL n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        const bool used = n <= 3;
        host.setValue(p + " Start", used ? part[n - 1][0] : 0xFFFFFFFFu);
        host.setValue(p + " End", used ? part[n - 1][1] : 0xFFFFFFFFu);
        host.setValue(p + " Length", used ? part[n - 1][2] : 0);
        if (attribute) host.setValue(p + " Attribute", 0);
    }
    // The job selects each partition's image area.
    host.selectDefault(1, false);
    for (UL b = 0; b < g.devBlocks; ++b) host.select(1, b, false);
    for (UL n = 0; n < 3; ++n)
        for (UL b = part[n][0]; b < part[n][0] + part[n][2]; ++b) host.select(1, b, true);
}

void rowSettings(sim::Host& host, const testkit::Geometry& g, UL scheme) {
    rowParts(host, g, kFwStart, scheme == kScheme);
    host.setValue("iMX DBBT Create?", 1);
    if (scheme == kImx6) host.setValue("iMX DBBT Starting Page #", imx6StartPage(g.pagesPerBlk));
}

void rowImage(const testkit::Geometry& g, UL block, std::vector<u8>& bytes, UL scheme) {
    const std::size_t P = g.pageBytes();
    // The template: the first page after the FCB copies, or image page S.
    const UL tmplBlock = scheme == kImx6 ? imx6StartPage(g.pagesPerBlk) / g.pagesPerBlk : kFcbCopies;
    const std::size_t at = block == 0 ? 0 : P * dbbtPage(scheme, g.pagesPerBlk);
    if (bytes.size() < at + P) return;
    std::vector<u8> page(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + P));
    if (block == 0) putFcb(page, 0x5A);
    else if (block == tmplBlock) putTemplate(page);
    else return;
    std::copy(page.begin(), page.end(), bytes.begin() + std::ptrdiff_t(at));
}

void checkDbbtCopies(const testkit::SchemeHarness& h, const testkit::Layout& L, std::vector<std::string>& faults,
                     const DbbtCopyCheck& check, UL firstPage, UL fcbCopies, UL fwStart) {
    const testkit::BadSets listed = h.listedBad();
    const u16 failed = h.failedMask();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s)) || (failed & (1u << s))) continue;
        const std::set<UL>& bad = listed[size_t(s)];
        const std::vector<UL> list(bad.begin(), bad.end());
        for (UL b = fcbCopies; b < fwStart; ++b) {
            const std::string who = "socket index " + std::to_string(s) + " DBBT block " + std::to_string(b);
            const auto it = L.phys[size_t(s)].find(b);
            const testkit::Layout::BlockWrite* w = nullptr;
            if (it != L.phys[size_t(s)].end())
                for (const auto& x : it->second)
                    if (x.logical == b) w = &x;
            if (bad.count(b)) {
                if (w && w->written()) faults.push_back(who + ": written though bad");
                continue;
            }
            if (!w || w->pages.size() < firstPage + 5) {
                faults.push_back(who + ": not written");
                continue;
            }
            check(s, list, *w, who);
        }
    }
}

void checkDbbtPages(const testkit::SchemeHarness& h, const testkit::Layout& L, std::vector<std::string>& faults,
                    const DbbtPageCheck& c) {
    int worked = -1;
    bool judged = false;
    std::vector<u8> dbbt, table;
    checkDbbtCopies(
        h, L, faults,
        [&](int s, const std::vector<UL>& list, const testkit::Layout::BlockWrite& w, const std::string& who) {
            if (s != worked) {
                worked = s;
                c.expect(list, dbbt, table);
            }
            const auto& p0 = w.pages[c.firstPage];
            const auto& p4 = w.pages[c.firstPage + 4];
            if (p0.kind != testkit::PageSource::Generated || p0.bytes != dbbt)
                faults.push_back(who + ": DBBT page differs");
            if (p4.kind != testkit::PageSource::Generated || p4.bytes != table)
                faults.push_back(who + ": table page differs");
            if (c.judgeOnce && judged) return;
            judged = true;
            if (!c.codewords(p0.bytes)) faults.push_back(who + ": DBBT page chunk not a codeword");
            if ((c.emptyTableCoded || !list.empty()) && !c.codewords(p4.bytes))
                faults.push_back(who + ": table page chunk not a codeword");
        },
        c.firstPage, c.fcbCopies, c.fwStart);
}

testkit::SchemeRow row(UL scheme) {
    testkit::SchemeRow r(scheme);
    r.geo.imgBlocks = r.geo.devBlocks;
    r.geo.pagesPerBlk = 8;  // the table page is 4 pages after the DBBT page of each DBBT block
    r.setup = [scheme](sim::Host& host, const testkit::Geometry& g) { rowSettings(host, g, scheme); };
    r.image = [scheme](const testkit::Geometry& g, UL block, std::vector<u8>& bytes) {
        rowImage(g, block, bytes, scheme);
    };
    r.boundaries = {kFwStart, kFwStart + (r.geo.imgBlocks - kFwStart) / 4};
    r.tables = [scheme](const testkit::SchemeHarness& h, const testkit::Layout& L, std::vector<std::string>& faults) {
        const testkit::Geometry& g = h.geo;
        const bool x16 = g.dataWidth == 16;
        const std::size_t P = g.pageBytes(), M = std::size_t(g.mainWords) * (g.dataWidth / 8);
        std::vector<u8> tmpl(P);
        {
            std::vector<u8> block = h.editedImage();
            const std::size_t at = (scheme == kImx6 ? std::size_t(imx6StartPage(g.pagesPerBlk))
                                                    : std::size_t(kFcbCopies) * g.pagesPerBlk) *
                                   P;
            std::copy(block.begin() + std::ptrdiff_t(at), block.begin() + std::ptrdiff_t(at + P), tmpl.begin());
        }
        const bool summed = scheme != kScheme;
        DbbtPageCheck c;
        c.expect = [&](const std::vector<UL>& list, std::vector<u8>& dbbt, std::vector<u8>& table) {
            dbbt = summed ? refSummedDbbtPage(tmpl, list.size(), x16) : refDbbtPage(tmpl, list.size(), M, x16);
            table = summed ? refZeroTablePage(list, P, g.mainWords, x16) : refTablePage(list, P, g.mainWords, x16);
        };
        c.codewords = [x16](const std::vector<u8>& page) { return chunksAreCodewords(page, x16); };
        c.emptyTableCoded = summed;
        c.firstPage = dbbtPage(scheme, g.pagesPerBlk);
        checkDbbtPages(h, L, faults, c);
    };
    return r;
}

}  // namespace imxdbbt
