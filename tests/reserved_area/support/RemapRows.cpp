#include "RemapRows.h"

#include <string>

namespace testkit {

namespace {
std::string sk(int s) { return "socket index " + std::to_string(s) + ": "; }
bool passes(const SchemeHarness& h, const Layout& L, int s) {
    return (L.activeMask & (1u << s)) && !(h.failedMask() & (1u << s));
}
// The generated page `page` of logical block 0 on socket s, or null.
const PageSource* block0Generated(const Layout& L, int s, UL page) {
    auto t = L.translation.find(0);
    if (t == L.translation.end()) return nullptr;
    auto p = L.phys[s].find(t->second[s]);
    if (p == L.phys[s].end()) return nullptr;
    for (auto& w : p->second)
        if (w.logical == 0 && page < w.pages.size() && w.pages[page].kind == PageSource::Generated)
            return &w.pages[page];
    return nullptr;
}
}  // namespace

u32 hccCrcBitwise(const u8* d, std::size_t n) {
    u32 r = 1;
    for (std::size_t i = 0; i < n; ++i)
        for (int b = 0; b < 8; ++b) r = (((d[i] >> b) ^ r) & 1) ? (r >> 1) ^ 0x84088000u : r >> 1;
    return r;
}

u32 hccPositionBitwise(const u8* d, std::size_t n) {
    u32 code = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (u32 b = 0; b < 8; ++b)
            if ((d[i] >> b) & 1) code ^= 0xFFFFu * (8 * u32(i) + b + 1);
    return code;
}

void fsTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    const Geometry& g = h.geo;
    const UL dev = g.devBlocks, rba = dev - g.maxBadBlks;
    const bool bigEndian = g.dataWidth == 16 && h.host.JobOptionGet(8) == 0;
    const std::vector<u8> image0 = h.imagePage(0, 0);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!passes(h, L, s)) continue;
        const PageSource* p = block0Generated(L, s, 0);
        if (!p) {
            faults.push_back(sk(s) + "no map page");
            continue;
        }
        const std::vector<u8>& b = p->bytes;
        if (!std::equal(b.begin(), b.begin() + 8, image0.begin())) faults.push_back(sk(s) + "image bytes 0-7");
        auto field = [&](std::size_t at) {
            return bigEndian ? UL(b[at] << 8 | b[at + 1]) : UL(b[at] | b[at + 1] << 8);
        };
        std::size_t at = 8;
        UL candidate = rba;
        for (UL bad : listed[s]) {
            while (listed[s].count(candidate)) ++candidate;
            const UL eb = field(at), r = field(at + 2);
            at += 4;
            if (eb != bad)
                faults.push_back(sk(s) + "entry names " + std::to_string(eb) + ", listed " + std::to_string(bad));
            if (r != candidate || r >= dev)
                faults.push_back(sk(s) + "block " + std::to_string(bad) + " replaced by " + std::to_string(r) +
                                 ", the next free RBA block is " + std::to_string(candidate));
            ++candidate;
            auto t = L.translation.find(bad);
            if (t != L.translation.end() && t->second[s] != r)
                faults.push_back(sk(s) + "logical " + std::to_string(bad) + " translated to " +
                                 std::to_string(t->second[s]) + ", its entry says " + std::to_string(r));
        }
        for (; at < b.size(); ++at)
            if (b[at] != 0xFF) {
                faults.push_back(sk(s) + "byte " + std::to_string(at) + " after the entries is not 0xFF");
                break;
            }
        // Every other selected block stays in place.
        for (auto& [blk, phys] : L.translation)
            if (!listed[s].count(blk) && phys[s] != blk)
                faults.push_back(sk(s) + "good block " + std::to_string(blk) + " moved to " + std::to_string(phys[s]));
    }
}

void hccTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!passes(h, L, s)) continue;
        const PageSource* p = block0Generated(L, s, h.geo.pagesPerBlk - 1);
        if (!p) {
            faults.push_back(sk(s) + "no bad-block page");
            continue;
        }
        const std::vector<u8>& b = p->bytes;
        auto le = [&](std::size_t at, int n) {
            u32 v = 0;
            for (int i = 0; i < n; ++i) v |= u32(b[at + std::size_t(i)]) << (8 * i);
            return v;
        };
        if (le(0, 4) != 0xBB1A2342u || le(2056, 4) != 0x78987453u) faults.push_back(sk(s) + "signatures");
        const UL n = le(8, 2);
        std::set<UL> decoded;
        std::vector<UL> order;
        for (UL k = 0; k < n && 10 + 2 * k + 1 < 2048; ++k) order.push_back(le(10 + 2 * k, 2));
        decoded.insert(order.begin(), order.end());
        if (decoded != listed[s] || !std::is_sorted(order.begin(), order.end()))
            faults.push_back(sk(s) + "the page lists " + std::to_string(n) + " blocks, not the socket's " +
                             std::to_string(listed[s].size()));
        for (std::size_t at = 10 + 2 * order.size(); at < b.size(); ++at)
            if (at < 2052 && b[at] != 0xFF) {
                faults.push_back(sk(s) + "byte " + std::to_string(at) + " after the list is not 0xFF");
                break;
            }
        if (le(4, 4) != hccCrcBitwise(b.data() + 8, 2040)) faults.push_back(sk(s) + "CRC");
        if (le(2052, 4) != hccPositionBitwise(b.data(), 2048)) faults.push_back(sk(s) + "position code");
        for (std::size_t at = 2060; at < b.size(); ++at)
            if (b[at] != 0xFF) {
                faults.push_back(sk(s) + "byte " + std::to_string(at) + " after the page's fields is not 0xFF");
                break;
            }
        // The translation is the skip over the blocks the page names.
        for (auto& [blk, phys] : L.translation) {
            UL q = 0;
            for (UL rank = 0;; ++q)
                if (!decoded.count(q) && rank++ == blk) break;
            if (phys[s] != q)
                faults.push_back(sk(s) + "logical " + std::to_string(blk) + " at " + std::to_string(phys[s]) +
                                 ", its page's list puts it at " + std::to_string(q));
        }
    }
}

void remapRows(std::vector<SchemeRow>& r) {
    // The host's user-data image size, which "File System style" checks.
    auto userData = [](sim::Host& host, const Geometry& g) {
        host.setJobInfo(18, std::to_string(u64(g.imgBlocks) * g.pagesPerBlk * g.pageBytes()));
    };
    SchemeRow fs(0x0B);
    fs.setup = userData;
    fs.boundaries = {fs.geo.devBlocks - fs.geo.maxBadBlks};  // the RBA's first block
    fs.tables = fsTables;
    r.push_back(fs);
    // A boot storage area of 512 blocks with a pool of 32 (2048-word pages of
    // 64 pages); the image's 40 blocks lie in its image area.
    for (UL id : {0x7Fu, 0xA9u}) {
        SchemeRow vul(id);
        vul.geo.devBlocks = 512;
        vul.geo.imgBlocks = 40;
        vul.geo.pagesPerBlk = 64;
        vul.boundaries = {480};  // the pool's first block
        r.push_back(vul);
    }
    r.push_back(SchemeRow(0x92));
    SchemeRow hcc(0xA6);
    hcc.geo.pagesPerBlk = 8;
    hcc.tables = hccTables;
    r.push_back(hcc);
    r.push_back(SchemeRow(0x13D));
}

}  // namespace testkit
