// The two-copy table family through the scheme harness: the members' rows,
// the table pages byte for byte against values worked out by hand, the block
// maps and selections of the three layouts, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../partition/MpfTestKit.h"
#include "KzBbtRows.h"
#include "skip_table/KzBbtFamily.h"

using namespace testkit;
using mpftest::kNone;
using mpftest::Part;
using mpftest::setParts;

namespace {

// The page the program walk handed socket s for logical block `logical`, page p.
const PageSource* pageAt(const Layout& L, int s, UL logical, UL p) {
    const auto t = L.translation.find(logical);
    if (t == L.translation.end()) return nullptr;
    const auto it = L.phys[size_t(s)].find(t->second[size_t(s)]);
    if (it == L.phys[size_t(s)].end()) return nullptr;
    for (const auto& w : it->second)
        if (w.logical == logical) return &w.pages[p];
    return nullptr;
}

// True when an error raised since the `from`-th one has this code and message.
bool hasError(const sim::Host& host, UL code, const std::string& message, std::size_t from = 0) {
    for (std::size_t i = from; i < host.errors().size(); ++i)
        if (host.errors()[i].code == code && host.errors()[i].message == message) return true;
    return false;
}

// The ECC of an erased 1024-byte sector (ECC byte 0 first).
const std::vector<u8> kErasedBch18{0x4e, 0x58, 0x0c, 0x7d, 0x69, 0x8f, 0x04, 0x46, 0x3c, 0x7c, 0xc2,
                                   0x8e, 0x2a, 0x3e, 0xe1, 0xba, 0xef, 0x92, 0xdd, 0xec, 0xe5, 0x65,
                                   0x8c, 0xc8, 0x8e, 0xf1, 0x65, 0xc0, 0x03, 0x33, 0xd9, 0x00};

class KzBbt : public SchemeFixture {
protected:
    KzBbt() { SchemeHarness::setActive(0xF); }
    // The row's settings on geometry g, then the scheme built.
    SchemeHarness& built(UL id, const Geometry& g = kzBbtGeometry()) {
        kzBbtRow(id, g).setup(host, g);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(id)) << (host.errors().empty() ? "" : host.errors().back().message);
        return hh;
    }
    template <class T>
    T& as() {
        return *static_cast<T*>(h->scheme());
    }
    std::vector<bool> selection(UL blocks) const {
        std::vector<bool> v;
        for (UL b = 0; b < blocks; ++b) v.push_back(host.selected(1, b));
        return v;
    }
};

struct MemberRow {
    UL id;
    const char* name;
    const char* file;
    const char* dtor;
    int style;
    UL servedPages;      // table pages handed out per table block
    bool selectsTables;  // the table blocks selected by Initialize
};

const std::vector<MemberRow> kMembers{
    {0xE3, "Skip_KZ_BBT", "..\\BBMgr_Skip_KZ_BBT", "BBMgr_KZ_BBT: dtor\n", 0, 2, true},
    {0xF4, "Skip_KZ_BBT_MPF", "..\\BBMgr_Skip_KZ_BBT_MPF", "BBMgr_KZ_BBT_MPF: dtor\n", 0, 2, true},
    {0x110, "Skip KZ BBT MPF V2", "..\\BBMgr_Skip_KZ_BBT_MPF_V2", "BBMgr_Skip_KZ_BBT_MPF_V2: dtor\n", 2, 4, true},
    {0x12F, "Skip KZ BBT MPF V2 2PBBT", "..\\BBMgr_Skip_KZ_BBT_MPF_V2_2PBBT", "BBMgr_Skip_KZ_BBT_MPF_V2_2PBBT: dtor\n",
     2, 2, true},
    {0x135, "Skip KZ BBT MPF BCH4", "..\\BBMgr_Skip_KZ_BBT_MPF_BCH4", "BBMgr_Skip_KZ_BBT_MPF_BCH4: dtor\n", 0, 0,
     false},
    {0x13A, "Skip KZ BBT MPF BCH8", "..\\BBMgr_Skip_KZ_BBT_MPF_BCH8", "BBMgr_Skip_KZ_BBT_MPF_BCH8: dtor\n", 0, 0,
     false},
};

}  // namespace

TEST_F(KzBbt, MemberTable) {
    for (const MemberRow& m : kMembers) {
        SCOPED_TRACE(m.name);
        mpftest::expectRegistryRow(m.id, m.name, m.file);
        host.selectDefault(1, false);
        SchemeHarness& hh = built(m.id);
        EXPECT_EQ(hh.scheme()->BB_QueryStyle(), m.style);
        EXPECT_EQ(host.selected(1, 63), m.selectsTables);
        EXPECT_EQ(host.selected(1, 62), m.selectsTables);
        EXPECT_EQ(hh.scheme()->GetBadBlockMarkOffset(), m.id == 0x13A ? 0 : 48);
        // Which pages of the two table blocks are the socket's table pages
        // (the two blocks selected by the host where the scheme does not).
        host.selectDefault(1, true);
        host.select(1, 62, true);
        host.select(1, 63, true);
        hh.bad[2] = {5};
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        if (m.id == 0x13A) {  // outside every partition: no block
            EXPECT_EQ(*hh.translate(63), (std::array<UL, 4>{kNone, kNone, kNone, kNone}));
            EXPECT_EQ(*hh.translate(62), (std::array<UL, 4>{kNone, kNone, kNone, kNone}));
            mpftest::expectDestroyedWithTraces(hh, {m.dtor, "BBMgr_Skip: dtor\n"});
            host.clearSettings();
            continue;
        }
        for (UL logical : {62u, 63u})
            for (UL p = 0; p < 4; ++p) {
                const PageSource* src = pageAt(L, 2, logical, p);
                ASSERT_NE(src, nullptr) << logical;
                EXPECT_EQ(src->kind, p < m.servedPages ? PageSource::Generated : PageSource::Image)
                    << "block " << logical << " page " << p;
            }
        if (m.servedPages == 4) {  // pages 2 and 3 repeat pages 0 and 1
            for (UL logical : {62u, 63u})
                for (UL p = 0; p < 2; ++p)
                    EXPECT_EQ(pageAt(L, 2, logical, p)->bytes, pageAt(L, 2, logical, p + 2)->bytes);
        }
        mpftest::expectDestroyedWithTraces(hh, {m.dtor, "BBMgr_Skip: dtor\n"});
        host.clearSettings();
    }
}

// Copy 1 of a socket with bad blocks 5, 9 and 300 on a 2048-block part, map length computed.
TEST_F(KzBbt, TheWorkedExampleHeaderAndMap) {
    Geometry g = kzBbtGeometry();
    g.devBlocks = g.imgBlocks = 2048;
    g.pagesPerBlk = 2;
    g.maxBadBlks = 8;
    for (UL id : {0x110u, 0x135u}) {
        SCOPED_TRACE(id);
        setParts(host, {{0, 1023, 1000}}, 16, {0});
        SchemeHarness& hh = harness(g);
        ASSERT_TRUE(hh.build(id));
        hh.bad[0] = {5, 9, 300};
        ASSERT_EQ(hh.powerUp(), 0);
        const std::vector<u8> header{0x42, 0x42, 0x54, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                                     0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00};
        std::vector<u8> mapStart(512, 0xFF);
        mapStart[1] = 0xF3, mapStart[2] = 0xF3, mapStart[75] = 0xFC;
        std::vector<u8> hdr, map;
        if (id == 0x110) {
            const Layout L = hh.program();
            hdr = pageAt(L, 0, 2046, 0)->bytes;
            map = pageAt(L, 0, 2046, 1)->bytes;
        } else {  // built in the work space, never written
            auto& s = as<BBMgr_Skip_KZ_BBT_MPF_BCH4>();
            hdr.assign(s.SetPage(0, 2), s.SetPage(0, 2) + g.pageBytes());
            map.assign(s.SetPage(0, 3), s.SetPage(0, 3) + g.pageBytes());
            // Without ECC the whole pages are the header and the map.
            std::vector<u8> wantHdr(g.pageBytes(), 0xFF);
            std::fill(wantHdr.begin(), wantHdr.begin() + 64, 0);
            std::copy(header.begin(), header.end(), wantHdr.begin());
            EXPECT_EQ(hdr, wantHdr);
            std::vector<u8> wantMap(g.pageBytes(), 0xFF);
            std::copy(mapStart.begin(), mapStart.end(), wantMap.begin());
            EXPECT_EQ(map, wantMap);
        }
        EXPECT_EQ(std::vector<u8>(hdr.begin(), hdr.begin() + 20), header);
        EXPECT_EQ(std::vector<u8>(map.begin(), map.begin() + 512), mapStart);
        h.reset();
        host.clearSettings();
    }
}

// Hamming256Ecc2 of the header pages' first sectors, and the hardware's ECC left to it.
TEST_F(KzBbt, HammingSpareBytesOfTheHeaderPages) {
    for (UL hw : {0u, 1u}) {
        SCOPED_TRACE(hw);
        kzBbtRow(0xE3, kzBbtGeometry()).setup(host, kzBbtGeometry());
        host.setValue("Hardware ECC", hw);
        SchemeHarness& hh = harness(kzBbtGeometry());
        ASSERT_TRUE(hh.build(0xE3));
        EXPECT_TRUE(host.logContains("ECC config for BBT " + std::to_string(hw) + " \n"));
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        const std::vector<u8> bbt0 = pageAt(L, 0, 63, 0)->bytes, bbt1 = pageAt(L, 0, 62, 0)->bytes;
        if (hw == 0) {
            EXPECT_EQ(bbt0[2048], 0x79);
            EXPECT_EQ(bbt0[2049], 0x10);
            EXPECT_EQ(bbt1[2048], 0x39);
            EXPECT_EQ(bbt1[2049], 0x20);
            // The other seven sectors of a header are 0xFF: code 0.
            for (UL c = 1; c < 8; ++c) EXPECT_EQ(bbt0[2048 + 2 * c] | bbt0[2049 + 2 * c], 0) << c;
        } else {
            for (UL logical : {62u, 63u})
                for (UL p = 0; p < 2; ++p) {
                    const std::vector<u8>& b = pageAt(L, 0, logical, p)->bytes;
                    EXPECT_EQ(std::vector<u8>(b.begin() + 2048, b.end()), std::vector<u8>(64, 0xFF));
                }
        }
        h.reset();
    }
}

// A 16-bit part's 4096-byte main area: each code covers the first half of
// its 512-byte eighth, so a map byte in the second half of an eighth is not
// coded, one in the first half is.
TEST_F(KzBbt, HammingSectorsOfA16BitPart) {
    Geometry g = kzBbtGeometry(2048, 64, 16);
    g.devBlocks = g.imgBlocks = 2048;
    g.pagesPerBlk = 2;
    host.setValue("Hardware ECC", 0);
    SchemeHarness& hh = harness(g);
    ASSERT_TRUE(hh.build(0xE3));
    hh.bad = {{{1500}, {300, 1100}, {}, {2040}}};  // map bytes 375; 75 and 275; none; 510
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const std::vector<u8> want = kzref::map(g.pageBytes(), 4096, hh.bad[size_t(s)]);
        for (UL logical : {2046u, 2047u}) {
            const std::vector<u8>& got = pageAt(L, s, logical, 1)->bytes;
            ASSERT_TRUE(std::equal(want.begin(), want.begin() + 4096, got.begin()));
            for (UL c = 0; c < 8; ++c) {
                const u16 v = kzref::hamming(&want[512 * c]);
                EXPECT_EQ(got[4096 + 2 * c], u8(v)) << c;
                EXPECT_EQ(got[4097 + 2 * c], u8(v >> 8)) << c;
            }
            EXPECT_EQ(std::vector<u8>(got.begin() + 4096 + 16, got.end()), std::vector<u8>(128 - 16, 0xFF));
        }
    }
}

// A socket without bad blocks: both sectors of its map page are erased, so
// both ECC fields carry the ECC of an erased sector.
TEST_F(KzBbt, Bch18OfAnErasedMapPage) {
    for (UL id : {0x110u, 0x12Fu}) {
        SCOPED_TRACE(id);
        SchemeHarness& hh = built(id);
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        for (UL logical : {62u, 63u}) {
            const std::vector<u8>& m = pageAt(L, 3, logical, 1)->bytes;
            EXPECT_EQ(std::vector<u8>(m.begin() + 1024, m.begin() + 1056), kErasedBch18);
            EXPECT_EQ(std::vector<u8>(m.begin() + 2080, m.begin() + 2112), kErasedBch18);
            // The header's second sector is erased too.
            const std::vector<u8>& hd = pageAt(L, 3, logical, 0)->bytes;
            EXPECT_EQ(std::vector<u8>(hd.begin() + 2080, hd.begin() + 2112), kErasedBch18);
        }
        h.reset();
        host.clearSettings();
    }
}

// The members on the page shapes they take: the layout checker with the table
// check over the standard patterns.
TEST_F(KzBbt, LayoutOnTheGeometriesTheyTake) {
    const std::vector<Geometry> shapes{kzBbtGeometry(2048, 64, 8), kzBbtGeometry(2048, 128, 8),
                                       kzBbtGeometry(2048, 64, 16)};
    for (UL id : {0xE3u, 0xF4u, 0x110u, 0x12Fu, 0x135u, 0x13Au})
        for (const Geometry& g : shapes) {
            SCOPED_TRACE("id " + std::to_string(id) + " spare " + std::to_string(g.spareWords) + " width " +
                         std::to_string(g.dataWidth));
            const SchemeRow row = kzBbtRow(id, g);
            for (const auto& pattern : standardPatterns(g, row)) {
                SCOPED_TRACE(pattern.name);
                SchemeHarness::setActive(0xF);
                host.clearSettings();
                row.setup(host, g);
                SchemeHarness& hh = harness(g);
                ASSERT_TRUE(hh.build(id)) << host.errors().back().message;
                hh.bad = pattern.bad;
                ASSERT_TRUE(hh.powerUp().has_value()) << host.errors().back().message;
                const Layout L = hh.program();
                for (const auto& f : checkLayout(hh, L, row)) ADD_FAILURE() << f;
            }
        }
}

TEST_F(KzBbt, GeometryRefusals) {
    for (const MemberRow& m : kMembers) {
        SCOPED_TRACE(m.name);
        const Geometry g = kzBbtGeometry(1024, 32, 8);
        kzBbtRow(m.id, g).setup(host, g);
        SchemeHarness& hh = harness(g);
        if (m.id == 0x13A) {
            EXPECT_TRUE(hh.build(m.id));
        } else {
            EXPECT_FALSE(hh.build(m.id));
            EXPECT_TRUE(hasError(host, 553, "Not supported NAND GEOMETRY "));
        }
        h.reset();
        host.clearSettings();
    }
}

// The map must fit one page's main area: 8192 blocks do, 8196 do not.
TEST_F(KzBbt, OnePageMapLimit) {
    for (UL id : {0x110u, 0x12Fu, 0x135u, 0x13Au})
        for (UL blocks : {8192u, 8196u}) {
            SCOPED_TRACE(std::to_string(id) + " " + std::to_string(blocks));
            Geometry g = kzBbtGeometry();
            g.devBlocks = g.imgBlocks = blocks;
            g.pagesPerBlk = 1;
            setParts(host, {{0, 99, 90}}, 16, {0});
            SchemeHarness& hh = harness(g);
            const std::string text = "Current only support BBT 1 page,Device block is " + std::to_string(blocks) +
                                     ", page main area size is 2048\n";
            EXPECT_EQ(hh.build(id), blocks == 8192);
            EXPECT_EQ(hasError(host, 553, text), blocks == 8196);
            EXPECT_EQ(host.logContains(text), blocks == 8196);
            h.reset();
            host.clearSettings();
            host.clearEventLog();
        }
}

// Sixteen full pages of the part's own size: 2176-byte pages need 34816 bytes.
TEST_F(KzBbt, WorkSpaceOfSixteenPages) {
    const Geometry g = kzBbtGeometry(2048, 128, 8);
    for (UL id : {0xE3u, 0xF4u, 0x110u, 0x135u, 0x13Au})
        for (u32 size : {34815u, 34816u}) {
            SCOPED_TRACE(std::to_string(id) + " " + std::to_string(size));
            host.setWorkSpaceSize(size);
            kzBbtRow(id, g).setup(host, g);
            SchemeHarness& hh = harness(g);
            const bool enough = size == 34816 || id == 0x13A;
            const std::size_t from = host.errors().size();
            EXPECT_EQ(hh.build(id), enough);
            const std::string prefix = id == 0xE3 || id == 0xF4 ? "ECC config for BBT 0 \n" : "";
            EXPECT_EQ(hasError(host, 545, prefix + "Work Space not large enough, check Database !!!", from), !enough);
            h.reset();
            host.clearSettings();
        }
}

// Every failed host allocation ends Initialize or the power-up with its
// error, and nothing is left behind.
TEST_F(KzBbt, FailedAllocationsAreRefused) {
    for (const MemberRow& m : kMembers) {
        SCOPED_TRACE(m.name);
        bool mapMessage = false;
        // In Initialize, until it passes; then in the power-up (the BCH pages
        // take many allocations each: the first ones are enough).
        for (bool inPowerUp : {false, true})
            for (u64 n = 1; n < (inPowerUp ? 30u : 64u); ++n) {
                SCOPED_TRACE(std::to_string(inPowerUp) + " " + std::to_string(n));
                kzBbtRow(m.id, kzBbtGeometry()).setup(host, kzBbtGeometry());
                SchemeHarness& hh = harness(kzBbtGeometry());
                if (!inPowerUp) host.failAllocAt(n);
                bool ok = hh.build(m.id);
                if (ok && inPowerUp) host.failAllocAt(n);
                ok = ok && hh.powerUp().has_value();
                host.failAllocAt(0);
                hh.destroy();
                EXPECT_EQ(host.liveAllocations(), 0u);
                EXPECT_TRUE(host.memoryErrors().empty());
                if (ok) break;
                const auto& e = host.errors().back();
                if (e.code == 545) {
                    EXPECT_EQ(e.message, "No engoht memory for m_dwBlockMap\n");
                    mapMessage = true;
                } else {
                    EXPECT_EQ(e.code, 553u) << e.message;
                }
                h.reset();
                host.clearSettings();
            }
        EXPECT_EQ(mapMessage, m.id >= 0x110);
        h.reset();
        host.clearSettings();
    }
}

// ---- Skip_KZ_BBT ----

TEST_F(KzBbt, SkipMapLeavesTheBlocksBelowTheTablesWithoutBlock) {
    SchemeHarness& hh = built(0xE3);
    hh.bad = {{{3}, {}, {63}, {62, 63}}};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(*hh.translate(4), (std::array<UL, 4>{5, 4, 4, 4}));
    for (UL b = 58; b <= 61; ++b) EXPECT_EQ(*hh.translate(b), (std::array<UL, 4>{kNone, kNone, kNone, kNone})) << b;
    // The job says so.
    EXPECT_TRUE(host.logContains("Image blocks 58-61 have no block on the part and are not programmed"));
    EXPECT_EQ(*hh.translate(63), (std::array<UL, 4>{63, 63, 62, 61}));
    EXPECT_EQ(*hh.translate(62), (std::array<UL, 4>{62, 62, 61, 60}));
    const Layout L = hh.program();
    for (UL b = 58; b <= 61; ++b)
        for (UL p = 0; p < 4; ++p)
            for (int s = 0; s < 4; ++s) {
                const PageSource* src = pageAt(L, s, b, p);
                EXPECT_TRUE(!src || src->kind == PageSource::None) << b;
            }
    EXPECT_EQ(hh.failedMask(), 0);
}

// Six bad blocks among the data blocks push the last ones onto the table
// blocks: that socket fails instead.
TEST_F(KzBbt, ADataBlockReachingTheTableFailsItsSocket) {
    SchemeHarness& hh = built(0xE3);
    hh.bad[1] = {10, 11, 12, 13, 14, 15};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x2);
    EXPECT_TRUE(host.logContains("Block 56 lands on the table block 62 on DUT3\n"));
    const auto v = host.socketVerdict(1);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->op, AlgorithmTypes::READ);
}

TEST_F(KzBbt, HardwareEccIsRequired) {
    kzBbtRow(0xF4, kzBbtGeometry()).setup(host, kzBbtGeometry());
    host.removeSetting("Hardware ECC");
    SchemeHarness& hh = harness(kzBbtGeometry());
    EXPECT_FALSE(hh.build(0xF4));
    EXPECT_TRUE(hasError(host, 553, "Missing parameter: Hardware ECC"));
}

// ---- Skip_KZ_BBT_MPF ----

TEST_F(KzBbt, PartitionsSelectOnlyTheirImagesAndTheTables) {
    host.setValue("Hardware ECC", 0);
    setParts(host, {}, 16, {kNone});
    SchemeHarness& hh = harness(kzBbtGeometry());
    ASSERT_TRUE(hh.build(0xF4));
    std::vector<bool> want(64, false);
    want[62] = want[63] = true;
    EXPECT_EQ(selection(64), want);
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(*hh.translate(10), (std::array<UL, 4>{kNone, kNone, kNone, kNone}));
    EXPECT_EQ(*hh.translate(63), (std::array<UL, 4>{63, 63, 63, 63}));

    h.reset();
    setParts(host, {{0, 15, 12}, {16, 31, 14}, {40, 47, 8}}, 16, {7, 7, 7});
    SchemeHarness& h2 = harness(kzBbtGeometry());
    ASSERT_TRUE(h2.build(0xF4));
    want.assign(64, false);
    for (UL b = 0; b < 12; ++b) want[b] = true;
    for (UL b = 16; b < 30; ++b) want[b] = true;
    for (UL b = 40; b < 48; ++b) want[b] = true;
    want[62] = want[63] = true;
    EXPECT_EQ(selection(64), want);
    // Two bad blocks at a Start with Length = Size - 2; a bad block just below
    // a Start; Length = Size with one bad block.
    h2.bad = {{{16, 17}, {15}, {41}, {}}};
    ASSERT_EQ(h2.powerUp(), 0);
    EXPECT_EQ((*h2.translate(16))[0], 18u);
    EXPECT_EQ((*h2.translate(16))[1], 16u);
    EXPECT_EQ((*h2.translate(14))[1], 14u);
    EXPECT_EQ(h2.failedMask(), 0x4);
    EXPECT_TRUE(host.logContains("Not enough blocks in partition 2 on DUT2 \n"));
    const auto v = host.socketVerdict(2);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->op, AlgorithmTypes::READ);
    EXPECT_EQ(v->address, 0u);
}

TEST_F(KzBbt, PartitionSettingRefusals) {
    struct Case {
        std::vector<Part> parts;
        UL code;
        const char* message;
    };
    const std::vector<Case> cases{
        {{{0, 70, 5}}, 553, "Partition End Address exceeds device size."},
        {{{65, 63, 0}}, 553, "Partition Start Address is invalid value."},
        {{{0x80000000u, 10, 0}}, 553, "Partition Start Address is invalid value."},
        {{{60, 63, 5}}, 553, "Partition Length is invalid value."},
        {{{0, 9, 12}}, 553, "Partition 0 Length (12 blocks) exceeds its size (10 blocks)."},
        {{{0, 15, 10}, {10, 20, 5}}, 553, "Partition 1 overlaps partition 0."},
    };
    for (UL id : {0xF4u, 0x110u})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(id) + " " + c.message);
            // Start and Length are checked by the selection of this member only.
            const bool startOrLength = std::string(c.message).find("invalid value") != std::string::npos;
            if (id == 0x110 && startOrLength) continue;
            host.setValue("Hardware ECC", 0);
            setParts(host, c.parts, 16, {0, 0});
            SchemeHarness& hh = harness(kzBbtGeometry());
            EXPECT_FALSE(hh.build(id));
            EXPECT_TRUE(hasError(host, c.code, c.message)) << host.errors().back().message;
            h.reset();
            host.clearSettings();
        }
    // An End equal to the device's block count passes Initialize and asserts in the map.
    host.setValue("Hardware ECC", 0);
    setParts(host, {{48, 64, 10}}, 16, {0});
    SchemeHarness& hh = harness(kzBbtGeometry());
    ASSERT_TRUE(hh.build(0xF4));
    EXPECT_FALSE(hh.powerUp().has_value());
    EXPECT_TRUE(hasError(host, 32, "assert failed: endPart<m_dev_blocks"));
}

// ---- the V2 family ----

// Partitions 1 and 2, three blocks between the first image's end and the
// second's Start: those and everything after the second image are deselected;
// the host's own choice inside the images stands; V2 selects its tables again.
TEST_F(KzBbt, GapsBetweenTheImagesAreDeselected) {
    for (UL id : {0x110u, 0x12Fu, 0x135u, 0x13Au}) {
        SCOPED_TRACE(id);
        host.selectDefault(1, true);
        host.select(1, 3, false);
        setParts(host, {{0, 9, 8}, {11, 30, 10}}, 16, {0, 0});
        SchemeHarness& hh = harness(kzBbtGeometry());
        ASSERT_TRUE(hh.build(id));
        std::vector<bool> want(64, false);
        for (UL b = 0; b < 8; ++b) want[b] = b != 3;
        for (UL b = 11; b < 21; ++b) want[b] = true;
        want[62] = want[63] = id == 0x110 || id == 0x12F;
        EXPECT_EQ(selection(64), want);
        // BCH4 maps its top two logical blocks to the two highest good blocks;
        // BCH8 only inside a partition.
        hh.bad[0] = {63};
        ASSERT_EQ(hh.powerUp(), 0);
        const std::array<UL, 4> top = id == 0x13A ? std::array<UL, 4>{kNone, kNone, kNone, kNone}
                                                  : std::array<UL, 4>{62, 63, 63, 63};
        EXPECT_EQ(*hh.translate(63), top);
        h.reset();
        host.clearSettings();
    }
}

TEST_F(KzBbt, GapLayoutsOutsideTheWalkAreRefused) {
    const std::vector<std::vector<Part>> layouts{
        {{kNone, kNone, 0}, {10, 20, 5}},  // a used partition after an unused one
        {{0, 9, 8}, {5, 20, 5}},           // the second starts inside the first
    };
    for (const auto& parts : layouts) {
        setParts(host, parts, 16, {0, 0});
        SchemeHarness& hh = harness(kzBbtGeometry());
        EXPECT_FALSE(hh.build(0x110));
        EXPECT_EQ(host.errors().back().code, 553u);
        h.reset();
        host.clearSettings();
    }
}
