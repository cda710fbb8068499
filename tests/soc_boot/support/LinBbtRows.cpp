/*
 * Works out the table page a socket should get from its listed bad blocks and holds the laid-out
 * job against it. The row's setup cuts the part into three partitions, and its tables check then
 * walks the pages each active socket received. Both take half the device's blocks as the start of
 * the table area, so the two must change together.
 */
#include "LinBbtRows.h"

#include <string>
#include <utility>

#include "RefRs9.h"
#include "SchemeHarness.h"

namespace linbbt {

namespace {
void rowSettings(sim::Host& host, const testkit::Geometry& g) {
    // With d = 4096 the partitions are 0 to 1023, 1024 to 2047 and 2048 to 4095, with lengths 768,
    // 768 and 1536.
    const UL d = g.devBlocks, cut[4] = {0, d / 4, d / 2, d};
    for (UL n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        const bool used = n <= 3;
        host.setValue(p + " Start", used ? cut[n - 1] : 0xFFFFFFFFu);
        host.setValue(p + " End", used ? cut[n] - 1 : 0xFFFFFFFFu);
        host.setValue(p + " Length", used ? (cut[n] - cut[n - 1]) * 3 / 4 : 0);
    }
}
}  // namespace

std::vector<u8> refTablePage(const testkit::Geometry& g, const std::set<UL>& bad) {
    std::vector<u8> page(g.pageBytes(), 0xFF);
    // A bad block's two bits are cleared and a good block keeps 11: bad block 5 clears bits 2 and
    // 3 of byte 1, 0xFF to 0xF3. Entries stay below the signature at 512 only for blocks under
    // 2048.
    for (UL b : bad) page[b / 4] = u8(page[b / 4] & ~(3u << (2 * (b % 4))));
    const u8 sig[7] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF};
    for (std::size_t k = 0; k < 7; ++k) page[512 + k] = sig[k];
    // Only bytes 512 to 517 trade places, reading 62 42 30 74 FF 01 afterwards. This comes before
    // the check bytes, which are worked from the exchanged page.
    if (g.dataWidth == 16)
        for (std::size_t i = 512; i < 518; i += 2) std::swap(page[i], page[i + 1]);
    const std::vector<u8> ecc = ref::rs9Check(page.data());
    for (std::size_t k = 0; k < 9; ++k) page[519 + k] = ecc[k];
    return page;
}

testkit::SchemeRow row() {
    testkit::SchemeRow r(kId);
    r.geo.imgBlocks = r.geo.devBlocks;  // the image is laid out as a copy of the part
    r.setup = rowSettings;
    r.boundaries = {r.geo.devBlocks / 4, r.geo.devBlocks / 2};
    r.refusal = testkit::SchemeRow::Refusal{553,
                                            "The bad block table holds at most 2048 blocks in one 528-byte sector."};
    r.tables = [](const testkit::SchemeHarness& h, const testkit::Layout& L, std::vector<std::string>& faults) {
        const testkit::BadSets listed = h.listedBad();
        const UL from = h.geo.devBlocks / 2;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!(L.activeMask & (1u << s))) continue;
            const std::vector<u8> want = refTablePage(h.geo, listed[size_t(s)]);
            for (const auto& [phys, writes] : L.phys[size_t(s)])
                for (const auto& w : writes)
                    for (UL p = 0; p < w.pages.size(); ++p) {
                        const bool table = p == 0 && w.logical >= from;
                        const std::string at = "socket index " + std::to_string(s) + ": block " +
                                               std::to_string(w.logical) + " page " + std::to_string(p);
                        // One comparison catches both a table page that is missing and a generated
                        // page in any other place.
                        if ((w.pages[p].kind == testkit::PageSource::Generated) != table)
                            faults.push_back(at + ": generated pages only on page 0 from block " +
                                             std::to_string(from));
                        else if (table && w.pages[p].bytes != want)
                            faults.push_back(at + ": not the socket's table page");
                    }
        }
    };
    return r;
}

}  // namespace linbbt
