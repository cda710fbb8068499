// libFuzzer target: the parsers of what schemes read from the image. Each
// input starts from the valid image of one header-reading scheme's sweep row
// (MTK IM and file-system headers, i.MX FCB/DBBT and boot data, UBI image
// headers, GBBM/XSR headers) and changes bytes of its first blocks, then runs
// the scheme through the board harness on the row's geometry: power-up, the
// program walk writing the parts, the read walk. A crash, a hang, a sanitizer
// report, or a page handed for a passing socket outside the part is a finding.
//
// Input: one byte choosing the scheme (kImageHeaderSchemes, by remainder),
// then records of five bytes: block (by remainder of 4), byte offset in that
// block (24 bits, little-endian, by remainder of the block's size), new value.
#include <cstdlib>
#include <memory>
#include <vector>

#include "BoardHarness.h"
#include "ImageHeaderSchemes.h"
#include "LayoutChecker.h"
#include "TestReset.h"

using namespace testkit;

namespace {

struct Edit {
    UL block;
    u32 offset;
    u8 value;
};

// A page with data handed for a socket that passes, onto a block past the part.
bool wroteOutsideThePart(const BoardHarness& h, const Layout& L) {
    const u16 failed = h.failedMask();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((failed >> s) & 1) continue;
        for (auto it = L.phys[s].lower_bound(h.geo.devBlocks); it != L.phys[s].end(); ++it)
            for (const auto& w : it->second)
                if (w.written()) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 1) return 0;
    const UL id = fuzzkit::kImageHeaderSchemes[data[0] % fuzzkit::kImageHeaderSchemes.size()];
    const SchemeRow* base = findRow(id);
    if (!base) std::abort();  // every header scheme has a sweep row
    std::vector<Edit> edits;
    for (size_t at = 1; at + 5 <= size; at += 5)
        edits.push_back({UL(data[at] % 4), u32(data[at + 1] | data[at + 2] << 8 | data[at + 3] << 16), data[at + 4]});

    SchemeRow row = *base;
    row.image = [orig = base->image, edits](const Geometry& g, UL block, std::vector<u8>& bytes) {
        if (orig) orig(g, block, bytes);
        for (const Edit& e : edits)
            if (e.block == block && !bytes.empty()) bytes[e.offset % bytes.size()] = e.value;
    };

    testreset::resetAll();
    {
        sim::Host host;
        if (row.setup) row.setup(host, row.geo);
        BoardHarness h(host, row.geo);
        h.windowBlocks = row.windowBlocks ? row.windowBlocks : 8;
        h.markOffset = row.partMarkOffset;
        h.useRowImage(row);
        if (h.start(row.id) && h.powerUp()) {
            Layout L;
            h.walkAndCheck(row, L);
            if (wroteOutsideThePart(h, L)) std::abort();
            h.powerUp();
        }
    }
    testreset::resetAll();
    return 0;
}
