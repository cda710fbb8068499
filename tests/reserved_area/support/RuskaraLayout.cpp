#include "RuskaraLayout.h"

#include <algorithm>
#include <cstring>

namespace testkit {

namespace {
std::string sk(int s) { return "socket index " + std::to_string(s) + ": "; }
UL le32(const std::vector<u8>& b, std::size_t at) {
    return UL(b[at]) | UL(b[at + 1]) << 8 | UL(b[at + 2]) << 16 | UL(b[at + 3]) << 24;
}
}  // namespace

void setRuskaraSizes(sim::Host& host, long boot, long data1, long data2) {
    if (boot >= 0) host.setValue("Ruskara_Skip: Boot and DMSS Size (in blocks)", u32(boot));
    if (data1 >= 0) host.setValue("Ruskara_Skip: Data 1 Size (in blocks)", u32(data1));
    if (data2 >= 0) host.setValue("Ruskara_Skip: Data 2 Size (in blocks)", u32(data2));
}

SchemeRow ruskaraRow() {
    SchemeRow r(0x76);
    r.geo.devBlocks = 4096;
    r.geo.imgBlocks = 1100;
    r.geo.pagesPerBlk = 8;
    r.setup = [](sim::Host& host, const Geometry&) { setRuskaraSizes(host, 10, 20, 76); };
    r.boundaries = {10, 384, 404, 1024, 1099};
    r.refusal = SchemeRow::Refusal{553, "Only pages of 2048 + 64 bytes are supported by this BBM"};
    r.tables = [](const SchemeHarness& h, const Layout& L, std::vector<std::string>& f) {
        ruskaraTables(h, L, 10, 20, f);
    };
    return r;
}

std::vector<u8> ruskaraImageFromPages(const std::vector<std::vector<u8>>& pages) {
    std::vector<u8> img(16384, 0);
    for (std::size_t i = 0; i < 8 && i < pages.size(); ++i)
        for (std::size_t c = 0; c < 4; ++c) {
            const u8* piece = pages[i].data() + 528 * c;
            u8 in[520];
            for (std::size_t w = 0; w < 520; w += 4)
                for (std::size_t t = 0; t < 4; ++t) in[w + t] = piece[w + 3 - t];
            std::memcpy(img.data() + 2048 * i + 512 * c, in, 512);
            if (i < 2 && c == 0) std::memcpy(img.data() + 2048 * i + 2000, in + 512, 4);
        }
    return img;
}

void ruskaraTables(const SchemeHarness& h, const Layout& L, UL boot, UL data1, std::vector<std::string>& faults) {
    const BadSets listed = h.listedBad();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s)) || (h.failedMask() & (1u << s))) continue;
        std::vector<std::vector<u8>> pages;
        if (auto it = L.phys[s].find(L.translation.count(0) ? L.translation.at(0)[s] : 0); it != L.phys[s].end())
            for (auto& w : it->second)
                if (w.logical == 0)
                    for (UL p = 0; p < 8 && p < w.pages.size(); ++p)
                        if (w.pages[p].kind == PageSource::Generated) pages.push_back(w.pages[p].bytes);
        if (pages.size() != 8) {
            faults.push_back(sk(s) + "no system pages in block 0");
            continue;
        }
        const std::vector<u8> img = ruskaraImageFromPages(pages);
        const char* version = "VEDLS_SYS_FAT_100S";
        if (std::memcmp(img.data(), version, 19) || std::memcmp(img.data() + 15872, version, 19) ||
            le32(img, 512) != 3 || le32(img, 516) != 13 || le32(img, 520) != 11 || le32(img, 532) != 16 ||
            le32(img, 696) != 6144 || le32(img, 860) != 16384)
            faults.push_back(sk(s) + "system block header");
        // Area a's logical blocks first..end-1 skip the bad blocks below the last one's block.
        const UL firsts[3] = {0, 384, 1024}, ends[3] = {boot, 384 + data1, L.walked};
        const std::size_t at[3] = {2560, 4608, 6656};
        for (int a = 0; a < 3; ++a) {
            std::vector<UL> want;
            if (ends[a] > firsts[a] && L.translation.count(ends[a] - 1))
                for (UL x : listed[s])
                    if (x >= firsts[a] && x < L.translation.at(ends[a] - 1)[s]) want.push_back(x);
            const std::string who = sk(s) + "table " + std::to_string(a) + ": ";
            if (std::memcmp(img.data() + at[a], "VEDLS1S0", 8) || std::memcmp(img.data() + at[a] + 2040, "VEDLS1S0", 8))
                faults.push_back(who + "identifiers");
            if (le32(img, at[a] + 8) != want.size()) {
                faults.push_back(who + "count " + std::to_string(le32(img, at[a] + 8)) + ", bad blocks skipped " +
                                 std::to_string(want.size()));
                continue;
            }
            for (std::size_t i = 0; i < want.size(); ++i)
                if (le32(img, at[a] + 12 + 4 * i) != want[i] * 16) faults.push_back(who + "entry " + std::to_string(i));
        }
    }
}

}  // namespace testkit
