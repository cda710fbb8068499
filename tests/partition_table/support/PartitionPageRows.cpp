/*
 * Works out the settings and expected pages of three partition schemes and checks a programmed
 * layout against them. partitionPageRows pairs each scheme's id with a settings function, which
 * fills the host's sixteen partition settings, and a tables function, which judges the result.
 * Both derive their partitions from the same Geometry, so a partition changed for one must change
 * for the other. A tables function follows the layout from logical to physical block on each
 * active socket and compares the page found there with one built from that socket's listed bad
 * blocks. Differences are collected as text in `faults`.
 */
#include "PartitionPageRows.h"

#include <string>

#include "RefBch.h"
#include "RefParity.h"

namespace testkit {

namespace {
constexpr UL kT8100 = 0x75, kJqr = 0x12C, kSkipEccBl = 0x105;
// Start and End of a setting that is not used, and the answer of skipWalkBlock when no good block
// is left.
constexpr UL kNone = 0xFFFFFFFFu;

// Partitions 0 .. 15 with 12 image blocks and 16 .. D - 1 with 3/4 of theirs.
struct Partition {
    UL start, end, length;
};
std::vector<Partition> bootListPartitions(const Geometry& g) {
    // Multiplying before dividing rounds the length down only once: 1024 blocks give 1008 * 3 / 4
    // = 756. The part needs more than 16 blocks, or the unsigned subtraction wraps.
    return {{0, 15, 12}, {16, g.devBlocks - 1, (g.devBlocks - 16) * 3 / 4}};
}

void bootListSettings(sim::Host& host, const Geometry& g) {
    const auto parts = bootListPartitions(g);
    for (UL n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        const bool used = n <= parts.size();
        host.setValue(p + " Start", used ? parts[n - 1].start : kNone);
        host.setValue(p + " End", used ? parts[n - 1].end : kNone);
        host.setValue(p + " Length", used ? parts[n - 1].length : 0);
    }
}

// The page each socket got for page 0 of logical block 0.
const PageSource* block0Page0(const Layout& L, int s) {
    // Null when logical block 0 is not selected, when its physical block was not written, or when
    // its page 0 was not generated by the scheme. The pointer leads into L and lives no longer
    // than it.
    auto t = L.translation.find(0);
    if (t == L.translation.end()) return nullptr;
    auto at = L.phys[s].find(t->second[s]);
    if (at == L.phys[s].end()) return nullptr;
    for (const auto& w : at->second)
        if (w.logical == 0 && !w.pages.empty() && w.pages[0].kind == PageSource::Generated) return &w.pages[0];
    return nullptr;
}

void bootListTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const auto parts = bootListPartitions(h.geo);
    const BadSets listed = h.listedBad();
    const UL mainBytes = h.geo.mainWords * (h.geo.dataWidth / 8);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s)) || !L.translation.count(0)) continue;
        const PageSource* p = block0Page0(L, s);
        if (!p) {
            faults.push_back("socket index " + std::to_string(s) + ": no boot-list page");
            continue;
        }
        std::vector<u8> list(32, 0xFF);
        // Entry l - 1 belongs to logical block l, so block 0 has none. With block 3 bad, logical 5
        // lands on physical 6 and list[4] is 6. From block 16 on the walk starts afresh at 16, so
        // bad blocks of the first partition no longer shift it.
        for (UL l = 1; l <= 32; ++l)
            for (const auto& q : parts)
                if (l >= q.start && l <= q.end) list[l - 1] = u8(skipWalkBlock(listed[s], q.start, l, h.geo.devBlocks));
        if (p->bytes != bootListPage(h.imagePage(0, 0), list, mainBytes))
            faults.push_back("socket index " + std::to_string(s) + ": boot-list page differs");
    }
}
// SMP partitions 0 .. 15 with 12 image blocks, 16 .. D - 5 with 3/4 of theirs.
void t8100Settings(sim::Host& host, const Geometry& g) {
    // The second partition ends five below the block count, which keeps the last four blocks out
    // of every partition: 1024 blocks give End 1019 and Length 1004 * 3 / 4 = 753.
    const UL part[2][3] = {{0, 15, 12}, {16, g.devBlocks - 5, (g.devBlocks - 20) * 3 / 4}};
    for (UL n = 1; n <= 16; ++n) {
        const std::string p = "SMP Partition " + std::to_string(n);
        host.setValue(p + " Start", n <= 2 ? part[n - 1][0] : kNone);
        host.setValue(p + " End", n <= 2 ? part[n - 1][1] : kNone);
        host.setValue(p + " Length", n <= 2 ? part[n - 1][2] : 0);
    }
}

void t8100Tables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const UL last = h.geo.devBlocks - 1;
    auto t = L.translation.find(last);
    if (t == L.translation.end()) {
        faults.push_back("the last block is not selected");
        return;
    }
    const BadSets listed = h.listedBad();
    const std::vector<u8> sig = t8100Page(nullptr);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s))) continue;
        const std::string who = "socket index " + std::to_string(s) + ": ";
        // The highest good block of this socket is expected: with 1022 and 1023 bad, logical 1023
        // belongs on 1021.
        UL top = last;
        while (listed[s].count(top)) --top;
        if (t->second[s] != top) faults.push_back(who + "last block on " + std::to_string(t->second[s]));
        auto at = L.phys[s].find(t->second[s]);
        // A physical block can hold writes of several logical blocks, so the one made for the last
        // logical block is picked out.
        const Layout::BlockWrite* w = nullptr;
        if (at != L.phys[s].end())
            for (const auto& x : at->second)
                if (x.logical == last) w = &x;
        if (!w || w->pages.size() < 2) {
            faults.push_back(who + "no table pages");
            continue;
        }
        for (UL page = 0; page < 2; ++page) {
            // Worked on as a copy, because a 16-bit part takes the two bytes of each word swapped
            // while t8100Page gives them in 8-bit order.
            std::vector<u8> got = w->pages[page].bytes;
            if (h.geo.dataWidth == 16)
                for (std::size_t i = 0; i + 1 < got.size(); i += 2) std::swap(got[i], got[i + 1]);
            const std::string f = t8100PageFault(got, page == 0 ? sig : t8100Page(&listed[s]));
            if (!f.empty()) faults.push_back(who + "page " + std::to_string(page) + ": " + f);
        }
    }
}
void jqrTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const auto parts = jqrRowPartitions(h.geo);
    // With the row's partitions S is 10, R is 48 and E is 63. Bad blocks 10 to 47 are replaced
    // from 48 to 62; block 63 is never handed out, since the range stops before E.
    const UL S = parts[2][0], R = parts[4][0], E = parts[4][1];
    const BadSets listed = h.listedBad();
    const UL mainBytes = h.geo.mainWords * (h.geo.dataWidth / 8), spareBytes = h.geo.spareWords * (h.geo.dataWidth / 8);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s))) continue;
        const std::string who = "socket index " + std::to_string(s) + ": ";
        const std::vector<u8> want = jqrTablePage(listed[s], S, R, E, mainBytes, spareBytes);
        // The table blocks are counted by Size, not by End: blocks 0 and 1 here, although the
        // partition runs to 3.
        for (UL b = parts[0][0]; b < parts[0][0] + parts[0][2]; ++b) {
            auto t = L.translation.find(b);
            if (t == L.translation.end()) continue;
            auto at = L.phys[s].find(t->second[s]);
            if (at == L.phys[s].end()) {
                faults.push_back(who + "table block " + std::to_string(b) + " not written");
                continue;
            }
            for (const auto& w : at->second) {
                if (w.logical != b) continue;
                if (w.pages.empty() || w.pages[0].bytes != want)
                    faults.push_back(who + "table page of block " + std::to_string(b) + " differs");
                for (std::size_t p = 1; p < w.pages.size(); ++p)
                    if (w.pages[p].kind != PageSource::None)
                        faults.push_back(who + "page " + std::to_string(p) + " of table block " + std::to_string(b));
            }
        }
        // A bad block outside the selection has no translation to check but still uses up a
        // replacement, so the pairs are worked out over the whole range first.
        for (auto [i, e] : jqrReplacements(listed[s], S, R, E)) {
            auto t = L.translation.find(i);
            if (t != L.translation.end() && e != 0xFFFF && t->second[s] != e)
                faults.push_back(who + "block " + std::to_string(i) + " not on its replacement " + std::to_string(e));
        }
    }
}
}  // namespace

std::vector<std::array<UL, 4>> jqrRowPartitions(const Geometry& g) {
    std::vector<std::array<UL, 4>> p{
        {0, 3, 2, 0x4D42}, {4, 9, 4, 0}, {10, 39, 24, 0x534F}, {40, 47, 6, 0x524F}, {48, 63, 0, 0}};
    if (g.devBlocks > 64) p.push_back({64, g.devBlocks - 1, (g.devBlocks - 64) * 3 / 4, 0});
    return p;
}

void jqrSettings(sim::Host& host, const std::vector<std::array<UL, 4>>& parts) {
    for (UL n = 1; n <= 16; ++n) {
        const std::string p = "JQR Partition " + std::to_string(n);
        const std::array<UL, 4> q = n <= parts.size() ? parts[n - 1] : std::array<UL, 4>{kNone, kNone, 0, 0};
        host.setValue(p + " Start", q[0]);
        host.setValue(p + " End", q[1]);
        host.setValue(p + " Size", q[2]);
        host.setValue(p + " ID", q[3]);
    }
}

std::vector<std::pair<UL, UL>> jqrReplacements(const std::set<UL>& bad, UL S, UL R, UL E) {
    std::vector<UL> good;
    // The tables have 340 entries, so blocks from 340 on neither replace nor get replaced.
    for (UL b = R; b < E && b < 340; ++b)
        if (!bad.count(b)) good.push_back(b);
    std::vector<std::pair<UL, UL>> out;
    for (UL i = S; i < R && i < 340; ++i)
        if (bad.count(i)) out.push_back({i, out.size() < good.size() ? good[out.size()] : 0xFFFF});
    return out;
}

// The steps build on each other: tables, their sums, the header sum over those, the sector codes
// over the finished main area, then the spare sum over the codes. The main area must hold at least
// 1052 bytes.
std::vector<u8> jqrTablePage(const std::set<UL>& bad, UL S, UL R, UL E, UL mainBytes, UL spareBytes) {
    std::vector<u8> p(mainBytes + spareBytes, 0xFF);
    auto le = [&](std::size_t at, u32 v, int n) {
        for (int k = 0; k < n; ++k) p[at + k] = u8(v >> (8 * k));
    };
    std::vector<u8> table(340, 0xFF);
    std::vector<u16> repl(340, 0xFFFF);
    for (UL b : bad)
        if (b < 340) table[b] = 0x00;
    // A bad block in the replacement range is marked 0. The pairs below use only good blocks of
    // that range, so they never overwrite it.
    for (UL b = R; b < E && b < 340; ++b)
        if (bad.count(b)) repl[b] = 0;
    // Each bad block of the main range turns from 0x00 to 0x01, even when no replacement is left.
    // The link is kept both ways: for 12 replaced by 49, repl[12] is 49 and repl[49] is 12.
    for (auto [i, e] : jqrReplacements(bad, S, R, E)) {
        table[i] = 0x01;
        repl[i] = u16(e);
        if (e < 340) repl[e] = u16(i);
    }
    p[0] = 'B', p[1] = 'B', p[2] = 'M', p[3] = 0;
    le(4, 32, 4), le(8, 372, 4), le(12, 340, 2), le(14, 50, 2), le(16, 260, 2), le(18, 60, 2);
    // The sums run over bytes, so an untouched 0xFFFF entry adds 510 to rs, not 65535.
    u32 ts = 0, rs = 0, hs = 0;
    for (UL i = 0; i < 340; ++i) {
        p[32 + i] = table[i];
        le(372 + 2 * i, repl[i], 2);
        ts += table[i];
        rs += (repl[i] & 0xFF) + (repl[i] >> 8);
    }
    le(20, ts, 4), le(24, rs, 4);
    // Covers bytes 0 to 27, the two table sums included, so it has to follow them.
    for (int i = 0; i < 28; ++i) hs += p[std::size_t(i)];
    le(28, hs, 4);
    const UL sectors = mainBytes / 512, d = spareBytes / sectors;
    for (UL k = 0; k < sectors; ++k) {
        const ref::BlockParity q = ref::blockParity(&p[512 * k], 512, 1, false);
        const std::vector<u8> c = ref::pack(q, {"~LP7 ~LP6 ~LP5 ~LP4 ~LP3 ~LP2 ~LP1 ~LP0",
                                                "~LP15 ~LP14 ~LP13 ~LP12 ~LP11 ~LP10 ~LP9 ~LP8",
                                                "~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0 ~LP17 ~LP16"});
        std::copy(c.begin(), c.end(), p.begin() + std::ptrdiff_t(mainBytes + d * k + 2));
    }
    const std::size_t sp = mainBytes;
    // These bytes sit between the first code, at spare 2 to 4, and the next one. The length 1052
    // is 372 + 2 * 340, the end of the replacement table.
    p[sp + 6] = 0x42, p[sp + 7] = 0x4D, p[sp + 8] = 0, p[sp + 9] = 0;
    le(sp + 12, 1052, 4);
    u32 ss = 0;
    // Stops short of the last two bytes, which take the low 16 bits of the sum.
    for (UL i = 0; i + 2 < spareBytes; ++i) ss += p[sp + i];
    le(sp + spareBytes - 2, ss & 0xFFFF, 2);
    return p;
}

std::vector<u8> t8100Page(const std::set<UL>* bad) {
    // The layout is four fields of 512 data and 7 check bytes, 2076 in all, then 29 spare bytes
    // and their 7 check bytes.
    std::vector<u8> p(2112, 0xFF);
    const u8 sig[] = {0xBB, 0xBB, 0xAC, 0xAC};
    if (!bad) {
        p[3] = 0x00;
        std::copy(sig, sig + 4, p.begin() + 28);
        return p;
    }
    std::copy(sig, sig + 4, p.begin() + 2084);
    for (UL o : *bad)
        if (o < 1024) p[519 * (o / 256) + 2 * (o % 256) + 1] = 0x3F;
    return p;
}

std::string t8100PageFault(const std::vector<u8>& got, const std::vector<u8>& want) {
    if (got.size() < 2112) return "short page";
    struct Field {
        UL at, bytes;
    };
    const Field fields[] = {{0, 512}, {519, 512}, {1038, 512}, {1557, 512}, {2076, 29}};
    for (std::size_t i = 0; i < 2112; ++i) {
        bool check = false;
        for (const Field& f : fields) check = check || (i >= f.at + f.bytes && i < f.at + f.bytes + 7);
        if (!check && got[i] != want[i]) return "byte " + std::to_string(i);
    }
    // A page longer than the 2112-byte layout must be erased behind it.
    for (std::size_t i = 2112; i < got.size(); ++i)
        if (got[i] != 0xFF) return "byte " + std::to_string(i) + " past the layout";
    static const refbch::Field gf(13, 0x201B);
    for (const Field& f : fields) {
        const u8* check = &got[f.at + f.bytes];
        // The code has 4 * 13 = 52 check bits in seven bytes, so the last four bits are padding
        // and must be zero. isCodeword is given only the 52 bits and would not see them.
        if (check[6] & 0x0F) return "check field at " + std::to_string(f.at + f.bytes) + ": low bits";
        if (!refbch::isCodeword(gf, refbch::msbFirstWord(&got[f.at], f.bytes, check, 52), 4))
            return "check field at " + std::to_string(f.at + f.bytes) + ": no codeword";
    }
    return "";
}

UL skipWalkBlock(const std::set<UL>& bad, UL start, UL l, UL dev) {
    // Counts the good blocks still to pass, so l must not lie below start. The walk runs to the
    // end of the device, not of the partition.
    UL j = l - start;
    for (UL b = start; b < dev; ++b) {
        if (bad.count(b)) continue;
        if (j-- == 0) return b;
    }
    return kNone;
}

std::vector<u8> smartMediaCode(const u8* data) {
    const ref::BlockParity p = ref::blockParity(data, 256, 1, false);
    return ref::pack(p, {"~LP7 ~LP6 ~LP5 ~LP4 ~LP3 ~LP2 ~LP1 ~LP0", "~LP15 ~LP14 ~LP13 ~LP12 ~LP11 ~LP10 ~LP9 ~LP8",
                         "~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0 1 1"});
}

std::vector<u8> bootListPage(const std::vector<u8>& image, const std::vector<u8>& list, UL mainBytes) {
    std::vector<u8> page(image.size(), 0xFF);
    std::copy(image.begin(), image.begin() + std::ptrdiff_t(mainBytes), page.begin());
    std::copy(list.begin(), list.begin() + 32, page.begin() + 8);
    // The list lies in chunk 0, so the codes come after it. Each code fills three bytes of a
    // four-byte slot; the fourth stays 0xFF.
    for (UL j = 0; j < 8; ++j) {
        const std::vector<u8> c = smartMediaCode(&page[256 * j]);
        std::copy(c.begin(), c.end(), page.begin() + std::ptrdiff_t(mainBytes + 4 * j));
    }
    return page;
}

void partitionPageRows(std::vector<SchemeRow>& rows) {
    SchemeRow t(kT8100);
    t.geo.imgBlocks = t.geo.devBlocks;  // the last block is in the image
    t.setup = t8100Settings;
    t.boundaries = {16, t.geo.devBlocks - 4};
    t.tables = t8100Tables;
    t.refusal = SchemeRow::Refusal{
        553, "T8100 Multiple Partition style supports only parts of at most 1024 blocks of 2048 + 64-byte pages."};
    rows.push_back(t);
    SchemeRow j(kJqr);
    j.geo.imgBlocks = j.geo.devBlocks;
    // jqrSettings takes a partition list instead of a Geometry; jqrTables calls jqrRowPartitions
    // again, so both sides see the same blocks.
    j.setup = [](sim::Host& host, const Geometry& g) { jqrSettings(host, jqrRowPartitions(g)); };
    j.boundaries = {4, 10, 40, 48};
    j.tables = jqrTables;
    rows.push_back(j);
    SchemeRow r(kSkipEccBl);
    r.geo.imgBlocks = r.geo.devBlocks;
    r.setup = bootListSettings;
    r.boundaries = {16};
    r.tables = bootListTables;
    rows.push_back(r);
}

}  // namespace testkit
