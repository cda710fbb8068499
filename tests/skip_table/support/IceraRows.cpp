/*
 * Checks the header block pages of the two ICERA schemes by working the same pages out again from
 * their formats. iceraRows adds one row per scheme; the row's table check takes a program walk,
 * builds the wanted pages 0 and 1 for each active socket and good header block, and lets pageFault
 * compare them with the pages handed out. Check fields are left out of the byte comparison and
 * tested through their code instead. Faults collect as strings in the caller's list, so one faulty
 * page does not end the check of the others.
 */
#include "IceraRows.h"

#include <string>

#include "RefBch.h"

namespace testkit {

namespace icera_ref {

// l must not be below from, or the unsigned rank wraps. The walk has no upper bound, so the result
// can lie past the end of the device. With from 4, l 6 and block 5 bad, rank starts at 2, blocks 4
// and 6 use it up, and 7 is returned.
UL skipFrom(const std::set<UL>& bad, UL from, UL l) {
    UL rank = l - from;
    for (UL b = from;; ++b) {
        if (bad.count(b)) continue;
        if (rank-- == 0) return b;
    }
}

// The fourth byte of a group does not count, and bytes after the last full group are ignored. The
// bytes 01 02 03 04 sum to 0x20103, fold to 0x0103 and give 0xFFFFFEFC; the upper half is all ones
// because s is below 65536 before the complement.
u32 checksum(const u8* p, std::size_t n) {
    u64 sum = 0;
    for (std::size_t i = 0; i + 4 <= n; i += 4) sum += u64(p[i + 2]) + 256 * u64(p[i]) + 65536 * u64(p[i + 1]);
    u32 s = u32(sum);
    while (s >= 65536) s = (s & 0xFFFF) | (s >> 16);
    return ~s;
}

// With only bit 0 of byte 5 set, x is 1 and r is 5, so the low four bits are 1101 and the result
// is 0x5D. Positions stay below 528, so r fits ten bits and the top two bits of the value are 0.
u16 chunk16(const u8* chunk) {
    u8 x = 0;
    u32 r = 0;
    for (u32 p = 0; p < 528; ++p) {
        x ^= chunk[p];
        int ones = 0;
        for (int k = 0; k < 8; ++k) ones += (chunk[p] >> k) & 1;
        if (ones % 2) r ^= p;
    }
    auto bit = [x](std::initializer_list<int> ks) {
        u32 v = 0;
        for (int k : ks) v ^= (x >> k) & 1;
        return v;
    };
    return u16(bit({0, 1, 5, 6, 7}) | bit({1, 3, 4, 7}) << 1 | bit({0, 1, 2, 4, 6}) << 2 | bit({0, 2, 3, 5}) << 3 |
               r << 4);
}

std::vector<u8> headerPage(std::vector<u8> p, UL h, UL devBlocks, const std::set<UL>& bad, const Layout& l,
                           bool fifthPointer) {
    auto le32 = [&](std::size_t at, u32 v) {
        for (int k = 0; k < 4; ++k) p[at + std::size_t(k)] = u8(v >> (8 * k));
    };
    le32(16, devBlocks);
    le32(20, h);
    // With H = 4, B = 1 and block 5 bad, the four pointers are 4, 6, 7 and 8.
    for (UL k = 0; k < 4; ++k) le32(24 + 4 * k, skipFrom(bad, l.H, l.H + k * l.B));
    if (fifthPointer) le32(56, skipFrom(bad, l.H, l.H + 4 * l.B - 1));
    // Has to come last: the sum covers bytes 4 to 59, which hold all the fields written above, the
    // one at 56 included.
    le32(0, checksum(&p[4], 56));
    return p;
}

std::vector<u8> bitmapPage(const std::set<UL>& bad, UL mainBytes, UL pageBytes) {
    std::vector<u8> p(pageBytes, 0xFF);
    std::fill(p.begin(), p.begin() + std::ptrdiff_t(mainBytes), 0);
    // A set bit marks a bad block: block 10 is bit 2 of byte 1.
    for (UL b : bad) p[b / 8] = u8(p[b / 8] | (1u << (b % 8)));
    return p;
}

std::string pageFault(UL id, const std::vector<u8>& got, const std::vector<u8>& want, UL mainBytes) {
    if (got.size() != want.size()) return "page size";
    const bool bch = id == kIcera4bitEcc;
    const UL n = UL(got.size()) / 528, field = bch ? 8 : 2;
    auto inField = [&](std::size_t i) {
        for (UL j = 0; j < n; ++j)
            if (i >= mainBytes + 8 + 16 * j && i < mainBytes + 8 + 16 * j + field) return true;
        return false;
    };
    for (std::size_t i = 0; i < got.size(); ++i)
        if (!inField(i) && got[i] != want[i]) return "byte " + std::to_string(i);
    static const refbch::Field gf(13, 0x25AF);
    for (UL j = 0; j < n; ++j) {
        const u8* check = &got[mainBytes + 8 + 16 * j];
        if (!bch) {
            std::vector<u8> chunk(got.begin() + 528 * j, got.begin() + 528 * (j + 1));
            // On a 2112-byte page with 2048 main bytes all four fields lie in the last chunk. For
            // j = 3 own is 520 and is cleared, while the fields of chunks 0 to 2, at 472, 488 and
            // 504 of that chunk, count as stored. For j = 0 own is 2056, outside the chunk.
            const std::size_t own = mainBytes + 8 + 16 * j - 528 * j;
            if (own + 1 < chunk.size()) chunk[own] = chunk[own + 1] = 0;  // the chunk's own field, zeroed
            const u16 v = chunk16(chunk.data());
            if (check[0] != u8(v) || check[1] != u8(v >> 8)) return "chunk " + std::to_string(j) + ": 16-bit code";
            continue;
        }
        // Message bytes from bit 0, then the 52 parity bits from bit 0 of the
        // first check byte: the first bit the highest power.
        const UL len = j + 1 == n ? 520 : 528;
        // The last chunk gives only 520 message bytes because its own eight check bytes start
        // right there.
        std::vector<u8> stream;
        for (UL i = 0; i < len; ++i)
            for (int k = 0; k < 8; ++k) stream.push_back(u8((got[528 * j + i] >> k) & 1));
        for (int b = 0; b < 52; ++b) stream.push_back(u8((check[b / 8] >> (b % 8)) & 1));
        // 52 bits fill six bytes and the low half of the seventh; the rest of the field must be 0.
        if (check[6] >> 4 || check[7]) return "chunk " + std::to_string(j) + ": parity bits past 52";
        if (!refbch::isCodeword(gf, refbch::Word(stream.rbegin(), stream.rend()), 4))
            return "chunk " + std::to_string(j) + ": no codeword";
    }
    return "";
}

}  // namespace icera_ref

namespace {

// Partition 0 from block 16 with 12 image blocks, partition 1 from block 32
// over the rest of the blocks programmed.
void rowSettings(sim::Host& host, const Geometry&) {
    host.setValue("ICERA: Filesystem 1st Partition Blocks", 12);
    host.setValue("ICERA: Filesystem 2nd Partition Start Block", 32);
}

// Page 0 of image block b as the harness's walks hand it (its image edits applied).
std::vector<u8> imagePage0(const SchemeHarness& h, UL b) {
    // A whole block is built, though one page is returned, because editImage is given the block.
    const std::size_t pageBytes = h.geo.pageBytes(), blockBytes = h.geo.pagesPerBlk * pageBytes;
    std::vector<u8> one(blockBytes);
    SchemeHarness::imageBytes(one.data(), blockBytes, u64(b) * blockBytes);
    if (h.editImage) h.editImage(b, one);
    return std::vector<u8>(one.begin(), one.begin() + std::ptrdiff_t(pageBytes));
}

// Pages 0 and 1 of every header block of every socket in the job against
// the pages worked from the formats.
void rowTables(UL id, const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const icera_ref::Layout l;
    const BadSets listed = h.listedBad();
    const UL bytesPerWord = h.geo.dataWidth / 8, mainBytes = h.geo.mainWords * bytesPerWord;
    const UL pageBytes = h.geo.pageBytes();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s))) continue;
        for (UL b = 0; b < l.H; ++b) {
            const std::string who = "socket index " + std::to_string(s) + " header block " + std::to_string(b) + ": ";
            auto t = L.translation.find(b);
            if (t == L.translation.end()) continue;
            // Header blocks must map to themselves; bad blocks do not shift them.
            if (t->second[size_t(s)] != b) faults.push_back(who + "translated");
            auto at = L.phys[size_t(s)].find(b);
            const Layout::BlockWrite* w = nullptr;
            if (at != L.phys[size_t(s)].end())
                for (const auto& x : at->second)
                    if (x.logical == b) w = &x;
            if (listed[size_t(s)].count(b)) {  // a bad header block (allowed): nothing handed there
                for (std::size_t p = 0; w && p < w->pages.size(); ++p)
                    if (w->pages[p].kind != PageSource::None) faults.push_back(who + "data on a bad header block");
                continue;
            }
            if (!w || w->pages.size() < 2) {
                faults.push_back(who + "not written");
                continue;
            }
            for (UL page = 0; page < 2; ++page) {
                std::vector<u8> got = w->pages[page].bytes;
                if (w->pages[page].kind != PageSource::Generated) {
                    faults.push_back(who + "page " + std::to_string(page) + " not generated");
                    continue;
                }
                // On 16-bit parts the handed bytes are swapped within each word; the copy is put
                // back in natural order before comparing.
                if (bytesPerWord == 2)
                    for (std::size_t i = 0; i + 1 < got.size(); i += 2) std::swap(got[i], got[i + 1]);
                const std::vector<u8> want = page == 0
                                                 ? icera_ref::headerPage(imagePage0(h, b), b, h.geo.devBlocks,
                                                                         listed[size_t(s)], l, id == kIcera4bitEcc)
                                                 : icera_ref::bitmapPage(listed[size_t(s)], mainBytes, pageBytes);
                const std::string f = icera_ref::pageFault(id, got, want, mainBytes);
                if (!f.empty()) faults.push_back(who + "page " + std::to_string(page) + ": " + f);
            }
        }
    }
}

}  // namespace

void iceraRows(std::vector<SchemeRow>& rows) {
    for (UL id : {kIcera, kIcera4bitEcc}) {
        SchemeRow r(id);
        r.setup = rowSettings;
        // Partition 0 starts at 16 and its 12 blocks end at 28; partition 1 starts at 32.
        r.boundaries = {4, 8, 16, 28, 32};
        // id is captured by value because the check runs after this loop pass has ended.
        r.tables = [id](const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
            rowTables(id, h, L, faults);
        };
        rows.push_back(r);
    }
}

}  // namespace testkit
