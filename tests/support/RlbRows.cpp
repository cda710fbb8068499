#include "RlbRows.h"

#include <algorithm>

#include "mtk/BBMgr_MTK_RLB.h"

namespace testkit::rlb {

void setJob(sim::Host& host, const Job& j) {
    host.setValue("FMD Version", j.fmd);
    host.setValue("ECC Version", j.ecc);
    host.setValue("Feature set", j.feature);
    host.setValue("Map Table Offset", j.mapTableOffset);
    host.setValue("Ex-Header Block", j.exBlock);
    host.setValue("Ex-Header Addr", j.exAddr);
    host.setValue("FielSystem Start Block", j.fsStart);
    host.setValue("FielSystem Start Physical Block", j.fsPhys);
    host.setValue("FileSystem Physical number of Blocks", j.fsPhysBlocks);
    host.setValue("Max Partitions", UL(j.parts.size()));
    for (std::size_t i = 0; i < j.parts.size(); ++i) {
        const std::string n = "MTK Partition " + std::to_string(i) + " ";
        host.setValue(n + "Start", j.parts[i].start);
        host.setValue(n + "Size", j.parts[i].size);
        host.setValue(n + "Attribute", j.parts[i].attr);
        host.setValue(n + "Max Blks", j.parts[i].max);
    }
}

void put32(std::vector<u8>& b, std::size_t at, u32 v, bool x16) {
    for (std::size_t i = 0; i < 4; ++i) b.at(x16 ? at + (i ^ 1) : at + i) = u8(v >> (8 * i));
}

void putTables(const Geometry& g, const Job& j, UL block, std::vector<u8>& bytes) {
    const bool x16 = g.dataWidth == 16;
    const u64 Bm = u64(g.mainWords) * (g.dataWidth / 8), Bp = g.pageBytes(), Bb = Bp * g.pagesPerBlk;
    auto raw = [&](u64 at, u32 v) {
        if (at / Bb == block) put32(bytes, std::size_t(at % Bb), v, x16);
    };
    raw(j.mapTableOffset, j.count);
    for (std::size_t i = 0; i < j.values.size(); ++i) {
        if (!j.fmd5()) {
            raw(j.mapTableOffset + 4 + 4 * i, j.values[i]);
        } else {
            const u64 d = j.mapTableOffset + 4 + 4 * i;  // counts main-area bytes only
            raw(d + (d / Bm) * (Bp - Bm), j.values[i]);
        }
    }
    const auto r = j.regions.find(block);
    if (r == j.regions.end()) return;
    const Region& g5 = r->second;
    const UL words[8] = {g5.lead, g5.groups, UL(g5.entries.size()), g5.data, 0, g5.rvd, g5.rvdLog, g5.tableSize};
    for (std::size_t w = 0; w < 8; ++w) put32(bytes, 4 * w, words[w], x16);
    for (std::size_t k = 0; k < g5.entries.size() && 48 + 4 * k + 4 <= bytes.size(); ++k)
        put32(bytes, 48 + 4 * k, g5.entries[k].first << 8 | g5.entries[k].second, x16);
}

namespace {
std::vector<Part> codeParts() { return {{1, 2, 0, 0}, {3, 2, 1, 0}, {5, 2, 0, 3}, {8, 1, 0, 0}}; }
}  // namespace

Job fmd4Job() {
    Job j;
    j.fmd = 0x400;
    j.feature = 2;
    j.parts = codeParts();
    j.fsStart = 10;
    j.fsPhys = 128;
    j.fsPhysBlocks = 512;
    j.values = {0, 1, 300};
    j.count = UL(j.values.size());
    j.mapTableOffset = 2112;  // block 0 page 1 of a 2048 + 64 page (set per geometry by row())
    return j;
}

Job fmd5Job(UL devBlocks) {
    Job j;
    j.fmd = 0x500;
    j.feature = 2;
    j.parts = codeParts();
    j.fsStart = 10;
    j.fsPhys = 200;
    j.fsPhysBlocks = 512;
    j.mapTableOffset = 1024;
    j.count = 6;  // the disk: blocks 10 to 15
    for (UL i = 0; i < devBlocks; ++i) j.values.push_back(i < 4 ? i : i ^ 1);
    Region a;
    a.lead = 1, a.groups = 2, a.data = 2, a.rvd = 2;
    a.entries = {{200, 0}, {201, 1}, {202, 0}, {203, 1}, {204, 0}, {205, 1}, {206, 0}, {207, 0}};
    Region b;
    b.lead = 0, b.groups = 1, b.data = 1, b.rvd = 1, b.tableSize = 32;
    b.entries = {{210, 0}, {211, 0}, {212, 0}, {213, 0}};
    j.regions = {{10, a}, {14, b}};
    return j;
}

namespace {

UL goodFrom(const std::set<UL>& bad, u64 from, UL n) {
    for (u64 b = from;; ++b) {
        if (bad.count(UL(b))) continue;
        if (n-- == 0) return UL(b);
    }
}
UL countIn(const std::set<UL>& bad, u64 lo, u64 hi) {  // [lo, hi)
    UL n = 0;
    for (UL x : bad) n += x >= lo && x < hi;
    return n;
}

// Layout mode 2 of the rows' code partitions.
void code4(const Job& j, const std::set<UL>& bad, Placement& p) {
    const auto& P = j.parts;
    const UL P0 = P[0].start, C = UL(P.size());
    UL q0 = C;
    for (UL i = 2; i < C; ++i)
        if (P[i].max) {
            q0 = i;
            break;
        }
    const UL E = q0 == C ? j.fsStart : P[q0].start;
    for (UL b = P0; b < E; ++b) p.map[b] = goodFrom(bad, 0, b - P0);
    for (UL q = q0; q < C; ++q) {
        const Part& r = P[q - 1];
        const UL last = p.map.at(r.start + r.size - 1);
        u64 F = r.max ? u64(p.map.at(r.start)) + r.max : u64(last) + 1;
        if (r.max && last >= F) p.fails = true;
        for (UL k = 0; k < P[q].size; ++k) p.map[P[q].start + k] = goodFrom(bad, F, k);
    }
}

void code5(const Job& j, const std::set<UL>& bad, Placement& p) {
    const auto& P = j.parts;
    const auto& T = j.values;
    for (UL k = 0; k < P[0].size; ++k) p.map[P[0].start + k] = goodFrom(bad, 0, k);
    const auto at = std::find(T.begin(), T.end(), p.map.at(P[0].start + P[0].size - 1));
    if (at == T.end()) {
        p.fails = true;
        return;
    }
    u64 idx = u64(at - T.begin()) + 1;
    for (UL q = 1; q < P.size(); ++q) {
        const Part& r = P[q - 1];
        if (q >= 2 && r.max) {
            idx = u64(p.tableIndex.at(r.start)) + r.max;
            if (p.tableIndex.at(r.start + r.size - 1) >= idx) p.fails = true;
        }
        if (P[3].start == r.start + r.size) idx += 5;
        for (UL k = 0; k < P[q].size; ++k) {
            while (idx < T.size() && bad.count(T[idx])) ++idx;
            if (idx >= T.size()) {
                p.fails = true;
                return;
            }
            p.map[P[q].start + k] = T[idx];
            p.tableIndex[P[q].start + k] = UL(idx++);
        }
    }
}

void fs4(const Job& j, const std::set<UL>& bad, Placement& p) {
    UL lastCode = 0;
    for (const auto& [b, phys] : p.map) lastCode = phys;
    if (lastCode >= j.fsPhys) p.fails = true;
    const UL R = j.fsPhysBlocks / 256, L = UL(j.values.size());
    std::vector<UL> off(R);
    UL sum = 0;
    for (UL r = 0; r < R; ++r) {
        sum += 244 - countIn(bad, j.fsPhys + 256 * r, j.fsPhys + 256 * (r + 1));
        off[r] = sum;
    }
    std::vector<UL> used(R, 0);
    for (UL i = 0; i < L; ++i) {
        UL r = 0;
        for (UL k = 0; k < R; ++k) r += off[k] <= j.values[i];
        if (r >= R) {
            p.fails = true;
            return;
        }
        p.map[j.fsStart + i] = goodFrom(bad, j.fsPhys + 256 * r, ++used[r]);
    }
    for (UL r = 0; r < R; ++r) p.map[j.fsStart + L + r] = goodFrom(bad, j.fsPhys + 256 * r, 0);
    if (countIn(bad, j.fsPhys, j.fsPhys + 256 * R) > 244 * R - L) p.fails = true;
}

void fs5(const Job& j, const std::set<UL>& bad, UL maxBad, Placement& p) {
    UL region = 0;
    for (const auto& entry : j.regions) {
        const Region& g = entry.second;
        const UL m = entry.first + g.lead;
        std::map<UL, UL> next;  // group -> next reserved entry
        auto nextOf = [&](UL group) { return next.count(group) ? next[group] : g.rvd; };
        for (UL i = 0; i < g.data; ++i) {
            UL blk = g.entries[i].first;
            const UL group = g.entries[i].second;
            while (bad.count(blk)) {
                UL k = nextOf(group);
                while (k < g.entries.size() && g.entries[k].second != group) ++k;
                if (k >= g.entries.size() || p.records.size() >= maxBad) {
                    p.fails = true;
                    return;
                }
                blk = g.entries[k].first;
                p.records.push_back({region, i, group, k / g.groups + 1, k / g.groups});
                next[group] = k + 1;
            }
            p.map[m + 1 + i] = blk;
            if (i == 0 && blk < j.fsPhys) p.fails = true;
        }
        bool found = false;
        for (UL k = UL(g.entries.size()); k-- > nextOf(0) + 1;) {
            if (!bad.count(g.entries[k].first) && g.entries[k].second == 0) {
                p.map[m] = g.entries[k].first;
                found = true;
                break;
            }
        }
        if (!found) p.fails = true;
        ++region;
    }
}

}  // namespace

Placement place(const Job& j, const std::set<UL>& bad, UL devBlocks, UL maxBad) {
    Placement p;
    if (bad.count(0) || bad.size() > maxBad) p.fails = true;
    if (j.fmd5()) {
        code5(j, bad, p);
        if (!p.fails) fs5(j, bad, maxBad, p);
    } else {
        code4(j, bad, p);
        if (!p.fails) fs4(j, bad, p);
    }
    for (auto& [b, phys] : p.map)
        if (phys >= devBlocks) phys = kNone;
    return p;
}

namespace {
Job rowJob(const Geometry& g, bool fmd5) {
    Job j = fmd5 ? fmd5Job(g.devBlocks) : fmd4Job();
    if (!fmd5) j.mapTableOffset = g.pageBytes();  // block 0 page 1; its page 0 is the pattern page
    return j;
}
}  // namespace

SchemeRow row(bool fmd5) {
    SchemeRow r(kScheme);
    r.geo.devBlocks = 1024;
    r.geo.imgBlocks = 16;
    r.geo.maxBadBlks = 12;
    r.setup = [fmd5](sim::Host& host, const Geometry& g) { setJob(host, rowJob(g, fmd5)); };
    r.image = [fmd5](const Geometry& g, UL block, std::vector<u8>& bytes) { putTables(g, rowJob(g, fmd5), block, bytes); };
    r.boundaries = fmd5 ? std::vector<UL>{1, 3, 5, 8, 200, 204} : std::vector<UL>{1, 3, 5, 8, 128, 384};
    r.tables = [fmd5](const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
        const Job j = rowJob(h.geo, fmd5);
        const BadSets listed = h.listedBad();
        const auto* scheme = dynamic_cast<const BBMgr_MTK_RLB*>(h.scheme());
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!(L.activeMask & (1u << s))) continue;
            const std::string who = "socket " + std::to_string(s) + ": ";
            const Placement p = place(j, listed[size_t(s)], h.geo.devBlocks, h.geo.maxBadBlks);
            const bool failed = h.failedEver() & (1u << s);
            if (failed != p.fails) {
                faults.push_back(who + (failed ? "failed, the rules place it" : "passed, the rules fail it"));
                continue;
            }
            if (failed) continue;
            for (const auto& [b, t] : L.translation) {
                const auto e = p.map.find(b);
                const UL want = e == p.map.end() ? kNone : e->second;
                if (t[size_t(s)] != want)
                    faults.push_back(who + "image block " + std::to_string(b) + " on " + std::to_string(t[size_t(s)]) +
                                     ", the rules give " + std::to_string(want));
            }
            if (!fmd5 || !scheme) continue;
            std::vector<Record> got;
            for (const auto& rec : scheme->m_rlb.Records(s))
                got.push_back({rec.region, rec.dataIdx, rec.group, rec.nextRow, rec.row});
            if (got != p.records) faults.push_back(who + "replacement records differ from the rules'");
        }
    };
    return r;
}

}  // namespace testkit::rlb
