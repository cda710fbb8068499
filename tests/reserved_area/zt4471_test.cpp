// "BBM Mixed ZT4471" (0x11F): the typed partition settings, the block maps
// (boot blocks, RAW window, KRB and ARM DSP areas), the boot header and
// partition information pages, and what it refuses.
#include <algorithm>
#include <map>

#include "BoardHarness.h"
#include "LayoutChecker.h"
#include "Zt4471Layout.h"
#include "reserved_area/BBMgr_Mixed_ZT4471.h"

using namespace testkit;

namespace {

constexpr UL kNone = 0xFFFFFFFF;

Geometry zt(UL mainWords = 2048, UL spareWords = 64, UC width = 8) {
    Geometry g;
    g.devBlocks = g.imgBlocks = 1024;
    g.pagesPerBlk = 64;
    g.maxBadBlks = 16;
    g.mainWords = mainWords;
    g.spareWords = spareWords;
    g.dataWidth = width;
    return g;
}

// Two boot loaders, RAW at 100, one KRB partition at 500 whose content takes
// 3 blocks, its companion, an ARM DSP instance at 600 and its companion at 610.
std::vector<ZtPartition> base() {
    return {
        {0x20000000, 1, 0, 20000},     // 10 pages
        {0x21000000, 2, 4, 4096},      // 2 pages
        {0x30000000, 100},             //
        {0x40000007, 500, 0, 393216},  // 192 pages: end block 503
        {0x70000000, 7, 8, 9},         //
        {0xA0000000, 600, 0, 5000},    // 3 pages
        {0xB0000000, 610, 0, 262144},  // 128 pages: end block 612
        {0xFFFFFFFF},
    };
}

BadSets sets(std::set<UL> a, std::set<UL> b = {}, std::set<UL> c = {}, std::set<UL> d = {}) {
    return BadSets{std::move(a), std::move(b), std::move(c), std::move(d)};
}

u32 le32(const std::vector<u8>& b, std::size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}

// The base layout with one edit.
template <class Edit>
std::vector<ZtPartition> with(Edit edit) {
    std::vector<ZtPartition> p = base();
    edit(p);
    return p;
}

// Little-endian bytes of a word, worked out here.
void putLE(std::vector<u8>& b, std::size_t at, u32 v) {
    b[at] = u8(v), b[at + 1] = u8(v >> 8), b[at + 2] = u8(v >> 16), b[at + 3] = u8(v >> 24);
}

class Zt4471 : public SchemeFixture {
protected:
    SchemeHarness& built(const std::vector<ZtPartition>& parts = base(), const Geometry& g = zt(), u32 reserved = 16) {
        setZtPartitions(host, parts, reserved);
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(0x11F)) << lastError();
        return hh;
    }
    // Built, then powered up with these bad blocks.
    SchemeHarness& up(const BadSets& bad, const std::vector<ZtPartition>& parts = base(), const Geometry& g = zt()) {
        SchemeHarness& hh = built(parts, g);
        hh.bad = bad;
        EXPECT_EQ(hh.powerUp(), 0) << lastError();
        return hh;
    }
    // Initialize refuses with 553 and this message, and every buffer goes back.
    void expectRefused(const Geometry& g, const std::string& message) {
        SchemeHarness& hh = harness(g);
        EXPECT_FALSE(hh.build(0x11F));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, message);
        EXPECT_EQ(host.errors().back().file, "..\\BBMgr_Mixed_ZT4471");
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
    std::string lastError() const { return host.errors().empty() ? "no error" : host.errors().back().message; }
    BBMgr_Mixed_ZT4471& scheme() const { return *static_cast<BBMgr_Mixed_ZT4471*>(h->scheme()); }
    // Only these blocks in the walks.
    void walkOnly(std::initializer_list<UL> blocks) {
        for (UL b = 0; b < h->geo.devBlocks; ++b)
            host.select(1, b, std::find(blocks.begin(), blocks.end(), b) != blocks.end());
    }
    const Layout::BlockWrite* written(const Layout& L, int s, UL phys, UL logical) {
        auto it = L.phys[s].find(phys);
        if (it == L.phys[s].end()) return nullptr;
        for (auto& w : it->second)
            if (w.logical == logical) return &w;
        return nullptr;
    }
    // The information page of socket s with no bad blocks, worked out by hand.
    static std::vector<u8> cleanInfoPage(UL pageBytes) {
        std::vector<u8> p(pageBytes, 0xFF);
        const std::pair<std::size_t, u32> fields[] = {
            {400, 100}, {404, 102}, {408, 680}, {412, 1023},                           // RAW record
            {416, 1},   {420, 7},   {424, 7},   {428, 8},         {432, 9},            // KRB 0 and companion
            {436, 500}, {440, 0},   {444, 192}, {448, 393216},                         //
            {0, 600},   {4, 3},     {8, 5000},  {12, 0xC5000000},                      // ARM DSP 0
            {100, 610}, {104, 0},   {108, 128}, {112, 262144},    {116, 1}, {120, 1},  // its companion
        };
        for (auto [at, v] : fields) putLE(p, at, v);
        p[2044] = 0x34, p[2045] = 0x12, p[2046] = 0x55, p[2047] = 0xAA;
        return p;
    }
};

}  // namespace

TEST_F(Zt4471, RegistryEntryAndFixedSlots) {
    BadBlockMgr::BBQueryFunc f = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0x11F, &f));
    const char* name = nullptr;
    ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(f, &name));
    EXPECT_STREQ(name, "BBM Mixed ZT4471");
    void* file = nullptr;
    ASSERT_TRUE(f(BadBlockMgr::BBQ_FILE_NAME, &file));
    EXPECT_STREQ(static_cast<const char*>(file), "..\\BBMgr_Mixed_ZT4471");

    SchemeHarness& hh = built();
    EXPECT_EQ(hh.scheme()->BBMDisturbBlankCheck(), 1);
    EXPECT_EQ(hh.scheme()->GetBadBlockMarkOffset(), 0u);
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 1024u - 16u);
    EXPECT_EQ(hh.scheme()->NumBlocksReadGet(), 1024u - 16u);
    for (UL b = 0; b < 1024; ++b) ASSERT_EQ(host.selected(1, b), b < 1008) << b;
    hh.destroy();
    EXPECT_NE(debugText().find("BadBlockMgr: dtor\n"), std::string::npos);
    EXPECT_EQ(host.liveAllocations(), 0u);
    EXPECT_TRUE(host.memoryErrors().empty());
}

// A 64-byte spare area (and a main area that takes the information page).
TEST_F(Zt4471, GeometriesTakenAndRefused) {
    struct Case {
        Geometry g;
        bool taken;
    } cases[] = {
        {zt(2048, 64, 8), true},   {zt(1024, 32, 16), true}, {partGeometry(), false},
        {zt(1024, 64, 16), false}, {zt(512, 16, 8), false},  {zt(512, 64, 8), false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.g.mainWords) + "+" + std::to_string(c.g.spareWords) + " x" +
                     std::to_string(c.g.dataWidth));
        host.clearSettings();
        setZtPartitions(host, base());
        if (c.taken) {
            EXPECT_TRUE(harness(c.g).build(0x11F)) << lastError();
        } else {
            expectRefused(c.g, "Only Large page devices supportted by this BBM now");
        }
    }
}

TEST_F(Zt4471, BadBlock2OnOneSocketGetsNoDataThere) {
    SchemeHarness& hh = up(sets({}, {2}));
    auto t = hh.translate(2);
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, (std::array<UL, 4>{2, kNone, 2, 2}));
    walkOnly({2});
    const Layout L = hh.program();
    EXPECT_TRUE(L.errors.empty());
    const auto* bad = written(L, 1, kNone, 2);
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(bad->written());
    for (int s : {0, 2, 3}) {
        const auto* w = written(L, s, 2, 2);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->pages[0].kind, PageSource::Generated);  // boot header of boot loader 1
        EXPECT_EQ(le32(w->pages[0].bytes, 0), 0xA1ACED00u);
        EXPECT_EQ(le32(w->pages[0].bytes, 12), 2u);  // its start block
        for (UL p = 1; p < 64; ++p) {
            ASSERT_EQ(w->pages[p].kind, PageSource::Image) << p;
            EXPECT_EQ(w->pages[p].imageOffset, (2 * 64 + p - 1) * 2112ull) << p;
        }
    }
}

TEST_F(Zt4471, AllThreeBootBlocksBadFailsThatSocket) {
    SchemeHarness& hh = built();
    hh.bad = sets({}, {}, {1, 2, 3, 50});
    EXPECT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x4);
    EXPECT_TRUE(host.logContains("All three bootloader block are bad. Bad device \n"));
    ASSERT_FALSE(host.verdicts().empty());
    EXPECT_EQ(host.verdicts().back().op, AlgorithmTypes::READ);
    EXPECT_EQ(host.verdicts().back().address, 0u);
    EXPECT_EQ(host.verdicts().back().value, 1u);

    // Blocks 1 and 3 with 2 good, or the three not leading the list, fail nothing.
    for (const std::set<UL>& bad : {std::set<UL>{1, 3}, std::set<UL>{0, 1, 2, 3}}) {
        SchemeHarness& again = built();
        again.bad = sets({}, bad);
        host.clearEventLog();
        EXPECT_EQ(again.powerUp(), 0);
        EXPECT_FALSE(host.logContains("All three bootloader"));
    }
}

// The window moves past every bad block inside it.
TEST_F(Zt4471, RawWindowSlides) {
    struct Case {
        std::set<UL> bad;
        UL start;
    } cases[] = {{{}, 100}, {{101, 103}, 104}, {{101, 105}, 102}, {{100}, 101}, {{99, 103}, 100}, {{102, 105}, 106}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.start);
        for (UL b = 0; b < 1024; ++b) host.select(1, b, b < 100 || b > 110);
        SchemeHarness& hh = up(sets(c.bad));
        for (UL k = 0; k < 3; ++k) {
            auto t = hh.translate(100 + k);
            ASSERT_TRUE(t);
            EXPECT_EQ((*t)[0], c.start + k);
            EXPECT_EQ((*t)[1], 100 + k);
        }
        EXPECT_EQ(scheme().m_RawRecord[0][0], c.start);
        EXPECT_EQ(scheme().m_RawRecord[0][1], c.start + 2);
        // The walk writes the information page through the logical RAW start.
        for (UL b = 100; b <= 110; ++b) EXPECT_EQ(host.selected(1, b), b == 100) << b;
    }
}

TEST_F(Zt4471, KrbAreaSkipsItsBadBlocks) {
    SchemeHarness& hh = up(sets({501, 502}));
    const std::pair<UL, UL> want[] = {{499, 499}, {500, 500}, {501, 503}, {502, 504}, {503, 505},
                                      {522, 524}, {524, 526}, {525, 525}, {526, 526}};
    for (auto [logical, phys] : want) {
        auto t = hh.translate(logical);
        ASSERT_TRUE(t);
        EXPECT_EQ((*t)[0], phys) << logical;
        EXPECT_EQ((*t)[1], logical) << logical;
    }
    // The ARM DSP area likewise, from its own start; bad block 599, outside
    // the areas, maps to no block.
    SchemeHarness& dsp = up(sets({}, {599, 600, 640}));
    for (auto [logical, phys] :
         {std::pair<UL, UL>{598, 598}, {599, kNone}, {600, 601}, {638, 639}, {639, 641}, {679, 681}, {680, 680}}) {
        auto t = dsp.translate(logical);
        ASSERT_TRUE(t);
        EXPECT_EQ((*t)[1], phys) << logical;
    }
}

// Partitions after the end of the list are counted, but nothing else of
// them is read.
TEST_F(Zt4471, ListEndsAtAllOnesButEveryAttributeCounts) {
    const std::vector<ZtPartition> parts = {
        {0x30000000, 100}, {0x40000000, 500, 0, 2048}, {0xFFFFFFFF},
        {0xA0000000, 600}, {0xB0000000, 600},          {0x41000000, 900},
    };
    SchemeHarness& hh = up({}, parts);
    EXPECT_EQ(scheme().m_NumKrb, 2u);
    EXPECT_EQ(scheme().m_NumArmDsp, 1u);
    EXPECT_EQ(scheme().m_NumArmDspC, 1u);
    const auto& q = host.settingQueries();
    auto asked = [&](const std::string& name) { return std::count(q.begin(), q.end(), name); };
    EXPECT_EQ(asked("ZT4471 Partition 3 Attribute"), 2);
    EXPECT_EQ(asked("ZT4471 Partition 4 Attribute"), 1);
    EXPECT_EQ(asked("ZT4471 Partition 256 Attribute"), 1);
    for (int n = 4; n <= 6; ++n) EXPECT_EQ(asked("ZT4471 Partition " + std::to_string(n) + " StartBlk"), 0) << n;
    EXPECT_EQ(asked("ZT4471 Partition 2 SizeByte"), 1);
    // (The ARM DSP instance never read starts at 0: its area takes block 0.)
    walkOnly({100});
    const Layout L = hh.program();
    const auto* raw = written(L, 0, 100, 100);
    ASSERT_TRUE(raw && raw->pages[0].kind == PageSource::Generated);
    EXPECT_EQ(le32(raw->pages[0].bytes, 416), 2u);
}

TEST_F(Zt4471, ReservedCountZeroDeselectsNothing) {
    for (UL img : {1024u, 700u}) {
        setZtPartitions(host, base(), 0);
        Geometry g = zt();
        g.imgBlocks = img;
        SchemeHarness& hh = harness(g);
        ASSERT_TRUE(hh.build(0x11F)) << lastError();
        EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), img);
        for (UL b = 0; b < 1024; ++b) ASSERT_TRUE(host.selected(1, b)) << b;
    }
}

// Words 0-19 of each version, typed from the version table; the rest 0, the
// page behind the header erased.
TEST_F(Zt4471, BootHeaderOfEachVersion) {
    const u32 tail[3][12] = {
        {0x0104886C, 0x700, 0x800000, 0x80, 0x12923252, 0xA0006, 0x1F20011F, 0x02F25F13, 0xC621, 0x759, 0x10912A0A,
         0x90005},
        {0x0104886C, 0x700, 0x800000, 0x80, 0x12923252, 0xA0006, 0x1F300016, 0x03F27F13, 0x1C621, 0x7DF, 0x10912A0A,
         0x90005},
        {0x01080840, 0x200, 0x800000, 0x80, 0x12923252, 0xA0006, 0x1F200119, 0x02F24F22, 0xC621, 0x759, 0x0A492189,
         0x70004},
    };
    for (u32 v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        host.setValue("bootHeaderVersion", v);
        host.setValue("StartBootAddr", 0x80001000);
        SchemeHarness& hh = up({});
        walkOnly({1, 2, 3});
        const Layout L = hh.program();
        for (UL blk = 1; blk <= 2; ++blk) {
            std::vector<u8> want(2112, 0xFF);
            const u32 head[8] = {0xA1ACED00, 0x80001000, blk == 1 ? 10u : 2u, blk,
                                 1,          0x40900000, 0x12345678,          0xA1ACEDEF};
            for (int w = 0; w < 128; ++w)
                putLE(want, std::size_t(4 * w), w < 8 ? head[w] : w < 20 ? tail[v][w - 8] : 0);
            for (int s = 0; s < 4; ++s) {
                const auto* w = written(L, s, blk, blk);
                ASSERT_NE(w, nullptr);
                ASSERT_EQ(w->pages[0].kind, PageSource::Generated);
                EXPECT_EQ(w->pages[0].bytes, want) << "block " << blk << " socket index " << s;
            }
        }
        // No third boot loader: page 0 of block 3 is erased.
        const auto* w3 = written(L, 0, 3, 3);
        ASSERT_NE(w3, nullptr);
        ASSERT_EQ(w3->pages[0].kind, PageSource::Generated);
        EXPECT_EQ(w3->pages[0].bytes, std::vector<u8>(2112, 0xFF));
    }
}

TEST_F(Zt4471, InformationPageFieldsAndPlaces) {
    for (UC width : {8, 16}) {
        SCOPED_TRACE(int(width));
        const Geometry g = width == 8 ? zt() : zt(1024, 32, 16);
        // The job leaves the blocks after the RAW window and the areas out,
        // so that the blocks the bad blocks push there have room.
        for (UL b = 0; b < 1024; ++b)
            host.select(1, b, !((b >= 103 && b <= 110) || (b >= 525 && b <= 530) || (b >= 680 && b <= 690)));
        SchemeHarness& hh = up(sets({}, {500, 605}, {101}), base(), g);
        EXPECT_EQ(hh.failedMask(), 0);
        walkOnly({0, 100});
        const Layout L = hh.program();
        EXPECT_TRUE(L.errors.empty());
        std::vector<u8> want[4];
        for (int s = 0; s < 4; ++s) want[s] = cleanInfoPage(2112);
        putLE(want[1], 436, 501);  // the KRB start is bad: the area starts at 501
        putLE(want[1], 100, 611);  // 605 lies between the ARM DSP start and its companion
        putLE(want[2], 400, 102), putLE(want[2], 404, 104);
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            const UL raw = s == 2 ? 102 : 100;
            const auto* b0 = written(L, s, 0, 0);
            const auto* rw = written(L, s, raw, 100);
            ASSERT_TRUE(b0 && rw);
            for (UL p = 0; p < 63; ++p) EXPECT_EQ(b0->pages[p].kind, PageSource::None) << p;
            ASSERT_EQ(b0->pages[63].kind, PageSource::Generated);
            EXPECT_EQ(b0->pages[63].bytes, want[s]);
            ASSERT_EQ(rw->pages[0].kind, PageSource::Generated);
            EXPECT_EQ(rw->pages[0].bytes, want[s]);
            for (UL p = 1; p < 64; ++p) EXPECT_EQ(rw->pages[p].kind, PageSource::None) << p;
        }
        EXPECT_NE(want[0], want[1]);
    }
}

// Two ARM DSP instances: both entries below the RAW record.
TEST_F(Zt4471, TwoArmDspInstances) {
    std::vector<ZtPartition> parts = base();
    parts.back() = {0xA1000000, 700, 0, 4096};
    parts.push_back({0xB1000000, 705, 0, 10000});
    parts.push_back({0xFFFFFFFF});
    SchemeHarness& hh = up({}, parts);
    walkOnly({0});
    const Layout L = hh.program();
    const auto* b0 = written(L, 3, 0, 0);
    ASSERT_NE(b0, nullptr);
    std::vector<u8> want = cleanInfoPage(2112);
    putLE(want, 408, 780);
    const std::pair<std::size_t, u32> second[] = {{200, 700}, {204, 2}, {208, 4096},  {212, 0xC5000001}, {300, 705},
                                                  {304, 0},   {308, 5}, {312, 10000}, {316, 1},          {320, 1}};
    for (auto [at, v] : second) putLE(want, at, v);
    EXPECT_EQ(b0->pages[63].bytes, want);
}

TEST_F(Zt4471, PageDataOfTheAreasAndTheRest) {
    // ARM DSP areas over boot block 3 and over the RAW start take the image pages.
    std::vector<ZtPartition> parts = base();
    parts[5] = {0xA0000000, 3, 0, 2048};
    parts[6] = {0xB0000000, 3, 0, 2048};
    parts.insert(parts.end() - 1, {{0xA1000000, 95, 0, 2048}, {0xB1000000, 95, 0, 2048}});
    SchemeHarness& hh = up({}, parts);
    walkOnly({2, 3, 40, 100, 101});
    const Layout L = hh.program();
    EXPECT_TRUE(L.errors.empty());
    auto src = [&](UL b, UL p) { return written(L, 0, b, b)->pages[p]; };
    EXPECT_EQ(src(2, 0).kind, PageSource::Generated);
    EXPECT_EQ(src(2, 1).imageOffset, 2 * 64 * 2112ull);
    EXPECT_EQ(src(3, 0).kind, PageSource::Image);
    EXPECT_EQ(src(3, 0).imageOffset, 3 * 64 * 2112ull);
    EXPECT_EQ(src(3, 5).imageOffset, (3 * 64 + 5) * 2112ull);
    EXPECT_EQ(src(100, 0).imageOffset, 100 * 64 * 2112ull);
    EXPECT_EQ(src(100, 1).imageOffset, (100 * 64 + 1) * 2112ull);
    EXPECT_EQ(src(101, 9).imageOffset, (101 * 64 + 9) * 2112ull);
    EXPECT_EQ(src(40, 63).imageOffset, (40 * 64 + 63) * 2112ull);

    // Out of range: code 40.
    BadBlockMgr::DATA_MODE_E mode;
    UC* buf[4] = {};
    ImagePageInfo none{};
    for (auto [b, p] : {std::pair<UL, UL>{1008, 0}, {5, 64}}) {
        EXPECT_THROW(hh.scheme()->PageDataGet(b, p, mode, buf, none), HostError);
        EXPECT_EQ(host.errors().back().code, 40u);
    }
}

// Read back, each page goes to the image page it was programmed from.
TEST_F(Zt4471, ReadBackFollowsTheProgrammedPages) {
    SchemeHarness& hh = up({});
    walkOnly({0, 1, 100, 101});
    const auto read = hh.read();
    std::map<std::pair<UL, UL>, PageSource> pages;
    for (const auto& r : read) pages[{r.block, r.page}] = r.dest;
    auto got = [&](UL b, UL p) { return pages[{b, p}]; };
    EXPECT_EQ(got(0, 63).kind, PageSource::None);
    EXPECT_EQ(got(0, 5).kind, PageSource::None);
    EXPECT_EQ(got(1, 0).kind, PageSource::None);
    EXPECT_EQ(got(1, 1).imageOffset, 64 * 2112ull);
    EXPECT_EQ(got(1, 63).imageOffset, (64 + 62) * 2112ull);
    EXPECT_EQ(got(100, 0).kind, PageSource::None);
    EXPECT_EQ(got(100, 9).kind, PageSource::None);
    EXPECT_EQ(got(101, 9).imageOffset, (101 * 64 + 9) * 2112ull);
}

TEST_F(Zt4471, TooManyBadBlocksFailsTheSocket) {
    setZtPartitions(host, base(), 2);
    SchemeHarness::setActive(0xF);
    SchemeHarness& hh = harness(zt());
    ASSERT_TRUE(hh.build(0x11F));
    hh.bad = sets({200, 201, 202});
    EXPECT_EQ(hh.powerUp(), 0);
    EXPECT_TRUE(host.logContains("Found too many bad blocks: 3, on DUT4, max allowed is 2 \n"));
    EXPECT_EQ(hh.failedMask(), 0x1);

    // The last socket failing ends the power-up with 1, before the maps.
    SchemeHarness::setActive(0x2);
    hh.bad = sets({}, {7, 8, 9});
    EXPECT_EQ(hh.powerUp(), 1);
    EXPECT_TRUE(host.logContains("Found too many bad blocks: 3, on DUT3, max allowed is 2 \n"));
}

TEST_F(Zt4471, RaisesAtPowerUp) {
    struct Case {
        const char* name;
        std::vector<ZtPartition> parts;
        std::set<UL> bad;
        std::string message;
        const char* trace;
    } cases[] = {
        {"RAW window reaches the KRB",
         with([](auto& p) { p[3].startBlk = 105; }),
         {102},
         "Too many bad blocks in RAW Persitence Partition\n",
         "m_endRaw[socket]=105,m_dwKRBStartBlk[0]=105"},
        {"KRB content past its area",
         with([](auto& p) { p[3].sizeByte = 20 * 64 * 2048; }),
         {501, 505, 510, 515, 520},
         "Too many bad blocks in KRB Partition\n",
         "m_dwKRBEndBlk[0] = 520, m_dwBlockMap[socket] = 525\n"},
        {"ARM DSP companion past the area",
         with([](auto& p) {
             p[6] = {0xB0000000, 670, 0, 8 * 64 * 2048};
         }),
         {600, 601},
         "Too many bad blocks in ARM DSP instance 0 Partition\n",
         nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeHarness& hh = built(c.parts);
        hh.bad = sets({}, c.bad);
        EXPECT_FALSE(hh.powerUp().has_value());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
        if (c.trace) {
            EXPECT_NE(debugText().find(c.trace), std::string::npos) << debugText();
        }
    }
    host.setValue("bootHeaderVersion", 3);
    SchemeHarness& hh = built();
    EXPECT_FALSE(hh.powerUp().has_value());
    EXPECT_EQ(host.errors().back().message, "Not valid bootloader header version \n");
}

TEST_F(Zt4471, KrbBeyondTheDeviceIsNotMapped) {
    std::vector<ZtPartition> parts = base();
    parts[3].startBlk = 1024;
    SchemeHarness& hh = up({}, parts);
    EXPECT_NE(debugText().find("Not Flash KRB data!!!!\n"), std::string::npos);
    walkOnly({0});
    const Layout L = hh.program();
    const auto& page = written(L, 0, 0, 0)->pages[63].bytes;
    EXPECT_EQ(le32(page, 436), kNone);  // no block of the part to name
}

// Initialize refuses what the settings cannot lay out, with 553.
TEST_F(Zt4471, RefusedSettings) {
    struct Case {
        std::vector<ZtPartition> parts;
        std::string message;
    } cases[] = {
        {with([](auto& p) { p[0].startBlk = 1025; }), "Partition start block over the device size\n"},
        {with([](auto& p) { p[5].startBlk = 1025; }), "Partition start block over the device size\n"},
        {with([](auto& p) { p[6].startBlk = 1025; }), "Partition start block over the device size\n"},
        {with([](auto& p) { p[2].startBlk = 1025; }), "Partition RAW start block over the device size\n"},
        {with([](auto& p) { p[3].startBlk = 1025; }), "Partition KRB start block over the device size\n"},
        {with([](auto& p) { p[3].attribute = 0x41000000; }),
         "Partition 4 type 0x41 does not fit its class: the type codes of a class run from its base without gaps\n"},
        {with([](auto& p) { p[1].attribute = 0x20000000; }),
         "Partition 2 type 0x20 does not fit its class: the type codes of a class run from its base without gaps\n"},
        {with([](auto& p) {
             p.insert(p.begin() + 2, {{0x22000000, 3}, {0x23000000, 3}});
         }),
         "More than three bootloader partitions\n"},
        {with([](auto& p) { p[3].attribute = 0; }), "No KRB partition given\n"},
        {with([](auto& p) { p[5].attribute = 0; }), "No ARM DSP instance given\n"},
        {with([](auto& p) { p[6].attribute = 0; }), "An ARM DSP instance without its companion partition\n"},
        {with([](auto& p) {
             p.insert(p.end() - 1, {{0xA1000000, 700}, {0xA2000000, 800}, {0xB1000000, 700}, {0xB2000000, 800}});
         }),
         "More than two ARM DSP instances\n"},
        {with([](auto& p) { p[2].attribute = 0; }), "No RAW Persistence Partition given\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.message);
        host.clearSettings();
        setZtPartitions(host, c.parts);
        expectRefused(zt(), c.message);
    }
}

TEST_F(Zt4471, RequiredAndCheckedSettings) {
    struct Case {
        const char* remove;
        u32 reserved;
        std::string message;
    } cases[] = {
        {"ZT4471 Partition 200 Attribute", 16, "Missing parameter: ZT4471 Partition 200 Attribute"},
        {"ZT4471 Partition 4 StartBlk", 16, "Missing parameter: ZT4471 Partition 4 StartBlk"},
        {"ZT4471 Partition 2 SizeByte", 16, "Missing parameter: ZT4471 Partition 2 SizeByte"},
        {"ZT4471 Partition 5 StartPage", 16, "Missing parameter: ZT4471 Partition 5 StartPage"},
        {"ARMDSP Checksum 0 ", 16, "Missing parameter: ARMDSP Checksum 0 "},
        {"MON: Number of Reserved blocks", 16, "Missed Special Feature 'MON: Number of Reserved blocks'"},
        {nullptr, 1025, "the value of 'MON: Number of Reserved blocks' is over range!"},
        {nullptr, 511, "No Enough space for the BB table\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.message);
        host.clearSettings();
        setZtPartitions(host, base(), c.reserved);
        if (c.remove) host.removeSetting(c.remove);
        expectRefused(zt(), c.message);
    }
    host.clearSettings();
    setZtPartitions(host, base(), 510);  // 4 x 510 + 4 is below 2048
    EXPECT_TRUE(harness(zt()).build(0x11F)) << lastError();
}

// Every host allocation is checked and every buffer goes back.
TEST_F(Zt4471, HostMemory) {
    setZtPartitions(host, base());
    SchemeHarness& hh = harness(zt());
    ASSERT_TRUE(hh.build(0x11F));
    const size_t n = host.liveAllocations();
    EXPECT_GT(n, 60u);
    hh.destroy();
    EXPECT_EQ(host.liveAllocations(), 0u);
    for (size_t k = 1; k <= n; ++k) {
        SCOPED_TRACE(k);
        host.failAllocAt(k);
        SchemeHarness& f = harness(zt());
        EXPECT_FALSE(f.build(0x11F));
        EXPECT_EQ(host.errors().back().message, "No Enough memory allocated\n");
        f.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
    host.failAllocAt(0);
    EXPECT_TRUE(host.memoryErrors().empty());
}

// The sweep row's information page check catches a page that disagrees.
TEST_F(Zt4471, RowTablesCheckFindsAWrongPage) {
    const SchemeRow* row = findRow(0x11F);
    ASSERT_NE(row, nullptr);
    row->setup(host, row->geo);
    SchemeHarness::setActive(0xF);
    SchemeHarness& hh = harness(row->geo);
    ASSERT_TRUE(hh.build(0x11F)) << lastError();
    hh.bad = sets({9}, {41}, {}, {113});
    ASSERT_EQ(hh.powerUp(), 0);
    Layout L = hh.program();
    EXPECT_TRUE(checkLayout(hh, L, *row).empty());
    auto& page = L.phys[2][0][0].pages[63].bytes;
    page[436] ^= 1;
    std::vector<std::string> faults;
    row->tables(hh, L, faults);
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_NE(faults[0].find("field at 436"), std::string::npos) << faults[0];
}

// ---- blocks that slide or skip onto blocks other logical blocks keep ----

namespace {

// 160 blocks of 4 pages, a 144-block image (16 reserved): boot loaders in 1
// and 2, RAW at 4, a KRB area at 10 (content 3 blocks), an ARM DSP area at 40
// with its companion at 100 (2 blocks).
Geometry smallZt() {
    Geometry g = zt();
    g.devBlocks = 160, g.imgBlocks = 144, g.pagesPerBlk = 4;
    return g;
}
std::vector<ZtPartition> smallParts() {
    return {
        {0x20000000, 1, 0, 6000},
        {0x21000000, 2, 0, 4096},
        {0x30000000, 4},
        {0x40000007, 10, 0, 3 * 4 * 2048},
        {0x70000000, 7, 8, 9},
        {0xA0000000, 40, 0, 5000},
        {0xB0000000, 100, 0, 2 * 4 * 2048},
        {0xFFFFFFFF},
    };
}
const BadSets kCrowded = {{{1, 2, 5}, {11, 12, 41, 130}, {}, {2, 4, 6, 51}}};

// The board walk of that layout: the layout checker and the parts, with
// blocks 1-3 taking the image pages before them.
struct SmallZtJob {
    explicit SmallZtJob(const std::vector<std::pair<UL, UL>>& leftOut = {}) {
        setZtPartitions(h, smallParts());
        for (auto [from, to] : leftOut)
            for (UL b = from; b <= to; ++b) h.select(1, b, false);
        hh.windowBlocks = 8;
        hh.bad = kCrowded;
        row.imageOffset = ztRowImageOffset;
    }
    std::string lastError() const { return h.errors().empty() ? "no error" : h.errors().back().message; }
    sim::Host h;
    BoardHarness hh{h, smallZt()};
    SchemeRow row{0x11F};
};

}  // namespace

// Every block of the image in the job: the RAW window's slide and the areas'
// skips would put blocks onto blocks that later ones keep. Those sockets fail
// with a line naming the area; the socket without bad blocks passes.
TEST(Zt4471Crowded, NoRoomFailsTheSocketNamingTheArea) {
    SmallZtJob j;
    ASSERT_TRUE(j.hh.start(0x11F)) << j.lastError();
    ASSERT_TRUE(j.hh.powerUp().has_value()) << j.lastError();
    EXPECT_EQ(j.hh.failedMask(), 0xB);
    for (const char* line : {
             "No room for the RAW Persistence Partition on DUT4: logical block 5 lands on block 7, which logical "
             "block 7 keeps\n",
             "No room for the KRB Partition 0 on DUT3: logical block 33 lands on block 35, which logical block 35 "
             "keeps\n",
             "No room for the RAW Persistence Partition on DUT1: logical block 4 lands on block 7, which logical "
             "block 7 keeps\n",
         })
        EXPECT_TRUE(j.h.logContains(line)) << line;
    Layout L;
    for (const auto& f : j.hh.walkAndCheck(j.row, L)) ADD_FAILURE() << f;
}

// The same bad blocks with the blocks after each area left out of the job:
// every socket passes, each block where the scheme puts it, and socket index
// 1's bad block 130 outside the areas gets no data (its mark stays).
TEST(Zt4471Crowded, WithRoomEverySocketPassesAndABadBlockOutsideTheAreasStaysUnwritten) {
    SmallZtJob j({{7, 9}, {35, 39}, {120, 124}});
    ASSERT_TRUE(j.hh.start(0x11F)) << j.lastError();
    ASSERT_TRUE(j.hh.powerUp().has_value()) << j.lastError();
    EXPECT_EQ(j.hh.failedMask(), 0);
    Layout L;
    for (const auto& f : j.hh.walkAndCheck(j.row, L)) ADD_FAILURE() << f;
    EXPECT_EQ(L.translation.at(130)[1], kNone);
    for (UL p = 0; p < 4; ++p) EXPECT_EQ(j.hh.partPage(1, 130, p)[2048], p == 0 ? 0x00 : 0xFF) << p;
    EXPECT_EQ(L.translation.at(130)[0], 130u);
    EXPECT_EQ(L.translation.at(119)[1], 120u);
    EXPECT_EQ(L.translation.at(6)[3], 9u);
    ASSERT_TRUE(j.hh.powerUp().has_value());
    EXPECT_EQ(j.hh.listedBad(), kCrowded);
}

// The last socket failing for want of room ends the power-up with 1.
TEST_F(Zt4471, NoRoomOnTheLastSocketEndsThePowerUpWith1) {
    setZtPartitions(host, smallParts());
    SchemeHarness::setActive(0x1);
    SchemeHarness& hh = harness(smallZt());
    ASSERT_TRUE(hh.build(0x11F)) << lastError();
    hh.bad = kCrowded;
    EXPECT_EQ(hh.powerUp(), 1);
    EXPECT_EQ(hh.failedMask(), 0x1);
    EXPECT_TRUE(host.logContains("No room for the RAW Persistence Partition on DUT4: logical block 5 lands on block 7, "
                                 "which logical block 7 keeps\n"));
}
