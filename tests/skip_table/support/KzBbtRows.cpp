/*
 * Works out, from a socket's listed bad blocks, what the two bad-block-table copies of six members
 * must contain and where they must sit, and compares that with the recorded layout. kzBbtRow ties
 * an id and a geometry to a setup callback, which puts the settings on the host, and a tables
 * callback, which runs kzBbtTables. That check takes the block from goodFromTop and the page bytes
 * from header and map, then adds Hamming bytes or tests for BCH codewords, depending on the id.
 * Findings are appended to the caller's fault list as text.
 */
#include "KzBbtRows.h"

#include <string>

namespace testkit {

namespace {
std::string sk(int s) { return "socket index " + std::to_string(s) + ": "; }

bool hammingMember(UL id) { return id == 0xE3 || id == 0xF4; }
bool bchMember(UL id) { return id == 0x110 || id == 0x12F; }
// Pages of each table block the member hands out from its page set.
UL servedPages(UL id) {
    // Zero means the member must have no generated page, and a table block that was not selected
    // is then no fault. With 4, pages 0 and 2 are headers and pages 1 and 3 maps.
    if (id == 0x110) return 4;
    return id == 0x135 || id == 0x13A ? 0 : 2;
}

// Three partitions over the first three quarters of the image, 3/4 of each
// for the image; "QMP Partition N Attribute" 0 for them, the others unused.
void kzPartitions(sim::Host& host, const Geometry& g) {
    const UL d = g.imgBlocks;
    for (UL n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        const bool used = n <= 3;
        // Ends are inclusive: 64 image blocks give 0-15, 16-31 and 32-47, each with a Length of
        // 12.
        const UL start = used ? (n - 1) * d / 4 : 0xFFFFFFFF, end = used ? n * d / 4 - 1 : 0xFFFFFFFF;
        host.setValue(p + " Start", start);
        host.setValue(p + " End", end);
        host.setValue(p + " Length", used ? (end - start + 1) * 3 / 4 : 0);
        host.setValue(p + " Attribute", used ? 0 : 0xFFFFFFFF);
    }
}

// The pages the program walk wrote for logical `logical` on physical `phys`.
const Layout::BlockWrite* writeOf(const Layout& L, int s, UL phys, UL logical) {
    auto it = L.phys[s].find(phys);
    if (it == L.phys[s].end()) return nullptr;
    for (auto& w : it->second)
        if (w.logical == logical) return &w;
    return nullptr;
}
}  // namespace

namespace kzref {

// XORs the addresses of the set bits into v; p0 and p1 are the parities of the set bits whose
// address has bit 0 or bit 1 clear. A single set bit at address 5 gives v = 5, p0 = 0 and p1 = 1,
// so the result is 0x2005.
u16 hamming(const u8* d) {
    unsigned v = 0, p0 = 0, p1 = 0;
    for (unsigned a = 0; a < 2048; ++a) {
        if (!((d[a / 8] >> (a % 8)) & 1)) continue;
        v ^= a & 0x7FF;
        if (!(a & 1)) p0 ^= 1;
        if (!(a & 2)) p1 ^= 1;
    }
    v |= p0 << 12 | p1 << 13;
    unsigned x = p1;
    // Bit 15 is the parity of bits 1 to 10 and p1. Bit 0 and p0 are left out, and bits 11 and 14
    // stay zero.
    for (int k = 1; k <= 10; ++k) x ^= (v >> k) & 1;
    return u16(v | x << 15);
}

// Returns all ones when n is not below dev or the good blocks run out. With dev 64, bad blocks 61
// and 63 and n = 1, the candidate starts at 62 with one bad block up to 63, moves to 61, which is
// bad itself, and ends on 60.
UL goodFromTop(const std::set<UL>& bad, UL dev, UL n) {
    // From the top: candidate the logical number, bound the top block; the
    // candidate moves down by the bad blocks between it and the bound, the
    // bound to just below the old candidate, until none lie between.
    if (n >= dev) return 0xFFFFFFFFu;
    u64 cand = dev - 1 - n, upper = dev - 1;
    for (;;) {
        u64 count = 0;
        for (UL b : bad)
            if (b >= cand && b <= upper) ++count;
        if (count == 0) return UL(cand);
        // The count is at least 1 here, so passing this test also means cand is at least 1 and
        // neither subtraction below can wrap.
        if (count > cand) return 0xFFFFFFFFu;
        upper = cand - 1;
        cand -= count;
    }
}

std::vector<u8> header(std::size_t pageBytes, UL zeroRun, UL copy, UL mapLength, UL entries) {
    std::vector<u8> p(pageBytes, 0xFF);
    // The zero run goes in first because the signature, the copy number and the two little-endian
    // fields lie inside it; the other bytes of the run stay zero and the rest of the page 0xFF.
    for (UL i = 0; i < zeroRun; ++i) p[i] = 0;
    p[0] = 0x42, p[1] = 0x42, p[2] = 0x54;
    p[8] = u8(copy);
    for (int i = 0; i < 4; ++i) {
        p[size_t(12 + i)] = u8(mapLength >> (8 * i));
        p[size_t(16 + i)] = u8(entries >> (8 * i));
    }
    return p;
}

std::vector<u8> map(std::size_t pageBytes, std::size_t mainBytes, const std::set<UL>& bad) {
    std::vector<u8> p(pageBytes, 0xFF);
    // Four blocks share a byte, lowest block in the lowest bits: block 5 clears bits 2 and 3 of
    // byte 1, leaving 0xF3. Blocks whose byte would fall past the main area are dropped.
    for (UL b : bad)
        if (b / 4 < mainBytes) p[b / 4] = u8(p[b / 4] & ~(3u << (2 * (b % 4))));
    return p;
}

const refbch::Field& bch18Field() {
    static const refbch::Field f(14, 0x402B);
    return f;
}

bool bch18Codeword(const u8* data, const u8* ecc) {
    // 252 parity bits are 31 and a half bytes. The loops below never read the last half byte, so a
    // stray bit there has to be caught here.
    if (ecc[31] & 0xF0) return false;
    // Data bits lowest first are the highest coefficients, then the 252 parity bits.
    std::vector<u8> stream;
    for (int i = 0; i < 1024; ++i)
        for (int k = 0; k < 8; ++k) stream.push_back(u8((data[i] >> k) & 1));
    for (int i = 0; i < 252; ++i) stream.push_back(u8((ecc[i / 8] >> (i % 8)) & 1));
    const refbch::Word w(stream.rbegin(), stream.rend());
    return refbch::isCodeword(bch18Field(), w, 18);
}

std::string checkTwoSector(const std::vector<u8>& page, const std::vector<u8>& data) {
    // The comparisons below index both vectors, so the sizes are settled first. Each sector is
    // 1024 data bytes plus 32 ECC bytes, which shifts the second sector's data from 1024 to 1056.
    if (page.size() < 2112 || data.size() != page.size()) return "page shorter than two sectors";
    if (!std::equal(page.begin(), page.begin() + 1024, data.begin())) return "sector 0 data";
    if (!std::equal(page.begin() + 1056, page.begin() + 2080, data.begin() + 1024)) return "sector 1 data";
    if (!std::equal(page.begin() + 2112, page.end(), data.begin() + 2112)) return "bytes after the two sectors";
    if (!bch18Codeword(&page[0], &page[1024])) return "sector 0 is no codeword";
    if (!bch18Codeword(&page[1056], &page[2080])) return "sector 1 is no codeword";
    return {};
}

}  // namespace kzref

void kzBbtTables(UL id, const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const UL dev = h.geo.devBlocks;
    const std::size_t pageBytes = h.geo.pageBytes(), mainBytes = h.geo.mainWords * (h.geo.dataWidth / 8);
    const BadSets listed = h.listedBad();
    const u16 failed = h.failedMask();
    const UL served = servedPages(id);
    const UL zeroRun = hammingMember(id) ? 31 : 64, mapLength = hammingMember(id) ? 512 : dev / 4;
    UL hwEcc = 0;
    if (hammingMember(id) && !h.host.SFValueGet("Hardware ECC", &hwEcc)) hwEcc = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s)) || (failed & (1u << s))) continue;
        for (UL copy = 0; copy < 2; ++copy) {
            const UL logical = dev - 1 - copy;
            auto t = L.translation.find(logical);
            if (t == L.translation.end()) {
                if (served) faults.push_back(sk(s) + "table block " + std::to_string(logical) + " not selected");
                continue;
            }
            const UL phys = t->second[size_t(s)];
            if (id != 0x13A && phys != kzref::goodFromTop(listed[s], dev, copy))
                faults.push_back(sk(s) + "BBT" + std::to_string(copy) + " on block " + std::to_string(phys) +
                                 ", not the good block " + std::to_string(copy) + " from the top");
            const Layout::BlockWrite* w = writeOf(L, s, phys, logical);
            if (!w) continue;
            for (UL p = 0; p < w->pages.size(); ++p) {
                const PageSource& src = w->pages[p];
                const std::string where = sk(s) + "BBT" + std::to_string(copy) + " page " + std::to_string(p) + ": ";
                if (p >= served) {
                    if (src.kind == PageSource::Generated) faults.push_back(where + "generated, image data expected");
                    continue;
                }
                if (src.kind != PageSource::Generated) {
                    faults.push_back(where + "not a table page");
                    continue;
                }
                const std::vector<u8> data = p % 2 == 0 ? kzref::header(pageBytes, zeroRun, copy, mapLength,
                                                                        UL(listed[s].size()))
                                                        : kzref::map(pageBytes, mainBytes, listed[s]);
                // BCH check bytes are not computed here: the sectors are tested as codewords
                // instead, and a plain comparison with data would fail on the shifted second
                // sector.
                if (bchMember(id)) {
                    const std::string e = kzref::checkTwoSector(src.bytes, data);
                    if (!e.empty()) faults.push_back(where + e);
                    continue;
                }
                std::vector<u8> want = data;
                // With 2048 main bytes each of the eight pieces has the 256 bytes hamming reads.
                // The values fill the first 16 spare bytes; with hardware ECC on, the spare area
                // is expected as 0xFF.
                if (hammingMember(id) && hwEcc == 0)
                    for (std::size_t c = 0; c < 8; ++c) {
                        const u16 v = kzref::hamming(&data[c * mainBytes / 8]);
                        want[mainBytes + 2 * c] = u8(v);
                        want[mainBytes + 2 * c + 1] = u8(v >> 8);
                    }
                if (src.bytes != want) {
                    std::size_t i = 0;
                    while (i < want.size() && src.bytes[i] == want[i]) ++i;
                    faults.push_back(where + "byte " + std::to_string(i) + " differs");
                }
            }
        }
    }
}

Geometry kzBbtGeometry(UL mainWords, UL spareWords, UC width) {
    Geometry g;  // 64 blocks of four pages, six bad blocks at most
    g.imgBlocks = g.devBlocks;
    g.mainWords = mainWords, g.spareWords = spareWords, g.dataWidth = width;
    return g;
}

SchemeRow kzBbtRow(UL id, const Geometry& g) {
    SchemeRow r(id);
    r.geo = g;
    const bool partitions = id != 0xE3;
    r.setup = [id, partitions](sim::Host& host, const Geometry& geo) {
        if (hammingMember(id)) host.setValue("Hardware ECC", 0);
        if (partitions) kzPartitions(host, geo);
        // The table members read their tables back at the next power-up.
        if (bchMember(id)) host.setValue("bad block detection", 2);
    };
    if (id != 0x13A) r.partMarkOffset = s32(48 * (g.dataWidth / 8));  // spare word 48
    if (partitions) r.boundaries = {g.imgBlocks / 4, g.imgBlocks / 2, 3 * g.imgBlocks / 4};
    else r.boundaries = {g.devBlocks - g.maxBadBlks};
    if (id != 0x13A) r.refusal = SchemeRow::Refusal{553, "Not supported NAND GEOMETRY "};
    r.tables = [id](const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
        kzBbtTables(id, h, L, faults);
    };
    return r;
}

void kzBbtRows(std::vector<SchemeRow>& r) {
    for (UL id : {0xE3u, 0xF4u, 0x110u, 0x12Fu, 0x135u, 0x13Au}) r.push_back(kzBbtRow(id, kzBbtGeometry()));
}

}  // namespace testkit
