// "ST Skip Bad Blocks" (0x11D): the table blocks in the two highest good
// blocks, the stored signature pages, the coded table page, the pages handed
// out, the read-back with its mixed case, and the guard of the data area.
#include <string>
#include <vector>

#include "../partition/MpfTestKit.h"
#include "BbtSkipRef.h"
#include "skip_table/BBMgr_ST_SKIP_BBT.h"

using namespace testkit;

namespace {

constexpr UL kId = 0x11D;

using bbtref::Handed;
using bbtref::Sets;

// 64 blocks of four 2048 + 64-byte pages, six bad blocks allowed: mirror 58,
// main 59; the image ends with them.
Geometry small() {
    Geometry g;
    g.devBlocks = 64;
    g.imgBlocks = 60;
    g.maxBadBlks = 6;
    return g;
}

class StSkipBbt : public SchemeFixture {
protected:
    SchemeHarness& built(const Geometry& g, const BadSets& bad = BadSets()) {
        SchemeHarness& hh = harness(g);
        hh.bad = bad;
        EXPECT_TRUE(hh.build(kId));
        return hh;
    }
    BBMgr_ST_SKIP_BBT& st() { return *static_cast<BBMgr_ST_SKIP_BBT*>(h->scheme()); }
};

}  // namespace

TEST_F(StSkipBbt, RegistryRowAndDestructorTraces) {
    mpftest::expectRegistryRow(kId, "ST Skip Bad Blocks", "..\\BBMgr_ST_SKIP_BBT");
    SchemeHarness& hh = built(small());
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(st().GetBadBlockMarkOffset(), 0u);
    mpftest::expectDestroyed(hh, "BBMgr_ST_SKIP_BBT: dtor\n", "BBMgr_Skip: dtor\n");
}

TEST_F(StSkipBbt, TableBlocksOnThePartAndTheTableRoomRule) {
    SchemeHarness& hh = built(mpftest::part4096(80));
    EXPECT_EQ(st().m_BbtBlockMirror, 4016u);
    EXPECT_EQ(st().m_BbtBlockMain, 4017u);
    EXPECT_EQ(st().NumBlocksProgGet(), 4018u);
    EXPECT_EQ(st().NumBlocksReadGet(), 4018u);
    EXPECT_TRUE(host.selected(1, 4016) && host.selected(1, 4017));
    struct Case {
        std::set<UL> bad;
        UL main, mirror;
    } cases[] = {{{}, 4095, 4094}, {{4095}, 4094, 4093}, {{4094}, 4095, 4093}, {{4093, 4095}, 4094, 4092}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bad));
        hh.bad = Sets(c.bad);
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), 0);
        EXPECT_EQ(st().m_location_main[0], c.main);
        EXPECT_EQ(st().m_location_mirror[0], c.mirror);
        EXPECT_EQ((*hh.translate(4017))[0], c.main);
        EXPECT_EQ((*hh.translate(4016))[0], c.mirror);
        EXPECT_EQ((*hh.translate(4017))[1], 4095u);
    }
    // Three of the last four blocks bad: that socket fails, the others go on.
    hh.bad = Sets({}, {4092, 4093, 4095});
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x2);
    EXPECT_TRUE(host.logContains("Can't find the block for bad block table in the last 4 blocks on SKT 3. \n"));
    const auto v = host.socketVerdict(1);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->op, AlgorithmTypes::READ);
    EXPECT_EQ(v->address, 0u);
}

// The signature pages as stored: the fixed bytes, each sector a codeword of
// the BCH-18 code once the nibble stored in its field's last byte is cleared.
TEST_F(StSkipBbt, SignaturePagesAsStored) {
    built(small());
    for (int copy : {MtdBbtPage::COPY_MAIN, MtdBbtPage::COPY_MIRROR}) {
        SCOPED_TRACE(copy);
        const bool main = copy == MtdBbtPage::COPY_MAIN;
        std::vector<u8> p(main ? st().m_bBBT_main_sig.get() : st().m_bBBT_mirror_sig.get(),
                          (main ? st().m_bBBT_main_sig.get() : st().m_bBBT_mirror_sig.get()) + 2112);
        std::vector<u8> head(1024, 0xFF);
        const std::string text = std::string(main ? "Bbt0" : "1tbB") + "\x01\xFF\xFF\xFF" + std::string(8, '\x10') +
                                 "    STMicroelectronics U-Boot (stm24_0120)";
        std::copy(text.begin(), text.end(), head.begin());
        head[58] = 0x00;
        EXPECT_EQ(std::vector<u8>(p.begin(), p.begin() + 1024), head);
        EXPECT_EQ(p[1055], main ? 0x59 : 0x05);
        EXPECT_EQ(p[2111], 0x30);
        EXPECT_EQ(std::vector<u8>(p.begin() + 1056, p.begin() + 2080), std::vector<u8>(1024, 0xFF));
        p[1055] &= 0x0F;
        p[2111] &= 0x0F;
        EXPECT_TRUE(bbtref::IsBch18Codeword(&p[0], &p[1024]));
        EXPECT_TRUE(bbtref::IsBch18Codeword(&p[1056], &p[2080]));
        EXPECT_EQ(std::vector<u8>(p.begin() + 2080, p.end()), bbtref::ErasedEcc());
    }
}

TEST_F(StSkipBbt, TablePagesAreTheCodedBitMap) {
    SchemeHarness& hh = built(small(), Sets({}, {5, 58}));
    ASSERT_EQ(hh.powerUp(), 0);
    // No bad block: an erased sector and its code, twice.
    const std::vector<u8> ff(1024, 0xFF);
    EXPECT_EQ(std::vector<u8>(st().m_TablePage_p[0].get(), st().m_TablePage_p[0].get() + 2112),
              bbtref::Sectors(ff, bbtref::ErasedEcc(), ff, bbtref::ErasedEcc()));
    const UC* p = st().m_TablePage_p[1].get();
    std::vector<u8> map(p, p + 1024);
    EXPECT_EQ(map, [] {
        std::vector<u8> m = bbtref::BitMap({5, 58}, 16);
        m.resize(1024, 0xFF);
        return m;
    }());
    EXPECT_TRUE(bbtref::IsBch18Codeword(p, p + 1024));
}

TEST_F(StSkipBbt, TableBlocksGetTheTablePageAndTheSignatureOnly) {
    SchemeHarness& hh = built(small(), Sets({63}));
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors.front();
    EXPECT_EQ(L.walked, 60u);
    for (int s : {0, 1}) {
        const UL main = s == 0 ? 62 : 63, mirror = main - 1;
        EXPECT_EQ(L.translation.at(59)[s], main);
        EXPECT_EQ(L.translation.at(58)[s], mirror);
        for (UL t : {58u, 59u}) {
            const PageSource* p0 = Handed(L, s, t, 0);
            ASSERT_TRUE(p0);
            EXPECT_EQ(p0->kind, PageSource::Generated);
            EXPECT_EQ(std::vector<u8>(p0->bytes.begin(), p0->bytes.begin() + 16),
                      bbtref::BitMap(s == 0 ? std::set<UL>{63} : std::set<UL>{}, 16));
            EXPECT_EQ(Handed(L, s, t, 1)->kind, PageSource::None);
            EXPECT_EQ(Handed(L, s, t, 2)->kind, PageSource::None);
            const PageSource* sig = Handed(L, s, t, 3);
            EXPECT_EQ(sig->kind, PageSource::Generated);
            EXPECT_EQ(std::string(sig->bytes.begin(), sig->bytes.begin() + 4), t == 59 ? "Bbt0" : "1tbB");
        }
        EXPECT_EQ(Handed(L, s, 57, 1)->kind, PageSource::Image);
    }
    // The pre-program step names the main copy.
    UL phys[MAX_SOCKET_NUM] = {};
    EXPECT_EQ(st().GetNumBlocksPreProg(), 1u);
    EXPECT_EQ(st().GetPreProgBlock(0, phys), 59);
    EXPECT_EQ(phys[0], 62u);
    EXPECT_EQ(phys[1], 63u);
    EXPECT_TRUE(host.logContains("PreProgram (BB-table) Block # 63 "));
}

// An image that ends before the main copy: its request ends in error 40.
TEST_F(StSkipBbt, AShortImageEndsThePreProgramRequestInError40) {
    Geometry g = small();
    g.imgBlocks = 59;
    SchemeHarness& hh = built(g);
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(st().NumBlocksProgGet(), 59u);
    std::vector<u8> block(4 * 2112, 0xFF);
    ImagePageInfo w{};
    w.beg_data_p = block.data();
    w.end_data_p = block.data() + block.size() - 1;
    w.beg_data_offset = 59 * 4 * 2112;
    BadBlockMgr::DATA_MODE_E mode;
    UC* buf[MAX_SOCKET_NUM] = {};
    EXPECT_FALSE(host.callVoid([&] { st().PageDataGet(59, 0, mode, buf, w); }));
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 40u);
}

// Data blocks pushed onto a table block by bad blocks fail that socket.
TEST_F(StSkipBbt, ADataBlockOnATableBlockFailsTheSocket) {
    SchemeHarness& hh = built(small(), Sets({1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(hh.powerUp(), 0);
    // Data block 57 lands on block 63, the main copy's block.
    EXPECT_EQ(hh.failedMask(), 0x1);
}

class StSkipBbtReadback : public StSkipBbt {
protected:
    // The first job on fresh parts, then the parts carry the tables.
    SchemeHarness& programmed() {
        SchemeHarness& hh = built(small(), original);
        hh.keepParts = true;
        EXPECT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        EXPECT_TRUE(L.errors.empty());
        return hh;
    }
    BadSets original = Sets({7, 62}, {}, {33}, {61, 63});
};

TEST_F(StSkipBbtReadback, ReprogrammedPartsGiveTheirTablesBack) {
    SchemeHarness& hh = programmed();
    hh.bad = {};
    hh.detection = 1;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.listedBad(), original);
    EXPECT_EQ(hh.failedMask(), 0);
    const std::vector<std::array<int, 3>> asked{{0, 63, 0}, {1, 63, 3}, {2, 62, 0}, {3, 62, 3},
                                                {4, 61, 0}, {5, 61, 3}, {6, 60, 0}, {7, 60, 3}};
    EXPECT_EQ(hh.tableQueries, asked);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(st().m_FoundTableInDevice[s], 1) << s;
}

// A pair read as 01 or 10 leaves its block good.
TEST_F(StSkipBbtReadback, OnlyPairs00MarkABlockBad) {
    SchemeHarness& hh = programmed();
    std::vector<u8> p0 = hh.partPage(0, 63, 0);
    p0[2] = 0xDE;  // block 8 reads 10, block 10 reads 01
    hh.putPage(0, 63, 0, p0);
    hh.bad = {};
    hh.detection = 1;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.listedBad(), original);
}

// A mirror copy is never taken: that part counts as fresh, and the
// programmed ones fail as program failures.
TEST_F(StSkipBbtReadback, AMirrorCopyAloneIsAFreshPart) {
    SchemeHarness& hh = programmed();
    const std::vector<u8> m0 = hh.partPage(2, 62, 0), m3 = hh.partPage(2, 62, 3);
    hh.erasePart(2);
    hh.putPage(2, 63, 0, m0);
    hh.putPage(2, 63, 3, m3);
    hh.bad = Sets({}, {}, {33});
    hh.detection = 2;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(st().m_FoundTableInDevice[2], 0);
    EXPECT_EQ(hh.failedMask(), 0xB);
    const auto v = host.socketVerdict(0);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->op, AlgorithmTypes::PROGRAM);
    EXPECT_EQ(v->mask, 0xBu);
    EXPECT_EQ(v->address, 0u);
    EXPECT_TRUE(host.logContains("BYTE 11 will to disable re-program ones\n"));
    EXPECT_EQ(hh.listedBad()[2], std::set<UL>{33});
}

TEST_F(StSkipBbtReadback, ThreeProgrammedPartsAndOneFreshOne) {
    SchemeHarness& hh = programmed();
    hh.erasePart(3);
    hh.bad = Sets({}, {}, {}, {61, 63});
    hh.detection = 2;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x7);
    EXPECT_EQ(host.socketVerdict(0)->op, AlgorithmTypes::PROGRAM);
    EXPECT_FALSE(host.socketVerdict(3));
    EXPECT_EQ(hh.listedBad()[3], (std::set<UL>{61, 63}));
}
