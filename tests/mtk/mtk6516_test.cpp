// "MTK Android Nand Writer 6516" (0xEE) through the scheme harness: the extra
// logical block on the last block of every socket, its marker, erased and
// bad-block list pages byte for byte (x8 and x16), the sockets whose skipped
// blocks reach the last block or whose last block is bad, the refusals.
#include <gtest/gtest.h>

#include "LayoutChecker.h"
#include "MtkLayout.h"

using namespace testkit;
using Bytes = std::vector<u8>;

namespace {

Geometry geo(UL pages = 8, UC width = 8) {
    Geometry g;
    g.devBlocks = 64;
    g.maxBadBlks = 6;
    g.imgBlocks = 59;  // the skipped area and the re-mark block
    g.pagesPerBlk = pages;
    g.dataWidth = width;
    if (width == 16) g.mainWords = 1024, g.spareWords = 32;  // 2048 + 64 bytes
    return g;
}

class Mtk6516 : public SchemeFixture {
protected:
    bool build(const Geometry& g = geo()) {
        SchemeHarness::setActive(0xF);
        harness(g);
        host.setImage(h->editedImage());
        return h->build(0xEE);
    }
    std::string lastError() const { return host.errors().empty() ? "no error" : host.errors().back().message; }
    // The page socket s received on its last block.
    Bytes remark(const Layout& L, int s, UL page) {
        const auto it = L.phys[size_t(s)].find(h->geo.devBlocks - 1);
        if (it == L.phys[size_t(s)].end() || it->second.empty()) return {};
        return it->second.back().pages[page].bytes;
    }
};

TEST_F(Mtk6516, TheExtraBlockFollowsTheSkippedAreaAndLandsOnTheLastBlock) {
    Geometry g = geo(4);
    g.devBlocks = 4096, g.maxBadBlks = 80, g.imgBlocks = 4096;
    SchemeHarness::setActive(0xF);
    harness(g);
    ASSERT_TRUE(h->build(0xEE)) << lastError();
    EXPECT_EQ(h->scheme()->NumBlocksProgGet(), 4017u);
    EXPECT_EQ(h->scheme()->NumBlocksReadGet(), 4017u);
    EXPECT_EQ(h->scheme()->NeedBBMStyleErase(), 1);
    EXPECT_TRUE(host.selected(1, 4016));
    const auto t = h->translate(4016);
    ASSERT_TRUE(t);
    for (int s = 0; s < 4; ++s) EXPECT_EQ((*t)[size_t(s)], 4095u);
}

TEST_F(Mtk6516, TheReMarkPagesByteForByte) {
    ASSERT_TRUE(build()) << lastError();
    h->bad = BadSets{{{7, 30}, {}, {2}, {}}};
    ASSERT_EQ(h->powerUp(), 0) << lastError();
    const Layout L = h->program();
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        for (UL p = 0; p < 8; ++p) {
            Bytes want(2112, 0xFF);
            if (p == 0 || p == 1 || p == 4 || p == 6) {
                const char* mark = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
                for (int i = 0; i < 41; ++i) want[size_t(i)] = u8(mark[i]);
                want[2048 + 48] = 0;  // no "BB: mark position": 24
            } else if (p == 7) {
                std::fill(want.begin(), want.end(), 0);
                if (s == 0) want[3] = 7, want[7] = 30;
                if (s == 2) want[3] = 2;
            }
            EXPECT_EQ(remark(L, s, p), want) << "page " << p;
        }
    }
    EXPECT_EQ(L.translation.at(58), (std::array<UL, 4>{63, 63, 63, 63}));
    EXPECT_EQ(L.translation.at(57), (std::array<UL, 4>{59, 57, 58, 57}));
}

TEST_F(Mtk6516, TheListIsBigEndianAndTheMarkPositionIsTheSetting) {
    host.setValue("BB: mark position", 5);
    ASSERT_TRUE(build(geo(4))) << lastError();
    h->bad = BadSets{{{}, {7, 30}, {}, {}}};
    ASSERT_EQ(h->powerUp(), 0) << lastError();
    const Layout L = h->program();
    const Bytes list = remark(L, 1, 3);
    ASSERT_EQ(list.size(), 2112u);
    EXPECT_EQ(Bytes(list.begin(), list.begin() + 9), (Bytes{0, 0, 0, 7, 0, 0, 0, 30, 0}));
    const Bytes m = remark(L, 0, 0);
    ASSERT_EQ(m.size(), 2112u);
    EXPECT_EQ(m[2048 + 10], 0);
    EXPECT_EQ(m[2048 + 48], 0xFF);
    EXPECT_EQ(remark(L, 0, 3), Bytes(2112, 0));
    EXPECT_EQ(remark(L, 0, 1), remark(L, 0, 0));
    EXPECT_EQ(remark(L, 0, 2), remark(L, 0, 0));  // P - 2
}

TEST_F(Mtk6516, OnASixteenBitBusTheMarkIsExchangedInPairs) {
    ASSERT_TRUE(build(geo(8, 16))) << lastError();
    h->bad = BadSets{{{0x0102}, {}, {}, {}}};
    ASSERT_EQ(h->powerUp(), 0) << lastError();
    const Layout L = h->program();
    const Bytes m = remark(L, 1, 0);
    ASSERT_EQ(m.size(), 2112u);
    EXPECT_EQ(Bytes(m.begin(), m.begin() + 4), (Bytes{'E', 'R', 'M', '-'}));
    EXPECT_EQ(m[39], '!');
    EXPECT_EQ(m[40], 0xFF);  // the terminating zero, exchanged with byte 41
    EXPECT_EQ(m[41], 0x00);
    EXPECT_EQ(m[2048 + 48], 0);
    EXPECT_EQ(remark(L, 1, 2), Bytes(2112, 0xFF));
    EXPECT_EQ(remark(L, 1, 7), Bytes(2112, 0));
}

TEST_F(Mtk6516, ASocketWhoseSkipReachesTheLastBlockOrWhoseLastBlockIsBadFailsAndTheOthersAreServed) {
    ASSERT_TRUE(build()) << lastError();
    // Socket index 1: six bad blocks below the top, so logical 57 reaches 63;
    // socket index 2: block 63 bad.
    h->bad = BadSets{{{3}, {1, 2, 3, 4, 5, 6}, {63}, {}}};
    h->powerUp();
    EXPECT_EQ(h->failedMask(), 0x6);
    for (int s : {1, 2}) {
        const auto v = host.socketVerdict(s);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->op, AlgorithmTypes::READ);
    }
    EXPECT_TRUE(host.logContains("Block 57 lands on the table block 63 on DUT3\n"));
    EXPECT_TRUE(host.logContains("The re-mark block 63 is bad on DUT2\n"));
    const Layout L = h->program();
    EXPECT_EQ(remark(L, 0, 7)[3], 3);
    EXPECT_EQ(L.translation.at(57)[0], 58u);
}

TEST_F(Mtk6516, ATranslationBeyondThePartRaises40OnAnInactiveSocketToo) {
    ASSERT_TRUE(build()) << lastError();
    h->bad = BadSets{{{}, {}, {}, {61, 62}}};
    ASSERT_EQ(h->powerUp(), 0) << lastError();
    EXPECT_EQ(h->translate(61).value()[3], 63u);
    SchemeHarness::setActive(0x7);
    EXPECT_FALSE(h->translate(62));  // 64 on socket index 3, now out of the job
    EXPECT_EQ(host.errors().back().code, 40u);
}

TEST_F(Mtk6516, ASocketWithTooManyBadBlocksFailsAndTakesNoBlock) {
    ASSERT_TRUE(build()) << lastError();
    h->bad = BadSets{{{}, {1, 2, 3, 4, 5, 6, 7}, {}, {}}};
    h->powerUp();
    EXPECT_EQ(h->failedMask(), 0x2);
    for (UL b = 0; b < 58; ++b) {
        const auto t = h->translate(b);  // the failed socket raises nothing
        ASSERT_TRUE(t) << b << " " << lastError();
        EXPECT_EQ((*t)[0], b);
    }
}

struct Refused {
    const char* name;
    Geometry g;
    long long pos;  // < 0: not given
    const char* message;
};

TEST_F(Mtk6516, Refusals) {
    Geometry shortImage = geo();
    shortImage.imgBlocks = 58;
    Geometry many = geo(4);
    many.devBlocks = 70000, many.maxBadBlks = 4, many.imgBlocks = 70000;
    const Refused cases[] = {
        {"image ends before the re-mark block", shortImage, -1, "The image does not reach the re-mark block"},
        {"mark byte beyond the page", geo(), 32, "BB: mark position lies beyond the page"},
        {"more than 65535 logical blocks", many, -1, "Too many logical blocks for this BBM"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pos >= 0) host.setValue("BB: mark position", u32(c.pos));
        SchemeHarness::setActive(0xF);
        harness(c.g);
        EXPECT_FALSE(h->build(0xEE));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
        host.setValue("BB: mark position", 0x0FFFFFFF);
    }
    host.setValue("BB: mark position", 31);  // 2048 + 62: the last but one byte
    harness(geo());
    EXPECT_TRUE(h->build(0xEE)) << lastError();
}

}  // namespace
