/*
 * Computes by its own means the bad block tables and block-head pages two schemes should write,
 * and checks a layout against them. For each active socket a check first confirms that a table
 * copy sits on the expected good block counted from the top, then examines the generated page
 * there. The second scheme also has three block-head copies at the start of its second and third
 * partitions, compared page by page. The partition helpers feed both the host settings and the
 * checks, so the two agree on where each region starts.
 */
#include "GroupHeadRows.h"

#include <map>

#include "PartitionPageRows.h"
#include "RefBch.h"
#include "RefParity.h"

namespace testkit {

namespace {
// Serves both as "no good block found" and as the start and end of an unused partition.
constexpr UL kNone = 0xFFFFFFFFu;
constexpr UL kYqltTotal = 8, kYqltVersion = 0x12345678;

const PageSource* generated(const Layout& L, int s, UL phys, UL logical, UL page) {
    auto at = L.phys[size_t(s)].find(phys);
    // Both the physical and the logical number must match, and the page must be a generated one;
    // an image page there counts as missing.
    if (at == L.phys[size_t(s)].end()) return nullptr;
    for (const auto& w : at->second)
        if (w.logical == logical && w.pages.size() > page && w.pages[page].kind == PageSource::Generated)
            return &w.pages[page];
    return nullptr;
}

// The two-bit map of `bad` over `blocks` blocks in `bytes` bytes: 11 good, 00 bad, 0xFF past the blocks.
std::vector<u8> pairMap(const std::set<UL>& bad, UL blocks, UL bytes) {
    std::vector<u8> m(bytes, 0xFF);
    // Block 5 clears bits 2 and 3 of byte 1, turning 0xFF into 0xF3. The byte bound drops blocks
    // the map cannot hold: 2048 bytes cover 8192 blocks.
    for (UL b : bad)
        if (b < blocks && b / 4 < bytes) m[b / 4] = u8(m[b / 4] & ~(3u << (2 * (b % 4))));
    return m;
}

std::string who(int s) { return "socket index " + std::to_string(s) + ": "; }

// The physical block of a table copy: where the translation puts it, checked
// against the highest good blocks of [lo, d - 1].
bool copyPlace(const Layout& L, int s, UL logical, UL want, std::vector<std::string>& faults, UL& phys) {
    auto t = L.translation.find(logical);
    if (t == L.translation.end()) {
        faults.push_back(who(s) + "table block " + std::to_string(logical) + " not selected");
        return false;
    }
    phys = t->second[size_t(s)];
    if (phys != want) {
        faults.push_back(who(s) + "logical " + std::to_string(logical) + " on " + std::to_string(phys) + ", want " +
                         std::to_string(want));
        return false;
    }
    // When no good block exists and the translation agrees, there is no fault but also no page to
    // look at, so the caller moves on.
    return want != kNone;
}

void mbbsTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const UL d = h.geo.devBlocks;
    const BadSets listed = h.listedBad();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s))) continue;
        for (int copy = 1; copy <= 2; ++copy) {
            const UL logical = d - UL(copy);
            UL phys = kNone;
            // Copy 1 belongs on the highest good block of the last four, copy 2 on the second
            // highest.
            if (!copyPlace(L, s, logical, goodFromTop(listed[size_t(s)], UL(copy - 1), d - 1, d - 4), faults, phys))
                continue;
            const PageSource* p = generated(L, s, phys, logical, 0);
            if (!p) {
                faults.push_back(who(s) + "no table page in logical " + std::to_string(logical));
                continue;
            }
            // The version -1 leaves the version byte of the page unchecked.
            const std::string f = mbbsTableFault(p->bytes, listed[size_t(s)], d, copy, -1);
            if (!f.empty()) faults.push_back(who(s) + "logical " + std::to_string(logical) + ": " + f);
        }
    }
}

void yqltTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const UL d = h.geo.devBlocks, spare = h.geo.pageBytes() - 2048;
    const BadSets listed = h.listedBad();
    const auto parts = yqltRowParts(h.geo);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s))) continue;
        const std::set<UL>& bad = listed[size_t(s)];
        for (int copy = 1; copy <= 2; ++copy) {
            const UL logical = d - UL(copy);
            UL phys = kNone;
            // Here the search may go down to block 0, not just through the last four blocks.
            if (!copyPlace(L, s, logical, goodFromTop(bad, UL(copy - 1), d - 1, 0), faults, phys)) continue;
            const PageSource* p = generated(L, s, phys, logical, 0);
            if (!p || p->bytes != yqltTablePage(bad, d, copy == 1, spare))
                faults.push_back(who(s) + "table page of logical " + std::to_string(logical) + " differs");
        }
        // The first partition has no block head, hence the index t + 1.
        for (UL t = 0; t < 2; ++t) {
            const UL S = parts[t + 1][0];
            std::vector<UL> offsets;
            // Offsets are physical distances from the block that S lands on. They start with
            // logical S + 3 because S to S + 2 hold the copies of the head itself.
            for (UL i = 0; i < kYqltTotal; ++i)
                offsets.push_back(skipWalkBlock(bad, S, S + 3 + i, d) - skipWalkBlock(bad, S, S, d));
            const std::vector<u8> table = yqltBlockHead(kYqltVersion, offsets);
            for (UL k = 0; k < 3; ++k) {
                const UL logical = S + k;
                auto at = L.translation.find(logical);
                if (at == L.translation.end()) {
                    faults.push_back(who(s) + "block-head block " + std::to_string(logical) + " not selected");
                    continue;
                }
                // A head of 131072 bytes is exactly 64 pages of 2048, so the geometry must have 64
                // pages a block; more would read past the table.
                for (UL page = 0; page < h.geo.pagesPerBlk; ++page) {
                    const PageSource* p = generated(L, s, at->second[size_t(s)], logical, page);
                    if (!p || p->bytes != yqltHeadPage(table, page, spare)) {
                        faults.push_back(who(s) + "block-head page " + std::to_string(page) + " of logical " +
                                         std::to_string(logical) + " differs");
                        // One fault per copy is enough; without this a shifted head would report
                        // each of its pages.
                        break;
                    }
                }
            }
        }
    }
}
}  // namespace

// ---- 0xF9 ----

void mbbsSettings(sim::Host& host, const std::vector<MbbsPart>& parts) {
    for (UL n = 0; n < 16; ++n) {
        const std::string p = "ALG_MBBS: Partition " + std::to_string(n);
        // All 16 partitions are cleared first, so that values from an earlier, longer list do not
        // remain.
        for (const char* what : {" Start", " Length", " Size"}) host.removeSetting(p + what);
        if (n >= parts.size()) continue;
        host.setValue(p + " Start", parts[n][0]);
        host.setValue(p + " Length", parts[n][1]);
        host.setValue(p + " Size", parts[n][2]);
    }
}

std::vector<MbbsPart> mbbsRowParts(const Geometry& g) {
    // The last four blocks stay free for the tables. With 64 blocks, mid is 34 and the {start,
    // length, size} records are {0, 6, 9}, {9, 16, 25} and {34, 13, 26}, the last ending at 60.
    const UL d = g.devBlocks, mid = 9 + (d - 13) / 2;
    return {{0, 6, 9}, {9, (mid - 9) * 2 / 3, mid - 9}, {mid, (d - 4 - mid) / 2, d - 4 - mid}};
}

UL goodFromTop(const std::set<UL>& bad, UL n, UL hi, UL lo) {
    // Counts n from 0 and includes both hi and lo. The 64-bit counter keeps hi + 1 from wrapping.
    // n drops only on good blocks, since the bad test comes first: with 63 bad, n = 1, hi = 63 and
    // lo = 60, block 62 uses up the count and 61 is returned.
    for (u64 b = u64(hi) + 1; b-- > lo;)
        if (!bad.count(UL(b)) && n-- == 0) return UL(b);
    return kNone;
}

std::string mbbsTableFault(const std::vector<u8>& page, const std::set<UL>& bad, UL blocks, int copy, int version) {
    if (page.size() < 2048 + 64) return "page of " + std::to_string(page.size()) + " bytes";
    static const refbch::Field gf(13, 0x2E91);
    const std::vector<u8> map = pairMap(bad, blocks, 2048);
    for (UL k = 0; k < 4; ++k) {
        // Sectors are 520 bytes apart, 512 of map and 8 of code, so the four of them run into the
        // spare area up to byte 2080.
        const u8* data = &page[520 * k];
        const u8* code = data + 512;
        for (UL i = 0; i < 512; ++i)
            if (data[i] != map[512 * k + i]) return "table byte " + std::to_string(512 * k + i);
        // Four corrections over a 13-bit field take 52 bits: six bytes and the high half of the
        // seventh. The remaining 12 bits must be zero.
        if ((code[6] & 0x0F) || code[7]) return "code bits past 52 in sector " + std::to_string(k);
        if (!refbch::isCodeword(gf, refbch::msbFirstWord(data, 512, code, 52), 4))
            return "sector " + std::to_string(k) + " is no BCH-4 codeword";
    }
    const char* sig = copy == 1 ? "Bbt0" : "1tbB";
    // Starts behind the last sector's code. The signature is expected at spare bytes 56 to 59, in
    // reversed letter order for copy 2, and the version at 60; a negative value means the byte is
    // not compared.
    for (std::size_t i = 2080; i < page.size(); ++i) {
        const std::size_t o = i - 2048;
        int want = 0xFF;
        if (o >= 56 && o < 60) want = u8(sig[o - 56]);
        if (o == 60) want = version;
        if (want >= 0 && page[i] != want) return "spare byte " + std::to_string(o);
    }
    return "";
}

// ---- 0x4B ----

void yqltSettings(sim::Host& host, const std::vector<std::array<UL, 3>>& parts) {
    for (UL n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        // Numbers beyond the list are written as unused instead of removed, so all 16 partitions
        // have a definite value.
        const std::array<UL, 3> q = n <= parts.size() ? parts[n - 1] : std::array<UL, 3>{kNone, kNone, 0};
        host.setValue(p + " Start", q[0]);
        host.setValue(p + " End", q[1]);
        host.setValue(p + " Length", q[2]);
    }
}

std::vector<std::array<UL, 3>> yqltRowParts(const Geometry& g) {
    // With 64 blocks, a is 10 and b is 32, giving {0, 9, 6}, {10, 31, 14} and {32, 55, 16} as
    // start, end and length. The last eight blocks stay outside the partitions, and each length is
    // about two thirds of its range, which leaves room for skipped bad blocks.
    const UL d = g.devBlocks, a = d / 6, b = d / 2;
    return {{0, a - 1, a * 2 / 3}, {a, b - 1, (b - a) * 2 / 3}, {b, d - 9, (d - 8 - b) * 2 / 3}};
}

std::vector<u8> yqltSectorSpare(const u8* sector) {
    static std::map<std::vector<u8>, std::vector<u8>> seen;  // head pages repeat their zero sectors
    std::vector<u8> key(sector, sector + 512);
    auto at = seen.find(key);
    if (at != seen.end()) return at->second;
    const ref::BlockParity p = ref::blockParity(sector, 512, 1, false);
    std::vector<u8> out = ref::pack(p, {"LP7 LP6 LP5 LP4 LP3 LP2 LP1 LP0", "LP15 LP14 LP13 LP12 LP11 LP10 LP9 LP8",
                                        "CP5 CP4 CP3 CP2 CP1 CP0 LP17 LP16"});
    // The last byte repeats LP16 and LP17, already present in the third parity group, as a value
    // from 0 to 3.
    out.insert(out.end(), {'A', 'F', 'M', u8(ref::bitOf(p, "LP16") + 2 * ref::bitOf(p, "LP17"))});
    seen.emplace(std::move(key), out);
    return out;
}

std::vector<u8> yqltTablePage(const std::set<UL>& bad, UL blocks, bool main, UL spareBytes) {
    std::vector<u8> page(2048 + spareBytes, 0xFF);
    const std::vector<u8> map = pairMap(bad, blocks, 2048);
    std::copy(map.begin(), map.end(), page.begin());
    const UL d = spareBytes / 4;
    for (UL k = 0; k < 4; ++k) {
        // The parity is taken over a copy with each group of four bytes turned round (0 1 2 3
        // becomes 3 2 1 0), while the page keeps the map in its plain order. The block-head pages
        // take theirs over the bytes as stored.
        std::vector<u8> reversed(&map[512 * k], &map[512 * k] + 512);
        for (std::size_t i = 0; i < 512; i += 4)
            std::swap(reversed[i], reversed[i + 3]), std::swap(reversed[i + 1], reversed[i + 2]);
        const std::vector<u8> c = yqltSectorSpare(reversed.data());
        std::copy(c.begin(), c.end(), page.begin() + std::ptrdiff_t(2048 + d * k));
    }
    const char* sig = main ? "Bbt0" : "1tbB";
    for (int i = 0; i < 4; ++i) page[2048 + 8 + std::size_t(i)] = u8(sig[i]);
    page[2048 + 12] = 0x01;
    return page;
}

std::vector<u8> yqltBlockHead(UL version, const std::vector<UL>& offsets) {
    static const std::vector<u32> tab = [] {
        std::vector<u32> t(256);
        for (unsigned i = 0; i < 256; ++i) {
            const u8 b = u8(i);
            t[i] = ref::crcBitSerial(&b, 1, 32, 0x04C11DB7, 0, false, 0);
        }
        return t;
    }();
    // The 32768 words are the version, the offsets, zeros, and the checksum in the last one, so at
    // most 32766 offsets fit.
    std::vector<u32> w(32768, 0);
    w[0] = version;
    for (std::size_t i = 0; i < offsets.size(); ++i) w[1 + i] = offsets[i];
    // The version enters as the inverted start value. Each round runs the register through four
    // table steps before mixing in the next word, so the last word mixed in gets no steps of its
    // own. Changing this order changes the checksum.
    u32 reg = ~w[0];
    for (std::size_t i = 1; i < 32767; ++i) {
        for (int k = 0; k < 4; ++k) reg = tab[reg & 0xFF] ^ (reg >> 8);
        reg ^= w[i];
    }
    w[32767] = ~reg;
    std::vector<u8> bytes(131072);
    // Words are stored low byte first.
    for (std::size_t i = 0; i < w.size(); ++i)
        for (int k = 0; k < 4; ++k) bytes[4 * i + std::size_t(k)] = u8(w[i] >> (8 * k));
    return bytes;
}

std::vector<u8> yqltHeadPage(const std::vector<u8>& table, UL page, UL spareBytes) {
    std::vector<u8> p(2048 + spareBytes, 0xFF);
    // Page must be below 64, or the slice would lie outside the 131072 table bytes.
    std::copy(table.begin() + std::ptrdiff_t(2048 * page), table.begin() + std::ptrdiff_t(2048 * (page + 1)),
              p.begin());
    const UL d = spareBytes / 4;
    for (UL k = 0; k < 4; ++k) {
        const std::vector<u8> c = yqltSectorSpare(&p[512 * k]);
        std::copy(c.begin(), c.end(), p.begin() + std::ptrdiff_t(2048 + d * k));
    }
    return p;
}

void groupHeadRows(std::vector<SchemeRow>& rows) {
    SchemeRow m(kMbbsBch4);
    m.geo.imgBlocks = m.geo.devBlocks;  // the image is laid out as the whole part
    m.setup = [](sim::Host& host, const Geometry& g) {
        mbbsSettings(host, mbbsRowParts(g));
        host.setValue("bad block detection", 2);
    };
    {
        // The same partition function serves the setup and the boundaries, so the probed blocks
        // follow the geometry if it changes.
        const auto p = mbbsRowParts(m.geo);
        m.boundaries = {3, p[1][0], p[2][0], m.geo.devBlocks - 4};
    }
    m.tables = mbbsTables;
    m.refusal = SchemeRow::Refusal{553, "This BBM only support large page device."};
    rows.push_back(m);

    SchemeRow y(kYqlt);
    y.geo.pagesPerBlk = 64;  // a block-head copy fills the main areas of one block
    y.geo.imgBlocks = y.geo.devBlocks;
    y.setup = [](sim::Host& host, const Geometry& g) {
        yqltSettings(host, yqltRowParts(g));
        host.setValue("YQLT: SwVersion", kYqltVersion);
        // Must equal the number of offsets the check computes; both come from the one constant, as
        // the version does.
        host.setValue("YQLT: TotalBlocks", kYqltTotal);
        host.setValue("bad block detection", 2);
    };
    {
        const auto p = yqltRowParts(y.geo);
        y.boundaries = {p[1][0], p[2][0], y.geo.devBlocks - 4};
    }
    y.tables = yqltTables;
    y.refusal = SchemeRow::Refusal{
        553, "BBM YQLT supports only parts of 2048-byte pages, 64 pages a block and at most 8192 blocks."};
    rows.push_back(y);
}

}  // namespace testkit
