// "Multiple Partition Uboot" through the scheme harness on 2048 + 64-byte
// pages of an 8-bit part.
#include <cstring>

#include "MtdTableRows.h"
#include "TableTestKit.h"
#include "partition_table/BBMgr_MPF_Uboot.h"

using namespace testkit;
using namespace tabletest;
using mpftest::setParts;

namespace {

constexpr UL kUboot = 0xB8;
constexpr const char* kRefusal = "Multiple Partition Uboot supports only 8-bit parts of 2048 + 64-byte pages.";

class Uboot : public SchemeFixture {
protected:
    SchemeHarness& built(const Geometry& g, const BadSets& bad = {}) {
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(kUboot)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        return hh;
    }
    BBMgr_MPF_Uboot& scheme() { return *static_cast<BBMgr_MPF_Uboot*>(h->scheme()); }
};

// The page as the scheme should build it: the sector-interleaved layout of
// the map, the descriptor at 512 .. 518, and the code of every sector worked
// out by libfec.
Bytes expectedTable(bool main, std::initializer_list<std::pair<UL, u8>> bytes) {
    Bytes want(2112, 0xFF);
    for (auto [at, v] : bytes) want[at] = v;
    const Bytes d = descriptor(main);
    std::copy(d.begin(), d.end(), want.begin() + 512);
    for (UL s = 0; s < 4; ++s) {
        const Bytes e = rs9Check(&want[528 * s]);
        std::copy(e.begin(), e.end(), want.begin() + std::ptrdiff_t(528 * s + 519));
    }
    return want;
}

}  // namespace

TEST_F(Uboot, RegistryRow) { mpftest::expectRegistryRow(kUboot, "Multiple Partition Uboot", "..\\BBMgr_MPF_Uboot"); }

// Bad blocks 5 and 2049: table byte 1 at page byte 1, table byte 512 in sector 1 at 528.
TEST_F(Uboot, TablePagesAreTheSocketsMapInSectorsWithTheirCodes) {
    setParts(host, {{0, 99, 80}});
    SchemeHarness& hh = built(page2k(4096), BadSets{{{5, 2049}, {}, {}, {}}});
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors.front();
    EXPECT_EQ(handed(L, 0, 4095, 4095, 0), expectedTable(true, {{1, 0xF3}, {528, 0xF3}}));
    EXPECT_EQ(handed(L, 0, 4094, 4094, 0), expectedTable(false, {{1, 0xF3}, {528, 0xF3}}));
    // A socket without bad blocks: only the descriptor and the codes differ from an erased page.
    EXPECT_EQ(handed(L, 1, 4095, 4095, 0), expectedTable(true, {}));
    // Both table blocks are selected and translate to themselves.
    for (UL b : {4094u, 4095u}) {
        EXPECT_TRUE(host.selected(1, b));
        EXPECT_EQ(*hh.translate(b), (std::array<UL, 4>{b, b, b, b}));
    }
    EXPECT_EQ(L.translation.at(6), (std::array<UL, 4>{7, 6, 6, 6}));
}

TEST_F(Uboot, OtherPagesOfTheTableBlocksAreErasedPages) {
    setParts(host, {{0, 9, 8}});
    SchemeHarness& hh = built(page2k(64, 8, 8), BadSets{{{3}, {}, {}, {}}});
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    for (UL b : {62u, 63u})
        for (UL p = 1; p < 8; ++p) EXPECT_EQ(handed(L, 0, b, b, p), Bytes(2112, 0xFF)) << b << " " << p;
    // The blocks between the partition and the tables are not written.
    for (UL b = 10; b < 62; ++b) EXPECT_FALSE(host.selected(1, b)) << b;
}

// The build steps one by one on a page of the part's plain layout.
TEST_F(Uboot, GenerateThenCodeThenRearrange) {
    setParts(host, {{0, 9, 8}});
    built(page2k(64));
    BBMgr_MPF_Uboot& u = scheme();
    Bytes page(2112, 0);
    const BB_LIST_ENTRY list[] = {{0, 0}, {7, 0}, {7, 0}};
    u.GenerateBBTable(1, page.data(), list, 3);
    Bytes want(2112, 0xFF);
    want[0] = 0xFC;  // block 0: bits 0 and 1
    want[1] = 0x3F;  // block 7: bits 6 and 7, cleared twice
    const Bytes d = descriptor(true);
    std::copy(d.begin(), d.end(), want.begin() + 2048);
    want[2048 + 7] = 0x00;
    EXPECT_EQ(page, want);
    u.GenerateBBTable(3, page.data(), list, 0);  // no descriptor for other copies
    EXPECT_EQ(page, Bytes(2112, 0xFF));
    // Chunk c's sector image: main 512c .. 512c + 511, then spare 16c .. 16c + 6.
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = u8(i * 7 + i / 256);
    const Bytes plain = page;
    u8 sector[519];
    u.PopulateSubPageBuffer(2, page.data(), sector);
    EXPECT_TRUE(std::equal(sector, sector + 512, plain.begin() + 1024));
    EXPECT_TRUE(std::equal(sector + 512, sector + 519, plain.begin() + 2048 + 32));
    u.RearrangePageBuffer(page.data());
    for (UL s = 0; s < 4; ++s) {
        EXPECT_TRUE(std::equal(page.begin() + 528 * s, page.begin() + 528 * s + 512, plain.begin() + 512 * s)) << s;
        EXPECT_TRUE(
            std::equal(page.begin() + 528 * s + 512, page.begin() + 528 * s + 528, plain.begin() + 2048 + 16 * s))
            << s;
    }
}

// A block is bad when page bytes 512, 517 and 2048 of its page 0 all differ
// from 0xFF, or when its factory mark (byte 2048 of page 0) reads 0x00.
TEST_F(Uboot, PageCheckMarksABlockBadWhenAllThreeBytesDifferOrTheFactoryMarkIsSet) {
    struct Case {
        UL block;
        std::vector<UL> zero;  // page bytes set to 0x00
        bool bad;
    };
    const std::vector<Case> cases{
        {10, {512, 517, 2048}, true}, {11, {512, 517}, false}, {12, {512, 2048}, true},
        {13, {517, 2048}, true},      {14, {2048}, true},      {15, {0, 511, 513, 2049, 2111}, false},
    };
    setParts(host, {{0, 39, 30}});
    SchemeHarness& hh = built(page2k(64));
    hh.detection = 1;
    for (const Case& c : cases) {
        Bytes p(2112, 0xFF);
        for (UL at : c.zero) p[at] = 0x00;
        hh.putPage(2, c.block, 0, p);
        hh.putPage(1, c.block, 1, p);  // only page 0 is checked
    }
    Bytes partly(2112, 0xFF);
    partly[512] = partly[517] = partly[2048] = 0x7F;  // differs in one bit each
    hh.putPage(3, 20, 0, partly);
    hh.bad[0] = {30};  // a factory bad block: 0x00 at byte 2048 only
    ASSERT_EQ(hh.powerUp(), 0);
    BadSets want;
    for (const Case& c : cases)
        if (c.bad) want[2].insert(c.block);
    want[3] = {20};
    want[0] = {30};
    EXPECT_EQ(hh.listedBad(), want);
    // The scan asked for page 0 of every block, twice.
    EXPECT_EQ(scheme().BB_MarkGetNumPages(5), 2);
    int page = 1;
    Bytes data(2112 * 2), mask(2112 * 2);
    scheme().BB_MarkQueryPage(1, 5, page, reinterpret_cast<US*>(data.data()), reinterpret_cast<US*>(mask.data()));
    EXPECT_EQ(page, 0);
}

TEST_F(Uboot, BadBlockInTheLastFourBlocksFailsTheSocket) {
    setParts(host, {{0, 39, 30}});
    SchemeHarness& hh = built(page2k(64), BadSets{{{}, {61}, {59}, {}}});
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x2);
    expectVerdict(host, 1, AlgorithmTypes::BB_SCAN, 0, 0);
    EXPECT_TRUE(host.logContains("Device failed due to bad block in table area: skt:1 blkNum:61"));
}

// A partition whose skipped blocks reach a table block would lose a page there.
TEST_F(Uboot, ImageBlockPushedOntoATableBlockFailsTheSocket) {
    setParts(host, {{40, 63, 22}});
    SchemeHarness& hh = built(page2k(64), BadSets{{{41}, {}, {}, {}}});
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x1);  // logical 61 lands on 62
}

TEST_F(Uboot, TableSizeLimitIsOnePagesMainArea) {
    for (auto [blocks, ok] : {std::pair{8192u, true}, std::pair{8196u, false}}) {
        SCOPED_TRACE(blocks);
        setParts(host, {{0, 9, 8}});
        SchemeHarness& hh = harness(page2k(blocks, 8, 1));
        EXPECT_EQ(hh.build(kUboot), ok);
        if (!ok) {
            EXPECT_EQ(host.errors().back().code, 553u);
            EXPECT_EQ(host.errors().back().message,
                      "Bad block manager does not support creating tables larger than 1 page.");
        }
    }
}

TEST_F(Uboot, OtherPagesAndSixteenBitPartsAreRefused) {
    for (const Geometry& g :
         {partGeometry(), page2k(64, 16), mpftest::small(512, 16, 8), mpftest::small(2048, 128, 8)}) {
        SCOPED_TRACE(g.mainWords);
        setParts(host, {{0, 9, 8}});
        SchemeHarness& hh = harness(g);
        EXPECT_FALSE(hh.build(kUboot));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, kRefusal);
    }
}

TEST_F(Uboot, TheRowsTableCheckSeesAWrongMap) {
    setParts(host, {{0, 39, 30}});
    SchemeHarness& hh = built(page2k(64), BadSets{{{5}, {}, {}, {}}});
    ASSERT_EQ(hh.powerUp(), 0);
    Layout L = hh.program();
    std::vector<std::string> faults;
    mtdTables(kUboot, hh, L, faults);
    EXPECT_TRUE(faults.empty()) << faults.front();
    for (auto& w : L.phys[0].at(63)) w.pages[0].bytes[1] = 0xFF;  // block 5 no longer listed
    mtdTables(kUboot, hh, L, faults);
    EXPECT_FALSE(faults.empty());
}

TEST_F(Uboot, NothingIsLeftWithTheHost) {
    setParts(host, {{0, 9, 8}});
    SchemeHarness& hh = built(page2k(64));
    ASSERT_EQ(hh.powerUp(), 0);
    mpftest::expectDestroyedWithTraces(hh, {"BBMgr_GenericMPF: dtor"});
}
