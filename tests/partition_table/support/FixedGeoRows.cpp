/*
 * Rebuilds the expected table pages and block maps of two schemes from a socket's bad block list
 * alone and compares a finished layout with them. The row builder at the end hands out geometry,
 * settings and a check function for each scheme. A check runs per active socket: it takes the
 * listed bad blocks, computes the expected page and map, finds the generated page through the
 * translation, and adds a line to the fault list for each mismatch. Parity is not predicted; those
 * bytes are left out of the comparison and proven by testing each chunk as a BCH codeword.
 */
#include "FixedGeoRows.h"

#include <algorithm>

#include "RefBch.h"

namespace testkit {

namespace {
constexpr UL kNone = 0xFFFFFFFFu;

std::string sk(int s) { return "socket index " + std::to_string(s) + ": "; }

// The generated page socket s got for page `page` of logical block `b`, or null.
const PageSource* pageOf(const Layout& L, int s, UL b, UL page, bool* elsewhere = nullptr) {
    // The translation gives the physical block per socket, and the write list there is then
    // filtered by logical number, so a write for another logical block on the same physical block
    // is not taken for this one.
    auto t = L.translation.find(b);
    if (t == L.translation.end()) return nullptr;
    auto at = L.phys[s].find(t->second[s]);
    if (at == L.phys[s].end()) return nullptr;
    for (const auto& w : at->second) {
        if (w.logical != b) continue;
        // The flag is only ever set, so the caller must pass it in as false. It is filled before
        // the return below, so pages of the matching write are counted even when the wanted page
        // is found.
        if (elsewhere)
            for (std::size_t p = 0; p < w.pages.size(); ++p)
                if (p != page && w.pages[p].kind != PageSource::None) *elsewhere = true;
        if (w.pages.size() > page && w.pages[page].kind == PageSource::Generated) return &w.pages[page];
    }
    return nullptr;
}

void le16(std::vector<u8>& p, std::size_t at, UL v) { p[at] = u8(v), p[at + 1] = u8(v >> 8); }
void le32(std::vector<u8>& p, std::size_t at, UL v) {
    for (int i = 0; i < 4; ++i) p[at + std::size_t(i)] = u8(v >> (8 * i));
}

// ---- MP BBT with 12BitECC ----
void mpBbtTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const auto recs = mpBbtRowRecords();
    // The third record, blocks 2400 to 3799, is the replacement area; only bad blocks in it get a
    // table entry.
    const MpBbtRecord& repl = recs[2];
    const BadSets listed = h.listedBad();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s))) continue;
        const std::vector<u8> want = mpBbtPage(listed[s], h.geo.devBlocks, repl.start, repl.end);
        for (UL b : {1u, 2u}) {
            bool more = false;
            const PageSource* p = pageOf(L, s, b, 0, &more);
            if (!p) {
                faults.push_back(sk(s) + "no table page in logical block " + std::to_string(b));
                continue;
            }
            const std::string f = mpBbtPageFault(p->bytes, want);
            if (!f.empty()) faults.push_back(sk(s) + "table page of block " + std::to_string(b) + ": " + f);
            if (more) faults.push_back(sk(s) + "table block " + std::to_string(b) + " has pages after page 0");
        }
        // Logical 7/8 .. 13/14 on adjacent blocks.
        for (UL k : {7u, 9u, 11u, 13u}) {
            // A pair with a member outside the translation is passed over, not faulted.
            auto a = L.translation.find(k), c = L.translation.find(k + 1);
            if (a == L.translation.end() || c == L.translation.end()) continue;
            if (c->second[s] != a->second[s] + 1)
                faults.push_back(sk(s) + "logical " + std::to_string(k) + " and " + std::to_string(k + 1) +
                                 " not on adjacent blocks");
        }
        // Replacement area: in place, bad blocks on the pool in order.
        const std::vector<UL> pool = mpBbtPool(listed[s], h.geo.devBlocks);
        std::size_t next = 0;
        for (UL k = repl.start; k < repl.end; ++k) {
            const bool bad = listed[s].count(k) != 0;
            const UL want = bad ? (next < pool.size() ? pool[next] : kNone) : k;
            // Advances for each bad block, selected or not, because pool places go by rank among
            // the area's bad blocks. With 2405 and 2500 bad and the top blocks good, 2405 gets
            // 4095 and 2500 gets 4094 even if 2405 is absent from the translation.
            next += bad;
            auto t = L.translation.find(k);
            if (t != L.translation.end() && t->second[s] != want)
                faults.push_back(sk(s) + "replacement-area block " + std::to_string(k) + " on " +
                                 std::to_string(t->second[s]) + ", not " + std::to_string(want));
        }
    }
}

// ---- Three Region With BBT and ECC ----
constexpr UL kThreeProg = 943;

void threeRegionTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s))) continue;
        std::vector<UL> map;
        const std::vector<u8> want = threeRegionPage(listed[s], kThreeProg, &map);
        for (UL b = 32; b < 32 + kThreeProg; ++b) {
            auto t = L.translation.find(b);
            if (t != L.translation.end() && t->second[s] != map[b])
                faults.push_back(sk(s) + "program block " + std::to_string(b) + " on " + std::to_string(t->second[s]) +
                                 ", not " + std::to_string(map[b]));
        }
        for (UL b : {1002u, 1003u}) {
            if (!L.translation.count(b)) continue;
            // Pages 0 and 1 of both blocks must carry the same remap page, four copies a socket.
            for (UL page : {0u, 1u}) {
                const PageSource* p = pageOf(L, s, b, page);
                if (!p) {
                    faults.push_back(sk(s) + "no remap page " + std::to_string(page) + " in block " +
                                     std::to_string(b));
                    continue;
                }
                const std::string f = threeRegionPageFault(p->bytes, want);
                if (!f.empty()) faults.push_back(sk(s) + "remap page of block " + std::to_string(b) + ": " + f);
            }
        }
    }
}
}  // namespace

std::vector<MpBbtRecord> mpBbtRowRecords() { return {{0, 20, 20}, {20, 2400, 2300}, {2400, 3800, 200}}; }

void mpBbtSettings(sim::Host& host, const Geometry& g, const std::vector<MpBbtRecord>& recs) {
    // The records start at setting 2, so the total is one above the last number used: three
    // records give partitions 2 to 4 and a total of 5.
    host.setValue("MP BBT Totoal Partition:", UL(recs.size() + 2));
    for (std::size_t i = 0; i < recs.size(); ++i) {
        const std::string n = "MP BBT Partition " + std::to_string(i + 2);
        host.setValue(n + " Attribute", 0);
        host.setValue(n + " Start", recs[i].start);
        host.setValue(n + " End", recs[i].end);
        host.setValue(n + " Length", recs[i].length);
    }
    for (UL b = g.imgBlocks; b < g.devBlocks; ++b) host.select(1, b, false);
}

std::vector<UL> mpBbtPool(const std::set<UL>& bad, UL devBlocks) {
    std::vector<UL> pool;
    // 4096 blocks give a limit of 204 (20480 / 100). With at most 80 bad blocks the walk ends at
    // 3812 or higher, so the pool never reaches the replacement area, which ends before 3800.
    for (UL b = devBlocks; b-- > 0 && pool.size() < devBlocks * 5 / 100;)
        if (!bad.count(b)) pool.push_back(b);
    return pool;
}

std::vector<u8> mpBbtPage(const std::set<UL>& bad, UL devBlocks, UL replStart, UL replEnd) {
    const std::vector<UL> pool = mpBbtPool(bad, devBlocks);
    const std::size_t count = devBlocks * 5 / 100;
    std::vector<u8> table(2048, 0xFF);
    std::size_t n = 0;
    for (UL b : bad) {
        if (b < replStart || b >= replEnd || n >= count) continue;
        // One entry is 8 bytes: zero, bad block, zero, pool block, each little-endian. With 100
        // and 2405 bad, 100 lies outside the area and is skipped, and 2405 takes entry 0 as 00 00
        // 65 09 00 00 FF 0F when 4095 is the first pool block. The set iterates in ascending
        // order, which keeps this pairing in step with the block map check.
        le16(table, 8 * n, 0), le16(table, 8 * n + 2, b), le16(table, 8 * n + 4, 0), le16(table, 8 * n + 6, pool[n]);
        ++n;
    }
    // Unused entries still name their pool block, behind a fixed filler in place of the bad block.
    // Where the pool is shorter than the count, kNone is cut to 0xFFFF.
    for (; n < count; ++n)
        le16(table, 8 * n, 0xEEEE), le16(table, 8 * n + 2, 0xFFFE), le16(table, 8 * n + 4, 0),
            le16(table, 8 * n + 6, n < pool.size() ? pool[n] : kNone);
    std::vector<u8> page(2176, 0xFF);
    // Each 538-byte chunk is 512 table bytes, 6 further bytes and 20 parity bytes. The four chunks
    // end at 2152; the rest of the page stays 0xFF.
    for (std::size_t k = 0; k < 4; ++k)
        std::copy(table.begin() + std::ptrdiff_t(512 * k), table.begin() + std::ptrdiff_t(512 * (k + 1)),
                  page.begin() + std::ptrdiff_t(538 * k));
    page[512] = page[513] = 0xBB;
    return page;
}

std::string mpBbtPageFault(const std::vector<u8>& got, const std::vector<u8>& want) {
    if (got.size() < 2176) return "short page";
    for (std::size_t i = 0; i < 2176; ++i) {
        // Bytes 518 to 537 of a chunk are parity. The bound on i keeps the tail from 2152 on in
        // the plain comparison.
        const bool parity = i < 4 * 538 && i % 538 >= 518;
        if (!parity && got[i] != want[i]) return "byte " + std::to_string(i);
    }
    static const refbch::Field gf(13, 0x201B);
    for (std::size_t k = 0; k < 4; ++k) {
        const u8* c = &got[538 * k];
        // Twelve corrections over a 13-bit field take 156 bits, 19 and a half bytes, so the low
        // half of the 20th byte lies outside the codeword and must be zero.
        if (c[537] & 0x0F) return "chunk " + std::to_string(k) + ": low bits of the last parity byte";
        if (!refbch::isCodeword(gf, refbch::msbFirstWord(c, 518, c + 518, 156), 12))
            return "chunk " + std::to_string(k) + ": no BCH-12 codeword";
    }
    return "";
}

std::vector<u8> threeRegionPage(const std::set<UL>& bad, UL progBlocks, std::vector<UL>* map) {
    std::vector<u8> p(2176, 0xFF);
    p[0] = p[1] = 0x96, p[2] = p[3] = 0;
    std::fill(p.begin() + 20, p.begin() + 316, 0);
    std::fill(p.begin() + 1024, p.begin() + 1052, 0);
    std::fill(p.begin() + 2084, p.begin() + 2112, 0);
    std::vector<UL> m(1024);
    // Replacements are handed out from block 1023 down, one counter for the whole region.
    UL next = 1023, entries = 0;
    for (UL b = 0; b < 1024; ++b) m[b] = b;
    for (UL b = 32; b < 32 + progBlocks; ++b) {
        UL at = b;
        // A replacement that is itself bad gets its own entry, so chains are followed. With 40 and
        // 1023 bad, entry 1 is 40 to 1023, entry 2 is 1023 to 1022, and block 40 maps to 1022.
        while (bad.count(at)) {
            ++entries;
            // The count is raised first, so entry 1 sits at byte 28 and bytes 20 to 27 stay zero.
            // Addresses step by 0x20000 a block: block 40 is 0xA4500000. Entry 20 ends at byte
            // 187, right before the marks of the first 32 blocks; the row's limit of 20 bad blocks
            // keeps the two apart.
            le32(p, 20 + 8 * entries, 0xA4000000u + at * 0x20000u);
            le32(p, 24 + 8 * entries, 0xA4000000u + next * 0x20000u);
            at = next--;
        }
        m[b] = at;
    }
    le32(p, 16, entries);
    for (UL b : bad)
        if (b < 32) p[188 + 4 * b] = 0xAD, p[189 + 4 * b] = 0xDB, p[190 + 4 * b] = 0xBA, p[191 + 4 * b] = 0;
    if (map) *map = m;
    return p;
}

std::string threeRegionPageFault(const std::vector<u8>& got, const std::vector<u8>& want) {
    if (got.size() < 2176) return "short page";
    for (std::size_t i = 0; i < 2176; ++i) {
        // Both parity fields are 28 bytes, 16 times 14 bits. Bytes 2076 to 2083 belong to neither
        // codeword, so this comparison is their only check.
        const bool parity = (i >= 1024 && i < 1052) || (i >= 2084 && i < 2112);
        if (!parity && got[i] != want[i]) return "byte " + std::to_string(i);
    }
    static const refbch::Field gf(14, 0x7303);
    if (!refbch::isCodeword(gf, refbch::msbFirstWord(&got[0], 1024, &got[1024], 224), 16))
        return "sector 0: no BCH-16 codeword";
    if (!refbch::isCodeword(gf, refbch::msbFirstWord(&got[1052], 1024, &got[2084], 224), 16))
        return "sector 1: no BCH-16 codeword";
    return "";
}

void fixedGeoRows(std::vector<SchemeRow>& rows) {
    SchemeRow mp(kMpBbt12);
    mp.geo.devBlocks = 4096;
    mp.geo.imgBlocks = 2600;
    mp.geo.maxBadBlks = 80;
    mp.geo.spareWords = 128;
    mp.setup = [](sim::Host& host, const Geometry& g) { mpBbtSettings(host, g, mpBbtRowRecords()); };
    // 2320 and 2600 are start plus length of the second and third record (20 + 2300, 2400 + 200);
    // 2600 is also the image's end.
    mp.boundaries = {3, 7, 8, 9, 11, 13, 20, 2320, 2400, 2600};
    mp.tables = mpBbtTables;
    mp.refusal = SchemeRow::Refusal{553, "Current only support 2048+128 8bit."};
    rows.push_back(mp);

    SchemeRow tr(kThreeRegion);
    tr.geo.devBlocks = 1024;
    tr.geo.imgBlocks = 1004;
    tr.geo.maxBadBlks = 20;
    tr.geo.spareWords = 128;
    // 975 is 32 + 943, the first block after the program region.
    tr.boundaries = {8, 32, 975, 1002, 1004};
    tr.mayLeaveUnwritten = true;  // bad BOOT blocks and the gap carry nothing
    tr.tables = threeRegionTables;
    tr.refusal = SchemeRow::Refusal{553, "Current only support 2048+128 8bit."};
    rows.push_back(tr);
}

}  // namespace testkit
