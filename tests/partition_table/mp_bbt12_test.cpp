// "MP BBT with 12BitECC" through the scheme harness on 4096 blocks of
// 2048 + 128-byte pages: the worked table entries, the BCH-12 chunks judged by
// the reference decoder (errors injected and located), the skip area's
// adjacent pairs, the replacement pool, the socket failures, the page-check
// read-back of programmed parts and the refusals.
#include <algorithm>

#include "BchCodes.h"
#include "FixedGeoRows.h"
#include "RefBch.h"
#include "TableTestKit.h"
#include "partition_table/BBMgr_MP_BBT_with_12BitECC.h"

using namespace testkit;
using namespace tabletest;

namespace {

Geometry geo() { return findRow(kMpBbt12)->geo; }

class MpBbt12 : public SchemeFixture {
protected:
    // The row's job with records `recs` (settings 2, 3 and 4).
    SchemeHarness& built(const BadSets& bad, const std::vector<MpBbtRecord>& recs = mpBbtRowRecords(),
                         Geometry g = geo()) {
        mpBbtSettings(host, g, recs);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(kMpBbt12)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        return hh;
    }
    BBMgr_MP_BBT_with_12BitECC& scheme() { return *static_cast<BBMgr_MP_BBT_with_12BitECC*>(h->scheme()); }
    Bytes table(int s) { return Bytes(scheme().m_bBBTPageBuff[s], scheme().m_bBBTPageBuff[s] + 2176); }
    std::string lastError() const { return host.errors().empty() ? "none" : host.errors().back().message; }
};

// The replacement area of the worked cases: [2500, 3800).
const std::vector<MpBbtRecord> kWorked{{0, 20, 20}, {20, 2500, 2400}, {2500, 3800, 100}};

}  // namespace

TEST_F(MpBbt12, RegistryRow) {
    mpftest::expectRegistryRow(kMpBbt12, "MP BBT with 12BitECC", "..\\BBMgr_MP_BBT_with_12BitECC");
}

// No bad blocks: 204 filler entries naming 4095 down, then 0xFF; the marker;
// 3892 blocks walked. Bad block 3000 of the replacement area: its entry
// first, and logical 3000 on 4095.
TEST_F(MpBbt12, WorkedEntries) {
    BadSets bad;
    bad[1] = {3000};
    SchemeHarness& hh = built(bad, kWorked);
    EXPECT_EQ(scheme().NumBlocksProgGet(), 3892u);
    EXPECT_EQ(scheme().m_ReplaceCount, 204u);
    ASSERT_EQ(hh.powerUp(), 0);

    const Bytes t0 = table(0), t1 = table(1);
    const Bytes filler0{0xEE, 0xEE, 0xFE, 0xFF, 0x00, 0x00, 0xFF, 0x0F},
        filler1{0xEE, 0xEE, 0xFE, 0xFF, 0x00, 0x00, 0xFE, 0x0F};
    EXPECT_EQ(Bytes(&t0[0], &t0[8]), filler0);
    EXPECT_EQ(Bytes(&t0[8], &t0[16]), filler1);
    // Entry 203 names 4095 - 203 = 3892 (0x0F34): table bytes 1624..1631 in chunk 3.
    const std::size_t e203 = 538 * 3 + (8 * 203 - 1536);
    EXPECT_EQ(Bytes(&t0[e203], &t0[e203 + 8]), (Bytes{0xEE, 0xEE, 0xFE, 0xFF, 0x00, 0x00, 0x34, 0x0F}));
    EXPECT_EQ(t0[e203 + 8], 0xFF);
    EXPECT_EQ(t0[512], 0xBB);
    EXPECT_EQ(t0[513], 0xBB);
    EXPECT_TRUE(std::all_of(&t0[514], &t0[518], [](u8 b) { return b == 0xFF; }));
    EXPECT_TRUE(std::all_of(&t0[2152], &t0[2176], [](u8 b) { return b == 0xFF; }));

    EXPECT_EQ(Bytes(&t1[0], &t1[8]), (Bytes{0x00, 0x00, 0xB8, 0x0B, 0x00, 0x00, 0xFF, 0x0F}));
    EXPECT_EQ(Bytes(&t1[8], &t1[16]), filler1);  // the next pool entry, 4094
    EXPECT_EQ((*hh.translate(3000))[1], 4095u);
    EXPECT_EQ((*hh.translate(3000))[0], 3000u);
    for (int s : {0, 1}) EXPECT_EQ(mpBbtPageFault(table(s), mpBbtPage(hh.bad[size_t(s)], 4096, 2500, 3800)), "");
}

// Each chunk is a BCH-12 codeword; twelve injected errors are located, the
// erased chunk's parity is not erased.
TEST_F(MpBbt12, ChunkCodeCorrectsTwelveErrors) {
    built({});
    ASSERT_EQ(h->powerUp(), 0);
    const Bytes t = table(2);
    const refbch::Field gf(13, 0x201B);
    for (std::size_t k = 0; k < 4; ++k) {
        refbch::Word w = refbch::msbFirstWord(&t[538 * k], 518, &t[538 * k + 518], 156);
        ASSERT_TRUE(refbch::isCodeword(gf, w, 12)) << k;
        std::vector<std::size_t> flips;
        for (std::size_t i = 0; i < 12; ++i) flips.push_back((i * 397 + 31 * k) % w.size());
        std::sort(flips.begin(), flips.end());
        for (std::size_t f : flips) w[f] ^= 1;
        EXPECT_EQ(refbch::locateErrors(gf, w, 12), flips) << k;
    }
    Bytes ff(518, 0xFF), parity(20, 0);
    Bch12Ecc518::encode(ff.data(), parity.data());
    EXPECT_TRUE(refbch::isCodeword(gf, refbch::msbFirstWord(ff.data(), 518, parity.data(), 156), 12));
    EXPECT_FALSE(std::all_of(parity.begin(), parity.end(), [](u8 b) { return b == 0xFF; }));
}

// Logical 7 whose next block is bad moves to the next pair of good blocks,
// and 8 follows it; pages 1 and up of the table blocks are never written.
TEST_F(MpBbt12, PairsOnAdjacentBlocksAndTablePages) {
    BadSets bad;
    bad[0] = {8};
    bad[1] = {10, 12};  // 9's neighbour bad: 9 and 10 on 13, 14
    SchemeHarness& hh = built(bad);
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    EXPECT_EQ(L.translation.at(7)[0], 9u);
    EXPECT_EQ(L.translation.at(8)[0], 10u);
    EXPECT_EQ(L.translation.at(9)[1], 13u);
    EXPECT_EQ(L.translation.at(10)[1], 14u);
    EXPECT_EQ(L.translation.at(11)[1], 15u);
    for (UL b : {1u, 2u})
        for (UL p = 1; p < hh.geo.pagesPerBlk; ++p) EXPECT_FALSE(landed(L, 2, b, b, p)) << b << " page " << p;
    for (const auto& f : checkLayout(hh, L, *findRow(kMpBbt12))) ADD_FAILURE() << f;
}

// Block 1 or 2 bad, more bad blocks than the pool, too many in an area: only
// those sockets fail (operation 6); the others go on.
TEST_F(MpBbt12, SocketFailures) {
    struct Case {
        const char* name;
        std::set<UL> bad;
        std::vector<MpBbtRecord> recs;
        const char* line;  // nullptr: no line
    };
    // (More bad blocks in the replacement area than the pool holds fail the
    // pool's check first.)
    std::set<UL> many, skipFull, pushed;
    for (UL b = 0; b < 205; ++b) many.insert(3000 + b);
    for (UL b = 0; b < 82; ++b) skipFull.insert(100 + b);  // 81 spare blocks in the skip area
    // 81 pass the count (End - Start - Length + 1), but the last image block
    // would then land on block 2400, the replacement area's first.
    for (UL b = 0; b < 81; ++b) pushed.insert(100 + b);
    const Case cases[] = {
        {"block 1", {1}, mpBbtRowRecords(), nullptr},
        {"block 2", {2, 500}, mpBbtRowRecords(), nullptr},
        {"pool", many, mpBbtRowRecords(), "Found too many bad blocks: 205, on DUT2, max allowed is 204 \n"},
        {"skip area", skipFull, mpBbtRowRecords(), "Too many bad blocks in partition 3 on DUT2\n"},
        {"skip area, one block short", pushed, mpBbtRowRecords(), "Too many bad blocks in partition 3 on DUT2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry g = geo();
        g.maxBadBlks = 300;
        g.imgBlocks = 2800;
        BadSets bad;
        bad[2] = c.bad;
        host.clearEventLog();
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = built(bad, c.recs, g);
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), 0x4);
        expectVerdict(host, 2, AlgorithmTypes::READ, 0, 1);
        if (c.line) {
            EXPECT_TRUE(host.logContains(c.line)) << c.line;
        }
        const Layout L = hh.program();
        for (const auto& f : checkLayout(hh, L, *findRow(kMpBbt12))) ADD_FAILURE() << f;
    }
    // The last socket failing ends the power-up.
    BadSets all;
    for (auto& s : all) s = {1};
    SchemeHarness::setActive(0xF);
    SchemeHarness& hh = built(all);
    EXPECT_EQ(hh.powerUp(), 1);
}

// A part it programmed, powered up again with the page-check scan: every
// factory bad block of the skip and replacement areas is listed again, the
// lists and the map stay as they were, whatever the image holds at page byte
// 512 (0x5A, or 0x00 on some pages). A socket without the marker makes the
// scheme's information unusable for the whole scan.
TEST_F(MpBbt12, PageCheckReadBackKeepsTheFactoryBadBlocks) {
    Geometry g = geo();
    g.devBlocks = 100, g.imgBlocks = 95;
    BadSets bad;
    bad[0] = {8, 9, 12, 45};  // skip area (8, 9 next to the pair 7/8), replacement area
    bad[1] = {3, 39, 40, 94};
    bad[3] = {20};
    SchemeHarness& hh = built(bad, {{0, 3, 3}, {3, 40, 20}, {40, 95, 55}}, g);
    hh.editImage = [&](UL b, std::vector<u8>& bytes) {
        for (UL p = 0; p < g.pagesPerBlk; ++p) bytes[p * g.pageBytes() + 512] = (b + p) % 5 ? 0x5A : 0x00;
    };
    hh.keepParts = true;
    ASSERT_EQ(hh.powerUp(), 0);
    const BadSets first = hh.listedBad();
    EXPECT_EQ(first, bad);
    const Layout L = hh.program();
    SchemeRow row = *findRow(kMpBbt12);
    row.tables = nullptr;  // the row's check knows the row's records only: the pages here
    for (const auto& f : checkLayout(hh, L, row)) ADD_FAILURE() << f;
    for (int s : {0, 1}) EXPECT_EQ(mpBbtPageFault(table(s), mpBbtPage(bad[size_t(s)], 100, 40, 95)), "");
    for (int detection : {1, 2}) {
        SCOPED_TRACE(detection);
        hh.detection = UL(detection);
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(scheme().m_bInfoValid, 1);
        EXPECT_EQ(hh.failedMask(), 0);
        EXPECT_EQ(hh.listedBad(), first);
        EXPECT_EQ(hh.program().translation, L.translation);
    }

    hh.detection = 1;
    hh.erasePart(3);  // socket index 3: fresh part, no marker
    EXPECT_FALSE(hh.powerUp().has_value());
    EXPECT_EQ(scheme().m_bInfoValid, 0);
    Bytes info(100, 0);
    EXPECT_EQ(scheme().BB_GetBadBlockInfo(info.data()), 0);
}

// Geometry, settings and the job's block selection.
TEST_F(MpBbt12, Refusals) {
    struct Case {
        const char* name;
        Geometry g;
        std::vector<MpBbtRecord> recs;
        std::function<void(sim::Host&)> edit;
        const char* message;
    };
    Geometry wide = geo(), big = geo(), part = partGeometry();
    wide.dataWidth = 16;
    wide.mainWords = 1024, wide.spareWords = 64;
    big.devBlocks = 8192;
    part.imgBlocks = 16;
    const std::vector<MpBbtRecord> gap{{0, 20, 20}, {20, 2400, 2300}, {2450, 3800, 100}};
    const std::vector<MpBbtRecord> past{{0, 20, 20}, {20, 2400, 2300}, {2400, 4097, 100}};
    const Case cases[] = {
        {"16-bit", wide, mpBbtRowRecords(), nullptr, "Current only support 8 bit device."},
        {"8192 blocks", big, mpBbtRowRecords(), nullptr,
         "Unsupport dev_block.currently only support <= 4096: page buff should change in SW"},
        {"four records",
         geo(),
         {{0, 20, 20}, {20, 2400, 2300}},
         nullptr,
         "MP BBT Totoal Partition: needs at least 5 records, at most one per block."},
        {"missing setting", geo(), mpBbtRowRecords(), [](sim::Host& h) { h.removeSetting("MP BBT Partition 3 End"); },
         "Missing parameter: MP BBT Partition 3 End"},
        {"area past the part", geo(), past, nullptr,
         "MP BBT Partition 4 lies outside the device or its Length exceeds it."},
        {"selected block in no area", geo(), gap, nullptr,
         "Block 2400 is selected but lies in neither the skip nor the replacement area."},
        // Last: its settings deselect all but 16 blocks.
        {"this part", part, mpBbtRowRecords(), nullptr, "Current only support 2048+128 8bit."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearSettings();
        mpBbtSettings(host, c.g, c.recs);
        if (c.edit) c.edit(host);
        SchemeHarness& hh = harness(c.g);
        EXPECT_FALSE(hh.build(kMpBbt12));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
    }
}

TEST_F(MpBbt12, DestructorReturnsEveryAllocation) {
    built({});
    ASSERT_EQ(h->powerUp(), 0);
    mpftest::expectDestroyedWithTraces(*h, {"BBMgr_MP_BBT_with_12BitECC: dtor\n", "BBMgr_Skip: dtor\n"});
}
