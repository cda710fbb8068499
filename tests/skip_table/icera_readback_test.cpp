// The ICERA bitmaps read back by the device algorithm's table scan: parts
// programmed before keep their bad blocks, the bitmaps of every copy are
// ORed, and a blank part or one chunk with a wrong check value refuses the
// read, after which "bad block detection" decides: 1 fails the sockets, 2
// scans the factory marks. On 2048 + 64-byte pages (four chunks), a 16-bit
// part and this part's 4096 + 224-byte pages (eight chunks).
#include <string>
#include <tuple>
#include <vector>

#include "../partition/MpfTestKit.h"
#include "IceraRows.h"

using namespace testkit;

namespace {

using Sets = BadSets;
Sets sets(std::set<UL> a = {}, std::set<UL> b = {}, std::set<UL> c = {}, std::set<UL> d = {}) { return {a, b, c, d}; }

Geometry geometryOf(int g) {
    if (g == 1) return mpftest::small(1024, 32, 16);  // 2048 + 64 bytes on a 16-bit bus
    if (g == 2) {
        Geometry p = mpftest::small(2048, 112, 16, 2);  // 4096 + 224 bytes
        p.dataWidth = 8;
        p.mainWords = 4096, p.spareWords = 224;
        return p;
    }
    return Geometry{};
}

class IceraReadback : public SchemeFixture, public ::testing::WithParamInterface<std::tuple<UL, int>> {
protected:
    UL id() const { return std::get<0>(GetParam()); }
    Geometry geo() const { return geometryOf(std::get<1>(GetParam())); }
    UL mainBytes() const { return geo().mainWords * (geo().dataWidth / 8); }
    // The first job on fresh parts: the parts then carry the pages written.
    SchemeHarness& programmed() {
        SchemeHarness& hh = harness(geo());
        hh.bad = original;
        EXPECT_TRUE(hh.build(id()));
        hh.keepParts = true;
        EXPECT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        EXPECT_TRUE(L.errors.empty());
        return hh;
    }
    // A page of socket s's part in natural byte order, and back.
    std::vector<u8> natural(SchemeHarness& hh, int s, UL b, UL p) {
        std::vector<u8> v = hh.partPage(s, b, p);
        if (geo().dataWidth == 16)
            for (std::size_t i = 0; i + 1 < v.size(); i += 2) std::swap(v[i], v[i + 1]);
        return v;
    }
    void put(SchemeHarness& hh, int s, UL b, UL p, std::vector<u8> v) {
        if (geo().dataWidth == 16)
            for (std::size_t i = 0; i + 1 < v.size(); i += 2) std::swap(v[i], v[i + 1]);
        hh.putPage(s, b, p, std::move(v));
    }
    // A blank part, and programmed parts with one chunk of one socket's last
    // bitmap copy corrupted, scanned with "bad block detection" 1 or 2.
    void blankParts(UL detection);
    void corruptedChunk(UL detection);
    const Sets original = sets({7, 40}, {}, {33}, {20, 50});
};

std::string paramName(const ::testing::TestParamInfo<std::tuple<UL, int>>& i) {
    static const char* const g[] = {"x8_2112", "x16_2112", "x8_4320"};
    return std::string(std::get<0>(i.param) == kIcera ? "Icera_" : "Icera4bitEcc_") + g[std::get<1>(i.param)];
}

}  // namespace

TEST_P(IceraReadback, ReprogrammedPartsKeepTheirBitmaps) {
    SchemeHarness& hh = programmed();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        for (UL b = 0; b < 4; ++b)
            EXPECT_EQ(icera_ref::pageFault(id(), natural(hh, s, b, 1),
                                           icera_ref::bitmapPage(original[size_t(s)], mainBytes(), geo().pageBytes()),
                                           mainBytes()),
                      "")
                << s << " " << b;
    hh.bad = sets({}, {44});  // the marks are gone, one grown on socket index 1
    hh.detection = 1;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.listedBad(), original);
    EXPECT_EQ(hh.failedMask(), 0);
    const std::vector<std::array<int, 3>> asked{{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {3, 3, 1}};
    EXPECT_EQ(hh.tableQueries, asked);
    // The power-down rescan reads the same bitmaps.
    EXPECT_EQ(hh.powerDown(), u16(0));
}

void IceraReadback::blankParts(UL detection) {
    SchemeHarness& hh = harness(geo());
    hh.bad = original;
    ASSERT_TRUE(hh.build(id()));
    hh.detection = detection;
    const auto r = hh.powerUp();
    EXPECT_TRUE(host.logContains("BB_TableAnalyzeResult ECC mismatch!\n"));
    EXPECT_EQ(hh.tableQueries.size(), 1u);
    if (detection == 1) {
        EXPECT_FALSE(r.has_value());
        const auto v = host.socketVerdict(0);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->op, AlgorithmTypes::BB_SCAN);
    } else {
        EXPECT_EQ(r, 0);
        EXPECT_EQ(hh.listedBad(), original);  // the factory marks
    }
}

// One chunk of the last copy's bitmap with a wrong check value on one socket:
// the read is refused for all.
void IceraReadback::corruptedChunk(UL detection) {
    const Sets factory = sets({7, 40}, {44}, {33}, {20, 50});
    SchemeHarness& hh = programmed();
    std::vector<u8> p = natural(hh, 2, 3, 1);
    p[528 * 2 + 7] ^= 0x10;
    put(hh, 2, 3, 1, p);
    hh.bad = factory;
    hh.detection = detection;
    const auto r = hh.powerUp();
    EXPECT_TRUE(host.logContains("BB_TableAnalyzeResult ECC mismatch!\n"));
    EXPECT_EQ(hh.tableQueries.size(), 4u);
    if (detection == 1) {
        EXPECT_FALSE(r.has_value());
        EXPECT_EQ(host.socketVerdict(1)->op, AlgorithmTypes::BB_SCAN);
    } else {
        EXPECT_EQ(r, 0);
        EXPECT_EQ(hh.listedBad(), factory);  // the factory marks decide
    }
}

TEST_P(IceraReadback, BlankPartsRefuseTheReadDetection1) { blankParts(1); }
TEST_P(IceraReadback, BlankPartsRefuseTheReadDetection2) { blankParts(2); }
TEST_P(IceraReadback, OneCorruptedChunkRefusesTheReadDetection1) { corruptedChunk(1); }
TEST_P(IceraReadback, OneCorruptedChunkRefusesTheReadDetection2) { corruptedChunk(2); }

// A wrong value in a check field of an earlier chunk is caught by that
// chunk, not passed over as data of the last chunk.
TEST_P(IceraReadback, ACheckFieldChangedIsRefused) {
    SchemeHarness& hh = programmed();
    std::vector<u8> p = natural(hh, 0, 1, 1);
    p[mainBytes() + 8 + 16] ^= 0x01;  // chunk 1's field
    put(hh, 0, 1, 1, p);
    hh.detection = 1;
    EXPECT_FALSE(hh.powerUp().has_value());
    EXPECT_EQ(hh.tableQueries.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Geometries, IceraReadback,
                         ::testing::Combine(::testing::Values(kIcera, kIcera4bitEcc), ::testing::Values(0, 1, 2)),
                         paramName);

// The bitmaps of every copy and socket are ORed: an extra block in one copy
// (its 16-bit chunk values worked from the code's definition) is listed.
class IceraOr : public SchemeFixture {};
TEST_F(IceraOr, BitmapsOfAllCopiesOred) {
    SchemeHarness& hh = harness(Geometry{});
    hh.bad = sets({7}, {}, {}, {9});
    ASSERT_TRUE(hh.build(kIcera));
    hh.keepParts = true;
    ASSERT_EQ(hh.powerUp(), 0);
    hh.program();
    std::vector<u8> p = icera_ref::bitmapPage({7, 44}, 2048, 2112);
    for (UL j = 0; j < 4; ++j) {  // in chunk order, each field stored before the next chunk
        p[2048 + 8 + 16 * j] = p[2048 + 9 + 16 * j] = 0;
        const u16 v = icera_ref::chunk16(&p[528 * j]);
        p[2048 + 8 + 16 * j] = u8(v), p[2048 + 9 + 16 * j] = u8(v >> 8);
    }
    ASSERT_EQ(icera_ref::pageFault(kIcera, p, icera_ref::bitmapPage({7, 44}, 2048, 2112), 2048), "");
    hh.putPage(0, 2, 1, p);
    hh.bad = {};
    hh.detection = 1;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.listedBad(), sets({7, 44}, {}, {}, {9}));
}

// The 4-bit scheme keeps the spare area of each bitmap read in a host
// buffer: without one the read raises 553 instead of comparing with nothing.
TEST_F(IceraOr, SpareCopyOfTheFourBitReadChecked) {
    SchemeHarness& hh = harness(Geometry{});
    ASSERT_TRUE(hh.build(kIcera4bitEcc));
    hh.keepParts = true;
    ASSERT_EQ(hh.powerUp(), 0);
    hh.program();
    hh.detection = 1;
    const size_t live = host.liveAllocations();
    host.failAllocAt(1);
    EXPECT_FALSE(hh.powerUp().has_value());
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "Malloc is not successful.");
    EXPECT_EQ(host.errors().back().file, "..\\BBMgr_ICERA_4bitECC");
    EXPECT_EQ(host.liveAllocations(), live);
    host.failAllocAt(0);
    ASSERT_EQ(hh.powerUp(), 0);  // with the memory the bitmaps are taken again
    EXPECT_EQ(hh.failedMask(), 0);
}
