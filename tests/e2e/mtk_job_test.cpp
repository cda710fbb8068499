// "MTK File Trans format" (0x63) and "MTK NAND FDM 4.5" (0x9D) in a whole job
// on this part's pages (4096 + 224 bytes: the spare layouts' one-sector
// column): every page of every part against the placement and the generated
// pages worked out here, field by field with the spare codes of the
// reference parities; then read back.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "BoardJob.h"
#include "MtkLayout.h"

namespace {

using e2e::BoardJob;
using e2e::kMain;
using e2e::kSpare;
using namespace testkit::mtkrows;
using Bytes = std::vector<u8>;

constexpr u32 kNone = 0xFFFFFFFF;

void put(Bytes& b, u32 at, const Bytes& v) { std::memcpy(&b[at], v.data(), v.size()); }
u32 good(const std::set<u32>& bad, u32 from, u32 n) { return goodFrom(bad, from, n); }

struct MtkJob {
    bool fdm45;
    u32 F;  // FS start
    std::vector<Part> parts;
};

class MtkBoardJob : public BoardJob, public ::testing::WithParamInterface<bool> {
protected:
    static constexpr u32 L = 6, R = 2;
    const std::vector<UL> values{0, 1, 2, 300, 301, 302};  // three in each region

    MtkJob job() const {
        if (!GetParam()) return {false, 12, {{0, 4, 1, 1}, {4, 4, 1, 1}, {8, 2, 1, 0}, {12, 512, 0, L}}};
        return {true, 16, {{0, 4, 1, 1}, {4, 4, 1, 1}, {8, 2, 1, 2, 3}, {11, 1, 1, 1}, {16, 512, 0, 0, L}}};
    }

    // Logical -> physical block on socket s, worked from the layout's rules.
    std::map<u32, u32> placement(const MtkJob& j, u32 s) const {
        std::map<u32, u32> m;
        const std::set<u32>& b = bad[s];
        if (!j.fdm45) {
            for (u32 l = 0; l < 10; ++l) m[l] = good(b, 0, l);
        } else {
            for (u32 l = 0; l < 8; ++l) m[l] = good(b, 0, l);
            m[8] = good(b, m[7] + 1, 0);
            m[9] = good(b, m[8] + 1, 0);
            m[11] = good(b, m[8] + 3, 0);  // partition 3 reserves three blocks
        }
        for (u32 i = 0; i < L; ++i) m[j.F + i] = good(b, j.F + 256 * (i / 3), 1 + i % 3);
        for (u32 r = 0; r < R; ++r) m[j.F + L + r] = good(b, j.F + 256 * r, 0);
        return m;
    }

    // The code-page spare of this column: "Version" 2 or the first layout.
    void codeSpare(Bytes& p, bool ver2) const {
        if (ver2) {
            put(p, kMain + 8, refEcc256(&p[0]));
            put(p, kMain + 11, refEcc256(&p[256]));
            return;
        }
        put(p, kMain + 8, refEcc512(&p[0]));
        const u16 sum = refSpareSum(&p[kMain], kSpare);
        p[kMain + kSpare - 2] = u8(sum), p[kMain + kSpare - 1] = u8(sum >> 8);
    }

    // What page (l, p) holds on socket s.
    Bytes expected(const MtkJob& j, u32 s, const std::map<u32, u32>& m, u32 l, u32 p) const {
        Bytes b = imagePage(l, p);
        const bool ver2 = j.fdm45;
        if (l == 0 && p == 0) {
            for (u32 c = 0; c < 8; ++c)
                for (u32 e = 1; e <= 6; ++e) {
                    const u32 v = e < 4 ? m.at(e) : 0;
                    b[64 * c + 50 + 2 * (e - 1)] = u8(v), b[64 * c + 51 + 2 * (e - 1)] = u8(v >> 8);
                }
            codeSpare(b, ver2);
            return b;
        }
        if (!j.fdm45 && l == 4 && p == 0) {  // partition 2's block list
            for (u32 k = 0; k < 4; ++k) put32(b, 4 * k, m.at(4 + k + 1));
            codeSpare(b, false);
            return b;
        }
        if (!j.fdm45 && l == 4 && p == nPages - 1) {  // mark page
            put32(b, 8, m.at(4));
            std::memcpy(&b[12], "ENFB", 4);
            put32(b, 24, m.at(8));
            for (u32 e = 2; e < 10; ++e) put32(b, 8 + 16 * e, 0);
            b[160] = 2, b[161] = 0;
            codeSpare(b, false);
            return b;
        }
        if (j.fdm45 && l == 11 && p == 0) {  // partition 4's list: the block after it, in the gap
            put32(b, 0, kNone);
            codeSpare(b, true);
            return b;
        }
        if (j.fdm45 && l == 4 && p == 0) {
            std::memcpy(b.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
            return b;
        }
        if (j.fdm45 && l == 4 && p == 1) {
            fotaTable(b, 2, {m.at(8), m.at(9), m.at(8) + 2, m.at(11), m.at(11), m.at(11)});
            codeSpare(b, true);
            return b;
        }
        if (j.fdm45 && l == 4 && p == 2) {
            put32(b, 8, m.at(8));
            std::memcpy(&b[12], "RESB", 4);
            put32(b, 24, m.at(11));
            std::memcpy(&b[28], "ENFB", 4);
            for (u32 e = 2; e < 10; ++e) put32(b, 8 + 16 * e, 0);
            put32(b, 160, 2);
            codeSpare(b, true);
            return b;
        }
        if (p == 0 && l >= j.F + L && l < j.F + L + R) {
            const u32 r = l - j.F - L, base = j.F + 256 * r;
            u32 v = 12;
            for (u32 x : bad[s]) v += x >= base && x < base + 256;
            put32(b, 64, v);
            put32(b, 320, v);
            if (ver2) {
                put(b, kMain + 8, refEcc256(&b[0]));
                put(b, kMain + 11, refEcc256(&b[256]));
                put(b, kMain + 14, refEcc8(&b[kMain]));
            } else {
                put(b, kMain + 0, refEcc512(&b[0]));
                put32(b, kMain + 12, v);
            }
        }
        return b;
    }
};

TEST_P(MtkBoardJob, EveryPageOfEveryPartAndTheReadBack) {
    geometry(600, 4, 16);
    const MtkJob j = job();
    bad = {{{2}, {13, 300}, {}, {5, 12}}};
    setParts(host, j.parts, j.fdm45, 2, 0);
    host.setValue("Bad block handling type", j.fdm45 ? 0x9D : 0x63);
    host.setValue("BB: max allowed", 16);
    // The first layout's pattern pages carry their code in the spare's first
    // byte on this column, where the data-file check looks for marks.
    host.setValue("Check BB Marker In DataFile", 0);
    Bytes img = patternImage(j.F + L + R + 1);
    Bytes table(blockBytes(), 0xFF);
    putTable(table, values);
    std::copy(table.begin(), table.end(), img.begin() + std::ptrdiff_t((j.F + L + R) * blockBytes()));
    start(img);
    EXPECT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty()) << lastError();

    // Left out of the job: the gap before the FS area and the table block.
    std::set<u32> programmed;
    for (u32 l = 0; l < imageBlocks(); ++l)
        if (l < (j.fdm45 ? 12u : 10u) || (l >= j.F && l < j.F + L + R)) programmed.insert(l);
    if (j.fdm45) programmed.erase(10);  // between partitions 3 and 4 of the chain: no block

    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        const std::map<u32, u32> m = placement(j, s);
        std::map<u32, u32> holds;
        for (u32 l : programmed) holds[m.at(l)] = l;
        for (u32 q = 0; q < nBlocks; ++q) {
            const auto h = holds.find(q);
            if (h == holds.end()) {
                EXPECT_TRUE(bad[s].count(q) ? untouched(s, q) : erased(s, q)) << "block " << q;
                continue;
            }
            for (u32 p = 0; p < nPages; ++p)
                ASSERT_TRUE(content(s, q, p) == expected(j, s, m, h->second, p))
                    << "block " << q << " (logical " << h->second << ") page " << p;
        }
        const Bytes back = read(s);
        for (u32 l : programmed)
            for (u32 p = 0; p < nPages; ++p)
                ASSERT_TRUE(imagePage(back, l, p) == content(s, m.at(l), p)) << "read block " << l << " page " << p;
    }
    finish();
}

INSTANTIATE_TEST_SUITE_P(Schemes, MtkBoardJob, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Fdm45" : "FileTrans"; });

}  // namespace
