// One row per registered scheme (see SchemeHarness.h). Keep the rows in
// registry order.
#include <algorithm>
#include <string>

#include "FixedGeoRows.h"
#include "FlashSoftwareRows.h"
#include "ImxBootRows.h"
#include "Fx3Rows.h"
#include "CompositeRows.h"
#include "GmpfEccBbtRows.h"
#include "KzBbtRows.h"
#include "GbbmRows.h"
#include "ImxNfcRows.h"
#include "ImxD3Rows.h"
#include "ImxDbbtRows.h"
#include "ImxBch4Rows.h"
#include "ImxBch16Rows.h"
#include "Imx35BbtRows.h"
#include "IceraRows.h"
#include "UbiImage.h"
#include "LayoutChecker.h"
#include "LinBbtRows.h"
#include "Imx25BbtRows.h"
#include "ListPageRows.h"
#include "MixedPairRows.h"
#include "MtdTableRows.h"
#include "MovroRows.h"
#include "MtkLayout.h"
#include "NrRows.h"
#include "GroupHeadRows.h"
#include "PartitionBbtRows.h"
#include "PartitionPageRows.h"
#include "RemapRows.h"
#include "SkipTableRows.h"
#include "RlbRows.h"
#include "PocketMoryLayout.h"
#include "PristaneRows.h"
#include "QuillomarRows.h"
#include "RuskaraLayout.h"
#include "Zt4471Layout.h"
#include "V310Rows.h"

namespace testkit {

namespace {
SchemeRow plain(UL id) { return SchemeRow(id); }

// Rank-b good block of a socket counted from block 0, from its bad set.
UL goodBlock(const std::set<UL>& bad, UL b) {
    UL r = b;
    for (UL lo = 0;;) {
        UL k = 0;
        for (UL x : bad) k += (x >= lo && x <= r);
        if (!k) return r;
        lo = r + 1;
        r += k;
    }
}

// Page 0 of block 0 as generated for socket s, or null.
const PageSource* block0Page(const Layout& L, int s, UL page) {
    auto it = L.phys[s].find(0);
    if (it == L.phys[s].end()) return nullptr;
    for (auto& w : it->second)
        if (w.logical == 0 && w.pages.size() > page && w.pages[page].kind == PageSource::Generated)
            return &w.pages[page];
    return nullptr;
}

u32 le32(const std::vector<u8>& b, std::size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}

// The EFS rows: a code partition of half the image, a gap to 5/8 of it, the
// FS on the part a sixteenth of the device further on.
struct EfsRow {
    UL code, imgFs, devFs;
};
EfsRow efsRow(const Geometry& g) {
    return {g.imgBlocks / 2, g.imgBlocks * 5 / 8, g.imgBlocks * 5 / 8 + g.devBlocks / 16};
}
void efsRowSettings(sim::Host& host, const Geometry& g) {
    const EfsRow e = efsRow(g);
    host.setValue("EFS: Boot/Code Partition Size", e.code);
    host.setValue("EFS: Image Start block", e.imgFs);
    host.setValue("EFS: Device Start block", e.devFs);
}

// The partitions of the "Skip Kelmo" row: 0-9 with 5 image blocks, 10-50 with 30.
void kelmoRowSettings(sim::Host& host) {
    const UL part[2][3] = {{0, 9, 5}, {10, 50, 30}};
    for (int p = 0; p < 2; ++p) {
        const std::string n = "QMP Partition " + std::to_string(p + 1);
        host.setValue(n + " Start", part[p][0]);
        host.setValue(n + " End", part[p][1]);
        host.setValue(n + " Length", part[p][2]);
    }
}

// Header entries of every socket in the job against the good blocks of its bad set.
void kelmoTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    const UL bs = h.geo.pagesPerBlk * h.geo.mainWords;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s))) continue;
        const PageSource* p = block0Page(L, s, 0);
        if (!p) {
            faults.push_back("socket index " + std::to_string(s) + ": no header page");
            continue;
        }
        const auto& b = p->bytes;
        const u32 off0 = goodBlock(listed[s], 0) * bs, span0 = (goodBlock(listed[s], 9) + 1) * bs - off0;
        const u32 off1 = off0 + span0, span1 = (goodBlock(listed[s], 50) + 1) * bs - off1;
        const u32 want[][3] = {{off0, 5 * bs, span0}, {off1, 30 * bs, span1}, {off1 + span1, 0, 0}};
        if (le32(b, 0) != 0xB005F1AD || le32(b, 4) != 9) faults.push_back("header magic or count");
        for (int j = 0; j < 3; ++j)
            for (int f = 0; f < 3; ++f)
                if (le32(b, std::size_t(8 + 28 * j + 4 * f)) != want[j][f])
                    faults.push_back("socket index " + std::to_string(s) + ": header entry " + std::to_string(j) +
                                     " word " + std::to_string(f));
    }
}

// Count byte and list page of every socket in the job against its bad set.
void bblTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s))) continue;
        const PageSource* p0 = block0Page(L, s, 0);
        const PageSource* p1 = block0Page(L, s, 1);
        if (!p0 || !p1) {
            faults.push_back("socket index " + std::to_string(s) + ": no block 0 pages");
            continue;
        }
        if (p0->bytes[41] != u8(listed[s].size())) faults.push_back("socket index " + std::to_string(s) + ": count");
        std::vector<u8> want(p1->bytes.size(), 0xFF);
        std::size_t e = 0;
        for (UL b : listed[s]) {
            want[2 * e] = u8(b >> 8);
            want[2 * e + 1] = u8(b);
            ++e;
        }
        if (p1->bytes != want) faults.push_back("socket index " + std::to_string(s) + ": list page");
    }
}

// Three partitions over the image's blocks (the whole part where the image
// is as large), the first 3/4 of each for the image; the others of `count` not
// used. Settings named "<prefix>N Start" and so on; with `attribute`, also
// "<prefix>N Attribute" (1: the part's on-die ECC stays off, so the parts hold
// the image's spare bytes as given).
void partitionsNamed(sim::Host& host, const Geometry& g, const std::string& prefix, UL count, bool attribute) {
    const UL d = g.imgBlocks, cut[4] = {0, d / 4, d / 2, d};
    for (UL n = 1; n <= count; ++n) {
        const std::string p = prefix + std::to_string(n);
        const bool used = n <= 3;
        const UL start = used ? cut[n - 1] : 0xFFFFFFFF, end = used ? cut[n] - 1 : 0xFFFFFFFF;
        host.setValue(p + " Start", start);
        host.setValue(p + " End", end);
        host.setValue(p + " Length", used ? (end - start + 1) * 3 / 4 : 0);
        if (attribute) host.setValue(p + " Attribute", used ? 1 : 0xFFFFFFFF);
    }
}
void threePartitions(sim::Host& host, const Geometry& g) { partitionsNamed(host, g, "QMP Partition ", 16, false); }
SchemeRow partitioned(UL id) {
    SchemeRow r(id);
    r.geo.imgBlocks = r.geo.devBlocks;  // the image is laid out as a copy of the part
    r.setup = threePartitions;
    r.boundaries = {r.geo.devBlocks / 4, r.geo.devBlocks / 2};
    return r;
}
// The same layout for a QMP re-code's setting names and partition count.
SchemeRow recoded(UL id, const char* prefix = "QMP Partition ", UL count = 16, bool attribute = false) {
    SchemeRow r = partitioned(id);
    r.setup = [prefix, count, attribute](sim::Host& host, const Geometry& g) {
        partitionsNamed(host, g, prefix, count, attribute);
    };
    return r;
}

// The QMP v2.1 settings: "QMP Max Partitions" 4, partitions 0-2 as
// partitionsNamed lays them out (partition 3 not used), their data `offset`
// image blocks into the image file; with `attribute`, "QMP Partition N
// Attribute" 3 (a limit below the larger reserves).
void v21Partitions(sim::Host& host, const Geometry& g, UL offset, bool attribute = false) {
    const UL d = g.imgBlocks, cut[4] = {0, d / 4, d / 2, d};
    host.setValue("QMP Max Partitions", 4);
    host.setValue("QMP Data Offset", offset * g.pagesPerBlk * (g.mainWords + g.spareWords));
    for (UL n = 0; n < 4; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        const bool used = n < 3;
        const UL start = used ? cut[n] : 0xFFFFFFFF, end = used ? cut[n + 1] - 1 : 0xFFFFFFFF;
        host.setValue(p + " Start", start);
        host.setValue(p + " End", end);
        host.setValue(p + " Length", used ? (end - start + 1) * 3 / 4 : 0);
        if (attribute) host.setValue(p + " Attribute", 3);
    }
}
SchemeRow v21Row(UL id, UL offset, bool attribute = false) {
    SchemeRow r = partitioned(id);
    r.setup = [offset, attribute](sim::Host& host, const Geometry& g) { v21Partitions(host, g, offset, attribute); };
    return r;
}

// Boot code 0-11 with a reserve of 2, tokens 12-23 with a reserve of 3, the
// OS image from block 24.
void cedrixRowSettings(sim::Host& host, const Geometry&) {
    host.setValue("CMP: BootCode Parition MaxBB", 2);
    host.setValue("CMP: Tokens Parition MaxBB", 3);
    host.setValue("CMP: Tokens Parition Physical Block starts", 12);
    host.setValue("CMP: OS Image Parition Physical Block starts", 24);
}
// A style-0 partition 0-19 with 16 image blocks, a style-1 one 20-47 with 24.
void stylesRowSettings(sim::Host& host, const Geometry&) {
    const UL part[2][4] = {{0, 19, 16, 0}, {20, 47, 24, 1}};
    for (int p = 0; p < 2; ++p) {
        const std::string n = "QMP Partition " + std::to_string(p + 1);
        host.setValue(n + " Start", part[p][0]);
        host.setValue(n + " End", part[p][1]);
        host.setValue(n + " Length", part[p][2]);
        host.setValue(n + " Attribute", part[p][3]);
    }
}
// 128 MiB of 1024 blocks of 128 KiB: the remapped space is device blocks XOR
// 992; a 64-block image in two partitions.
Geometry xorRowGeometry() {
    Geometry g;
    g.devBlocks = 1024;
    g.imgBlocks = 64;
    g.pagesPerBlk = 32;
    g.mainWords = 4096;
    g.spareWords = 224;
    return g;
}
void xorRowSettings(sim::Host& host, const Geometry&) {
    for (UL n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        const bool used = n <= 2;
        host.setValue(p + " Start", used ? (n - 1) * 32 : 0xFFFFFFFF);
        host.setValue(p + " End", used ? n * 32 - 1 : 0xFFFFFFFF);
        host.setValue(p + " Length", used ? 28 : 0);
    }
}
// Two whole zones of 1024 blocks, small pages, 24 bad blocks allowed; the
// image fills what the scheme programs (1000 logical blocks a zone, one more
// for the first version).
Geometry zonedGeometry(UL id) {
    Geometry g;
    g.devBlocks = 2048;
    g.imgBlocks = id == 0x15 ? 2001 : 2000;
    g.pagesPerBlk = 2;
    g.mainWords = 64;
    g.spareWords = 16;
    g.maxBadBlks = 24;
    return g;
}
// The refusal of schemes made for 2048-byte pages only.
SchemeRow::Refusal largePageOnly() { return {553, "Only Large page devices supportted by this BBM now"}; }
// A job that selects the image's blocks only.
void selectImageOnly(sim::Host& host, const Geometry& g) {
    for (UL b = g.imgBlocks; b < g.devBlocks; ++b) host.select(1, b, false);
}

// ---- RBA table schemes ----
// Where a scheme of the RBA table family keeps its table, and how it is coded.
struct RbaFormat {
    std::vector<UL> tableBlocks;  // logical table blocks
    UL entriesBelow = 0;          // the table lists the listed blocks below this
    UL rbaStart = 0;              // replacements lie at or above this
    u32 head = 0;
    bool littleEndian = false, word16 = false, sectors528 = false;
};
RbaFormat rbaFormat(UL id, const Geometry& g) {
    const UL d = g.devBlocks, main = g.mainWords * (g.dataWidth / 8);
    RbaFormat f;
    f.head = 0x8192A5A7;
    if (id == 0x113 || id == 0x118) {
        const UL bbt = id == 0x113 ? 1976 : 3952;
        f.tableBlocks = {bbt, bbt + 1};
        f.entriesBelow = f.rbaStart = bbt + (id == 0x113 ? 8 : 16);
    } else if (id == 0x115) {
        f.tableBlocks = {0};
        f.entriesBelow = f.rbaStart = 960;
        f.head = 0x8192A5A6;
        f.littleEndian = f.sectors528 = true;
    } else if (id == 0xC1) {
        const UL s = d - d / 1024 * 32, p = main <= 2048 ? s - 32 : s - 16;
        f.tableBlocks = {p, s - 1};
        f.entriesBelow = p;
        f.rbaStart = s + 1;
    } else {  // 0xDA
        f.tableBlocks = {d - 2, d - 1};
        f.entriesBelow = d - 2;
        f.rbaStart = d - d / 1024 * 20 - 1;
        f.head = 0x817E;
        f.littleEndian = f.word16 = true;
    }
    return f;
}

// Every socket's table copies decoded against its bad blocks and the translation:
// one entry per listed block below the table's limit, in order, each replaced by
// a good block of the RBA that its logical block translates to.
void rbaTables(UL id, const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const RbaFormat f = rbaFormat(id, h.geo);
    const BadSets listed = h.listedBad();
    const std::size_t w = f.word16 ? 2 : 4;
    auto word = [&](const std::vector<u8>& t, std::size_t at) {
        u32 v = 0;
        for (std::size_t i = 0; i < w; ++i) v |= u32(t[at + i]) << (8 * (f.littleEndian ? i : w - 1 - i));
        return v;
    };
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s))) continue;
        const std::string who = "socket index " + std::to_string(s) + ": ";
        std::vector<u8> first;
        for (UL tb : f.tableBlocks) {
            auto t = L.translation.find(tb);
            if (t == L.translation.end()) {
                faults.push_back(who + "table block " + std::to_string(tb) + " not selected");
                continue;
            }
            const UL phys = t->second[s];
            if (listed[s].count(phys)) faults.push_back(who + "table on bad block " + std::to_string(phys));
            const PageSource* page = nullptr;
            auto at = L.phys[s].find(phys);
            if (at != L.phys[s].end())
                for (auto& bw : at->second)
                    if (bw.logical == tb && bw.pages[0].kind == PageSource::Generated) page = &bw.pages[0];
            if (!page) {
                faults.push_back(who + "no table page in logical " + std::to_string(tb));
                continue;
            }
            if (first.empty()) first = page->bytes;
            else if (first != page->bytes) faults.push_back(who + "the two table copies differ");
        }
        if (first.empty()) continue;
        std::vector<u8> t;  // the table stream
        const UL main = h.geo.mainWords * (h.geo.dataWidth / 8);
        for (UL i = 0; i < (main + 511) / 512; ++i) {
            const std::size_t at = f.sectors528 ? i * 528 : i * 512;
            t.insert(t.end(), first.begin() + std::ptrdiff_t(at), first.begin() + std::ptrdiff_t(at + 512));
        }
        const u32 head = f.word16 ? u32(t[0]) << 8 | t[1] : word(t, 0);
        if (head != f.head) faults.push_back(who + "head word");
        const u32 redirect = f.word16 ? ~0u : word(t, 2 * w);
        std::size_t e = f.word16 ? 4 : 12;
        for (UL b : listed[s]) {
            if (b >= f.entriesBelow) break;
            const UL eb = word(t, e), r = word(t, e + w);
            e += 2 * w;
            if (eb != b) {
                faults.push_back(who + "entry for " + std::to_string(b) + " names " + std::to_string(eb));
                break;
            }
            if (r == 0 && b >= f.rbaStart) continue;  // a reserved block: no replacement
            if (r < f.rbaStart || r >= h.geo.devBlocks || listed[s].count(r) || (!f.word16 && r <= redirect))
                faults.push_back(who + "block " + std::to_string(b) + " replaced by " + std::to_string(r));
            auto tr = L.translation.find(b);
            const bool tableBlock = std::count(f.tableBlocks.begin(), f.tableBlocks.end(), b) != 0;
            if (tr != L.translation.end() && !tableBlock && tr->second[s] != r)
                faults.push_back(who + "logical " + std::to_string(b) + " translated to " +
                                 std::to_string(tr->second[s]) + ", its entry says " + std::to_string(r));
        }
        if (word(t, e) != (f.word16 ? 0xFFFFu : 0u)) faults.push_back(who + "bytes after the last entry");
    }
}
// ---- SMP partition skip schemes ----
// "SMP Partition Number" = 3 and the three partitions of partitionsNamed, in
// pages; with `boot`, partition 1 is the boot partition over blocks 0-3 and
// the others share the rest.
void smpSettings(sim::Host& host, const Geometry& g, bool boot) {
    const UL d = g.imgBlocks, ppb = g.pagesPerBlk;
    const UL cut[4] = {0, boot ? 4 : d / 4, boot ? (4 + d) / 2 : d / 2, d};
    host.setValue("SMP Partition Number", 3);
    for (UL n = 1; n <= 3; ++n) {
        const std::string p = "SMP Partition " + std::to_string(n);
        const UL blocks = cut[n] - cut[n - 1];
        host.setValue(p + " Start", cut[n - 1] * ppb);
        host.setValue(p + " End", cut[n] * ppb - 1);
        host.setValue(p + " Length", blocks * 3 / 4 * ppb);
    }
}
SchemeRow smpRow(UL id) {
    SchemeRow r(id);
    r.geo.imgBlocks = r.geo.devBlocks;
    const bool boot = id == 0x78;
    r.setup = [boot, id](sim::Host& host, const Geometry& g) {
        smpSettings(host, g, boot);
        if (id == 0xd7) {  // partitions 2 and 3 in the special range, by pairs
            host.setValue("SWP: Special Range Start Block", g.imgBlocks / 4);
            host.setValue("SWP: Special Range End Block", g.imgBlocks - 1);
        }
        if (boot) {  // the image's first block, which the scheme reads at Initialize
            std::vector<u8> first(std::size_t(g.pagesPerBlk) * g.pageBytes());
            SchemeHarness::imageBytes(first.data(), first.size(), 0);
            host.setImage(first);
        }
    };
    r.boundaries = boot ? std::vector<UL>{4, (4 + r.geo.devBlocks) / 2} : std::vector<UL>{16, 32};
    if (boot)
        // Every page written to blocks 0-3 is the same page of the image's first block.
        r.tables = [](const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
            const std::size_t pageBytes = h.geo.pageBytes();
            u8* first = nullptr;
            if (h.host.ImageBufGet(0, &first, UL(h.geo.pagesPerBlk * pageBytes)) < h.geo.pagesPerBlk * pageBytes) {
                faults.push_back("no first image block");
                return;
            }
            for (int s = 0; s < MAX_SOCKET_NUM; ++s)
                for (const auto& [phys, writes] : L.phys[s])
                    for (const auto& w : writes)
                        for (UL p = 0; w.logical <= 3 && p < w.pages.size(); ++p) {
                            const PageSource& src = w.pages[p];
                            if (src.kind == PageSource::None) continue;
                            if (src.kind != PageSource::Generated ||
                                !std::equal(src.bytes.begin(), src.bytes.end(), first + p * pageBytes))
                                faults.push_back("socket index " + std::to_string(s) + ": boot block " +
                                                 std::to_string(w.logical) + " page " + std::to_string(p) +
                                                 " is not the image's first block's page");
                        }
        };
    return r;
}
// ---- skip schemes with "Bbt0"/"1tbB" tables in the two highest good blocks ----
// Page 0 of logical table block t on every socket in the job: the bit map of
// the socket's listed blocks (11 good, 00 bad) in bytes 0 to device / 4 - 1.
void bbtMapTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults,
                  std::initializer_list<UL> tableBlocks) {
    const BadSets listed = h.listedBad();
    for (UL t : tableBlocks) {
        auto tr = L.translation.find(t);
        if (tr == L.translation.end()) {
            faults.push_back("table block " + std::to_string(t) + " not selected");
            continue;
        }
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!(L.activeMask & (1u << s))) continue;
            const PageSource* p0 = nullptr;
            auto it = L.phys[s].find(tr->second[s]);
            if (it != L.phys[s].end())
                for (auto& w : it->second)
                    if (w.logical == t && w.pages[0].kind == PageSource::Generated) p0 = &w.pages[0];
            if (!p0) {
                faults.push_back("socket index " + std::to_string(s) + ": no table page in block " + std::to_string(t));
                continue;
            }
            for (UL b = 0; b < h.geo.devBlocks; ++b) {
                const UL pair = (p0->bytes[b / 4] >> (2 * (b % 4))) & 3;
                if (pair != (listed[s].count(b) ? 0u : 3u))
                    faults.push_back("socket index " + std::to_string(s) + ": table block " + std::to_string(t) +
                                     " pair of block " + std::to_string(b));
            }
        }
    }
}
// Partitions 0-15, 16-31 and 32 to device - 3 (so the table blocks lie
// outside them), 3/4 of each for the image, with "QMP Partition N
// Attribute"; `count` partitions in all. The work space holds the table images.
void skipBbtPartitions(sim::Host& host, const Geometry& g, UL count) {
    const UL cut[4] = {0, 16, 32, g.devBlocks - 2};
    for (UL n = 1; n <= count; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        const bool used = n <= 3;
        const UL start = used ? cut[n - 1] : 0xFFFFFFFF, end = used ? cut[n] - 1 : 0xFFFFFFFF;
        host.setValue(p + " Start", start);
        host.setValue(p + " End", end);
        host.setValue(p + " Length", used ? (end - start + 1) * 3 / 4 : 0);
        host.setValue(p + " Attribute", used ? 1 : 0xFFFFFFFF);
    }
    host.setWorkSpaceSize(u32(8 * g.pagesPerBlk * g.pageBytes() + g.pageBytes()));
}
SchemeRow skipBbtRow(UL id) {
    SchemeRow r(id);
    r.geo.imgBlocks = r.geo.devBlocks;  // the image reaches the table blocks
    r.boundaries = {16, 32};
    const UL count = id == 0x14f ? 256 : 16;
    r.setup = [id, count](sim::Host& host, const Geometry& g) {
        skipBbtPartitions(host, g, count);
        if (id == 0x143) host.setValue("Spare area size in data file", 12);
    };
    r.tables = [](const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
        bbtMapTables(h, L, faults, {h.geo.devBlocks - 1, h.geo.devBlocks - 2});
    };
    if (id == 0x14f) {
        r.geo.pagesPerBlk = 64;  // the header lies in page 63
        r.partMarkOffset = 48;   // its mark scan reads spare word 48
        r.refusal = SchemeRow::Refusal{553, "Not supported NAND GEOMETRY "};
    } else {
        r.refusal = SchemeRow::Refusal{553, "Image blks end before the BBT blocks."};
    }
    return r;
}

}  // namespace

SchemeRow rbaRow(UL id) {
    SchemeRow row(id);
    row.geo = partGeometry();
    row.geo.pagesPerBlk = 2;
    // The whole job on this part has an image of 16 blocks, which ends before the
    // table blocks of all but RBAQTX14 (block 0).
    if (id != 0x115) row.refusal = SchemeRow::Refusal{553, "Image blks end before the RBA table blocks."};
    const RbaFormat f = rbaFormat(id, row.geo);
    // Runs of bad blocks across the table area's ends and the RBA's start.
    row.boundaries = {f.tableBlocks.front(), f.tableBlocks.back(), f.rbaStart};
    row.tables = [id](const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
        rbaTables(id, h, L, faults);
    };
    return row;
}

const std::vector<SchemeRow>& schemeRows() {
    static const std::vector<SchemeRow> rows = [] {
        std::vector<SchemeRow> r;
        // Base skip schemes.
        SchemeRow none(0x0);
        none.dataOnBadBlocks = true;  // no bad-block handling at all
        none.noBadBlockLimit = true;
        r.push_back(none);
        r.push_back(plain(0x1));
        r.push_back(plain(0x6));
        SchemeRow ignore(0x111);
        ignore.dataOnBadBlock0 = true;  // block 0 is written whatever its state
        ignore.badBlocksAnswerBlock0 = true;
        ignore.noBadBlockLimit = true;
        r.push_back(ignore);
        SchemeRow block0(0xd1);
        // A job of this scheme programs block 0 only; the last block keeps the
        // host's selection, so the job leaves it out too.
        block0.setup = [](sim::Host& host, const Geometry& g) { host.select(1, g.devBlocks - 1, false); };
        r.push_back(block0);
        // Aliases of "Skip Bad Blocks".
        for (UL id : {0xb5u, 0x116u, 0x12bu, 0x13bu, 0x142u, 0x149u}) r.push_back(plain(id));
        // Skip schemes that write block-0 structures, and the read-back scheme.
        SchemeRow kelmo(0x10B);
        kelmo.setup = [](sim::Host& host, const Geometry&) { kelmoRowSettings(host); };
        kelmo.tables = kelmoTables;
        kelmo.boundaries = {10};
        r.push_back(kelmo);
        SchemeRow qln(0x10D);
        qln.setup = [](sim::Host& host, const Geometry&) {
            for (int i = 1; i <= 8; ++i) {  // every region off
                host.setValue("QLN Partition " + std::to_string(i) + " Start", ~u32(0));
                host.setValue("QLN Partition " + std::to_string(i) + " Size", 0);
            }
        };
        r.push_back(qln);
        SchemeRow mtk(0x122);  // 2048 + 64 bytes, 8-bit: the default geometry
        mtk.refusal = SchemeRow::Refusal{553, "Current only support 2048+64 8bit."};
        r.push_back(mtk);
        SchemeRow segger(0x136);  // 2048-byte main areas
        segger.refusal = SchemeRow::Refusal{553, "Current only support 2048 bytes devices."};
        r.push_back(segger);
        SchemeRow bbl(0x65);
        bbl.tables = bblTables;
        r.push_back(bbl);
        SchemeRow readBack(0x8C);
        readBack.badBlocksAnswerBlock0 = true;
        readBack.noBadBlockLimit = true;
        r.push_back(readBack);
        // Multiple-partition schemes.
        r.push_back(partitioned(0x74));
        r.push_back(partitioned(0x72));
        r.push_back(partitioned(0x1a));
        for (UL id : {0x100u, 0xa7u, 0x124u, 0x126u, 0x128u, 0x14bu, 0x14au, 0x14cu}) r.push_back(partitioned(id));
        // QMP subclasses, the on-die ECC and the page-skipping partition schemes.
        for (UL id : {0xdbu, 0xe7u, 0x101u, 0x103u, 0x99u, 0xddu}) r.push_back(partitioned(id));
        // Re-codes of the QMP pattern.
        r.push_back(recoded(0x69));
        r.push_back(recoded(0x88, "IMP Partition "));
        for (UL id : {0x9au, 0xbeu, 0xd9u}) r.push_back(recoded(id));
        r.push_back(recoded(0x11b, "MMP Partition "));
        r.push_back(recoded(0x109, "QMP Partition ", 256));
        for (UL id : {0x127u, 0x137u, 0x147u}) r.push_back(recoded(id));
        SchemeRow ubi = recoded(0x114, "QMP Partition ", 256);
        ubi.setup = [](sim::Host& host, const Geometry& g) {  // the third partition is the UBI area
            partitionsNamed(host, g, "QMP Partition ", 256, false);
            host.setValue("MTD1 Start block", g.imgBlocks / 2);
        };
        r.push_back(ubi);
        r.push_back(recoded(0x14e, "QMP Partition ", 256, true));
        r.push_back(recoded(0x154));
        // Stand-alone partition layouts.
        SchemeRow cedrix(0x5d);
        cedrix.setup = cedrixRowSettings;
        cedrix.boundaries = {10, 12, 21, 24};  // the reserves and the partitions
        r.push_back(cedrix);
        SchemeRow styles(0x151);
        styles.setup = stylesRowSettings;
        styles.mayLeaveUnwritten = true;  // style 0 gives a socket's bad block no data
        styles.boundaries = {16, 20, 44};
        r.push_back(styles);
        SchemeRow xorRemap(0x56);
        xorRemap.geo = xorRowGeometry();
        xorRemap.setup = xorRowSettings;
        // Device blocks of remapped 0 and 32 (the partitions) and 28 and 60 (their reserves).
        xorRemap.boundaries = {992, 960, 1020, 988};
        r.push_back(xorRemap);
        SchemeRow larkspin(0xcb);
        larkspin.setup = [](sim::Host& host, const Geometry&) {
            host.setValue("Larkspin FileSystem Partition Length", 40);
        };
        larkspin.boundaries = {4, 8, 48};
        r.push_back(larkspin);
        // The QMP v2.1 family: data one block into the image (two for the
        // scheme that counts one short).
        for (UL id : {0x73u, 0x10au, 0x125u}) r.push_back(v21Row(id, 1));
        r.push_back(v21Row(0x13c, 1, true));
        SchemeRow bbLimit = v21Row(0x12a, 1);
        bbLimit.setup = [](sim::Host& host, const Geometry& g) {  // area 1 over partition 0, at most 2 bad blocks
            v21Partitions(host, g, 1);
            host.setValue("BBL Partition 1 Start", 0);
            host.setValue("BBL Partition 1 End", g.imgBlocks / 4 - 1);
            host.setValue("BBL Partition 1 Maximum Num of BB Allowed", 2);
        };
        r.push_back(bbLimit);
        SchemeRow hv = v21Row(0xb6, 1);
        hv.setup = [](sim::Host& host, const Geometry& g) {
            v21Partitions(host, g, 1);
            // The fixed partition 0 maps Start .. End - 1: at most Size - 1 - offset image blocks.
            const UL size = g.imgBlocks / 4;
            host.setValue("QMP Partition 0 Length", std::min(size * 3 / 4, size - 2));
        };
        hv.boundaries.push_back(7);  // block 7 must be good
        r.push_back(hv);
        r.push_back(v21Row(0x132, 2));
        // Image-header UBI schemes: a UBI and a plain partition from the header block.
        for (UL id : {0xfau, 0x104u, 0x11au, 0xfdu}) r.push_back(ubitest::row(id));
        // EFS schemes: code partition, gap and FS start from the geometry.
        for (UL id : {0x9u, 0x38u, 0x2bu}) {
            SchemeRow efs(id);
            efs.setup = efsRowSettings;
            const EfsRow e = efsRow(efs.geo);
            efs.boundaries = {e.code, e.imgFs, e.devFs};
            r.push_back(efs);
        }
        // SMP partition skip schemes, the three-style and the mixed IGNORE/SKIP schemes.
        for (UL id : {0x42u, 0x78u, 0x95u, 0xd7u}) r.push_back(smpRow(id));
        SchemeRow mbbs(0xf3);  // partition 0 in place, 1 by pairs, 2 skipping
        mbbs.geo.imgBlocks = mbbs.geo.devBlocks;
        mbbs.setup = [](sim::Host& host, const Geometry& g) {
            const UL d = g.imgBlocks;
            const UL part[3][3] = {{0, d / 4, d / 4}, {d / 4, d / 4, d / 4}, {d / 2, d / 2 * 3 / 4, d / 2}};
            for (int p = 0; p < 3; ++p) {
                const std::string n = "ALG_MBBS: Partition " + std::to_string(p);
                host.setValue(n + " Start", part[p][0]);
                host.setValue(n + " Length", part[p][1]);
                host.setValue(n + " Size", part[p][2]);
            }
        };
        mbbs.boundaries = {16, 32};
        r.push_back(mbbs);
        SchemeRow brivola = recoded(0x153, "QMP Partition ", 256, true);  // Attribute 1: IGNORE
        brivola.setup = [](sim::Host& host, const Geometry& g) {
            partitionsNamed(host, g, "QMP Partition ", 256, true);
            host.setValue("QMP Partition 3 Attribute", 2);  // the third partition skips
        };
        r.push_back(brivola);
        // Skip schemes with flash bad-block tables in the two highest good blocks.
        SchemeRow st(0x11d);
        // The image ends with the table blocks (58 and 59), where the program walk ends.
        st.geo.imgBlocks = st.geo.devBlocks - st.geo.maxBadBlks + 2;
        st.tables = [](const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
            const UL mirror = h.geo.devBlocks - h.geo.maxBadBlks;
            bbtMapTables(h, L, faults, {mirror, mirror + 1});
        };
        // A 16-block image ends before the main copy, which the pre-program step asks for.
        st.pageRefusal = SchemeRow::Refusal{40, ""};
        r.push_back(st);
        for (UL id : {0x13fu, 0x143u, 0x14fu}) r.push_back(skipBbtRow(id));
        // Zoned skip schemes: two whole zones of 1024 blocks.
        for (UL id : {0x15u, 0x36u}) {
            SchemeRow zoned(id);
            zoned.geo = zonedGeometry(id);
            r.push_back(zoned);
        }
        // Page-skipping skip schemes.
        for (UL id : {0x62u, 0x8au, 0xb0u, 0xbau, 0x8bu}) r.push_back(plain(id));
        SchemeRow endFree(0x155);
        endFree.setup = selectImageOnly;  // the job's last block is the image's last
        endFree.windowBlocks = ~UL(0);    // it asks for the last block on its first page: one window
        r.push_back(endFree);
        // Plain skip variants.
        SchemeRow checkImage(0xfe);
        checkImage.dataOnBadBlock0 = true;  // logical block 0 stays in block 0
        r.push_back(checkImage);
        r.push_back(plain(0xe4));
        SchemeRow privateArea(0x6b);
        privateArea.setup = [](sim::Host& host, const Geometry& g) {
            host.setValue("Blocks of Private Area", g.imgBlocks);
        };
        privateArea.refusal = largePageOnly();
        r.push_back(privateArea);
        SchemeRow reedSolomon(0xf2);
        reedSolomon.setup = selectImageOnly;  // it walks one block beyond the image
        r.push_back(reedSolomon);
        for (UL id : {0xc0u, 0xfbu}) r.push_back(plain(id));
        // Skip schemes with a special bad-block mark or a no-bad-block area.
        SchemeRow bbMark(0x3c);
        bbMark.setup = [](sim::Host& host, const Geometry&) { host.setValue("Bad Block Marker Offset", 3); };
        r.push_back(bbMark);
        SchemeRow quintaro(0x58);
        quintaro.refusal = largePageOnly();
        r.push_back(quintaro);
        SchemeRow rgb(0x5e);
        rgb.setup = [](sim::Host& host, const Geometry&) {
            host.setValue(BadBlockMgr::m_spec_func_needed_good_blk_start, 2);
            host.setValue(BadBlockMgr::m_spec_func_needed_good_blk_size, 4);
        };
        rgb.refusal = largePageOnly();
        r.push_back(rgb);
        SchemeRow brevisk(0x96);
        brevisk.partMarkOffset = 5;  // its mark descriptor's byte
        r.push_back(brevisk);
        r.push_back(plain(0x17));
        // Reserved-area schemes.
        SchemeRow zt(0x11F);  // 2048 + 64 bytes, 64 pages a block
        zt.geo.devBlocks = 256;
        zt.geo.imgBlocks = 240;
        zt.geo.pagesPerBlk = 64;
        zt.geo.maxBadBlks = 8;
        zt.setup = ztRowSetup;
        zt.tables = ztRowTables;
        zt.imageOffset = ztRowImageOffset;
        zt.boundaries = ztRowBoundaries();
        zt.refusal = largePageOnly();
        r.push_back(zt);
        // RBA table schemes: this part with two pages a block, the image as large as the part.
        for (UL id : {0x113u, 0x118u, 0x115u, 0xC1u, 0xDAu}) r.push_back(rbaRow(id));
        // Flash-software schemes.
        flashSoftwareRows(r);
        // Simple remap and skip layouts.
        remapRows(r);
        r.push_back(pocketMoryRow());
        r.push_back(ruskaraRow());
        // FlashFX 3 block-map schemes.
        fx3Rows(r);
        compositeRows(r);  // the composites with a FlashFX 4.1 area
        // Skip schemes with block-0 lists and tables, and the top-block header patch.
        listPageRows(r);
        // Table-writing partition schemes.
        mtdTableRows(r);
        // SoC controller table schemes.
        for (UL id : {gmpfbbt::kXilinx, gmpfbbt::kMpc8313}) r.push_back(gmpfbbt::row(id));
        // MTK file-transfer schemes: code partitions, an FS area of two regions.
        mtkrows::mtkRows(r);
        r.push_back(mtkrows::mtdMpRow());
        r.push_back(mtkrows::mtk6516Row());
        r.push_back(mtkrows::znqRow());
        r.push_back(rlb::row());                  // MTK RLB: FMD 4 regions after mode-2 code partitions
        r.push_back(rlb::row(true, rlb::kV306));  // MTK RLB V306: the FMD 5 table blocks and regions
        // The two-copy table family (its own source list, after the others).
        kzBbtRows(r);
        // i.MX boot work-space and table schemes.
        imxBootRows(r);
        // NR relocation-table schemes.
        nrRows(r);
        monFxRows(r);  // the Monahans composite with a FlashFX 4.1 area
        // GBBM control-page schemes.
        gbbmRows(r);
        r.push_back(partitioned(0x81));
        SchemeRow davinci = partitioned(0x11c);
        davinci.image = [](const Geometry&, UL block, std::vector<u8>& bytes) {
            if (block == 1) bytes[1] = 0xED, bytes[2] = 0xAC, bytes[3] = 0xA1;  // the boot descriptor
        };
        r.push_back(davinci);
        for (UL id : {imxnfc::kImxEcc, imxnfc::kImx27}) r.push_back(imxnfc::row(id));
        r.push_back(imxdbbt::row());
        partitionPageRows(r);
        fixedGeoRows(r);  // the fixed-geometry table schemes
        r.push_back(pristaneRow());
        movroRows(r);         // the Movro block-map schemes
        groupHeadRows(r);     // block-group BCH-4 table and block-head table partition schemes
        partitionBbtRows(r);  // partition schemes with records of their own
        // Skip schemes with a remap map, a block-0 byte table, and boot and list pages.
        skipTableRows(r);
        // Management-page schemes with per-socket address patching.
        quillomar_ref::quillomarRows(r);
        iceraRows(r);                // the ICERA header, boot-copy and file-system schemes
        mixedPairRows(r);            // mixed-style table pages, pair skipping with a block map
        r.push_back(linbbt::row());  // multiple partitions with an NFC-coded Linux table page
        for (UL id : {imxdbbt::kImx28, imxdbbt::kImx6}) r.push_back(imxdbbt::row(id));  // i.MX table schemes
        // i.MX6 boot areas with BCH-4 packed boot pages.
        for (UL id : {imxbch4::kSkip, imxbch4::kMixed}) r.push_back(imxbch4::row(id));
        // The i.MX6 D3 boot area with its ETFS partition.
        r.push_back(imxd3::row());
        // The i.MX6 boot area with BCH-16 boot pages, on 4096 + 224-byte pages.
        r.push_back(imxbch16::row());
        r.push_back(imx35bbt::row());  // the i.MX35 NFC Reed-Solomon table scheme
        // The i.MX25 NFC table scheme.
        r.push_back(imx25bbt::row(partitioned(imx25bbt::kId)));
        r.push_back(v310::row());  // MTK V310: the layout from the image's IM header, re-mark block
        return r;
    }();
    return rows;
}

const SchemeRow* findRow(UL id) {
    for (auto& r : schemeRows())
        if (r.id == id) return &r;
    return nullptr;
}

}  // namespace testkit
