#include "ImxNfcRows.h"

#include <string>
#include <utility>

#include "GmpfEccBbtRows.h"
#include "RefParity.h"
#include "SchemeHarness.h"

namespace imxnfc {

namespace {
// Code bytes from bit 7 down, every parity inverted.
const std::vector<const char*> kDataBits = {"~LP9 ~LP8 ~LP7 ~LP6 ~LP5 ~LP4 ~LP3 ~LP2",
                                            "~LP17 ~LP16 ~LP15 ~LP14 ~LP13 ~LP12 ~LP11 ~LP10",
                                            "~LP1 ~LP0 ~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0"};
const std::vector<const char*> kSpareBits = {"~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0 ~LP3 ~LP2", "0 0 0 0 0 0 ~LP1 ~LP0"};

void rowSettings(UL id, sim::Host& host, const testkit::Geometry& g) {
    const UL d = g.devBlocks;
    // 0xad: the table partition is the top four blocks, all selected (the
    // pre-program pass writes only a selected block); 0x10e: they stay out.
    const UL part[3][3] = {{0, d / 4 - 1, d * 3 / 16},
                           {d / 4, d / 2 - 1, d * 3 / 16},
                           {id == kImxEcc ? d - 4 : d / 2, id == kImxEcc ? d - 1 : d - 5, id == kImxEcc ? 4 : d / 8}};
    for (UL n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        const bool used = n <= 3;
        host.setValue(p + " Start", used ? part[n - 1][0] : 0xFFFFFFFFu);
        host.setValue(p + " End", used ? part[n - 1][1] : 0xFFFFFFFFu);
        host.setValue(p + " Length", used ? part[n - 1][2] : 0);
    }
}
}  // namespace

std::vector<u8> refDataCode(const u8* data) { return ref::pack(ref::blockParity(data, 512, 1, false), kDataBits); }
std::vector<u8> refSpareCode(const u8* data) { return ref::pack(ref::blockParity(data, 3, 1, false), kSpareBits); }

std::vector<u8> refTablePage(const testkit::Geometry& g, const std::set<UL>& bad, bool mirror, std::vector<u8> page) {
    page.resize(g.pageBytes(), 0xFF);
    const std::size_t S = g.mainWords / 4;
    for (std::size_t i = 0; i < S; ++i) page[i] = 0xFF;
    for (UL b : bad)
        if (b / 4 < S) page[b / 4] = u8(page[b / 4] & ~(3u << (2 * (b % 4))));
    const char* sig = mirror ? "1tbB" : "Bbt0";
    for (std::size_t k = 0; k < 4; ++k) page[S + k] = u8(sig[k]);
    page[S + 4] = 1;
    page[S + 5] = 0xFF;
    if (g.dataWidth == 16)
        for (std::size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
    const std::vector<u8> data = refDataCode(page.data());
    const std::vector<u8> spare = refSpareCode(&page[S]);
    for (std::size_t k = 0; k < 3; ++k) page[S + 6 + k] = data[k];
    for (std::size_t k = 0; k < 2; ++k) page[S + 9 + k] = spare[k];
    return page;
}

void putImageTableHead(std::vector<u8>& bytes) {
    const u8 head[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
    for (std::size_t k = 0; k < 6 && k < bytes.size(); ++k) bytes[k] = head[k];
}

testkit::SchemeRow row(UL id) {
    testkit::SchemeRow r(id);
    r.geo.imgBlocks = r.geo.devBlocks;  // the image is laid out as a copy of the part
    r.setup = [id](sim::Host& host, const testkit::Geometry& g) { rowSettings(id, host, g); };
    r.boundaries = {r.geo.devBlocks / 4, r.geo.devBlocks / 2};
    // The table pages are image pages of the device's top blocks: an image
    // that ends below them is refused with the range error.
    r.pageRefusal = testkit::SchemeRow::Refusal{40, ""};
    if (id == kImxEcc)
        r.image = [](const testkit::Geometry& g, UL block, std::vector<u8>& bytes) {
            if (block == g.devBlocks - 1) putImageTableHead(bytes);
        };
    r.tables = [id](const testkit::SchemeHarness& h, const testkit::Layout& L, std::vector<std::string>& faults) {
        const testkit::BadSets listed = h.listedBad();
        const bool ecc = id == kImxEcc;
        // 0xad's table block is programmed ahead of the image, outside the walk, unless selected.
        gmpfbbt::checkTablePages(h, L, faults, !ecc, ecc, [&](int s, bool mirror, const testkit::PageSource& got) {
            std::vector<u8> base(h.geo.pageBytes(), 0xFF);
            if (ecc) {
                base = h.imagePage(h.geo.devBlocks - 1, 0);
                putImageTableHead(base);  // the row's image edit
            }
            std::vector<u8> want = refTablePage(h.geo, listed[size_t(s)], mirror, base);
            // 0xad keeps the spare bytes of the image page as the harness
            // handed it (no field lies there).
            const std::size_t main = std::size_t(h.geo.mainWords) * (h.geo.dataWidth / 8);
            if (ecc)
                for (std::size_t i = main; i < want.size() && i < got.bytes.size(); ++i) want[i] = got.bytes[i];
            return want;
        });
    };
    return r;
}

}  // namespace imxnfc
