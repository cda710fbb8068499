// One sweep over every registered scheme, one row each (tests/support/kit/SchemeRows.cpp):
//  - on the row's own geometry, on the board through the harness: the real
//    scan, the program walk writing the parts, the read walk reading them,
//    a second power-up over what was written, over the standard bad-block
//    patterns and the row's boundaries;
//  - on this part (4096 blocks of 64 pages of 4096 + 224 bytes), the whole job
//    through the device algorithm on four sockets, the parts checked against
//    the scheme's layout; a scheme that refuses this part shows its refusal
//    (at Initialize, at the first power-up, or at its first generated page).
#include <cstdio>

#include "BoardHarness.h"
#include "LayoutChecker.h"
#include "RowNames.h"
#include "SettingNames.h"

using namespace testkit;

namespace {

// This part, with an image of 16 blocks (two windows).
Geometry onPart() {
    Geometry g = partGeometry();
    g.imgBlocks = 16;
    return g;
}

UL windowOf(const SchemeRow& row) { return row.windowBlocks ? row.windowBlocks : 8; }

// Socket index 1 holds max + 1 bad blocks in that pattern: it must fail, cleanly.
void expectMaxPlusOneFails(const SchemeRow& row, const BadPattern& p, const SchemeHarness& hh) {
    if (p.name == "max + 1" && !row.noBadBlockLimit) {
        EXPECT_TRUE(hh.failedMask() & 0x2) << "max + 1 bad blocks on socket index 1 and it passes";
    }
}

// Every setting name the job asked for is one the module declares (the host
// refuses names outside that list before a job starts).
void expectNamesDeclared(const sim::Host& h) {
    for (const std::string& n : h.settingQueries())
        EXPECT_TRUE(setting_names::known(n)) << "the setting \"" << n << "\" is asked for but not declared";
}

}  // namespace

class Sweep : public HostFixture, public ::testing::WithParamInterface<SchemeRow> {};

TEST_P(Sweep, OnItsOwnGeometryThroughTheHarness) {
    const SchemeRow& row = GetParam();
    if (row.knownFault) GTEST_SKIP() << "disabled until mended: " << row.knownFault;
    for (const auto& pattern : standardPatterns(row.geo, row)) {
        SCOPED_TRACE(pattern.name);
        sim::Host h;
        if (row.setup) row.setup(h, row.geo);
        BoardHarness hh(h, row.geo);
        hh.windowBlocks = windowOf(row);
        hh.bad = pattern.bad;
        hh.markOffset = row.partMarkOffset;
        hh.useRowImage(row);
        ASSERT_TRUE(hh.start(row.id)) << lastError(h);
        ASSERT_TRUE(hh.powerUp().has_value()) << lastError(h);
        expectMaxPlusOneFails(row, pattern, hh);
        Layout L;
        for (const auto& f : hh.walkAndCheck(row, L)) ADD_FAILURE() << f;
        expectNamesDeclared(h);
        // Image data written into bad blocks (by the row's design) hides their marks.
        if (row.dataOnBadBlocks || (row.dataOnBadBlock0 && hh.listedBad() != BadSets{})) continue;
        // Powered up again over the written parts: the same bad blocks and layout.
        const BadSets first = hh.listedBad();
        ASSERT_TRUE(hh.powerUp().has_value()) << lastError(h);
        expectNamesDeclared(h);
        if (hh.failedEver()) continue;  // a failed socket stays out of the job
        EXPECT_EQ(hh.listedBad(), first);
        hh.commit = false;
        EXPECT_EQ(hh.program().translation, L.translation);
        EXPECT_TRUE(h.memoryErrors().empty());
    }
}

TEST_P(Sweep, OnThisPartThroughTheWholeJob) {
    const SchemeRow& row = GetParam();
    const Geometry g = onPart();
    if (row.refusal) {
        sim::Host h;
        if (row.setup) row.setup(h, g);
        BoardHarness hh(h, g);
        EXPECT_FALSE(hh.start(row.id));
        ASSERT_FALSE(h.errors().empty());
        EXPECT_EQ(h.errors().back().code, row.refusal->code);
        EXPECT_EQ(h.errors().back().message, row.refusal->message);
        expectNamesDeclared(h);
        return;
    }
    if (row.powerUpRefusal) {
        // Parts without bad blocks, so that every socket reaches the pages.
        sim::Host h;
        if (row.setup) row.setup(h, g);
        BoardHarness hh(h, g);
        ASSERT_TRUE(hh.start(row.id)) << lastError(h);
        EXPECT_FALSE(hh.powerUp().has_value());
        ASSERT_FALSE(h.errors().empty());
        EXPECT_EQ(h.errors().back().code, row.powerUpRefusal->code);
        EXPECT_EQ(h.errors().back().message, row.powerUpRefusal->message);
        expectNamesDeclared(h);
        return;
    }
    if (row.knownFault) GTEST_SKIP() << "disabled until mended: " << row.knownFault;
    const std::vector<BadPattern> all = standardPatterns(g, row);
    for (const auto& pattern : all) {
        // Two patterns keep the whole-job rows short: a different set on each
        // socket, and one socket beyond the allowance.
        if (pattern.name != "seeded random" && pattern.name != "max + 1") continue;
        SCOPED_TRACE(pattern.name);
        sim::Host h;
        if (row.setup) row.setup(h, g);
        h.setValue("Check BB Marker In DataFile", 0);
        BoardHarness hh(h, g);
        hh.windowBlocks = std::min<UL>(windowOf(row), g.imgBlocks);
        hh.bad = pattern.bad;
        hh.markOffset = row.partMarkOffset;
        hh.useRowImage(row);
        ASSERT_TRUE(hh.start(row.id)) << lastError(h);
        ASSERT_TRUE(hh.powerUp().has_value()) << lastError(h);
        expectMaxPlusOneFails(row, pattern, hh);
        std::vector<std::string> faults;
        hh.runJob(faults);
        if (row.pageRefusal) {
            // The job stops at the first generated page with the scheme's refusal.
            EXPECT_FALSE(faults.empty());
            ASSERT_FALSE(h.errors().empty());
            EXPECT_EQ(h.errors().back().code, row.pageRefusal->code);
            EXPECT_EQ(h.errors().back().message, row.pageRefusal->message);
            expectNamesDeclared(h);
            continue;
        }
        for (const auto& f : faults) ADD_FAILURE() << f;
        // The layout the scheme gives, walked without writing, against the parts.
        hh.commit = false;
        Layout L;
        for (const auto& f : hh.walkAndCheck(row, L)) ADD_FAILURE() << f;
        expectNamesDeclared(h);
        const auto v = hh.board().protocolViolations();
        EXPECT_TRUE(v.empty()) << v.front();
        EXPECT_TRUE(h.memoryErrors().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, Sweep, ::testing::ValuesIn(schemeRows()), rowName);

// A registered scheme without a row fails here.
TEST(SweepRows, EveryRegisteredSchemeHasARow) {
    for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
        void* id = nullptr;
        ASSERT_TRUE(BadBlockMgr::BBQ_Ptrs[i](BadBlockMgr::BBQ_UNIQUE_ID, &id));
        EXPECT_NE(findRow(UL(reinterpret_cast<std::uintptr_t>(id))), nullptr)
            << "scheme 0x" << std::hex << reinterpret_cast<std::uintptr_t>(id) << " has no row";
    }
    EXPECT_EQ(schemeRows().size(), size_t(BadBlockMgr::iNumBBQEntries));
}

// The harness's image pattern, which every row's checks compare against:
// worked bytes, and runs over 256-byte boundaries byte for byte.
TEST(SweepImage, RunsOfThePatternAreItsBytes) {
    EXPECT_EQ(SchemeHarness::imageByte(0), 0x5A);
    EXPECT_EQ(SchemeHarness::imageByte(0x123456), u8(0x56 ^ 0x34 ^ 0x12 ^ 0x5A));
    EXPECT_EQ(SchemeHarness::imageByte(0x1122334455ull), u8(0x55 ^ 0x44 ^ 0x33 ^ 0x22 ^ 0x5A));
    for (const auto& [at, n] : std::vector<std::pair<u64, std::size_t>>{
             {0, 1}, {0, 256}, {255, 2}, {0x1FF00, 4320 * 3}, {0xFFFFFF80, 300}, {0x1122334455ull, 777}}) {
        std::vector<u8> run(n + 1, 0xEE);
        SchemeHarness::imageBytes(run.data(), n, at);
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(run[i], SchemeHarness::imageByte(at + i)) << at << "+" << i;
        EXPECT_EQ(run[n], 0xEE);
    }
}
