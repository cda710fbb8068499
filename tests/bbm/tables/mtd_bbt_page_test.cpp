// The flash bad-block table page: entries, layouts, descriptor and reader.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "MtdBbtPage.h"

using namespace MtdBbtPage;

namespace {

std::vector<BB_LIST_ENTRY> list(std::initializer_list<UL> blocks) {
    std::vector<BB_LIST_ENTRY> l;
    for (UL b : blocks) l.push_back({b, 0});
    return l;
}

std::vector<UC> page(std::initializer_list<UL> bad, const Layout& layout, UL bytes = 2112, BadCode code = BAD_00) {
    std::vector<UC> p(bytes, 0xFF);
    const auto l = list(bad);
    EXPECT_TRUE(MarkList(p, l.data(), UL(l.size()), layout, code));
    return p;
}

// Page bytes other than 0xFF: offset -> value.
std::map<UL, UC> changed(const std::vector<UC>& p) {
    std::map<UL, UC> m;
    for (UL i = 0; i < p.size(); ++i)
        if (p[i] != 0xFF) m[i] = p[i];
    return m;
}

}  // namespace

TEST(MtdBbtPage, SignaturesAreTheFourLettersAndTheirMirror) {
    EXPECT_EQ(std::vector<UC>(kMainSignature, kMainSignature + 4), (std::vector<UC>{'B', 'b', 't', '0'}));
    EXPECT_EQ(std::vector<UC>(kMirrorSignature, kMirrorSignature + 4), (std::vector<UC>{0x31, 0x74, 0x62, 0x42}));
    EXPECT_EQ(Signature(3), nullptr);
}

// Where each bad block's pair lands, layout by layout; pages worked out by hand.
TEST(MtdBbtPage, EntriesLandWhereEachLayoutPutsThem) {
    struct Case {
        const char* what;
        Layout layout;
        std::initializer_list<UL> bad;
        std::map<UL, UC> expect;
        UL bytes = 4320;
        BadCode code = BAD_00;
    } cases[] = {
        {"no bad block", Plain(), {}, {}},
        {"block 0", Plain(), {0}, {{0, 0xFC}}},
        {"block 7", Plain(), {7}, {{1, 0x3F}}},
        {"blocks 0 and 3", Plain(), {0, 3}, {{0, 0x3C}}},
        {"block 5", Plain(), {5}, {{1, 0xF3}}},
        {"listed twice", Plain(), {5, 5}, {{1, 0xF3}}},
        {"block 3000 plain", Plain(), {3000}, {{750, 0xFC}}},
        {"528-byte sectors: block 2048", Units(512, 16), {2048}, {{528, 0xFC}}},
        {"528-byte sectors: block 4095", Units(512, 16), {4095}, {{1039, 0x3F}}},
        {"528-byte sectors: block 3000", Units(512, 16), {3000}, {{766, 0xFC}}},
        {"528-byte sectors: blocks 5 and 2049", Units(512, 16), {5, 2049}, {{1, 0xF3}, {528, 0xF3}}, 2112},
        {"540-byte units: block 2048", Units(512, 28), {2048}, {{540, 0xFC}}},
        {"540-byte units: block 4095", Units(512, 28), {4095}, {{1051, 0x3F}}},
        {"540-byte units: blocks 4 and 5", Units(512, 28), {4, 5}, {{1, 0xF0}}},
        {"540-byte units: block 4096", Units(512, 28), {4096}, {{1080, 0xFC}}, 4320},
        {"10 code: block 0", Plain(), {0}, {{0, 0xFE}}, 4320, BAD_10},
        {"10 code: block 7", Plain(), {7}, {{1, 0xBF}}, 4320, BAD_10},
        {"callback", [](UL n) { return 100 + 2 * n; }, {4, 9}, {{102, 0xFC}, {104, 0xF3}}},
    };
    for (const Case& c : cases) EXPECT_EQ(changed(page(c.bad, c.layout, c.bytes, c.code)), c.expect) << c.what;
}

TEST(MtdBbtPage, ABlockWithoutAPlaceIsNotWritten) {
    std::vector<UC> p(16, 0xFF);
    auto l = list({3, 64, 70});
    EXPECT_FALSE(MarkList(p, l.data(), 3, Plain()));  // blocks 64 and 70 would be bytes 16 and 17
    EXPECT_EQ(changed(p), (std::map<UL, UC>{{0, 0x3F}}));
    EXPECT_FALSE(MarkBad(p, 1, [](UL) { return kNone; }));
    // Only the blocks of the table's range: blocks 2048 .. 4095 from table byte 0 on.
    std::vector<UC> q(600, 0xFF);
    l = list({5, 2048, 2053, 4096});
    EXPECT_TRUE(MarkList(q, l.data(), UL(l.size()), Units(512, 16), BAD_00, 2048, 2048));
    EXPECT_EQ(changed(q), (std::map<UL, UC>{{0, 0xFC}, {1, 0xF3}}));
}

TEST(MtdBbtPage, DescriptorIsSignatureVersionAndPad) {
    std::vector<UC> p(2112, 0xFF);
    p[519] = 0;
    ASSERT_TRUE(PutDescriptor(p, 512, COPY_MAIN, 2));
    EXPECT_EQ(std::vector<UC>(p.begin() + 512, p.begin() + 520),
              (std::vector<UC>{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(DescriptorAt(p, 512, 1), COPY_MAIN);
    EXPECT_EQ(DescriptorAt(p, 512, 3), 0);  // byte 519 is not 0xFF
    ASSERT_TRUE(PutDescriptor(p, 2059, COPY_MIRROR));
    EXPECT_EQ(std::vector<UC>(p.begin() + 2059, p.begin() + 2064), (std::vector<UC>{0x31, 0x74, 0x62, 0x42, 0x01}));
    EXPECT_EQ(DescriptorAt(p, 2059), COPY_MIRROR);
    p[2063] = 0x02;
    EXPECT_EQ(DescriptorAt(p, 2059), 0);
    EXPECT_EQ(DescriptorAt(p, 2059, 0, 0x02), COPY_MIRROR);
    EXPECT_FALSE(PutDescriptor(p, 2108, COPY_MAIN));  // five bytes do not fit in four
    EXPECT_FALSE(PutDescriptor(p, 0, 0));
    EXPECT_EQ(DescriptorAt(p, 2108), 0);
    EXPECT_EQ(DescriptorAt(p, 5000), 0);
}

// The pair rules: which of the four pairs each reader takes for bad.
TEST(MtdBbtPage, ReaderPairRules) {
    // Byte 0 holds the pairs 00 (block 0), 01 (block 1), 10 (block 2), 11 (block 3): 0b11100100.
    std::vector<UC> p(64, 0xFF);
    p[0] = 0xE4;
    struct Case {
        PairRule rule;
        std::set<UL> bad;
    } cases[] = {{PAIR_00, {0}}, {PAIR_10, {2}}, {PAIR_NOT_11, {0, 1, 2}}};
    for (const Case& c : cases) {
        std::set<UL> got;
        Reader r{Plain(), 64, 256, 0, c.rule};
        Read(p, r, [&](UL b) { got.insert(b); });
        EXPECT_EQ(got, c.bad) << c.rule;
    }
}

TEST(MtdBbtPage, ReaderLeavesTheTablesOwnBlockToItsHook) {
    std::vector<UC> p(2112, 0xFF);
    auto l = list({5, 2049, 4094, 4095});
    MarkList(p, l.data(), UL(l.size()), Units(512, 16));
    struct Case {
        UL block;
        std::set<UL> bad, own;
    } cases[] = {
        {kNone, {5, 2049, 4094, 4095}, {}},
        {4095, {5, 2049, 4094}, {4095}},
        {4093, {5, 2049, 4094, 4095}, {}},
    };
    for (const Case& c : cases) {
        std::set<UL> bad, own;
        Reader r{Units(512, 16), 2048, 4096, 0, PAIR_00, c.block};
        Read(
            p, r, [&](UL b) { bad.insert(b); }, [&](UL b) { own.insert(b); });
        EXPECT_EQ(bad, c.bad) << c.block;
        EXPECT_EQ(own, c.own) << c.block;
    }
}

TEST(MtdBbtPage, ReaderStopsAtTheBlockCountTheTableSizeAndThePageEnd) {
    std::vector<UC> p(32, 0x00);  // every pair bad
    std::set<UL> got;
    Read(p, Reader{Plain(), 1000, 10, 0, PAIR_00}, [&](UL b) { got.insert(b); });
    EXPECT_EQ(got.size(), 10u);  // blocks 0 .. 9: the last byte's pairs for 10 and 11 are not blocks
    EXPECT_EQ(*got.rbegin(), 9u);
    got.clear();
    Read(p, Reader{Plain(), 2, 1000, 0, PAIR_00}, [&](UL b) { got.insert(b); });
    EXPECT_EQ(got.size(), 8u);
    got.clear();
    Read(p, Reader{Plain(), 1000, 1000, 100, PAIR_00}, [&](UL b) { got.insert(b); });
    EXPECT_EQ(got.size(), 128u);  // the page's 32 bytes, blocks 100 .. 227
    EXPECT_EQ(*got.begin(), 100u);
    EXPECT_EQ(*got.rbegin(), 227u);
}
