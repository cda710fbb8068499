// Shared helpers of the table-writing partition scheme tests: the codes
// worked out by Debian's libfec (independent of the schemes' own code), page
// lookups in a program walk's layout, and the geometries.
#pragma once
extern "C" {
#include <fec.h>
}

#include <string>
#include <vector>

#include "../partition/MpfTestKit.h"
#include "RefRs9.h"

namespace tabletest {

using Bytes = std::vector<u8>;

// The nine check bytes of a 519-byte sector image (see RefRs9.h).
inline Bytes rs9Check(const u8* sector) { return ref::rs9Check(sector); }

// The ten check bytes of 512 bytes: one symbol a byte, byte 0 the highest
// coefficient, over GF(2^10) x^10 + x^3 + 1 with roots alpha^1 .. alpha^8; the
// check symbols p0 .. p7 packed from bit 0, lowest byte first, not inverted.
inline Bytes rs10Check(const u8* chunk) {
    std::vector<unsigned> data(chunk, chunk + 512), parity(8, 0);
    void* rs = init_rs_int(10, 0x409, 1, 1, 8, 1023 - 8 - 512);
    encode_rs_int(rs, data.data(), parity.data());
    free_rs_int(rs);
    Bytes e(10, 0);
    for (std::size_t i = 0; i < 8; ++i)  // parity[7 - i] is p_i
        for (int t = 0; t < 10; ++t) {
            const std::size_t k = i * 10 + std::size_t(t);
            if ((parity[7 - i] >> t) & 1) e[k / 8] |= u8(1 << (k % 8));
        }
    return e;
}

// "" when the pages are equal, else the first byte that differs.
inline std::string firstDiff(const Bytes& got, const Bytes& want) {
    if (got.size() != want.size()) return "size " + std::to_string(got.size()) + " want " + std::to_string(want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return "byte " + std::to_string(i) + ": " + std::to_string(got[i]) + " want " + std::to_string(want[i]);
    return "";
}

// Socket index s has a verdict with this operation, address and value.
inline void expectVerdict(const sim::Host& host, int s, AlgorithmTypes::DEV_OP_E op, u64 address, u32 value) {
    const auto v = host.socketVerdict(s);
    ASSERT_TRUE(v) << "socket index " << s;
    EXPECT_EQ(v->op, op);
    EXPECT_EQ(v->address, address);
    EXPECT_EQ(v->value, value);
}

// Page `page` of logical block `logical` as the walk handed it to socket s
// on physical block `phys`; empty when it was not handed out.
inline Bytes handed(const testkit::Layout& L, int s, UL phys, UL logical, UL page) {
    auto at = L.phys[size_t(s)].find(phys);
    if (at == L.phys[size_t(s)].end()) return {};
    for (const auto& w : at->second)
        if (w.logical == logical && w.pages.size() > page) return w.pages[page].bytes;
    return {};
}

// Page `page` of logical block `logical` was handed (image or generated) to
// socket s on physical block `phys`.
inline bool landed(const testkit::Layout& L, int s, UL phys, UL logical, UL page) {
    auto at = L.phys[size_t(s)].find(phys);
    if (at == L.phys[size_t(s)].end()) return false;
    for (const auto& w : at->second)
        if (w.logical == logical && w.pages.size() > page && w.pages[page].kind != testkit::PageSource::None)
            return true;
    return false;
}

// A job of scheme `id` by its row (settings on the harness's geometry), with
// `bad`, through power-up and the program walk; the row's table check finds
// no fault in the layout.
inline testkit::Layout rowLayout(testkit::SchemeHarness& hh, UL id, const testkit::BadSets& bad) {
    const testkit::SchemeRow& row = *testkit::findRow(id);
    row.setup(hh.host, hh.geo);
    EXPECT_TRUE(hh.build(id));
    hh.bad = bad;
    EXPECT_EQ(hh.powerUp(), 0);
    testkit::Layout L = hh.program();
    std::vector<std::string> faults;
    row.tables(hh, L, faults);
    EXPECT_TRUE(faults.empty()) << faults.front();
    return L;
}

// `blocks` blocks of `pages` pages of 2048 + 64 bytes (1024 + 32 words on a 16-bit part).
inline testkit::Geometry page2k(UL blocks, UC width = 8, UL pages = 2) {
    testkit::Geometry g = mpftest::small(width == 8 ? 2048 : 1024, width == 8 ? 64 : 32, width, pages);
    g.devBlocks = g.imgBlocks = blocks;
    g.maxBadBlks = 40;
    return g;
}

// The descriptor bytes of a copy: signature, version, two 0xFF.
inline Bytes descriptor(bool main) {
    return main ? Bytes{'B', 'b', 't', '0', 1, 0xFF, 0xFF} : Bytes{'1', 't', 'b', 'B', 1, 0xFF, 0xFF};
}

}  // namespace tabletest
