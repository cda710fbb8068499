/*
 * Works out the expected map of each socket from its bad blocks and compares it with what the
 * program walk produced. adiMovroMap and zxMovroMap give the map entries, the map blocks and the
 * replacements; movroSector turns the entries into the 512 bytes of a map page, to which adiCode
 * adds the spare code for one of the schemes. adiTables and zxTables compare these whole pages and
 * the translation with the layout, and movroRows ties them to the rows. Map entries are indexed
 * from the first reserved block, and both sides depend on the bad blocks being visited in
 * ascending order.
 */
#include "MovroRows.h"

#include <algorithm>

namespace testkit {

namespace {
// States of a reserved block that holds no replaced data. When it does hold some, its entry is the
// number of the data block instead, so a block number must stay below these values.
constexpr u32 kFree = 0x00FFFFFF, kBad = 0x00FFFFF9, kMap = 0x00FFFFFC;

std::string sk(int s) { return "socket index " + std::to_string(s) + ": "; }

// Several writes can land on one physical block, so the write is picked by its logical number too.
// The page kind is left for the caller to test.
const PageSource* pageOf(const Layout& L, int s, UL logical, UL page) {
    auto t = L.translation.find(logical);
    if (t == L.translation.end()) return nullptr;
    auto at = L.phys[size_t(s)].find(t->second[size_t(s)]);
    if (at == L.phys[size_t(s)].end()) return nullptr;
    for (const auto& w : at->second)
        if (w.logical == logical && w.pages.size() > page) return &w.pages[page];
    return nullptr;
}

// Data blocks below `below` (logical blocks from there on are the map copies).
void checkReplacements(const Layout& L, int s, const MovroMap& m, UL below, std::vector<std::string>& faults) {
    for (auto [b, r] : m.replaced) {
        // Map copies are skipped here because the callers check their place against mapBlocks.
        if (b >= below) continue;
        auto t = L.translation.find(b);
        if (t != L.translation.end() && t->second[size_t(s)] != r)
            faults.push_back(sk(s) + "block " + std::to_string(b) + " on " + std::to_string(t->second[size_t(s)]) +
                             ", not " + std::to_string(r));
    }
}

void adiTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    const UL D = h.geo.devBlocks, M = h.geo.maxBadBlks, V = 2, S = M + V, I = h.geo.imgBlocks;
    const UL mainBytes = h.geo.mainWords * (h.geo.dataWidth / 8);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s))) continue;
        const MovroMap m = adiMovroMap(listed[s], D, M, V);
        checkReplacements(L, s, m, I - S, faults);
        // Rounded up at 120 entries a page: 8 reserved blocks need (8 + 119) / 120 = 1 page, 130
        // need 2.
        const UL pages = (S + 119) / 120;
        for (UL c = 0; c < V; ++c) {
            const UL logical = I - S + c;
            auto t = L.translation.find(logical);
            if (t == L.translation.end() || t->second[size_t(s)] != m.mapBlocks[c]) {
                faults.push_back(sk(s) + "map copy " + std::to_string(c) + " not on its block");
                continue;
            }
            // Every page of the block is compared. Those after the map pages must be generated as
            // well and hold only FF.
            for (UL p = 0; p < h.geo.pagesPerBlk; ++p) {
                const PageSource* ps = pageOf(L, s, logical, p);
                std::vector<u8> want(h.geo.pageBytes(), 0xFF);
                if (p < pages) {
                    // The sequence runs on through the copies while the page number restarts: with
                    // 2 map pages, copy 0 has sequences 0 and 1 and copy 1 has 2 and 3.
                    const auto sector = movroSector(m.entries, u32(p + c * pages), u32(p));
                    std::copy(sector.begin(), sector.end(), want.begin());
                    const auto code = adiCode(want.data(), h.geo.dataWidth);
                    // The code covers the 512 sector bytes and goes to spare bytes 8 to 10. It is
                    // worked after the sector is copied in, since it reads from `want`.
                    std::copy(code.begin(), code.end(), want.begin() + std::ptrdiff_t(mainBytes + 8));
                    want[mainBytes + 14] = 0;
                }
                if (!ps || ps->kind != PageSource::Generated || ps->bytes != want)
                    faults.push_back(sk(s) + "map copy " + std::to_string(c) + " page " + std::to_string(p) +
                                     " differs");
            }
        }
    }
}

void zxTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    const UL D = h.geo.devBlocks, M = h.geo.maxBadBlks;
    const UL N = std::min(h.geo.imgBlocks, D);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s))) continue;
        const MovroMap m = zxMovroMap(listed[s], D, M);
        checkReplacements(L, s, m, N - M - 2, faults);
        // The order is reversed: sequence 0 belongs to the higher logical block and the second
        // good reserved block, sequence 1 to the lower one and the first.
        const UL logical[2] = {N - M - 1, N - M - 2};  // sequence 0, sequence 1
        for (u32 seq = 0; seq < 2; ++seq) {
            auto t = L.translation.find(logical[seq]);
            const UL phys = m.mapBlocks[seq == 0 ? 1 : 0];
            if (t == L.translation.end() || t->second[size_t(s)] != phys) {
                faults.push_back(sk(s) + "map copy of sequence " + std::to_string(seq) + " not on block " +
                                 std::to_string(phys));
                continue;
            }
            const PageSource* ps = pageOf(L, s, logical[seq], 0);
            std::vector<u8> want(h.geo.pageBytes(), 0xFF);
            const auto sector = movroSector(m.entries, seq, 0);
            std::copy(sector.begin(), sector.end(), want.begin());
            if (!ps || ps->kind != PageSource::Generated || ps->bytes != want)
                faults.push_back(sk(s) + "map page of sequence " + std::to_string(seq) + " differs");
        }
    }
}
}  // namespace

void adiMovroSettings(sim::Host& host, UL version, UL bootBlocks) {
    host.setValue("Movro Version", version);
    host.setValue("BootCode SizeBlock", bootBlocks);
}

// Example with D = 64, M = 6, V = 2 and bad blocks 10, 56 and 63: the reserve starts at 56, the
// map goes to 57 and 58, block 10 to 62 because 63 is bad, and block 56 to 61. Entries for 56 to
// 63 are then bad, map, map, free, free, 56, 10, bad.
MovroMap adiMovroMap(const std::set<UL>& bad, UL D, UL M, UL V) {
    MovroMap m;
    const UL S = M + V;
    m.first = D - S;
    m.entries.assign(S, kFree);
    UL at = m.first;
    // Ends only after V good blocks are found, so the reserve must hold that many.
    while (m.mapBlocks.size() < V) {
        if (bad.count(at)) m.entries[at - m.first] = kBad;
        else m.mapBlocks.push_back(at), m.entries[at - m.first] = kMap;
        ++at;
    }
    // Replacements from the top over the good blocks above the map blocks.
    UL next = D - 1;
    for (UL b : bad) {
        if (b > D - M) break;
        // Blocks below 8 get no replacement and use none up.
        if (b < 8) continue;
        while (bad.count(next)) m.entries[next - m.first] = kBad, --next;
        if (next <= m.mapBlocks.back()) break;  // the socket fails
        m.replaced.push_back({b, next});
        // A bad block at exactly D - M uses up a replacement, but no entry names it.
        if (b < D - M) m.entries[next - m.first] = u32(b);
        --next;
    }
    // Marks the bad reserved blocks that neither loop above passed over.
    for (UL b : bad)
        if (b >= m.first && m.entries[b - m.first] == kFree) m.entries[b - m.first] = kBad;
    return m;
}

// With D = 64, M = 6 and bad blocks 10, 56 and 63, the map blocks are 57 and 58 and block 10 goes
// to 62. Unlike adiMovroMap, a bad block inside the reserve takes no replacement.
MovroMap zxMovroMap(const std::set<UL>& bad, UL D, UL M) {
    MovroMap m;
    const UL R0 = D - M - 2;
    m.first = R0;
    m.entries.assign(M + 2, kFree);
    for (UL b = R0; m.mapBlocks.size() < 2; ++b)
        if (!bad.count(b)) m.mapBlocks.push_back(b), m.entries[b - R0] = kMap;
    UL next = D - 1;
    for (UL b : bad) {
        if (b >= R0) {
            m.entries[b - R0] = kBad;
            continue;
        }
        while (bad.count(next)) --next;
        // The bad blocks skipped just above are marked later, when the ascending loop reaches them
        // at R0 or beyond.
        m.replaced.push_back({b, next});
        m.entries[next - R0] = u32(b);
        --next;
    }
    return m;
}

std::vector<u8> movroSector(const std::vector<u32>& entries, u32 sequence, u32 page) {
    std::vector<u8> s(512, 0);
    auto le = [&](std::size_t at, u32 v) {
        for (int i = 0; i < 4; ++i) s[at + std::size_t(i)] = u8(v >> (8 * i));
    };
    s[0] = 0x0E, s[1] = 0xC7, s[2] = 0xB3, s[3] = 0x5D;
    le(4, sequence);
    le(8, page);
    for (std::size_t k = 0; k < 120; ++k) {
        const std::size_t x = 120 * std::size_t(page) + k;
        // Page 1 starts at entry 120. Slots past the last entry are FFFFFFFF, not the kFree value.
        // The entries end at byte 492, and the zeros up to 508 come from the initial fill.
        le(12 + 4 * k, x < entries.size() ? entries[x] : 0xFFFFFFFFu);
    }
    u32 sum = 0;
    // Adds the 127 little-endian words before byte 508, so the sum does not include itself; it
    // wraps at 32 bits.
    for (std::size_t w = 0; w < 127; ++w)
        sum += u32(s[4 * w]) | u32(s[4 * w + 1]) << 8 | u32(s[4 * w + 2]) << 16 | u32(s[4 * w + 3]) << 24;
    le(508, sum);
    return s;
}

// Each of the 4096 data bits has a 12-bit address. For each address bit j, a set data bit flips
// code bit 2j if that address bit is 0, and 2j + 1 if it is 1. With only bit 0 of byte 0 set, the
// address is 0, the code 555555 and the inverted result AA AA AA.
std::vector<u8> adiCode(const u8* data, int width) {
    u32 code = 0;
    for (u32 i = 0; i < 512; ++i)
        for (u32 b = 0; b < 8; ++b) {
            if (!((data[i] >> b) & 1)) continue;
            u32 a = 0;
            // The bus width only changes how address bits are arranged. On 8 bits, byte 5 bit 2
            // gives 1 + (2 << 7) + (1 << 10) = 1281.
            if (width == 8) a = (i >> 2 & 0x7F) | b << 7 | (i & 3) << 10;
            else a = (i >> 3 & 0x3F) | b << 6 | (i & 7) << 9;
            for (int j = 0; j < 12; ++j) code ^= 1u << (2 * j + ((a >> j) & 1));
        }
    // Inverted so that a sector of all FF, where each parity covers 2048 set bits and is even,
    // gets the code FF FF FF.
    code = ~code;
    return {u8(code), u8(code >> 8), u8(code >> 16)};
}

void movroRows(std::vector<SchemeRow>& rows) {
    SchemeRow adi(kAdiMovro);
    adi.geo.imgBlocks = adi.geo.devBlocks;
    // The image spans the part; its last M blocks are the reserve's, outside the job.
    adi.setup = [](sim::Host& host, const Geometry& g) {
        adiMovroSettings(host, 2, 6);
        for (UL b = g.imgBlocks - g.maxBadBlks; b < g.devBlocks; ++b) host.select(1, b, false);
    };
    // Fixed numbers that fit 64 blocks with 6 allowed bad ones: the boot limit 8, the reserve
    // start 64 - 8 = 56 and 64 - 6 = 58. They must follow any change of that geometry.
    adi.boundaries = {8, 56, 58};
    adi.tables = adiTables;
    adi.refusal = SchemeRow::Refusal{553, "Image blks fewer than the reserved block area"};
    rows.push_back(adi);
    SchemeRow zx(kZxMovro);
    zx.geo.imgBlocks = zx.geo.devBlocks;
    zx.setup = [](sim::Host& host, const Geometry& g) {
        for (UL b = g.imgBlocks - g.maxBadBlks; b < g.devBlocks; ++b) host.select(1, b, false);
    };
    zx.boundaries = {56, 58};
    zx.tables = zxTables;
    zx.refusal = SchemeRow::Refusal{553, "Image blks fewer than the reserved block area"};
    rows.push_back(zx);
}

}  // namespace testkit
