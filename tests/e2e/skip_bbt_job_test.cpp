// The skip schemes with "Bbt0"/"1tbB" tables in the two highest good blocks,
// in whole jobs on parts of this part's pages (4096 + 224 bytes, 64 pages a
// block): every page of every part against the layout worked out here, then
// the read back.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "BbtSkipRef.h"
#include "BoardJob.h"

namespace {

using e2e::BoardJob;
using e2e::kMain;
using e2e::kPageBytes;

class SkipBbtJob : public BoardJob {
protected:
    // The highest and the second highest good block of socket s.
    u32 topGood(u32 s, u32 n) const {
        for (u32 q = nBlocks; q-- > 0;)
            if (!bad[s].count(q) && n-- == 0) return q;
        return ~0u;
    }
    // A coded table page of this part: the socket's bit map in sector 0 with
    // its code, then erased sectors with theirs up to `sectors`, 0xFF after.
    void expectTablePage(u32 s, const std::vector<u8>& got, u32 sectors) const {
        ASSERT_EQ(got.size(), kPageBytes);
        std::vector<u8> map = bbtref::BitMap({bad[s].begin(), bad[s].end()}, nBlocks / 4);
        map.resize(1024, 0xFF);
        EXPECT_TRUE(std::equal(map.begin(), map.end(), got.begin()));
        EXPECT_TRUE(bbtref::IsBch18Codeword(&got[0], &got[1024]));
        for (u32 k = 1; k < sectors; ++k) {
            const u8* sec = &got[1056 * k];
            EXPECT_EQ(std::vector<u8>(sec, sec + 1024), std::vector<u8>(1024, 0xFF)) << k;
            EXPECT_EQ(std::vector<u8>(sec + 1024, sec + 1056), bbtref::ErasedEcc()) << k;
        }
        EXPECT_EQ(std::vector<u8>(got.begin() + 1056 * sectors, got.end()),
                  std::vector<u8>(kPageBytes - 1056 * sectors, 0xFF));
    }
    bool erasedPage(u32 s, u32 b, u32 p) const { return !board->part(s).page(b * nPages + p); }
    // Reads every socket and compares each logical block with the part.
    void expectReadBack(const std::function<u32(u32 s, u32 l)>& phys) {
        for (u32 s = 0; s < 4; ++s) {
            const std::vector<u8> back = read(s);
            for (u32 l = 0; l < imageBlocks(); ++l) {
                const u32 q = phys(s, l);
                if (q == ~0u) continue;
                for (u32 p = 0; p < nPages; ++p)
                    ASSERT_TRUE(imagePage(back, l, p) == content(s, q, p)) << s << " block " << l << " page " << p;
            }
        }
    }
};

// "ST Skip Bad Blocks": 64 blocks, 6 bad blocks allowed: the mirror is
// logical 58, the main copy logical 59 (programmed first), the data 0-57.
TEST_F(SkipBbtJob, StSkipBadBlocks) {
    geometry(64, 64, 6);
    bad = {{{}, {63}, {3, 62}, {10, 20, 61, 63}}};
    host.setValue("Bad block handling type", 0x11D);
    host.setValue("Check BB Marker In DataFile", 0);
    start(patternImage(60));
    ASSERT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_TRUE(host.logContains("PreProgram (BB-table) Block # 63 "));
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket " + std::to_string(s));
        const u32 main = topGood(s, 0), mirror = topGood(s, 1);
        std::set<u32> used{main, mirror};
        for (u32 l = 0; l < 58; ++l) {
            const u32 q = skipped(s, l);
            used.insert(q);
            for (u32 p = 0; p < nPages; ++p) ASSERT_TRUE(content(s, q, p) == imagePage(l, p)) << l << " " << p;
        }
        for (u32 t : {main, mirror}) {
            expectTablePage(s, content(s, t, 0), 4);  // the main area's four sectors
            for (u32 p = 1; p < 63; ++p) EXPECT_TRUE(erasedPage(s, t, p)) << t << " " << p;
            const std::vector<u8> sig = content(s, t, 63);
            EXPECT_EQ(std::string(sig.begin(), sig.begin() + 6),
                      t == main ? std::string("Bbt0\x01\xFF") : "1tbB\x01\xFF");
            EXPECT_EQ(sig[1055], t == main ? 0x59 : 0x05);
            EXPECT_EQ(sig[2111], 0x30);
            EXPECT_EQ(std::vector<u8>(sig.begin() + 2112, sig.end()), std::vector<u8>(kPageBytes - 2112, 0xFF));
        }
        for (u32 q = 0; q < nBlocks; ++q)
            if (!used.count(q)) {
                EXPECT_TRUE(bad[s].count(q) ? untouched(s, q) : erased(s, q)) << q;
            }
    }
    expectReadBack([&](u32 s, u32 l) { return l == 59 ? topGood(s, 0) : l == 58 ? topGood(s, 1) : skipped(s, l); });
    finish();
}

// Partitions 0-15, 16-31 and 32-61 with three quarters of each for the image;
// the work space holds the eight block images of this part.
void partitions(sim::Host& host) {
    const u32 part[3][3] = {{0, 15, 12}, {16, 31, 12}, {32, 61, 22}};
    for (u32 n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        const bool used = n <= 3;
        host.setValue(p + " Start", used ? part[n - 1][0] : 0xFFFFFFFF);
        host.setValue(p + " End", used ? part[n - 1][1] : 0xFFFFFFFF);
        host.setValue(p + " Length", used ? part[n - 1][2] : 0);
        host.setValue(p + " Attribute", 0);
    }
    host.setWorkSpaceSize(8 * 64 * kPageBytes + kPageBytes);
}
constexpr u32 kStart[3] = {0, 16, 32}, kEnd[3] = {15, 31, 61}, kLength[3] = {12, 12, 22};

class SkipBbtMpfJob : public SkipBbtJob {
protected:
    // Physical block of image block l (inside a partition's image range) on socket s.
    u32 inPartition(u32 s, u32 l) const {
        for (int i = 0; i < 3; ++i) {
            if (l < kStart[i] || l > kEnd[i]) continue;
            u32 q = kStart[i];
            for (u32 k = kStart[i];; ++q) {
                if (bad[s].count(q)) continue;
                if (k++ == l) return q;
            }
        }
        return ~0u;
    }
    bool imageBlock(u32 l) const {
        for (int i = 0; i < 3; ++i)
            if (l >= kStart[i] && l < kStart[i] + kLength[i]) return true;
        return false;
    }
    // Every image block of socket s against `want` (l, p), page by page; the
    // physical blocks they and the two table blocks take.
    std::set<u32> expectImageBlocks(u32 s, const std::function<std::vector<u8>(u32 l, u32 p)>& want) const {
        std::set<u32> used{topGood(s, 0), topGood(s, 1)};
        for (u32 l = 0; l < 62; ++l) {
            if (!imageBlock(l)) continue;
            const u32 q = inPartition(s, l);
            used.insert(q);
            for (u32 p = 0; p < nPages; ++p) EXPECT_TRUE(content(s, q, p) == want(l, p)) << l << " " << p;
        }
        return used;
    }
};

TEST_F(SkipBbtMpfJob, SkipBbtMpfBch18Stm) {
    geometry(64, 64, 6);
    bad = {{{}, {63}, {3, 20, 62}, {40, 61}}};
    host.setValue("Bad block handling type", 0x13F);
    host.setValue("Check BB Marker In DataFile", 0);
    partitions(host);
    start(patternImage(64));
    ASSERT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket " + std::to_string(s));
        const u32 main = topGood(s, 0), mirror = topGood(s, 1);
        const std::set<u32> used = expectImageBlocks(s, [&](u32 l, u32 p) { return imagePage(l, p); });
        for (u32 t : {main, mirror}) {
            expectTablePage(s, content(s, t, 0), 2);  // the first 2112 bytes coded
            // Every page of a table block is written, the erased ones too.
            for (u32 p = 1; p < 63; ++p) EXPECT_TRUE(content(s, t, p) == std::vector<u8>(kPageBytes, 0xFF)) << p;
            for (u32 p = 0; p < 64; ++p) EXPECT_EQ(board->part(s).programCount(t * 64 + p), 1u) << p;
            const std::vector<u8> sig = content(s, t, 63);
            std::string head = std::string(t == main ? "Bbt0" : "1tbB") + std::string("\x01\0\0\0", 4) +
                               std::string(8, '\x10') + "    STM NAND Tools (0.6.0)";
            head.resize(84, '\0');
            EXPECT_EQ(std::string(sig.begin(), sig.begin() + 84), head);
            EXPECT_TRUE(bbtref::IsBch18Codeword(&sig[0], &sig[1024]));
            EXPECT_TRUE(bbtref::IsBch18Codeword(&sig[1056], &sig[2080]));
        }
        for (u32 q = 0; q < nBlocks; ++q)
            if (!used.count(q)) {
                EXPECT_TRUE(bad[s].count(q) ? untouched(s, q) : erased(s, q)) << q;
            }
    }
    expectReadBack([&](u32 s, u32 l) {
        return l == 63 ? topGood(s, 0) : l == 62 ? topGood(s, 1) : imageBlock(l) ? inPartition(s, l) : ~0u;
    });
    finish();
}

TEST_F(SkipBbtMpfJob, SkipBbtMpfRw48EccHcc) {
    geometry(64, 64, 6);
    bad = {{{}, {63}, {3, 14, 62}, {40, 61}}};
    host.setValue("Bad block handling type", 0x143);
    host.setValue("Check BB Marker In DataFile", 0);
    host.setValue("Spare area size in data file", 12);
    partitions(host);
    start(patternImage(64));
    const std::vector<u8> before = image;
    ASSERT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_TRUE(image == before);
    EXPECT_TRUE(host.windowErrors().empty());
    const u8 tag[8] = {0x85, 0x19, 0x03, 0x20, 0x08, 0x00, 0x00, 0x00};
    std::vector<u8> tagPage(kPageBytes, 0xFF);
    std::copy(tag, tag + 8, tagPage.begin() + kMain + 12);
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket " + std::to_string(s));
        const u32 main = topGood(s, 0), mirror = topGood(s, 1);
        // Page 0 of an image block carries the tag.
        const std::set<u32> used = expectImageBlocks(s, [&](u32 l, u32 p) {
            std::vector<u8> page = imagePage(l, p);
            if (p == 0) std::copy(tag, tag + 8, page.begin() + kMain + 12);
            return page;
        });
        for (u32 t : {main, mirror}) {
            std::vector<u8> want(kPageBytes, 0xFF);
            const std::vector<u8> map = bbtref::BitMap({bad[s].begin(), bad[s].end()}, 16);
            std::copy(map.begin(), map.end(), want.begin());
            std::copy_n(t == main ? "Bbt0\x01" : "1tbB\x01", 5, want.begin() + kMain + 12);
            EXPECT_TRUE(content(s, t, 0) == want);
        }
        // Every other good block: the tag page and nothing else.
        for (u32 q = 0; q < nBlocks; ++q) {
            if (used.count(q)) continue;
            if (bad[s].count(q)) {
                EXPECT_TRUE(untouched(s, q)) << q;
                continue;
            }
            EXPECT_TRUE(content(s, q, 0) == tagPage) << q;
            for (u32 p = 1; p < nPages; ++p) EXPECT_TRUE(erasedPage(s, q, p)) << q << " " << p;
        }
    }
    expectReadBack([&](u32 s, u32 l) {
        return l == 63 ? topGood(s, 0) : l == 62 ? topGood(s, 1) : imageBlock(l) ? inPartition(s, l) : ~0u;
    });
    finish();
}

}  // namespace
