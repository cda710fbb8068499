// "Generic MPF NFC BBT ECC" and "MPF DavinCi with Bbt" through the scheme
// harness: their table pages on 2048 + 64-byte pages of both widths, no
// table block programmed first and none read back, their trace and their
// refusal of other pages.
#include <algorithm>
#include <string>

#include "TableTestKit.h"
#include "partition_table/BBMgr_MPF_MECC.h"

using namespace testkit;
using namespace tabletest;
using mpftest::setParts;

namespace {

constexpr UL kNfc = 0x130, kDaVinci = 0x13E;
constexpr const char* kRefusal = "The bad block table is written on 2048 + 64-byte pages only.";

void swapWords(Bytes& p) {
    for (std::size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
}

// The NFC page: the map bytes given, the signature at 2059 and the version at 2063.
Bytes nfcPage(bool main, std::initializer_list<std::pair<UL, u8>> bytes, bool swap) {
    Bytes want(2112, 0xFF);
    for (auto [at, v] : bytes) want[at] = v;
    const Bytes d = descriptor(main);
    std::copy(d.begin(), d.begin() + 5, want.begin() + 2059);
    if (swap) swapWords(want);
    return want;
}

// The DaVinci page: the image's page with the pairs of `bad` cleared, swapped
// on 16-bit parts, then libfec's ten check bytes of every 512 bytes at 2054 + 16r.
Bytes daVinciPage(Bytes image, const std::set<UL>& bad, bool swap) {
    for (UL b : bad) image[b / 4] = u8(image[b / 4] & ~(3u << (2 * (b % 4))));
    if (swap) swapWords(image);
    for (UL r = 0; r < 4; ++r) {
        const Bytes e = rs10Check(&image[512 * r]);
        std::copy(e.begin(), e.end(), image.begin() + std::ptrdiff_t(2054 + 16 * r));
    }
    return image;
}

class Gmpf : public SchemeFixture {
protected:
    SchemeHarness& built(UL id, UC width = 8, UL bbt = 0) {
        setParts(host, {{0, 4091, 100}, {4092, 4095, bbt ? 4u : 2u}});
        host.setValue("BBT Enabled", bbt);
        SchemeHarness& hh = harness(page2k(4096, width));
        EXPECT_TRUE(hh.build(id)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        return hh;
    }
    BadSets bad{{{5, 2049}, {}, {4093}, {}}};
};

}  // namespace

TEST_F(Gmpf, RegistryRows) {
    mpftest::expectRegistryRow(kNfc, "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_BCH24_45_ECC_BBT");
    mpftest::expectRegistryRow(kDaVinci, "MPF DavinCi with Bbt", "..\\BBMgr_MPF_DaVinci_BBT");
}

// The NFC page is swapped on a 16-bit part only while job option 8 is 0.
TEST_F(Gmpf, NfcTablePageByWidthAndJobOption) {
    struct Case {
        UC width;
        UL option8;
        bool swap;
    };
    for (const Case& c : {Case{8, 0, false}, Case{8, 1, false}, Case{16, 0, true}, Case{16, 1, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.option8));
        host.setJobOption(8, c.option8);
        SchemeHarness& hh = built(kNfc, c.width);
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        ASSERT_TRUE(L.errors.empty()) << L.errors.front();
        for (bool main : {true, false}) {
            const UL b = main ? 4095 : 4094;
            EXPECT_EQ(handed(L, 0, b, b, 0), nfcPage(main, {{1, 0xF3}, {512, 0xF3}}, c.swap));
            EXPECT_EQ(handed(L, 1, b, b, 0), nfcPage(main, {}, c.swap));
            EXPECT_EQ(handed(L, 2, b, b, 0), nfcPage(main, {{1023, 0xF3}}, c.swap));
        }
    }
}

// An erased image page and no bad blocks: only the check bytes of 512 bytes of 0xFF.
TEST_F(Gmpf, DaVinciOnAnErasedImagePageAddsOnlyTheCheckBytes) {
    host.setValue("Debug Messages in Eventlog", 1);
    SchemeHarness& hh = built(kDaVinci);
    hh.editImage = [&](UL block, std::vector<u8>& bytes) {
        if (block == 4095) std::fill(bytes.begin(), bytes.begin() + 2112, 0xFF);
    };
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    Bytes want(2112, 0xFF);
    const Bytes worked{0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14};
    EXPECT_EQ(rs10Check(want.data()), worked);
    for (UL r = 0; r < 4; ++r) std::copy(worked.begin(), worked.end(), want.begin() + std::ptrdiff_t(2054 + 16 * r));
    EXPECT_EQ(handed(L, 1, 4095, 4095, 0), want);
    EXPECT_TRUE(host.logContains("ecc-tbl0 Check Dut: 1 Row: 3  3F 27 56 F5 29 D8 61 D9 9D 14"));
    EXPECT_TRUE(host.logContains("Dut: 4 Tbl:1: Adding B.Blk#    5 loc:   1 dat:f3  1"));
}

TEST_F(Gmpf, DaVinciTablePageIsTheImagesPageOnBothWidths) {
    for (UC width : {UC(8), UC(16)}) {
        SCOPED_TRACE(int(width));
        SchemeHarness& hh = built(kDaVinci, width);
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        ASSERT_TRUE(L.errors.empty()) << L.errors.front();
        for (UL b : {4094u, 4095u})
            for (int s = 0; s < 3; ++s)
                EXPECT_EQ(handed(L, s, b, b, 0), daVinciPage(hh.imagePage(b, 0), bad[size_t(s)], width == 16))
                    << s << " " << b;
    }
}

// A "Bbt0" table in page 0 of the last block (the MECC form, and the NFC
// form) is not read: the detection setting decides.
TEST_F(Gmpf, NeitherProgramsTheTableFirstNorReadsOneBack) {
    Bytes mecc(2112, 0xFF), nfc(2112, 0xFF);
    const Bytes d = descriptor(true);
    std::copy(d.begin(), d.end(), mecc.begin() + 512);
    std::copy(d.begin(), d.begin() + 5, nfc.begin() + 2059);
    mecc[25] = nfc[25] = 0xFC;  // block 100
    for (UL id : {kNfc, kDaVinci}) {
        for (UL detection : {1u, 2u}) {
            SCOPED_TRACE(std::to_string(id) + " " + std::to_string(detection));
            SchemeHarness::setActive(0xF);
            SchemeHarness& hh = built(id);
            EXPECT_EQ(hh.scheme()->GetNumBlocksPreProg(), 0u);
            for (int s = 0; s < 4; ++s) hh.putPage(s, 4095, 0, s % 2 ? nfc : mecc);
            hh.detection = detection;
            if (detection == 1) {
                EXPECT_FALSE(hh.powerUp());
                EXPECT_EQ(hh.failedMask(), 0xF);
            } else {
                ASSERT_EQ(hh.powerUp(), 0);
                EXPECT_EQ(hh.listedBad(), bad);  // the factory marks
            }
            EXPECT_EQ(hh.tableQueries.size(), 1u);  // the first page ends the search
        }
    }
}

// "BBT Enabled" 1: the line is still posted and the image's page handed out.
TEST_F(Gmpf, BbtEnabledOneKeepsTheImage) {
    for (UL id : {kNfc, kDaVinci}) {
        SCOPED_TRACE(id);
        host.clearEventLog();
        SchemeHarness& hh = built(id, 8, 1);
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        EXPECT_TRUE(host.logContains("PageDataGet Blk:4095 P:0 S:2112 BBT-enabled? 1"));
        EXPECT_TRUE(host.logContains("PageDataGet Blk:4094 P:0 S:2112 BBT-enabled? 1"));
        for (UL b : {4094u, 4095u}) EXPECT_EQ(L.phys[1].at(b).at(0).pages.at(0).kind, PageSource::Image);
    }
}

TEST_F(Gmpf, PagesAfterPage0OfTheTableBlocksAreTheImages) {
    for (UL id : {kNfc, kDaVinci}) {
        SchemeHarness& hh = built(id);
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        for (UL b : {4094u, 4095u}) {
            const auto& writes = L.phys[1].at(b);
            ASSERT_FALSE(writes.empty());
            EXPECT_EQ(writes[0].pages[1].kind, PageSource::Image) << id << " " << b;
        }
    }
}

// The partition trace: NFC always, DaVinci only with debug messages;
// a listed block the map leaves in place is "Not used".
TEST_F(Gmpf, TraceOfTheMaps) {
    struct Case {
        UL id, level;
        bool trace;
    };
    for (const Case& c : {Case{kNfc, 0, true}, Case{kDaVinci, 0, false}, Case{kDaVinci, 1, true}}) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.level));
        host.clearEventLog();
        host.setValue("Debug Messages in Eventlog", c.level);
        SchemeHarness& hh = built(c.id);
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(host.logContains("Skt P StartB EndB Size BB"), c.trace);
        EXPECT_EQ(host.logContains("SKT:4, Blocks mapped 5 --> 6"), c.trace);
        EXPECT_EQ(host.logContains("SKT:2, Blocks mapped 4093 --> Not used"), c.trace);
    }
}

TEST_F(Gmpf, OtherPagesAreRefusedWhenATableIsWritten) {
    for (UL id : {kNfc, kDaVinci})
        for (const Geometry& g : {partGeometry(), mpftest::small(512, 16, 8), mpftest::small(2048, 128, 8)}) {
            SCOPED_TRACE(std::to_string(id) + " " + std::to_string(g.mainWords));
            setParts(host, {{0, 9, 8}, {g.devBlocks - 4, g.devBlocks - 1, 2}});
            host.setValue("BBT Enabled", 0);
            SchemeHarness& hh = harness(g);
            EXPECT_FALSE(hh.build(id));
            ASSERT_FALSE(host.errors().empty());
            EXPECT_EQ(host.errors().back().code, 553u);
            EXPECT_EQ(host.errors().back().message, kRefusal);
            host.setValue("BBT Enabled", 1);  // no table: the page places do not matter
            EXPECT_TRUE(harness(g).build(id));
        }
}

TEST_F(Gmpf, NothingIsLeftWithTheHost) {
    for (UL id : {kNfc, kDaVinci}) {
        SchemeHarness& hh = built(id);
        ASSERT_EQ(hh.powerUp(), 0);
        hh.program();
        mpftest::expectDestroyedWithTraces(hh, {"BBMgr_Qualcomm: dtor"});
    }
}
