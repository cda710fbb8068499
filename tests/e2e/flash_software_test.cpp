// "Datalight FlashFX Pro 3.3" and "Samsung Windows CE style" in whole jobs:
// every page of every part is compared with the placement worked out here
// from the part's bad blocks, then read back.
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <set>

#include "BoardJob.h"

namespace {

using e2e::BoardJob;
using e2e::kMain;
using e2e::kPageBytes;

void putLe32(std::vector<u8>& b, std::size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = u8(v >> (8 * i));
}

TEST_F(BoardJob, FlashFx33HeaderBlockAndReplacementsOnEveryPart) {
    const u32 D = 64, M = 6, R = M + 2;
    geometry(D, 4, 8);
    bad = {{{}, {5, 63}, {10, 20, 62}, {D - M - 1, 30}}};
    host.setValue("Bad block handling type", 0xCE);
    host.setValue("BB: max allowed", M);
    host.setValue("Serial Number", 0xA1B2C3D4);
    start(patternImage(D));
    EXPECT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());

    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        const std::set<u32>& b = bad[s];
        // The next header block: the highest good block; the header block the good one below.
        u32 next = D - 1;
        while (b.count(next)) --next;
        u32 header = next - 1;
        while (b.count(header)) --header;
        // Replacements in ascending order from the top, past the header blocks and bad blocks.
        std::map<u32, u32> moved;  // logical -> physical
        u32 cursor = D;
        for (u32 x : b) {
            if (x > D - M) {
                moved[x] = x;
                continue;
            }
            u32 c = cursor - 1;
            while (c == next || c == header || b.count(c)) --c;
            moved[x] = cursor = c;
        }
        // The header page, worked field by field; CRC by zlib.
        std::vector<u8> hp(kPageBytes, 0xFF);
        const char* sig = "dBBM5.00";
        std::copy(sig, sig + 8, hp.begin());
        putLe32(hp, 8, 0xA1B2C3D4);
        putLe32(hp, 12, 12);
        hp[16] = 4, hp[17] = 0, hp[18] = 12, hp[19] = 0, hp[20] = u8(R), hp[21] = 0, hp[22] = hp[23] = 0;
        putLe32(hp, 24, D - R);
        putLe32(hp, 28, R);
        putLe32(hp, 32, 1);
        putLe32(hp, 36, next);
        putLe32(hp, 40, 0);
        putLe32(hp, 44, 0);
        for (auto [x, r] : moved) putLe32(hp, 44 + 4 * (D - r), x);
        putLe32(hp, 44 + 4 * (D - header), 0x10000000 | header);
        putLe32(hp, 44 + 4 * (D - next), 0x10000000 | next);
        putLe32(hp, 44, u32(crc32(crc32(0, nullptr, 0), hp.data(), 48 + 4 * R)));
        const std::vector<u8> img0 = imagePage(D - 2, 0);
        std::copy(img0.begin() + kMain, img0.end(), hp.begin() + kMain);

        // The dump, page by page.
        std::map<u32, u32> holds;  // physical -> logical
        for (u32 l = 0; l < D - R; ++l) holds[moved.count(l) ? moved[l] : l] = l;
        holds[header] = D - 2;
        for (u32 q = 0; q < D; ++q) {
            const auto h = holds.find(q);
            if (h == holds.end() || b.count(q)) {
                EXPECT_TRUE(b.count(q) ? untouched(s, q) : erased(s, q)) << "block " << q;
                continue;
            }
            for (u32 p = 0; p < nPages; ++p) {
                const std::vector<u8> want = q == header && p == 0 ? hp : imagePage(h->second, p);
                ASSERT_TRUE(content(s, q, p) == want) << "block " << q << " page " << p;
            }
        }
        // Read brings the data blocks and the header block back at their logical places.
        const std::vector<u8> back = read(s);
        for (u32 l = 0; l < D - R; ++l)
            for (u32 p = 0; p < nPages; ++p)
                ASSERT_TRUE(imagePage(back, l, p) == imagePage(l, p)) << "read block " << l << " page " << p;
        EXPECT_TRUE(imagePage(back, D - 2, 0) == hp);
        for (u32 p = 1; p < nPages; ++p) EXPECT_TRUE(imagePage(back, D - 2, p) == imagePage(D - 2, p));
    }
    finish();
}

TEST_F(BoardJob, WindowsCeStyleBbfiBlockAndShiftedImageOnEveryPart) {
    const u32 D = 64, M = 8, L = D - M - 1;
    geometry(D, 4, M);
    bad = {{{}, {3, 63}, {7, 8, 60}, {62, 63}}};
    cfg.part.markOffset = kMain + 2;  // the scheme's mark byte
    host.setValue("Bad block handling type", 0x10);
    start(patternImage(D));
    EXPECT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());

    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        const std::set<u32>& b = bad[s];
        // The table block, then replacements downward from below it, counted.
        u32 table = D - 1, count = 0;
        while (b.count(table)) ++count, --table;
        std::map<u32, u32> entry;
        u32 c = table - 1;
        for (u32 j = 0; j < D; ++j) {
            if (!b.count(j)) continue;
            ++count;
            while (b.count(c)) ++count, --c;
            entry[j] = c--;
        }
        ASSERT_LT(count, M);
        std::vector<u8> tp(kPageBytes, 0xFF);  // one table page; not full, so its spare stays erased
        tp[0] = u8(count), tp[1] = 0;
        for (u32 j = 0; j < D; ++j) {
            tp[2 + 2 * j] = u8(entry.count(j) ? entry[j] : 0xFF);
            tp[3 + 2 * j] = u8(entry.count(j) ? entry[j] >> 8 : 0xFF);
        }
        // The dump: image page g at logical page g - 1; image page 0 and the table in the BBFI block.
        std::map<u32, u32> holds;
        for (u32 l = 0; l < L; ++l) holds[entry.count(l) ? entry[l] : l] = l;
        holds[table] = L;
        for (u32 q = 0; q < D; ++q) {
            const auto h = holds.find(q);
            if (h == holds.end()) {
                EXPECT_TRUE(b.count(q) ? untouched(s, q) : erased(s, q)) << "block " << q;
                continue;
            }
            for (u32 p = 0; p < nPages; ++p) {
                const u32 g = h->second * nPages + p + 1;
                const std::vector<u8> want = h->second == L ? (p == 0   ? imagePage(0, 0)
                                                               : p == 1 ? tp
                                                                        : std::vector<u8>(kPageBytes, 0xFF))
                                                            : imagePage(g / nPages, g % nPages);
                ASSERT_TRUE(content(s, q, p) == want) << "block " << q << " page " << p;
            }
        }
        // Read places logical page g at image position g.
        const std::vector<u8> back = read(s);
        for (u32 l = 0; l < L; ++l)
            for (u32 p = 0; p < nPages; ++p) {
                const u32 g = l * nPages + p + 1;
                ASSERT_TRUE(imagePage(back, l, p) == imagePage(g / nPages, g % nPages)) << l << " " << p;
            }
        EXPECT_TRUE(imagePage(back, L, 0) == imagePage(0, 0));
        EXPECT_TRUE(imagePage(back, L, 1) == tp);
    }
    finish();
}

}  // namespace
