/*
 * Rebuilds the boot-list page expected on each socket and compares it with the page the layout
 * holds for logical block 0. The partitions come from one function used by both the job settings
 * and the check, so the expected list follows the settings. For the check, the bad blocks are
 * walked into a 32-entry list, which is laid over the image page before the chunk codes are
 * worked.
 */
#include "PartitionPageRows.h"

#include <string>

#include "RefParity.h"

namespace testkit {

namespace {
constexpr UL kSkipEccBl = 0x105;
constexpr UL kNone = 0xFFFFFFFFu;

// Partitions 0 .. 15 with 12 image blocks and 16 .. D - 1 with 3/4 of theirs.
struct Partition {
    UL start, end, length;
};
std::vector<Partition> bootListPartitions(const Geometry& g) {
    // With 1024 blocks the second partition is 16 to 1023 with a length of (1024 - 16) * 3 / 4 =
    // 756.
    return {{0, 15, 12}, {16, g.devBlocks - 1, (g.devBlocks - 16) * 3 / 4}};
}

void bootListSettings(sim::Host& host, const Geometry& g) {
    const auto parts = bootListPartitions(g);
    for (UL n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        const bool used = n <= parts.size();
        host.setValue(p + " Start", used ? parts[n - 1].start : kNone);
        host.setValue(p + " End", used ? parts[n - 1].end : kNone);
        host.setValue(p + " Length", used ? parts[n - 1].length : 0);
    }
}

// The page each socket got for page 0 of logical block 0.
const PageSource* block0Page0(const Layout& L, int s) {
    auto t = L.translation.find(0);
    if (t == L.translation.end()) return nullptr;
    // Pages are stored by physical block, so logical block 0 is first translated for this socket;
    // a bad block 0 may have moved it.
    auto at = L.phys[s].find(t->second[s]);
    if (at == L.phys[s].end()) return nullptr;
    for (const auto& w : at->second)
        if (w.logical == 0 && !w.pages.empty() && w.pages[0].kind == PageSource::Generated) return &w.pages[0];
    return nullptr;
}

void bootListTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults) {
    const auto parts = bootListPartitions(h.geo);
    const BadSets listed = h.listedBad();
    const UL mainBytes = h.geo.mainWords * (h.geo.dataWidth / 8);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(L.activeMask & (1u << s)) || !L.translation.count(0)) continue;
        const PageSource* p = block0Page0(L, s);
        if (!p) {
            faults.push_back("socket index " + std::to_string(s) + ": no boot-list page");
            continue;
        }
        std::vector<u8> list(32, 0xFF);
        // Entry l - 1 holds the low byte of the physical block of logical block l; there is no
        // entry for block 0. Blocks outside both partitions keep 0xFF, and a walk that runs off
        // the part also gives 0xFF from the all-ones result.
        for (UL l = 1; l <= 32; ++l)
            for (const auto& q : parts)
                if (l >= q.start && l <= q.end) list[l - 1] = u8(skipWalkBlock(listed[s], q.start, l, h.geo.devBlocks));
        if (p->bytes != bootListPage(h.imagePage(0, 0), list, mainBytes))
            faults.push_back("socket index " + std::to_string(s) + ": boot-list page differs");
    }
}
}  // namespace

UL skipWalkBlock(const std::set<UL>& bad, UL start, UL l, UL dev) {
    // j counts the good blocks still to pass, so l must not be below start or it wraps. With start
    // 16, block 17 bad and l = 18, j is 2: 16 and 18 are passed and 19 is returned. The walk ends
    // at dev, not at the partition's end.
    UL j = l - start;
    for (UL b = start; b < dev; ++b) {
        if (bad.count(b)) continue;
        if (j-- == 0) return b;
    }
    return kNone;
}

std::vector<u8> smartMediaCode(const u8* data) {
    // 256 bytes need eight pairs of line parities and three pairs of column parities, 22 bits in
    // all; the two spare low bits of the third byte are set to 1.
    const ref::BlockParity p = ref::blockParity(data, 256, 1, false);
    return ref::pack(p, {"~LP7 ~LP6 ~LP5 ~LP4 ~LP3 ~LP2 ~LP1 ~LP0", "~LP15 ~LP14 ~LP13 ~LP12 ~LP11 ~LP10 ~LP9 ~LP8",
                         "~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0 1 1"});
}

std::vector<u8> bootListPage(const std::vector<u8>& image, const std::vector<u8>& list, UL mainBytes) {
    std::vector<u8> page(image.size(), 0xFF);
    std::copy(image.begin(), image.begin() + std::ptrdiff_t(mainBytes), page.begin());
    // The list must be in place before the loop, because the code of chunk 0 covers bytes 8 to 39.
    std::copy(list.begin(), list.begin() + 32, page.begin() + 8);
    for (UL j = 0; j < 8; ++j) {
        const std::vector<u8> c = smartMediaCode(&page[256 * j]);
        // Three code bytes go into each four-byte slot and the fourth stays 0xFF: chunk 2, from
        // byte 512, has its code at spare 8 to 10. The page needs at least 2048 main and 31 spare
        // bytes.
        std::copy(c.begin(), c.end(), page.begin() + std::ptrdiff_t(mainBytes + 4 * j));
    }
    return page;
}

void partitionPageRows(std::vector<SchemeRow>& rows) {
    SchemeRow r(kSkipEccBl);
    r.geo.imgBlocks = r.geo.devBlocks;
    r.setup = bootListSettings;
    r.boundaries = {16};
    r.tables = bootListTables;
    rows.push_back(r);
}

}  // namespace testkit
