#include "PristaneRows.h"

#include <algorithm>

#include "MtdTableRows.h"
#include "RefParity.h"

namespace testkit {

namespace {
constexpr UL kReserve = 24, kManuf = 0x2C, kDevice = 0x75;

std::string sk(int s) { return "socket index " + std::to_string(s) + ": "; }

// Page `page` of logical block 0 as handed to socket s, or null.
const PageSource* block0(const Layout& L, int s, UL page) {
    auto t = L.translation.find(0);
    if (t == L.translation.end()) return nullptr;
    auto at = L.phys[s].find(t->second[s]);
    if (at == L.phys[s].end()) return nullptr;
    for (const auto& w : at->second)
        if (w.logical == 0 && w.pages.size() > page) return &w.pages[page];
    return nullptr;
}

void pristaneTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    const UL table = h.geo.mainWords * (h.geo.dataWidth / 8) == 512 ? 30 : 63;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s))) continue;
        for (UL page : {0u, table}) {
            const PageSource* p = block0(L, s, page);
            const std::vector<u8> want = pristanePage(h.geo, editedPage(h, 0, page), listed[s], page != 0, kReserve,
                                                      h.geo.devBlocks);
            if (!p || p->kind != PageSource::Generated || p->bytes != want)
                faults.push_back(sk(s) + "block 0 page " + std::to_string(page) + " differs");
        }
        // Each bad block on its replacement, followed while that is listed too.
        const auto repl = pristaneReplacements(listed[s], h.geo.devBlocks);
        for (const auto& [b, r] : repl) {
            UL at = b;
            for (std::size_t step = 0; step <= repl.size(); ++step) {
                auto it = std::find_if(repl.begin(), repl.end(), [&](auto& e) { return e.first == at; });
                if (it == repl.end()) break;
                at = it->second;
            }
            auto t = L.translation.find(b);
            if (t != L.translation.end() && t->second[s] != at)
                faults.push_back(sk(s) + "block " + std::to_string(b) + " on " + std::to_string(t->second[s]) +
                                 ", not " + std::to_string(at));
        }
    }
}
}  // namespace

void pristaneSettings(sim::Host& host, UL reserve) {
    host.setValue("Tql: Manufactory ID", kManuf);
    host.setValue("Tql: Device ID", kDevice);
    host.setValue("Tql: Number of Reserved blocks", reserve);
}

std::vector<std::pair<UL, UL>> pristaneReplacements(const std::set<UL>& bad, UL next) {
    std::vector<std::pair<UL, UL>> r;
    UL rank = 0;
    for (UL b : bad) r.push_back({b, next - ++rank});
    return r;
}

std::vector<u8> pristaneValue(UL v, UL mode) {
    const u8 b0 = u8(v), b1 = u8(v >> 8), b2 = u8(v >> 16), b3 = u8(v >> 24);
    if (mode == 2) return {b0, b1, b2, b3};
    if (mode == 1) return {b2, b3, b0, b1};
    return {b3, b2, b1, b0};
}

std::vector<u8> pristaneSlot(const u8* sector) {
    std::vector<u8> r(512);
    for (std::size_t i = 0; i < 512; ++i) r[i] = sector[(i & ~std::size_t(3)) + 3 - (i & 3)];
    const u32 crc = ref::crcBitSerial(r.data(), r.size(), 16, 0x1021, 0xFFFF, true, 0);
    u32 lo = 0, hi = 0;
    for (u32 a = 0; a < 4096; ++a)
        if ((r[a / 8] >> (a % 8)) & 1) lo ^= a, hi ^= 4095 - a;
    const u32 word = lo | hi << 16;
    std::vector<u8> slot{0x00, u8(crc), u8(crc), u8(crc)};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 4; ++i) slot.push_back(u8(word >> (8 * i)));
    return slot;
}

std::vector<u8> pristanePage(const Geometry& g, std::vector<u8> p, const std::set<UL>& bad, bool table, UL reserve,
                             UL next, UL mode) {
    const UL mainBytes = g.mainWords * (g.dataWidth / 8);
    auto put = [&](std::size_t at, UL v) {
        const auto b = pristaneValue(v, mode);
        std::copy(b.begin(), b.end(), p.begin() + std::ptrdiff_t(at));
    };
    UL sector = 0;
    if (!table) {
        const UL tableOffset = mainBytes == 512 ? 30 * 512 : 63 * 2048 + 1024;
        put(68, kManuf + 256 * kDevice);
        put(72, g.mainWords * g.pagesPerBlk);
        put(76, g.devBlocks * g.mainWords * g.pagesPerBlk);
        put(104, g.maxBadBlks);
        put(108, tableOffset);
        put(132, mainBytes);
    } else {
        const UL col = mainBytes == 512 ? 0 : 1024;
        std::size_t k = 0;
        if (bad.size() <= reserve)
            for (const auto& [b, r] : pristaneReplacements(bad, next)) put(col + 4 * k++, b * 65536 + r);
        sector = col / 512;
    }
    const std::vector<u8> slot = pristaneSlot(&p[512 * sector]);
    std::copy(slot.begin(), slot.end(), p.begin() + std::ptrdiff_t(mainBytes + 16 * sector));
    return p;
}

SchemeRow pristaneRow() {
    SchemeRow r(kPristane);
    r.geo.devBlocks = 1024;
    r.geo.imgBlocks = 1000;
    r.geo.pagesPerBlk = 32;
    r.geo.maxBadBlks = kReserve;
    r.geo.mainWords = 512;
    r.geo.spareWords = 16;
    r.setup = [](sim::Host& host, const Geometry&) { pristaneSettings(host, kReserve); };
    r.boundaries = {1000};
    r.tables = pristaneTables;
    r.refusal = SchemeRow::Refusal{553, "Pristane RBA style supports 512- and 2048-byte main areas only."};
    return r;
}

}  // namespace testkit
