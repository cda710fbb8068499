#include "Zt4471Layout.h"

namespace testkit {

void setZtPartitions(sim::Host& host, const std::vector<ZtPartition>& parts, u32 reserved) {
    u32 dsp = 0;
    for (u32 n = 1; n <= 256; ++n) {
        const std::string p = "ZT4471 Partition " + std::to_string(n);
        const ZtPartition z = n <= parts.size() ? parts[n - 1] : ZtPartition{0};
        host.setValue(p + " Attribute", z.attribute);
        if (n > parts.size()) continue;
        host.setValue(p + " StartBlk", z.startBlk);
        host.setValue(p + " StartPage", z.startPage);
        host.setValue(p + " SizeByte", z.sizeByte);
        if ((z.attribute >> 24) >= 0xA0 && (z.attribute >> 24) <= 0xAF) ++dsp;
    }
    for (u32 j = 0; j < dsp; ++j) host.setValue("ARMDSP Checksum " + std::to_string(j) + " ", 0xC5000000 + j);
    host.setValue("MON: Number of Reserved blocks", reserved);
}

namespace {
constexpr UL kRaw = 8, kKrb[2] = {40, 76}, kDsp = 112, kDspCompanion = 116;
}  // namespace

std::vector<ZtPartition> ztRowPartitions() {
    return {
        {0x20000000, 1, 0, 20000},                      // 10 pages
        {0x21000000, 2, 0, 4096},                       // 2 pages
        {0x22000000, 3, 0, 100000},                     // 49 pages
        {0x30000000, kRaw},                             //
        {0x40000105, kKrb[0], 0, 4 * 64 * 2048},        // 256 pages, ends at block 44
        {0x41000042, kKrb[1], 7, 2 * 64 * 2048 - 100},  // 128 pages, ends at block 78
        {0x70000000, 7000, 3, 12345},                   // KRB companions: copied
        {0x71000000, 7100, 5, 54321},                   //
        {0xA0000000, kDsp, 0, 300000},                  // 147 pages
        {0xB0000000, kDspCompanion, 0, 3 * 64 * 2048},  // 192 pages, ends at block 119
        {0xFFFFFFFF},
    };
}

void ztRowSetup(sim::Host& host, const Geometry& g) {
    setZtPartitions(host, ztRowPartitions());
    // The job programs block 0, the boot blocks, the RAW partition and the
    // areas; the blocks their bad blocks push into stay out of it.
    const UL used[][2] = {
        {0, 3}, {kRaw, kRaw + 2}, {kKrb[0], kKrb[0] + 24}, {kKrb[1], kKrb[1] + 24}, {kDsp, kDsp + 79}};
    for (UL b = 0; b < g.imgBlocks; ++b) {
        bool in = false;
        for (auto& u : used) in = in || (b >= u[0] && b <= u[1]);
        if (!in) host.select(1, b, false);
    }
}

u64 ztRowImageOffset(const SchemeHarness& h, UL block, UL page) {
    const UL from = (block >= 1 && block <= 3 && page > 0) ? page - 1 : page;
    return (u64(block) * h.geo.pagesPerBlk + from) * h.geo.pageBytes();
}

std::vector<UL> ztRowBoundaries() {
    return {2, kRaw + 1, kKrb[0] + 4, kKrb[0] + 24, kKrb[1] + 2, kKrb[1] + 24, kDspCompanion + 3, kDsp + 79};
}

namespace {
u32 le32at(const std::vector<u8>& b, std::size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}
const PageSource* generatedPage(const Layout& L, int s, UL phys, UL logical, UL page) {
    auto it = L.phys[s].find(phys);
    if (it == L.phys[s].end()) return nullptr;
    for (auto& w : it->second)
        if (w.logical == logical && page < w.pages.size() && w.pages[page].kind == PageSource::Generated)
            return &w.pages[page];
    return nullptr;
}
}  // namespace

void ztRowTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const u16 failed = h.failedMask();
    auto phys = [&](UL logical, int s) {
        auto t = L.translation.find(logical);
        return t == L.translation.end() ? ~UL(0) : t->second[s];
    };
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s)) || (failed & (1u << s))) continue;
        const std::string who = "socket index " + std::to_string(s) + ": ";
        // The fields, offset and value, as the row's settings give them.
        std::vector<std::pair<std::size_t, u32>> want = {
            {400, phys(kRaw, s)},
            {404, phys(kRaw, s) + 2},
            {408, kDsp + 80},
            {412, h.geo.devBlocks - 1},
            {416, 2},
            {420, 0x105},
            {424, 7000},
            {428, 3},
            {432, 12345},
            {436, phys(kKrb[0], s)},
            {440, 0},
            {444, 256},
            {448, 4 * 64 * 2048},
            {452, 0x42},
            {456, 7100},
            {460, 5},
            {464, 54321},
            {468, phys(kKrb[1], s)},
            {472, 7},
            {476, 128},
            {480, 2 * 64 * 2048 - 100},
            {0, phys(kDsp, s)},
            {4, 147},
            {8, 300000},
            {12, 0xC5000000},
            {100, phys(kDspCompanion, s)},
            {104, 0},
            {108, 192},
            {112, 3 * 64 * 2048},
            {116, 1},
            {120, 1},
            {2044, 0xAA551234},
        };
        const std::size_t pageBytes = h.geo.pageBytes();
        std::vector<u8> page(pageBytes, 0xFF);
        for (auto [at, v] : want)
            for (int k = 0; k < 4; ++k) page[at + std::size_t(k)] = u8(v >> (8 * k));
        const PageSource* copies[2] = {generatedPage(L, s, 0, 0, h.geo.pagesPerBlk - 1),
                                       generatedPage(L, s, phys(kRaw, s), kRaw, 0)};
        const char* where[2] = {"last page of block 0", "page 0 of the RAW partition"};
        for (int c = 0; c < 2; ++c) {
            if (!copies[c]) {
                faults.push_back(who + "no information page in the " + where[c]);
                continue;
            }
            const auto& got = copies[c]->bytes;
            if (got.size() != pageBytes) {
                faults.push_back(who + "information page of " + std::to_string(got.size()) + " bytes");
                continue;
            }
            for (auto [at, v] : want)
                if (le32at(got, at) != v)
                    faults.push_back(who + where[c] + ": field at " + std::to_string(at) + " is " +
                                     std::to_string(le32at(got, at)) + ", want " + std::to_string(v));
            if (got != page) faults.push_back(who + where[c] + " differs from the fields outside them");
        }
    }
}

}  // namespace testkit
