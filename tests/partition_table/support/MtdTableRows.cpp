/*
 * Builds the scheme rows whose settings end in a table partition, and judges the bad-block tables
 * a run then wrote. mtdTableRows ties each scheme number to its settings and to mtdTables, which
 * is handed the finished layout. For each active socket the check follows the last two logical
 * blocks to their physical ones, takes the generated page there, undoes any byte swap and compares
 * it bit pair by bit pair with the listed bad blocks. mtdTableFormat tells it where the bytes lie,
 * and faults are collected as text, so one bad socket does not hide the next.
 */
#include "MtdTableRows.h"

#include <string>

namespace testkit {

namespace {
constexpr UL kUboot = 0xB8, kMecc = 0xEA, kNfc = 0x130, kDaVinci = 0x13E;
constexpr UL kNone = 0xFFFFFFFFu;

// The pointer leads into L, so it lives no longer than the layout. Null covers a block never
// written, one written for another logical block, and a page 0 that was not generated.
const PageSource* generatedPage0(const Layout& L, int s, UL phys, UL logical) {
    auto at = L.phys[s].find(phys);
    if (at == L.phys[s].end()) return nullptr;
    for (const auto& w : at->second)
        if (w.logical == logical && !w.pages.empty() && w.pages[0].kind == PageSource::Generated) return &w.pages[0];
    return nullptr;
}

// With 528-byte sectors, table byte 511 stays at 511 and byte 512 moves to 528, past the 16 bytes
// that end the first sector.
UL tablePlace(const MtdTableFormat& f, UL n) { return f.sectors528 ? n + 16 * (n / 512) : n; }

}  // namespace

// The image page as the walk handed it: the pattern with the harness's edits.
std::vector<u8> editedPage(const SchemeHarness& h, UL block, UL page) {
    // A whole block is built even for one page, because editImage is given the block and may
    // change it at any place.
    const std::size_t pageBytes = h.geo.pageBytes(), blockBytes = std::size_t(h.geo.pagesPerBlk) * pageBytes;
    std::vector<u8> one(blockBytes);
    SchemeHarness::imageBytes(one.data(), blockBytes, u64(block) * blockBytes);
    if (h.editImage) h.editImage(block, one);
    const auto at = one.begin() + std::ptrdiff_t(page * pageBytes);
    return {at, at + std::ptrdiff_t(pageBytes)};
}

MtdTableFormat mtdTableFormat(UL id, const Geometry& g, bool jobOption8) {
    MtdTableFormat f;
    f.sectors528 = id == kUboot || id == kMecc;
    // On a 2048-byte page the signature thus sits at spare byte 11; padBytes 0 leaves the padding
    // check nothing to look at.
    if (id == kNfc || id == kDaVinci) f.descriptorAt = 2059, f.padBytes = 0;
    f.imageBased = id == kDaVinci;
    f.swapped = g.dataWidth == 16 && (id == kMecc || id == kDaVinci || (id == kNfc && !jobOption8));
    return f;
}

void mtdTableSettings(UL id, sim::Host& host, const Geometry& g) {
    const UL d = g.devBlocks;
    const bool table = id != kMecc || g.imgBlocks >= d;
    // The settings and the boundaries of the row rest on the same split, so both change together.
    // With d = 1024 and a table, top is 1020 and cut 255: partitions 0 to 254 (Length 191), 255 to
    // 1019 (Length 573) and 1020 to 1023 (Length 2).
    const UL top = table ? d - 4 : g.imgBlocks;  // the ordinary partitions end below this
    const UL cut = top / 4;
    const UL part[3][3] = {{0, cut - 1, cut * 3 / 4}, {cut, top - 1, (top - cut) * 3 / 4}, {d - 4, d - 1, 2}};
    // All 16 slots are written, the spare ones with all ones and Length 0, so no earlier value of
    // the host can add a partition.
    for (UL n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        const bool used = n <= (table ? 3u : 2u);
        host.setValue(p + " Start", used ? part[n - 1][0] : kNone);
        host.setValue(p + " End", used ? part[n - 1][1] : kNone);
        host.setValue(p + " Length", used ? part[n - 1][2] : 0);
    }
    // The setting runs against its name here: 0 goes with the table partition, 1 with none.
    if (id != kUboot) host.setValue("BBT Enabled", table ? 0 : 1);
}

void mtdTables(UL id, const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const UL d = h.geo.devBlocks;
    if (id == kMecc && h.geo.imgBlocks < d) return;  // "BBT Enabled" 1 (mtdTableSettings)
    const MtdTableFormat f = mtdTableFormat(id, h.geo, h.host.JobOptionGet(8) != 0);
    const BadSets listed = h.listedBad();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s))) continue;
        const std::string who = "socket index " + std::to_string(s) + ": ";
        for (UL copy = 1; copy <= 2; ++copy) {
            // Copy 1 is the main table in the last logical block, copy 2 the mirror in the one
            // before.
            const UL logical = d - copy;
            auto t = L.translation.find(logical);
            if (t == L.translation.end()) {
                faults.push_back(who + "table block " + std::to_string(logical) + " not selected");
                continue;
            }
            const UL phys = t->second[s];
            // The mirror, which no reader takes, is left out where its block is
            // bad or holds the main table.
            if (copy == 2 && id != kUboot && phys == kNone) {
                const auto main = L.translation.find(d - 1);
                // When block d - 1 is bad the main table can land on d - 2, the mirror's own
                // place, and then a missing mirror is right.
                const bool taken = main != L.translation.end() && main->second[s] == d - 2;
                if (!listed[s].count(d - 2) && !taken) faults.push_back(who + "mirror left out on a sound block");
                continue;
            }
            // An all-ones block that gets this far is on no bad list and has no write, so it ends
            // as "no table page" below.
            if (listed[s].count(phys)) faults.push_back(who + "table on bad block " + std::to_string(phys));
            const PageSource* src = generatedPage0(L, s, phys, logical);
            if (!src) {
                faults.push_back(who + "no table page in logical " + std::to_string(logical));
                continue;
            }
            // A copy, since the swap below works in place and the layout is shared with other
            // checks.
            std::vector<u8> p = src->bytes;
            if (f.swapped)
                for (std::size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
            std::vector<u8> image;
            if (f.imageBased) {
                image = editedPage(h, logical, 0);
                // The image's own descriptor and every byte but the pairs and the check bytes.
                for (std::size_t i = d / 4; i < p.size(); ++i) {
                    // Ten bytes of every 16 from 2054 on are left out of the comparison: 2054 to
                    // 2063, 2070 to 2079 and so on.
                    const bool check = i >= 2054 && (i - 2054) % 16 < 10;
                    if (!check && p[i] != image[i]) {
                        faults.push_back(who + "image byte " + std::to_string(i) + " changed");
                        break;
                    }
                }
            } else {
                // The mirror carries the signature of the main table read backwards.
                const char* sig = copy == 1 ? "Bbt0" : "1tbB";
                bool ok = true;
                for (int i = 0; i < 4; ++i) ok = ok && p[f.descriptorAt + i] == u8(sig[i]);
                ok = ok && p[f.descriptorAt + 4] == 0x01;
                for (UL i = 0; i < f.padBytes; ++i) ok = ok && p[f.descriptorAt + 5 + i] == 0xFF;
                if (!ok) faults.push_back(who + "descriptor of logical " + std::to_string(logical));
            }
            for (UL b = 0; b < d; ++b) {
                // Four blocks share a byte, the lowest in the low bits. Block 2049 is in table
                // byte 512, bits 2 and 3, which a page of 528-byte sectors holds at 528.
                const UL at = tablePlace(f, b / 4);
                const unsigned pair = (p[at] >> (2 * (b % 4))) & 3;
                // The image is indexed without tablePlace, which holds because the image-based
                // format never has 528-byte sectors.
                const unsigned want = listed[s].count(b) ? 0 : f.imageBased ? (image[b / 4] >> (2 * (b % 4))) & 3 : 3;
                if (pair != want) {
                    faults.push_back(who + "logical " + std::to_string(logical) + ": block " + std::to_string(b) +
                                     " reads " + std::to_string(pair));
                    // One wrong byte or a shifted table would fail for many blocks, so the first
                    // mismatch stands for the table.
                    break;
                }
            }
        }
    }
}

void mtdTableRows(std::vector<SchemeRow>& rows) {
    for (UL id : {kUboot, kMecc, kNfc, kDaVinci}) {
        SchemeRow r(id);
        r.geo.imgBlocks = r.geo.devBlocks;  // the image is laid out as a copy of the part
        // The number is captured by value, as the loop variable is gone when the row is run.
        r.setup = [id](sim::Host& host, const Geometry& g) { mtdTableSettings(id, host, g); };
        const UL d = r.geo.devBlocks;
        // The first blocks of the second partition and of the table partition, as mtdTableSettings
        // splits them.
        r.boundaries = {(d - 4) / 4, d - 4};
        r.tables = [id](const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
            mtdTables(id, h, L, faults);
        };
        if (id == kUboot)
            r.refusal =
                SchemeRow::Refusal{553, "Multiple Partition Uboot supports only 8-bit parts of 2048 + 64-byte pages."};
        if (id == kNfc || id == kDaVinci)
            r.refusal = SchemeRow::Refusal{553, "The bad block table is written on 2048 + 64-byte pages only."};
        rows.push_back(r);
    }
}

}  // namespace testkit
