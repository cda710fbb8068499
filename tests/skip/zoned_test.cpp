// The zoned 1000-logical-block skip schemes: translation at the zone
// boundaries, the zone limits, counts and the refused geometries.
#include <map>
#include <string>

#include "LayoutChecker.h"

using namespace testkit;

namespace {

std::set<UL> run(UL first, UL count) {
    std::set<UL> s;
    for (UL b = first; b < first + count; ++b) s.insert(b);
    return s;
}

// Three whole zones; enough bad blocks allowed to overfill one; the image
// fills what the scheme programs.
Geometry zones3(UL id) {
    Geometry g = findRow(id)->geo;
    g.devBlocks = 3 * 1024;
    g.imgBlocks = id == 0x15 ? 3001 : 3000;
    g.maxBadBlks = 30;
    return g;
}

struct ZoneCase {
    const char* name;
    UL id;
    std::set<UL> bad;         // on socket index 1
    const char* failure;      // the zone limit's line, when the socket fails
    std::map<UL, UL> expect;  // logical -> physical on socket index 1 (when it passes)
};

const ZoneCase kZoneCases[] = {
    {"v1: 22 at the top of zone 0 pass", 0x15, run(1000, 22), nullptr, {{999, 999}, {1000, 1022}, {1001, 1024}}},
    {"v1: 23 in zone 0 fail", 0x15, run(1000, 23), "Too many bad blocks in DUT2 (Zone 0: 23 blks)", {}},
    {"v1: 22 at the start of zone 1 pass", 0x15, run(1024, 22), nullptr, {{1000, 1000}, {1001, 1046}, {2000, 2045}}},
    {"v1: 23 in zone 1 fail", 0x15, run(1024, 23), "Too many bad blocks in DUT2 (Zone 1: 23 blks)", {}},
    {"v1: zone 0's bad blocks leave zone 1 alone",
     0x15,
     {1, 1023},
     nullptr,
     {{0, 0}, {1, 2}, {1000, 1001}, {1001, 1024}}},
    {"v1: zone 1's bad blocks leave zone 0 alone",
     0x15,
     {1024, 1030},
     nullptr,
     {{1000, 1000}, {1001, 1025}, {1006, 1031}}},
    {"v2: 24 at the top of zone 0 pass",
     0x36,
     run(976, 24),
     nullptr,
     {{975, 975}, {976, 1000}, {999, 1023}, {1000, 1024}}},
    // More than a zone absorbs: its last logical blocks would share blocks with the next zone's.
    {"v2: 25 in zone 0 fail", 0x36, run(999, 25), "Too many bad blocks in DUT2 (Zone 0: 25 blks)", {}},
    {"v2: 25 in zone 1 fail", 0x36, run(1900, 25), "Too many bad blocks in DUT2 (Zone 1: 25 blks)", {}},
    {"v2: 24 at the start of zone 1 pass", 0x36, run(1024, 24), nullptr, {{999, 999}, {1000, 1048}, {1999, 2047}}},
};

}  // namespace

using ZonedSkip = SchemeFixture;

TEST_F(ZonedSkip, ZoneBoundariesAndLimits) {
    for (const auto& c : kZoneCases) {
        SCOPED_TRACE(c.name);
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = harness(zones3(c.id));
        host.clearEventLog();
        ASSERT_TRUE(hh.build(c.id));
        hh.bad[1] = c.bad;
        hh.bad[3] = {5};
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), c.failure ? 0x2 : 0x0);
        if (c.failure) {
            EXPECT_TRUE(host.logContains(c.failure));
            EXPECT_EQ(host.socketVerdict(1)->address, 0u);
        }
        const Layout L = hh.program();
        EXPECT_EQ(L.walked, c.id == 0x15 ? 3001u : 3000u);
        for (const auto& f : checkLayout(hh, L, *findRow(c.id))) ADD_FAILURE() << f;
        for (const auto& [logical, phys] : c.expect) EXPECT_EQ(L.translation.at(logical)[1], phys) << logical;
        // The other sockets keep their own layout.
        EXPECT_EQ(L.translation.at(4)[3], 4u);
        EXPECT_EQ(L.translation.at(5)[3], 6u);
        EXPECT_EQ(L.translation.at(999)[0], 999u);
        EXPECT_EQ(L.translation.at(1001)[0], c.id == 0x15 ? 1024u : 1025u);
    }
}

TEST_F(ZonedSkip, TranslationAndCountsOnThePart) {
    SchemeHarness& hh = harness(partGeometry(80));
    ASSERT_TRUE(hh.build(0x15));
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 4001u);
    EXPECT_EQ(hh.scheme()->NumBlocksReadGet(), 4001u);
    hh.bad[0] = {1024, 1030};
    ASSERT_EQ(hh.powerUp(), 0);
    const std::map<UL, UL> clean = {{0, 0}, {1000, 1000}, {1001, 1024}, {2000, 2023}, {2001, 2048}, {4000, 4071}};
    for (const auto& [logical, phys] : clean) EXPECT_EQ((*hh.translate(logical))[1], phys) << logical;
    EXPECT_EQ((*hh.translate(1001))[0], 1025u);
    EXPECT_EQ((*hh.translate(1006))[0], 1031u);

    ASSERT_TRUE(hh.build(0x36));
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 4000u);
    EXPECT_EQ(hh.scheme()->NumBlocksReadGet(), 4000u);
    ASSERT_EQ(hh.powerUp(), 0);
    const std::map<UL, UL> v2 = {{0, 0}, {999, 999}, {1000, 1024}, {3999, 4071}};
    for (const auto& [logical, phys] : v2) EXPECT_EQ((*hh.translate(logical))[2], phys) << logical;
}

TEST_F(ZonedSkip, OneWholeZoneAndAPartialOne) {
    Geometry g = zones3(0x15);
    g.devBlocks = g.imgBlocks = 2000;  // one whole zone
    SchemeHarness& hh = harness(g);
    ASSERT_TRUE(hh.build(0x15));
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 1977u);
    // 23 bad blocks in the partial zone are not counted by the zone limit ...
    hh.bad[0] = run(1976, 23);
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0);
    EXPECT_EQ((*hh.translate(1001))[1], 1024u);
    EXPECT_EQ((*hh.translate(1952))[0], 1975u);
    EXPECT_EQ((*hh.translate(1952))[1], 1975u);
    // ... and push that socket's logical blocks from the first of them on
    // beyond the device: 40, whichever sockets are in the job.
    SchemeHarness::setActive(0x2);
    EXPECT_EQ((*hh.translate(1953))[0], 1999u);
    EXPECT_FALSE(hh.translate(1954));
    EXPECT_EQ(host.errors().back().code, 40u);
    EXPECT_EQ(host.errors().back().file, "..\\BBMgr_1000_Logical_Block_Skip");
}

TEST_F(ZonedSkip, RefusedGeometriesAndTheMarkerOffset) {
    Geometry small;  // 64 blocks: no whole zone
    for (UL id : {0x15u, 0x36u}) {
        SchemeHarness& hh = harness(small);
        EXPECT_FALSE(hh.build(id));
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, "Device does not contain the correct number of blocks for this method");
    }
    Geometry g = zones3(0x15);
    g.devBlocks = 1023;
    EXPECT_FALSE(harness(g).build(0x15));

    host.setValue("Bad Block Marker Offset", 1);
    g = zones3(0x15);
    g.mainWords = 2048;
    SchemeHarness& hh = harness(g);
    ASSERT_TRUE(hh.build(0x15));
    EXPECT_EQ(hh.scheme()->GetBadBlockMarkOffset(), 53u);
    ASSERT_TRUE(hh.build(0x36));  // not read by the second scheme
    EXPECT_EQ(hh.scheme()->GetBadBlockMarkOffset(), 0u);
    g.mainWords = 1024;
    EXPECT_FALSE(harness(g).build(0x15));
    EXPECT_EQ(host.errors().back().message, "Invalid setting for \"BB Marker Offset\"");
    host.setValue("Bad Block Marker Offset", 2);
    SchemeHarness& other = harness(g);
    ASSERT_TRUE(other.build(0x15));
    EXPECT_EQ(other.scheme()->GetBadBlockMarkOffset(), 0u);
}
