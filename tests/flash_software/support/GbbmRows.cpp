/*
 * Builds one test row for each GBBM scheme and checks the control pages that a program walk wrote.
 * gbbmRows fixes a row's geometry first, derives the area boundaries from it, and stores two
 * callbacks: one writes the area settings to the host, the other fills a GbbmPlaces and hands it
 * to gbbmTables. Both callbacks work the areas out anew from the geometry and the number of
 * control blocks, so that number must agree within a row. gbbmTables finds pages through the
 * layout's translation and appends a text for each mismatch instead of stopping the test.
 */
#include "GbbmRows.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "FlashSoftwareRows.h"

namespace testkit {

namespace {
std::string sk(int s) { return "socket index " + std::to_string(s) + ": "; }
// The shift binds tighter than the or, so the bytes 34 12 give 0x1234. There is no bounds check:
// the caller keeps at + 1 inside the page.
UL le16(const std::vector<u8>& b, std::size_t at) { return UL(b[at] | b[at + 1] << 8); }
}  // namespace

// With 64 device blocks, a full image, 6 allowed bad blocks and 3 controls: the RBA takes 6 + 3 =
// 9 blocks from 55 on, the unlocked area starts at 2 + 53 / 2 = 28, and 64 - 2 - 9 = 53 user
// blocks remain.
GbbmAreas gbbmAreas(const Geometry& g, int controls) {
    GbbmAreas a{};
    a.uba = 2;
    // The cap keeps the unsigned `user` below from wrapping on a small image: with 8 image blocks
    // the RBA shrinks from 9 to 6 and user becomes 0.
    a.rbaSize = std::min<UL>(g.maxBadBlks + UL(controls), g.imgBlocks - a.uba);
    a.rbaStart = g.devBlocks - a.rbaSize;
    a.unlocked = a.uba + (a.rbaStart - a.uba) / 2;
    a.user = g.imgBlocks - a.uba - a.rbaSize;
    return a;
}

void gbbmSettings(sim::Host& host, const Geometry& g, int controls) {
    const GbbmAreas a = gbbmAreas(g, controls);
    host.setValue("Unlocked area: Start block", a.unlocked);
    host.setValue("RBA area: Start block", a.rbaStart);
    host.setValue("RBA area: Number of blocks", a.rbaSize);
    host.setValue("UBA area: Start block", a.uba);
    host.setValue("OS: Start block", a.uba);
    host.setValue("OS: Number of blocks", 1);
    // The control blocks are the logical blocks right after the user blocks, so they stay
    // selected. With 53 user blocks and 3 controls, 53 to 55 are kept and 56 to 63 go.
    for (UL b = a.user + UL(controls); b < g.imgBlocks; ++b) host.select(1, b, false);
}

void gbbm22Settings(sim::Host& host, const Geometry& g) {
    // Six here must match the `controls` of the row's GbbmPlaces, or the check would look for the
    // control blocks at other logical numbers.
    gbbmSettings(host, g, 6);
    host.setValue("NumOfPartEntry", 2);
    // ID, attribute, start and length. The partitions join without a gap: 2 + 20 = 22, where the
    // second one starts.
    const u32 parts[2][4] = {{0x10, 0x1, 2, 20}, {0x11, 0x0, 22, 28}};
    static const char* const kFields[4] = {"ID", "Attribute", "Start", "Length"};
    for (int i = 0; i < 2; ++i)
        for (int f = 0; f < 4; ++f) host.setValue("Partition " + std::to_string(i + 1) + " " + kFields[f], parts[i][f]);
    host.setValue("EVEMID", 0x4D455645);
    host.setValue("EVEMSize", 0x200);
    std::vector<u8> inf1(252), inf2(252);
    // The two buffers differ at every index (00 01 02 against A0 A1 A2), so neither can pass for
    // the other.
    for (int i = 0; i < 252; ++i) inf1[size_t(i)] = u8(i), inf2[size_t(i)] = u8(0xA0 ^ i);
    host.setData("EVEMInf1", inf1);
    host.setData("EVEMInf2", inf2);
    host.setWorkSpaceSize(28 * g.pageBytes());
}

// Per socket the check runs in steps that build on each other: the control blocks are located, the
// headers are compared with those locations, the maps are decoded against the listed bad blocks,
// and at last the translation is searched for user blocks that moved although their own block is
// not listed bad.
void gbbmTables(const SchemeHarness& h, const Layout& L, const GbbmPlaces& P, std::vector<std::string>& faults) {
    const GbbmAreas a = P.areas ? *P.areas : gbbmAreas(h.geo, P.controls);
    const BadSets listed = h.listedBad();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (sockFailed(h, L, s)) continue;
        std::vector<UL> control;
        for (int d = 0; d < P.controls; ++d) {
            // Control block d is logical block user + d; its physical place comes from the
            // translation.
            auto t = L.translation.find(a.user + UL(d));
            if (t == L.translation.end()) {
                faults.push_back(sk(s) + "control block " + std::to_string(d) + " not walked");
                // This leaves the whole check, not just the socket, since headers and maps below
                // index `control` by position and need it complete.
                return;
            }
            const UL c = t->second[s];
            // A control block has to sit on a good block inside the RBA. A fault here does not
            // stop the socket: the block is still recorded, so the header check compares against
            // where it really went.
            if (c < a.rbaStart || c >= h.geo.devBlocks || listed[s].count(c))
                faults.push_back(sk(s) + "control block " + std::to_string(d) + " at " + std::to_string(c));
            control.push_back(c);
        }
        // Null covers three cases: the block was not written, it has fewer pages, or the page has
        // no source. Callers report that as a missing page.
        auto pageOf = [&](UL d, UL page) -> const std::vector<u8>* {
            const Layout::BlockWrite* w = writeOf(L, s, a.user + d);
            if (!w || page >= w->pages.size() || w->pages[page].kind == PageSource::None) return nullptr;
            return &w->pages[page].bytes;
        };
        // Undoes the byte exchange of a 16-bit scheme on a copy, so that signatures and
        // little-endian fields read the same for every scheme.
        auto ordered = [&](const std::vector<u8>& raw) {
            std::vector<u8> b = raw;
            if (P.swapped)
                for (std::size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
            return b;
        };
        for (const auto& hd : P.headers) {
            const std::vector<u8>* raw = pageOf(hd.d, hd.page);
            if (!raw) {
                faults.push_back(sk(s) + "no header page at control " + std::to_string(hd.d));
                continue;
            }
            const std::vector<u8> b = ordered(*raw);
            const bool zeros = std::all_of(b.begin() + 12, b.begin() + 20, [](u8 x) { return x == 0; });
            // Header layout: the signature in bytes 0-7, the value 1 in 8-9, the low 16 bits of a
            // physical control block number in 10-11, zeros in 12-19. Which block is named comes
            // from hd.names, so it may be the header's own block or its partner.
            if (std::string(b.begin(), b.begin() + 8) != hd.signature || le16(b, 8) != 1 ||
                le16(b, 10) != (control[hd.names] & 0xFFFF) || !zeros)
                faults.push_back(sk(s) + "header " + hd.signature + " at control " + std::to_string(hd.d));
        }
        // Declared outside the map loop on purpose: it spans both UBMP and LBMP, so a replacement
        // shared by the two maps is caught as well.
        std::map<UL, UL> taken;  // replacement -> the bad block it replaces (copies of a map agree)
        for (const auto& m : P.maps) {
            const std::vector<u8>* raw = pageOf(m.d, m.page);
            if (!raw) {
                faults.push_back(sk(s) + "no map page at control " + std::to_string(m.d));
                continue;
            }
            const std::vector<u8> b = ordered(*raw);
            std::vector<std::pair<UL, UL>> entries;
            // A sector is a 4-byte marker and 127 entries of 4 bytes, 512 bytes in all. Entries
            // from all sectors go into one list in the order of m.sectors.
            for (UL at : m.sectors) {
                if (!(b[at] == 0xFE && b[at + 1] == 0xFC && b[at + 2] == m.marker2 && b[at + 3] == 0x00))
                    faults.push_back(sk(s) + "map marker at " + std::to_string(at));
                for (UL j = 0; j < 127; ++j) {
                    const UL bad = le16(b, at + 4 + 4 * j), off = le16(b, at + 6 + 4 * j);
                    // An FFFF FFFF pair ends this sector only; the next sector is still read.
                    if (bad == 0xFFFF && off == 0xFFFF) break;
                    // The map stores the replacement as an offset into the RBA. With the RBA at
                    // 55, an offset of 4 means physical block 59.
                    entries.push_back({bad, a.rbaStart + off});
                }
            }
            std::vector<std::pair<UL, UL>> want;
            // The two maps split the bad blocks at a.unlocked. Bad blocks inside the RBA or below
            // lockedFrom belong to neither, so an entry for one of them shows up as a wrong count.
            for (UL bad : listed[s])
                if (m.unlocked ? (bad >= a.unlocked && bad < a.rbaStart) : (bad >= P.lockedFrom && bad < a.unlocked))
                    want.push_back({bad, 0});
            if (entries.size() != want.size()) {
                faults.push_back(sk(s) + (m.unlocked ? "UBMP" : "LBMP") + " holds " + std::to_string(entries.size()) +
                                 " entries for " + std::to_string(want.size()) + " bad blocks");
                // With different counts the lists can't be compared index by index, so the entries
                // of this map are skipped.
                continue;
            }
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const auto [bad, repl] = entries[i];
                const std::string what = sk(s) + (m.unlocked ? "UBMP" : "LBMP") + " entry of " + std::to_string(bad);
                if (bad != want[i].first) faults.push_back(what + ": not the listed block in list order");
                // emplace keeps an existing pair, so the result differs from `bad` only if the
                // replacement already serves another bad block. A second copy of the same map
                // repeats the same pairs and passes.
                const bool clash = std::find(control.begin(), control.end(), repl) != control.end() ||
                                   taken.emplace(repl, bad).first->second != bad;
                if (repl >= h.geo.devBlocks || listed[s].count(repl) || clash)
                    faults.push_back(what + ": replacement " + std::to_string(repl));
                // The unlocked map must take replacements above the second control block of three,
                // or the fourth of six; the locked map must stay below the last control block.
                // This keeps the two maps drawing from opposite sides of the control blocks.
                if (m.unlocked ? repl < control[size_t(P.controls == 3 ? 1 : 3)] : repl > control.back())
                    faults.push_back(what + ": replacement from the wrong end");
                if (bad >= a.uba && bad - a.uba < a.user) {
                    // Logical user blocks count from the UBA start, so with uba = 2 bad block 10
                    // is logical block 8. If the walk placed that block, it must be on the
                    // replacement the map names.
                    auto t = L.translation.find(bad - a.uba);
                    if (t != L.translation.end() && t->second[s] != repl)
                        faults.push_back(what + ": block translated to " + std::to_string(t->second[s]));
                }
            }
        }
        // Every moved user block has its entry.
        for (auto& [blk, phys] : L.translation)
            if (blk >= P.bootBlocks && blk < a.user && phys[s] != a.uba + blk && !listed[s].count(a.uba + blk))
                faults.push_back(sk(s) + "user block " + std::to_string(blk) + " moved to " + std::to_string(phys[s]) +
                                 " without a listed bad block");
    }
}

void gbbmRows(std::vector<SchemeRow>& r) {
    // "Samsung GBBM2": 512 + 16 bytes on 8 bits, 8 pages a block (the maps at page 4).
    SchemeRow g2(0x21);
    g2.geo.devBlocks = 64;
    g2.geo.imgBlocks = 64;
    g2.geo.pagesPerBlk = 8;
    g2.geo.mainWords = 512;
    g2.geo.spareWords = 16;
    g2.geo.maxBadBlks = 6;
    g2.setup = [](sim::Host& host, const Geometry& g) { gbbmSettings(host, g, 3); };
    {
        // Must follow the geometry assignments above, as the areas are computed from them; here
        // they give the boundaries 2, 28 and 55.
        const GbbmAreas a = gbbmAreas(g2.geo, 3);
        g2.boundaries = {a.uba, a.unlocked, a.rbaStart};
    }
    g2.powerUpRefusal = SchemeRow::Refusal{552, "Not defined spare area."};
    g2.tables = [](const SchemeHarness& h, const Layout& L, std::vector<std::string>& f) {
        GbbmPlaces p;
        // Fields are control index, page, signature and named control. Control 0 names control 1,
        // while control 2 names itself.
        p.headers = {{0, 0, "ULOCKPCH", 1}, {2, 0, "LOCKPCHD", 2}};
        // Only controls 0 and 2 have their maps decoded; control 1 is still checked for its place
        // in the RBA.
        p.maps = {{0, 4, {0}, true}, {2, 4, {0}, false}};
        gbbmTables(h, L, p, f);
    };
    r.push_back(g2);
    // "Samsung GBBM2_UPCB": 2048 + 64 bytes on 8 bits, the headers over the image's pages.
    SchemeRow upcb(0x1C);
    // The image spans the part, so the user area ends exactly where the RBA begins. This has to be
    // set before gbbmAreas is called.
    upcb.geo.imgBlocks = upcb.geo.devBlocks;
    upcb.setup = [](sim::Host& host, const Geometry& g) {
        gbbmSettings(host, g, 3);
        host.setValue("LPCB location in image file", 0);
    };
    {
        const GbbmAreas a = gbbmAreas(upcb.geo, 3);
        upcb.boundaries = {a.uba, a.unlocked, a.rbaStart};
    }
    upcb.powerUpRefusal = SchemeRow::Refusal{552, "Not defined spare area."};
    upcb.tables = [](const SchemeHarness& h, const Layout& L, std::vector<std::string>& f) {
        GbbmPlaces p;
        // The two ULOCKPCH blocks point at each other (0 names 1, 1 names 0), and both of their
        // maps are decoded below and must agree.
        p.headers = {{0, 0, "ULOCKPCH", 1}, {1, 0, "ULOCKPCH", 0}, {2, 0, "LOCKPCHD", 2}};
        p.maps = {{0, 1, {0}, true}, {1, 1, {0}, true}, {2, 1, {0}, false}};
        gbbmTables(h, L, p, f);
    };
    r.push_back(upcb);
    // The GBBM v2.2 schemes: 2048 + 64 bytes on 8 bits, six control blocks.
    for (UL id : {0x5Fu, 0x70u}) {
        SchemeRow v22(id);
        v22.geo.imgBlocks = v22.geo.devBlocks;
        v22.setup = gbbm22Settings;
        const GbbmAreas a = gbbmAreas(v22.geo, 6);
        v22.boundaries = {a.uba, a.unlocked, a.rbaStart};
        v22.powerUpRefusal = SchemeRow::Refusal{552, "Not defined spare area."};
        v22.tables = [](const SchemeHarness& h, const Layout& L, std::vector<std::string>& f) {
            GbbmPlaces p;
            p.controls = 6;
            // Controls 2 and 3 name each other and control 4 names 5. Controls 0, 1 and 5 have no
            // header entry, so only their physical place is checked.
            p.headers = {{2, 0, "ULOCKPCH", 3}, {3, 0, "ULOCKPCH", 2}, {4, 0, "LOCKPCHD", 5}};
            // Two map sectors on one page, at bytes 0 and 1024, give room for 2 x 127 = 254
            // entries.
            p.maps = {{2, 1, {0, 1024}, true}, {3, 1, {0, 1024}, true}, {4, 1, {0, 1024}, false}};
            gbbmTables(h, L, p, f);
        };
        r.push_back(v22);
    }
    // "Samsung GBBM2.2 For VEM File": 2048 + 64 bytes on 8 bits, six control
    // blocks, one-sector maps on page 1 of the UPCB and LPCB blocks.
    SchemeRow vem(0x4D);
    vem.geo.imgBlocks = vem.geo.devBlocks;
    vem.setup = [](sim::Host& host, const Geometry& g) {
        gbbmSettings(host, g, 6);
        // Partition starts here count from 0, and each partition begins where the one before ends:
        // 0 + 20 = 20, 20 + 10 = 30.
        const u32 parts[3][4] = {{0x10, 0x1, 0, 20}, {0x11, 0x0, 20, 10}, {0x12, 0x0, 30, 8}};
        static const char* const kFields[4] = {"ID", "Attribute", "Start", "Length"};
        for (int i = 0; i < 3; ++i)
            for (int f = 0; f < 4; ++f)
                host.setValue("Partition " + std::to_string(i + 1) + " " + kFields[f], parts[i][f]);
        host.setValue("Partition Table Format start size", 0);
    };
    {
        const GbbmAreas a = gbbmAreas(vem.geo, 6);
        vem.boundaries = {a.uba, a.unlocked, a.rbaStart};
    }
    vem.powerUpRefusal = SchemeRow::Refusal{552, "Not defined spare area."};
    vem.tables = [](const SchemeHarness& h, const Layout& L, std::vector<std::string>& f) {
        GbbmPlaces p;
        p.controls = 6;
        // Unlike in the rows above with six controls, control 4 names itself here, not control 5.
        p.headers = {{2, 0, "ULOCKPCH", 3}, {4, 0, "LOCKPCHD", 4}};
        p.maps = {{2, 1, {0}, true}, {4, 1, {0}, false}};
        gbbmTables(h, L, p, f);
    };
    r.push_back(vem);
    // "Samsung GBBM2 XSR": 1024 words of 16 bits (2048 + 64 bytes, the pages
    // byte-swapped), three control blocks, the LBMP marked FE FC 00 00.
    SchemeRow xsr(0x106);
    xsr.geo.imgBlocks = xsr.geo.devBlocks;
    xsr.geo.mainWords = 1024;
    xsr.geo.spareWords = 32;
    xsr.geo.dataWidth = 16;
    xsr.setup = [](sim::Host& host, const Geometry& g) {
        gbbmSettings(host, g, 3);
        host.setValue("Partition 1 ID", 0x10), host.setValue("Partition 1 Attribute", 1);
        host.setValue("Partition 1 Start", 0), host.setValue("Partition 1 Length", 20);
        host.setValue("Partition Table Format start size", 0);
    };
    {
        const GbbmAreas a = gbbmAreas(xsr.geo, 3);
        xsr.boundaries = {a.uba, a.unlocked, a.rbaStart};
    }
    xsr.powerUpRefusal = SchemeRow::Refusal{552, "Not defined spare area."};
    xsr.tables = [](const SchemeHarness& h, const Layout& L, std::vector<std::string>& f) {
        GbbmPlaces p;
        p.controls = 3;
        p.headers = {{0, 0, "ULOCKPCH", 1}, {2, 0, "LOCKPCHD", 2}};
        // The last value overrides marker2 for the locked map only; the unlocked map keeps the
        // default 0x01.
        p.maps = {{0, 1, {0}, true}, {2, 1, {0}, false, 0x00}};
        p.swapped = true;
        gbbmTables(h, L, p, f);
    };
    r.push_back(xsr);
    // "XSR with ADI solution": 2048 + 64 bytes on 8 bits, a boot area of
    // blocks 0-7 taking 3 image blocks, user blocks at their own numbers from 8.
    SchemeRow adi(0xAC);
    adi.geo.imgBlocks = adi.geo.devBlocks;
    // Here uba stays 0, so logical and physical user numbers are equal, and the halfway point is
    // taken between block 8 and the RBA. gbbmAreas would shift everything by 2.
    auto adiAreas = [](const Geometry& g) {
        GbbmAreas a{};
        a.rbaSize = std::min<UL>(g.maxBadBlks + 6, g.imgBlocks - 8);  // (no more than the image leaves)
        a.rbaStart = g.devBlocks - a.rbaSize;
        a.unlocked = 8 + (a.rbaStart - 8) / 2;
        a.user = g.imgBlocks - a.rbaSize;
        return a;
    };
    // adiAreas is captured by value because the callback is stored in the row and runs after this
    // function has returned.
    adi.setup = [adiAreas](sim::Host& host, const Geometry& g) {
        const GbbmAreas a = adiAreas(g);
        host.setValue("Unlocked area: Start block", a.unlocked);
        host.setValue("RBA area: Start block", a.rbaStart);
        host.setValue("RBA area: Number of blocks", a.rbaSize);
        host.setValue("BootCode SizeBlock", 3);
        host.setValue("Partition 1 ID", 0x10), host.setValue("Partition 1 Attribute", 1);
        host.setValue("Partition 1 Start", 0), host.setValue("Partition 1 Length", 8);
        host.setValue("Partition Table Format start size", 0);
    };
    {
        const GbbmAreas a = adiAreas(adi.geo);
        adi.boundaries = {3, 8, a.unlocked, a.rbaStart};
    }
    adi.powerUpRefusal = SchemeRow::Refusal{552, "Not defined spare area."};
    adi.tables = [adiAreas](const SchemeHarness& h, const Layout& L, std::vector<std::string>& f) {
        GbbmPlaces p;
        p.controls = 6;
        // Must be the same areas that the setup wrote; without them gbbmTables falls back to
        // gbbmAreas.
        p.areas = adiAreas(h.geo);
        // Bad blocks 0 to 7 are not expected in the locked map, and with bootBlocks = 8 logical
        // blocks 0 to 7 may sit on other blocks without an entry.
        p.lockedFrom = 8;
        p.bootBlocks = 8;
        p.headers = {{2, 0, "ULOCKPCH", 3}, {4, 0, "LOCKPCHD", 5}};
        p.maps = {{2, 1, {0}, true}, {4, 1, {0}, false}};
        gbbmTables(h, L, p, f);
    };
    r.push_back(adi);
}

}  // namespace testkit
