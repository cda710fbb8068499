#include "ImxBootRows.h"

#include <string>

#include "RefBch.h"
#include "RefParity.h"

namespace testkit {
namespace imxboot {

namespace {
constexpr UL kNone = 0xFFFFFFFFu;

void put32(std::vector<u8>& b, std::size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = u8(v >> (8 * i));
}
std::string sk(int s) { return "socket index " + std::to_string(s) + ": "; }

// Where a logical block lies on a part with these bad blocks: plain skip
// below D - M, the `top` highest good blocks for the top logical blocks.
UL physOf(const std::set<UL>& bad, UL b, UL dev, UL max, UL top) {
    if (b + top >= dev) return goodDown(bad, dev - 1 - b, dev);
    if (b + max < dev) return goodUp(bad, b);
    return kNone;
}

// Compares `got` with `want` outside the [from, to) ranges; one fault naming the first difference.
void compareOutside(const std::vector<u8>& want, const std::vector<u8>& got,
                    std::initializer_list<std::pair<std::size_t, std::size_t>> skip, const std::string& what,
                    std::vector<std::string>& faults) {
    if (want.size() != got.size()) {
        faults.push_back(what + ": " + std::to_string(got.size()) + " bytes, want " + std::to_string(want.size()));
        return;
    }
    for (std::size_t i = 0; i < want.size(); ++i) {
        bool skipped = false;
        for (auto [a, b] : skip) skipped = skipped || (i >= a && i < b);
        if (!skipped && want[i] != got[i]) {
            faults.push_back(what + ": byte " + std::to_string(i) + " is " + std::to_string(got[i]) + ", want " +
                             std::to_string(want[i]));
            return;
        }
    }
}

// The generated pages 0 .. n - 1 that socket s's program walk wrote for `logical` on `phys`, joined.
std::vector<u8> generated(const Layout& L, int s, UL phys, UL logical, UL n, std::vector<std::string>& faults) {
    auto at = L.phys[s].find(phys);
    if (at != L.phys[s].end())
        for (const auto& w : at->second) {
            if (w.logical != logical) continue;
            std::vector<u8> all;
            for (UL p = 0; p < n; ++p) {
                if (p >= w.pages.size() || w.pages[p].kind != PageSource::Generated) {
                    faults.push_back(sk(s) + "logical " + std::to_string(logical) + " page " + std::to_string(p) +
                                     " is not generated");
                    return {};
                }
                all.insert(all.end(), w.pages[p].bytes.begin(), w.pages[p].bytes.end());
            }
            return all;
        }
    faults.push_back(sk(s) + "logical " + std::to_string(logical) + " not on block " + std::to_string(phys));
    return {};
}

std::vector<u8> imageBytes(const SchemeHarness& h, UL block, UL page, std::size_t n) {
    const auto img = h.host.image();
    const std::size_t at = (std::size_t(block) * h.geo.pagesPerBlk + page) * h.geo.pageBytes();
    if (at + n > img.size()) return {};
    return {img.begin() + std::ptrdiff_t(at), img.begin() + std::ptrdiff_t(at + n)};
}

// The copy of every top block of every socket in the job against the work-out.
void copies(const SchemeHarness& h, const Layout& L, UL pages, std::vector<std::string>& faults,
            void (*check)(const std::vector<u8>&, const std::vector<u8>&, const std::set<UL>&, UL, UL,
                          const std::vector<Entry>&, const std::string&, std::vector<std::string>&),
            const std::vector<Entry>& entries) {
    const BadSets listed = h.listedBad();
    const UL dev = h.geo.devBlocks;
    const std::vector<u8> tmpl = imageBytes(h, dev - 4, 0, std::size_t(pages) * h.geo.pageBytes());
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s))) continue;
        for (UL k = 0; k < 4; ++k) {
            const UL logical = dev - 1 - k, phys = goodDown(listed[s], k, dev);
            const std::vector<u8> got = generated(L, s, phys, logical, pages, faults);
            if (!got.empty())
                check(tmpl, got, listed[s], dev, h.geo.maxBadBlks, entries,
                      sk(s) + "copy in logical " + std::to_string(logical), faults);
        }
    }
}


// 16-bit little-endian words, each from bit 15 down.
std::vector<u8> words16(const u8* d, std::size_t n) {
    std::vector<u8> w;
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        const unsigned v = d[i] | unsigned(d[i + 1]) << 8;
        for (int k = 15; k >= 0; --k) w.push_back(u8((v >> k) & 1));
    }
    return w;
}
}  // namespace

Geometry mx31Geometry(UC width) {
    Geometry g;
    g.devBlocks = g.imgBlocks = 64;
    g.pagesPerBlk = 8;
    g.maxBadBlks = 6;
    g.dataWidth = width;
    g.mainWords = 2048 * 8 / width;
    g.spareWords = 64 * 8 / width;
    return g;
}
Geometry mx51Geometry() {
    Geometry g;
    g.devBlocks = g.imgBlocks = 64;
    g.pagesPerBlk = 4;
    g.maxBadBlks = 6;
    g.mainWords = 4096;
    g.spareWords = 224;
    return g;
}
Geometry imx51_2kGeometry(UC width) {
    Geometry g = mx31Geometry(width);
    g.pagesPerBlk = 4;
    return g;
}

std::vector<Entry> mx31Entries() {
    std::vector<Entry> e(16, Entry{255, 0});
    e[0] = {1, 3};
    e[1] = {255, 0xABCDEF};
    e[9] = {0xFFFFFFFF, 10};
    return e;
}
std::vector<Entry> mx51Entries() {
    std::vector<Entry> e(16, Entry{255, 0});
    e[0] = {1, 2};
    e[1] = {1, kMx51BadtBlock};
    e[9] = {7, 0};
    return e;
}
std::size_t entryAt(std::size_t j, std::size_t gap) {
    const std::size_t e = 96 + 48 * j;
    return e > 512 ? e + gap : e;
}
void putTemplate(std::vector<u8>& ws, std::size_t gap, const std::vector<Entry>& entries) {
    const u8 sig[4] = {0xB1, 0xB1, 0x0D, 0x40};
    std::copy(sig, sig + 4, ws.begin());
    for (std::size_t j = 0; j < entries.size(); ++j) {
        put32(ws, entryAt(j, gap) + 4, entries[j].selector);
        put32(ws, entryAt(j, gap) + 8, entries[j].block);
    }
}

UL goodUp(const std::set<UL>& bad, UL k) {
    for (UL b = 0;; ++b)
        if (!bad.count(b) && k-- == 0) return b;
}
UL goodDown(const std::set<UL>& bad, UL k, UL dev) {
    for (UL b = dev; b-- > 0;)
        if (!bad.count(b) && k-- == 0) return b;
    return kNone;
}

std::vector<u8> nfcCodes(const u8* sector) {
    const ref::BlockParity d = ref::blockParity(sector, 512, 1, false);
    const ref::BlockParity sp = ref::blockParity(sector + 512, 3, 1, false);
    std::vector<u8> out = ref::pack(d, {"~LP9 ~LP8 ~LP7 ~LP6 ~LP5 ~LP4 ~LP3 ~LP2",
                                        "~LP17 ~LP16 ~LP15 ~LP14 ~LP13 ~LP12 ~LP11 ~LP10",
                                        "~LP1 ~LP0 ~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0"});
    const std::vector<u8> s = ref::pack(sp, {"~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0 ~LP3 ~LP2", "0 0 0 0 0 0 ~LP1 ~LP0"});
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

bool mx51Codeword(const u8* d, std::size_t n, const u8* code, int t) {
    std::vector<u8> s = words16(d, n);
    for (auto& b : s) b ^= 1;
    const std::size_t codeBytes = t == 4 ? 8 : 14, r = std::size_t(13 * t);
    const std::vector<u8> par = words16(code, codeBytes);
    for (std::size_t i = 0; i < r; ++i) s.push_back(par[i] ^ 1);
    for (std::size_t i = r; i < par.size(); ++i)
        if (par[i] != 1) return false;  // the fill bits
    refbch::Word bits(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) bits[i] = s[s.size() - 1 - i];  // the first bit the highest power
    return refbch::isCodeword(refbch::Field(13, 0x201B), bits, t);
}

void mx31Copy(const std::vector<u8>& tmpl, const std::vector<u8>& got, const std::set<UL>& bad, UL dev, UL max,
              const std::vector<Entry>& entries, const std::string& who, std::vector<std::string>& faults) {
    std::vector<u8> want = tmpl;
    put32(want, 52, physOf(bad, dev - max - 4, dev, max, 4));
    put32(want, 68, u32(bad.size()));
    for (std::size_t j = 0; j < entries.size(); ++j)
        if (entries[j].selector != 255) put32(want, entryAt(j, 16) + 8, physOf(bad, entries[j].block, dev, max, 4));
    for (std::size_t n = 0; n < 12; ++n) {
        const std::vector<u8> c = nfcCodes(&want[528 * n]);
        std::copy(c.begin(), c.end(), want.begin() + std::ptrdiff_t(528 * n + 518));
    }
    compareOutside(want, got, {}, who, faults);
}

void mx51Copy(const std::vector<u8>& tmpl, const std::vector<u8>& got, const std::set<UL>& bad, UL dev, UL max,
              const std::vector<Entry>& entries, const std::string& who, std::vector<std::string>& faults) {
    std::vector<u8> want = tmpl;
    const u8 f40[4] = {0x02, 0x00, 0x00, 0xCB};
    std::copy(f40, f40 + 4, want.begin() + 40);
    put32(want, 52, physOf(bad, dev - max - 4, dev, max, 4));
    put32(want, 56, 1);
    put32(want, 60, 1);
    put32(want, 68, u32(bad.size()));
    for (std::size_t j = 0; j < entries.size(); ++j)
        if (entries[j].selector != 255) put32(want, entryAt(j, 26) + 8, physOf(bad, entries[j].block, dev, max, 4));
    compareOutside(want, got, {{524, 538}, {1062, 1076}}, who, faults);
    if (got.size() < 1076) return;
    for (std::size_t at : {std::size_t(0), std::size_t(538)})
        if (!mx51Codeword(&got[at], 524, &got[at + 524], 8))
            faults.push_back(who + ": the sector at " + std::to_string(at) + " is no codeword");
}

void mx51Badt(const std::vector<u8>& image, const std::vector<u8>& got, const std::set<UL>& bad, const std::string& who,
              std::vector<std::string>& faults) {
    if (bad.empty()) {
        compareOutside(image, got, {}, who + " (no bad blocks: the image page)", faults);
        return;
    }
    std::vector<u8> want = image;
    put32(want, 4, u32(bad.size()));
    std::size_t k = 0;
    for (UL b : bad)
        if (k < 129) put32(want, 8 + 4 * k++, b);
    compareOutside(want, got, {{524, 538}}, who, faults);
    if (got.size() >= 538 && !mx51Codeword(got.data(), 524, &got[524], 8))
        faults.push_back(who + ": the BADT sector is no codeword");
}

void imx51Table(const std::vector<u8>& got, const std::set<UL>& bad, UL dev, bool mirror, const std::string& who,
                std::vector<std::string>& faults) {
    std::vector<u8> want(got.size(), 0xFF);
    for (UL b : bad)
        if (b < dev) want[b / 4] = u8(want[b / 4] & ~(3u << (2 * (b % 4))));
    const char* sig = mirror ? "Bbt0" : "1tbB";
    std::copy(sig, sig + 4, want.begin() + 512);
    want[516] = 0x01;
    compareOutside(want, got, {{520, 528}}, who, faults);
    if (got.size() >= 528 && !mx51Codeword(got.data(), 520, &got[520], 4))
        faults.push_back(who + ": the table sector is no codeword");
}

void mx31Tables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    copies(h, L, 8, faults, mx31Copy, mx31Entries());
}

void mx51Tables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    copies(h, L, 4, faults, mx51Copy, mx51Entries());
    const BadSets listed = h.listedBad();
    const std::vector<u8> image = imageBytes(h, kMx51BadtBlock, 0, h.geo.pageBytes());
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s)) || !h.host.selected(1, kMx51BadtBlock)) continue;
        const UL phys = goodUp(listed[s], kMx51BadtBlock);
        auto at = L.phys[s].find(phys);
        const PageSource* src = nullptr;
        if (at != L.phys[s].end())
            for (const auto& w : at->second)
                if (w.logical == kMx51BadtBlock && !w.pages.empty()) src = &w.pages[0];
        if (!src || src->kind == PageSource::None) {
            faults.push_back(sk(s) + "no BADT page on block " + std::to_string(phys));
            continue;
        }
        const std::vector<u8> got =
            src->kind == PageSource::Generated
                ? src->bytes
                : imageBytes(h, UL(src->imageOffset / (u64(h.geo.pagesPerBlk) * h.geo.pageBytes())),
                             UL(src->imageOffset / h.geo.pageBytes() % h.geo.pagesPerBlk), h.geo.pageBytes());
        mx51Badt(image, got, listed[s], sk(s) + "BADT page", faults);
    }
}

void imx51_2kTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    const UL dev = h.geo.devBlocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s))) continue;
        for (UL k = 0; k < 2; ++k) {
            const UL logical = dev - 1 - k, phys = goodDown(listed[s], k, dev);
            const std::vector<u8> got = generated(L, s, phys, logical, 1, faults);
            if (!got.empty())
                imx51Table(got, listed[s], dev, k == 0, sk(s) + "table in logical " + std::to_string(logical), faults);
        }
    }
}

}  // namespace imxboot

namespace {
// The template in block D - 4 of the image; for "Skip_MX51" also "BADT" at
// the start of its table block.
SchemeRow workSpaceRow(UL id) {
    SchemeRow r(id);
    const bool mx51 = id == 0xb1;
    r.geo = mx51 ? imxboot::mx51Geometry() : imxboot::mx31Geometry();
    r.image = [mx51](const Geometry& g, UL block, std::vector<u8>& bytes) {
        if (block + 4 == g.devBlocks)
            imxboot::putTemplate(bytes, mx51 ? 26 : 16, mx51 ? imxboot::mx51Entries() : imxboot::mx31Entries());
        if (mx51 && block == imxboot::kMx51BadtBlock) std::copy_n("BADT", 4, bytes.begin());
    };
    r.tables = mx51 ? imxboot::mx51Tables : imxboot::mx31Tables;
    r.boundaries = {r.geo.devBlocks - r.geo.maxBadBlks - 4, r.geo.devBlocks - 4};
    if (mx51)  // the whole job's image of 16 blocks ends before the work space at D - 4
        r.refusal = SchemeRow::Refusal{552, "The image ends before the boot work space in block D - 4 does."};
    else r.refusal = SchemeRow::Refusal{553, "BBM Skip_MX31 only supports devices with 2048 + 64 bytes pages."};
    return r;
}
}  // namespace

void imxBootRows(std::vector<SchemeRow>& rows) {
    rows.push_back(workSpaceRow(0x86));
    rows.push_back(workSpaceRow(0xb1));
    SchemeRow table(0xc5);
    table.geo = imxboot::imx51_2kGeometry();
    // Partition 1 over blocks 0-19 with 16 image blocks, partition 2 over 20-47 with 24, in bytes of main areas.
    table.setup = [](sim::Host& host, const Geometry& g) {
        const u32 s = g.pagesPerBlk * g.mainWords * (g.dataWidth / 8);
        host.setValue("SMP Partition Number", 2);
        host.setValue("SMP Partition 1 Start", 0);
        host.setValue("SMP Partition 1 End", 20 * s - 1);
        host.setValue("SMP Partition 1 Length", 16 * s);
        host.setValue("SMP Partition 2 Start", 20 * s);
        host.setValue("SMP Partition 2 End", 48 * s - 1);
        host.setValue("SMP Partition 2 Length", 24 * s - 5);
    };
    table.tables = imxboot::imx51_2kTables;
    table.boundaries = {16, 20, 44, 48, table.geo.devBlocks - 2};
    table.refusal = SchemeRow::Refusal{40, ""};
    rows.push_back(table);
}

}  // namespace testkit
