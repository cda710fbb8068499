/*
 * Works out byte for byte the bad-block pages three partition schemes should write, and compares
 * them with the layout of a run. partitionBbtRows gives each scheme its geometry, its settings and
 * a check that walks the active sockets. One scheme keeps its records in pages 0 to 3 of block 0;
 * the other two keep a main and a mirror table on the highest good blocks and share topTables,
 * which checks the place and leaves the contents to a callback. The page builders fill the data
 * first and add codes last, since the codes are taken over the finished bytes.
 */
#include "PartitionBbtRows.h"

#include <algorithm>
#include <functional>

extern "C" {
#include <fec.h>
}

#include "RefBch.h"
#include "RefParity.h"

namespace testkit {

namespace {
constexpr UL kKwmz = 0xED, kTamsor = 0x134, kPlv = 0x139, kPlvVersion = 0x105;
constexpr UL kNone = 0xFFFFFFFFu;

std::string who(int s) { return "socket index " + std::to_string(s) + ": "; }

// The pages socket s took for logical block `logical` on its physical block, or null.
const Layout::BlockWrite* written(const Layout& L, int s, UL logical) {
    const auto t = L.translation.find(logical);
    if (t == L.translation.end()) return nullptr;
    const auto at = L.phys[size_t(s)].find(t->second[size_t(s)]);
    if (at == L.phys[size_t(s)].end()) return nullptr;
    for (const auto& w : at->second)
        if (w.logical == logical) return &w;
    return nullptr;
}

// Three partitions over the image's blocks, 3/4 of each for the image.
std::vector<QmpPart> rowParts(const Geometry& g) {
    const UL d = g.imgBlocks;
    // With d = 1024 the partitions are 0 to 255 and 256 to 511, each of Length 192, and 512 to
    // 1023 of Length 384. The divisions come first, so a d that is no multiple of 4 is rounded
    // down.
    return {{0, d / 4 - 1, d / 4 * 3 / 4}, {d / 4, d / 2 - 1, d / 4 * 3 / 4}, {d / 2, d - 1, d / 2 * 3 / 4}};
}

void kwmzTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    const UL mainBytes = h.geo.mainWords * (h.geo.dataWidth / 8), spareBytes = h.geo.spareWords * (h.geo.dataWidth / 8);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s))) continue;
        const Layout::BlockWrite* w = written(L, s, 0);
        // The null test has to come first: a write found for logical block 0 proves that the
        // translation has an entry, so at(0) cannot throw.
        if (!w || w->pages.size() < 4 || L.translation.at(0)[size_t(s)] != 0) {
            faults.push_back(who(s) + "block 0 without its records");
            continue;
        }
        // Pages 0 to 2 are three equal copies of the list of bad blocks, page 3 the status record
        // with their number.
        const std::vector<u8> list = kwmzListPage(listed[s], mainBytes, spareBytes),
                              stat = kwmzStatPage(UL(listed[s].size()), mainBytes, spareBytes);
        for (UL p = 0; p < 4; ++p) {
            const std::string f = kwmzPageFault(w->pages[p].bytes, p < 3 ? list : stat, mainBytes);
            if (!f.empty()) faults.push_back(who(s) + "page " + std::to_string(p) + ": " + f);
        }
    }
}

// Takes its own copy to swap, so the page in the layout stays as written; 8-bit parts come back
// unchanged.
std::vector<u8> unswapped(std::vector<u8> p, UC width) {
    if (width == 16)
        for (std::size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
    return p;
}

// The two tables of every socket in page 0 of the last two logical blocks, on
// its two highest good blocks: `check` (s, main, block write) adds the faults
// of their pages.
void topTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults,
               const std::function<std::string(int s, bool main, const Layout::BlockWrite& w)>& check) {
    const BadSets listed = h.listedBad();
    const UL d = h.geo.devBlocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s))) continue;
        for (UL n = 0; n < 2; ++n) {
            // Counted down over good blocks only: with 1024 blocks and 1023 bad, the main table
            // belongs on 1022 and the mirror on 1021.
            const UL logical = d - 1 - n, want = tamsorLocation(listed[s], d, n);
            const std::string copy = n == 0 ? "main table " : "mirror table ";
            const auto t = L.translation.find(logical);
            if (t == L.translation.end() || t->second[size_t(s)] != want) {
                faults.push_back(who(s) + copy + "not on block " + std::to_string(want));
                continue;
            }
            const Layout::BlockWrite* w = written(L, s, logical);
            // Block and page are checked before the callback runs, so the callbacks may read
            // pages[0] without a test of their own.
            if (!w || w->pages.empty() || w->pages[0].kind != PageSource::Generated) {
                faults.push_back(who(s) + copy + "not written");
                continue;
            }
            const std::string f = check(s, n == 0, *w);
            if (!f.empty()) faults.push_back(who(s) + copy + f);
        }
    }
}

void tamsorTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    topTables(h, L, faults, [&](int s, bool main, const Layout::BlockWrite& w) {
        // The vectors are compared whole, so a page of another length than the 4320 bytes of
        // tamsorPage differs too.
        return unswapped(w.pages[0].bytes, h.geo.dataWidth) == tamsorPage(listed[s], main, h.geo.devBlocks)
                   ? std::string()
                   : std::string("differs");
    });
}

// Page 0 as worked out; the other pages of the table blocks not written.
void plvTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    topTables(h, L, faults, [&](int s, bool main, const Layout::BlockWrite& w) {
        if (w.pages[0].bytes != plvPage(listed[s], main, kPlvVersion, h.geo.mainWords, h.geo.spareWords))
            return std::string("differs");
        for (std::size_t p = 1; p < w.pages.size(); ++p)
            if (w.pages[p].kind != PageSource::None) return "page " + std::to_string(p) + " written";
        return std::string();
    });
}
}  // namespace

void qmpSettings(sim::Host& host, const std::vector<QmpPart>& parts, const std::vector<UL>& attributes) {
    for (UL n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        // Slots past the given partitions are written as unused, which clears what an earlier
        // setup left there.
        const QmpPart q = n <= parts.size() ? parts[n - 1] : QmpPart{kNone, kNone, 0};
        host.setValue(p + " Start", q.start);
        host.setValue(p + " End", q.end);
        host.setValue(p + " Length", q.length);
        // With an empty list no Attribute is written at all; with a short one the remaining slots
        // get all ones.
        if (!attributes.empty()) host.setValue(p + " Attribute", n <= attributes.size() ? attributes[n - 1] : kNone);
    }
}

// ---- Skip MPF KWMZ ----

namespace {
void putBe16(std::vector<u8>& p, std::size_t at, UL v) {
    p[at] = u8(v >> 8);
    p[at + 1] = u8(v);
}
// Covers the first n bytes as they stand, so it must be the last write among them. The CRC goes in
// low byte first, the other way round from the fields of putBe16.
void putCrc(std::vector<u8>& p, std::size_t at, std::size_t n) {
    const u32 crc = ref::crcBitSerial(p.data(), n, 16, 0x8005, 0x4F4E, false, 0);
    p[at] = u8(crc);
    p[at + 1] = u8(crc >> 8);
}
}  // namespace

// For bad blocks 5 and 300 the page starts BA DD B1 0C 00 02 00 05 01 2C, and the CRC over these
// ten bytes follows at 10 and 11. The set gives the blocks in rising order. With none, the count
// is 0 and the CRC lies at 6.
std::vector<u8> kwmzListPage(const std::set<UL>& bad, UL mainBytes, UL spareBytes) {
    std::vector<u8> p(mainBytes + spareBytes, 0xFF);
    const u8 magic[4] = {0xBA, 0xDD, 0xB1, 0x0C};
    std::copy(magic, magic + 4, p.begin());
    putBe16(p, 4, UL(bad.size()));
    std::size_t at = 6;
    for (UL b : bad) putBe16(p, at, b), at += 2;
    putCrc(p, at, at);
    return p;
}

std::vector<u8> kwmzStatPage(UL listed, UL mainBytes, UL spareBytes) {
    std::vector<u8> p(mainBytes + spareBytes, 0xFF);
    const char* stat = "STAT";
    std::copy(stat, stat + 4, p.begin());
    putBe16(p, 4, listed);
    putBe16(p, 6, 1);
    putBe16(p, 8, 1);
    std::fill(p.begin() + 10, p.begin() + 16, 0);
    std::fill(p.begin() + 1266, p.begin() + 1270, 0);
    // The CRC has a fixed place here and covers the 0xFF filler between the fields as well, so
    // mainBytes must be at least 2022.
    putCrc(p, 2020, 2020);
    return p;
}

// Splits the test in two: bytes outside the code fields must equal the expected page, and the code
// fields, which the expected page leaves at 0xFF, are judged with the data actually written.
std::string kwmzPageFault(const std::vector<u8>& got, const std::vector<u8>& want, UL mainBytes) {
    if (got.size() != want.size()) return "page of " + std::to_string(got.size()) + " bytes";
    auto inField = [&](std::size_t i) {
        for (UL k = 0; k < 4; ++k)
            if (i >= mainBytes + 4 + 14 * k && i < mainBytes + 17 + 14 * k) return true;
        return false;
    };
    for (std::size_t i = 0; i < got.size(); ++i)
        if (!inField(i) && got[i] != want[i]) return "byte " + std::to_string(i) + " differs";
    // Static, so the field is set up once and serves every later page.
    static const refbch::Field gf(13, 0x201B);
    // 104 parity bits are the 13 bytes of the field, 8 errors times 13 bits each.
    for (UL k = 0; k < 4; ++k)
        if (!refbch::isCodeword(gf, refbch::msbFirstWord(&got[512 * k], 512, &got[mainBytes + 4 + 14 * k], 104), 8))
            return "sector " + std::to_string(k) + " is no BCH-8 codeword";
    return "";
}

// ---- TAMSOR Multiple Partition style ----

std::vector<u8> tamsorCheck(const u8* msg, std::size_t len) {
    std::vector<unsigned> data, parity(8, 0);
    // Data and parity are both inverted, so a message of all 0xFF becomes all zero symbols, has
    // zero parity and gets ten check bytes of 0xFF, the same as erased flash.
    for (std::size_t i = 0; i < len; ++i) data.push_back(msg[i] ^ 0xFFu);
    // Each byte takes a 10-bit symbol of its own, and the code of 1023 symbols is shortened by the
    // padding: 503 symbols for a 512-byte sector, 1007 for the 8-byte descriptor.
    void* rs = init_rs_int(10, 0x409, 1, 1, 8, int(1023 - 8 - len));
    encode_rs_int(rs, data.data(), parity.data());
    free_rs_int(rs);
    std::vector<u8> e(10, 0);
    for (std::size_t i = 0; i < 8; ++i)
        for (int t = 0; t < 10; ++t) {
            // The eight 10-bit symbols are packed without gaps, low bit first, into 80 bits;
            // symbol 1 starts at bit 2 of byte 1.
            const std::size_t k = i * 10 + std::size_t(t);
            if (((parity[i] ^ 0x3FFu) >> t) & 1) e[k / 8] |= u8(1 << (k % 8));
        }
    return e;
}

std::vector<u8> tamsorPage(const std::set<UL>& bad, bool main, UL devBlocks) {
    std::vector<u8> p(4320, 0xFF);
    for (UL b : bad) {
        // Sectors repeat every 540 bytes: 512 of table and 28 for check bytes and descriptor.
        // Block 2048 has n = 512 and so lands at 540.
        const UL n = b / 4, at = n + 28 * (n / 512);
        p[at] = u8(p[at] & ~(3u << (2 * (b % 4))));
    }
    const char* sig = main ? "Bbt0" : "1tbB";
    p[522] = 0x01;
    std::copy(sig, sig + 4, p.begin() + 523);
    auto put = [&](std::size_t at, const std::vector<u8>& c) {
        std::copy(c.begin(), c.end(), p.begin() + std::ptrdiff_t(at));
    };
    // The descriptor is the 8 bytes from 522, of which 527 to 529 stay 0xFF. Its ten check bytes
    // end at 539, just before the next sector.
    put(530, tamsorCheck(&p[522], 8));
    // Rounds up to the sectors the table reaches: 2048 blocks take one, 2049 take two. The sectors
    // after them stay 0xFF, which are also the check bytes of an erased sector.
    for (UL u = 0; u < (devBlocks + 2047) / 2048; ++u) put(540 * u + 512, tamsorCheck(&p[540 * u], 512));
    return p;
}

UL tamsorLocation(const std::set<UL>& bad, UL devBlocks, UL n) {
    // n goes down only on a good block, as the && skips the decrement for a bad one. With 1024
    // blocks, 1023 and 1021 bad and n = 1, it passes 1022 and returns 1020. Too few good blocks
    // give all ones.
    for (UL b = devBlocks; b-- > 0;)
        if (!bad.count(b) && n-- == 0) return b;
    return kNone;
}

// ---- NewPLV MP With BBT ----

std::vector<u8> plvCode(const u8* data) {
    const ref::BlockParity p = ref::blockParity(data, 512, 1, false);
    return ref::pack(p, {"~LP7 ~LP6 ~LP5 ~LP4 ~LP3 ~LP2 ~LP1 ~LP0", "~LP15 ~LP14 ~LP13 ~LP12 ~LP11 ~LP10 ~LP9 ~LP8",
                         "~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0 ~LP17 ~LP16"});
}

std::vector<u8> plvPage(const std::set<UL>& bad, bool main, UL version, UL mainBytes, UL spareBytes) {
    std::vector<u8> p(mainBytes + spareBytes, 0xFF);
    for (UL b : bad)
        if (b / 4 < mainBytes) p[b / 4] = u8(p[b / 4] & ~(1u << (2 * (b % 4))));
    for (UL j = 0; j < mainBytes / 512; ++j) {
        // The code is taken after all pairs are cleared and goes to byte 2 of the sector's 16
        // spare bytes. Signature and version lie in the spare area at 8 to 12, outside the coded
        // data.
        const std::vector<u8> c = plvCode(&p[512 * j]);
        std::copy(c.begin(), c.end(), p.begin() + std::ptrdiff_t(mainBytes + 16 * j + 2));
    }
    const char* sig = main ? "Bbt0" : "1tbB";
    std::copy(sig, sig + 4, p.begin() + std::ptrdiff_t(mainBytes + 8));
    // Just the low byte is kept, so the row's version 0x105 must appear as 0x05.
    p[mainBytes + 12] = u8(version);
    return p;
}

std::vector<QmpPart> plvParts(const Geometry& g) {
    const UL i = g.imgBlocks, d = g.devBlocks;
    // With 1024 blocks and an image of 1016 this gives 0 to 507 and 508 to 1015, each of Length
    // 381, then 1016 to 1023 of Length 2 for the two tables.
    return {{0, i / 2 - 1, i / 2 * 3 / 4}, {i / 2, i - 1, i / 2 * 3 / 4}, {i, d - 1, 2}};
}
// In the order of plvParts, one value for each partition.
std::vector<UL> plvAttributes() { return {kNone, 1, 0}; }

void partitionBbtRows(std::vector<SchemeRow>& rows) {
    SchemeRow k(kKwmz);
    k.geo.imgBlocks = k.geo.devBlocks;
    k.setup = [](sim::Host& host, const Geometry& g) { qmpSettings(host, rowParts(g), {1, 1, 1}); };
    // The first blocks of the second and third partitions from rowParts.
    k.boundaries = {k.geo.devBlocks / 4, k.geo.devBlocks / 2};
    k.tables = kwmzTables;
    rows.push_back(k);
    SchemeRow t(kTamsor);  // 4096 + 224-byte pages, the image as large as the part
    t.geo.mainWords = 4096;
    t.geo.spareWords = 224;
    t.geo.imgBlocks = t.geo.devBlocks;
    t.refusal = SchemeRow::Refusal{553, "TAMSOR Multiple Partition style needs an image as large as the device."};
    t.setup = [](sim::Host& host, const Geometry& g) { qmpSettings(host, rowParts(g)); };
    // Besides the partition starts, the first of the two logical blocks that hold the tables.
    t.boundaries = {t.geo.imgBlocks / 4, t.geo.imgBlocks / 2, t.geo.devBlocks - 2};
    t.tables = tamsorTables;
    rows.push_back(t);
    SchemeRow v(kPlv);  // a last partition of the two table blocks, past the image
    // The 8 blocks the image leaves free become the third partition, so the table blocks lie
    // outside the image.
    v.geo.imgBlocks = v.geo.devBlocks - 8;
    v.setup = [](sim::Host& host, const Geometry& g) {
        qmpSettings(host, plvParts(g), plvAttributes());
        host.setValue("Version Number", kPlvVersion);
    };
    v.boundaries = {v.geo.imgBlocks / 2, v.geo.imgBlocks, v.geo.devBlocks - 2};
    v.tables = plvTables;
    rows.push_back(v);
}

}  // namespace testkit
