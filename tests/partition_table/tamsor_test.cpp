// "TAMSOR Multiple Partition style" through the scheme harness: the main and
// mirror tables in 540-byte units (each code worked out by libfec), where
// the two tables land, the selection, the 16-bit swap, the guard over the
// table blocks and the refusals.
#include "PartitionBbtRows.h"
#include "TableTestKit.h"
#include "partition_table/BBMgr_TAMSOR_MPF_BBT2.h"

using namespace testkit;
using namespace tabletest;

namespace {

constexpr UL kId = 0x134;
constexpr const char* kRefusal = "TAMSOR Multiple Partition style supports only 4096 + 224-byte pages.";

// 64 blocks of 4096 + 224-byte pages on 8 bits, or 2048 + 112 words on 16.
Geometry units(UC width = 8, UL blocks = 64) {
    Geometry g = mpftest::small(width == 8 ? 4096 : 2048, width == 8 ? 224 : 112, width, 2);
    g.devBlocks = g.imgBlocks = blocks;
    return g;
}

class Tamsor : public SchemeFixture {
protected:
    SchemeHarness& built(const Geometry& g, const BadSets& bad = {}, std::vector<QmpPart> parts = {}) {
        if (parts.empty())
            parts = g.devBlocks == 4096 ? std::vector<QmpPart>{{0, 99, 80}, {100, 3999, 3000}}
                                        : std::vector<QmpPart>{{0, 31, 20}};
        qmpSettings(host, parts);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(kId)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        return hh;
    }
    // Page 0 of logical block `logical` on socket s, unswapped.
    Bytes table(const Layout& L, int s, UL logical, UC width = 8) {
        Bytes p = handed(L, s, L.translation.at(logical)[size_t(s)], logical, 0);
        if (width == 16)
            for (std::size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
        return p;
    }
};

}  // namespace

TEST_F(Tamsor, RegistryRow) {
    mpftest::expectRegistryRow(kId, "TAMSOR Multiple Partition style", "..\\BBMgr_TAMSOR_MPF_BBT2");
}

// The code on its own: an erased message keeps erased check bytes, the
// descriptor's check is the shortened code's, and libfec agrees.
TEST_F(Tamsor, CodeOfTheUnitsAndTheDescriptor) {
    const Bytes ff(512, 0xFF);
    EXPECT_EQ(tamsorCheck(ff.data(), 512), Bytes(10, 0xFF));
    const Bytes page = tamsorPage({}, true, 4096);
    // Only the descriptor and its code differ from an erased page.
    for (std::size_t i = 0; i < page.size(); ++i)
        if (i < 522 || i > 539) {
            ASSERT_EQ(page[i], 0xFF) << i;
        }
    EXPECT_EQ(Bytes(page.begin() + 522, page.begin() + 530), (Bytes{0x01, 'B', 'b', 't', '0', 0xFF, 0xFF, 0xFF}));
    EXPECT_NE(Bytes(page.begin() + 530, page.begin() + 540), Bytes(10, 0xFF));
    const Bytes mirror = tamsorPage({}, false, 4096);
    EXPECT_NE(Bytes(page.begin() + 530, page.begin() + 540), Bytes(mirror.begin() + 530, mirror.begin() + 540));
}

TEST_F(Tamsor, TablesOnThisPart) {
    struct Case {
        std::set<UL> bad;
        UL main, mirror;
        std::vector<std::pair<UL, u8>> bytes;  // page bytes of the map
    };
    const std::vector<Case> cases{
        {{}, 4095, 4094, {}},
        {{4095}, 4094, 4093, {{1051, 0x3F}}},
        {{4094}, 4095, 4093, {{1051, 0xCF}}},
        {{4093, 4095}, 4094, 4092, {{1051, 0x33}}},
        {{2048}, 4095, 4094, {{540, 0xFC}}},
        {{4, 5}, 4095, 4094, {{1, 0xF0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main * 10000 + c.mirror);
        SchemeHarness& hh = built(mpftest::part4096(), BadSets{{c.bad, {}, {}, {}}});
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        ASSERT_TRUE(L.errors.empty()) << L.errors.front();
        EXPECT_EQ(L.translation.at(4095)[0], c.main);
        EXPECT_EQ(L.translation.at(4094)[0], c.mirror);
        EXPECT_EQ(L.translation.at(4095)[1], 4095u);
        for (bool main : {true, false}) {
            const Bytes got = table(L, 0, main ? 4095 : 4094);
            EXPECT_EQ(firstDiff(got, tamsorPage(c.bad, main, 4096)), "") << main;
            for (auto [at, v] : c.bytes) EXPECT_EQ(got[at], v) << at;
        }
        // Pages 1 on of the table blocks carry the image's pages.
        EXPECT_EQ(L.phys[0].at(c.main).front().pages[1].kind, PageSource::Image);
        EXPECT_EQ(L.phys[0].at(c.main).front().pages[1].imageOffset, (4095ull * 2 + 1) * 4320);
        {
            const auto faults = checkLayout(hh, L, *findRow(kId));
            EXPECT_TRUE(faults.empty()) << faults.front();
        }
    }
}

// The 16-bit part: the same page, every word's two bytes swapped after the codes.
TEST_F(Tamsor, SwappedOnSixteenBits) {
    SchemeHarness& hh = built(units(16), BadSets{{{3, 62}, {}, {}, {}}}, {{0, 31, 20}, {32, 59, 20}});
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors.front();
    EXPECT_EQ(L.translation.at(63)[0], 63u);
    EXPECT_EQ(L.translation.at(62)[0], 61u);
    EXPECT_EQ(firstDiff(table(L, 0, 63, 16), tamsorPage({3, 62}, true, 64)), "");
    EXPECT_EQ(firstDiff(table(L, 0, 62, 16), tamsorPage({3, 62}, false, 64)), "");
    EXPECT_EQ(handed(L, 0, 63, 63, 0)[1], 0x3F);  // byte 0 (blocks 0 to 3) as the part holds it
    mpftest::expectDescriptor(*h->scheme(), 224, {{0, 1}});
}

TEST_F(Tamsor, SelectionBetweenImageAreas) {
    built(units(), BadSets(), {{10, 29, 15}, {30, 49, 15}});
    for (UL b = 0; b < 64; ++b)
        EXPECT_EQ(host.selected(1, b), (b >= 10 && b < 25) || (b >= 30 && b < 45) || b >= 62) << b;
}

// One partition from block 0: everything behind its image deselected, then the two table blocks selected.
TEST_F(Tamsor, SelectionOfOnePartition) {
    built(units(), BadSets(), {{0, 63, 10}});
    for (UL b = 0; b < 64; ++b) EXPECT_EQ(host.selected(1, b), b < 10 || b >= 62) << b;
}

// Image blocks pushed onto a socket's table block fail that socket only.
TEST_F(Tamsor, ImageOnATableBlockFailsTheSocket) {
    SchemeHarness& hh = built(units(), BadSets{{{}, {40}, {}, {}}}, {{0, 63, 62}});
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x2);  // logical 61 lands on 62, the mirror of socket index 1
    {
        const auto faults = checkLayout(hh, hh.program(), *findRow(kId));
        EXPECT_TRUE(faults.empty()) << faults.front();
    }
}

TEST_F(Tamsor, MarkDescriptor) {
    built(units());
    mpftest::expectDescriptor(*h->scheme(), 224, {{0, 3}});
    host.setValue("Special BB Mark Valid", 1);
    host.setValue("Bad Block Marker Offset", 7);
    built(units());
    mpftest::expectDescriptor(*h->scheme(), 224, {{0, 3}, {7, 3}});
    host.setValue("Bad Block Marker Offset", 223);  // the end entry
    qmpSettings(host, {{0, 9, 8}});
    EXPECT_FALSE(harness(units()).build(kId));
    EXPECT_EQ(host.errors().back().code, 553u);
}

TEST_F(Tamsor, Refusals) {
    struct Case {
        const char* name;
        Geometry g;
        std::vector<QmpPart> parts;
        const char* message;
    };
    const std::vector<Case> cases{
        {"2048 + 64-byte pages", page2k(64), {{0, 9, 8}}, kRefusal},
        {"512 + 16-byte pages", mpftest::small(512, 16, 8), {{0, 9, 8}}, kRefusal},
        {"4096 + 128-byte pages", mpftest::small(4096, 128, 8), {{0, 9, 8}}, kRefusal},
        {"end past the device", units(), {{0, 65, 8}}, "Partition End Address exceeds device size."},
        {"image short of the device",
         [] {
             Geometry g = units();
             g.imgBlocks = 62;
             return g;
         }(),
         {{0, 31, 20}},
         "TAMSOR Multiple Partition style needs an image as large as the device."},
        {"partition 1 unused", units(), {{0xFFFFFFFF, 0xFFFFFFFF, 0}, {10, 19, 8}}, nullptr},
        {"out of order", units(), {{20, 29, 8}, {0, 9, 8}}, nullptr},
        {"image past the device", units(), {{50, 63, 20}}, nullptr},
        {"End before Start",
         units(),
         {{0, 4, 2}, {5, 8, 2}, {9, 7, 3}},
         "Partition 2 ends (block 7) before it starts (block 9)."},
        {"Length above the size",
         units(),
         {{0, 9, 8}, {10, 19, 11}},
         "Partition 1 Length (11 blocks) exceeds its size (10 blocks)."},
        {"overlapping partitions", units(), {{0, 9, 5}, {5, 19, 5}}, "Partition 1 overlaps partition 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qmpSettings(host, c.parts);
        EXPECT_FALSE(harness(c.g).build(kId));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        if (c.message) {
            EXPECT_EQ(host.errors().back().message, c.message);
        }
    }
}

TEST_F(Tamsor, NothingLeftWithTheHost) {
    SchemeHarness& hh = built(units(), BadSets{{{5}, {}, {}, {}}}, {{0, 31, 20}});
    ASSERT_EQ(hh.powerUp(), 0);
    mpftest::expectDestroyedWithTraces(hh, {"BBMgr_TAMSOR_MPF_BBT2: dtor\n", "BBMgr_Qualcomm: dtor\n"});
}
