// "MTK RLB/TF4/JM8 Style" (0xb2) through the scheme harness: its settings by
// layout mode, the refusals, the code area of the three layout modes, the
// FMD 4 regions and the FMD 5 table blocks, replacements and records against
// values worked by hand, the socket failures, and both generations over the
// standard bad-block patterns on 8- and 16-bit parts.
#include <gtest/gtest.h>

#include <cstdint>

#include "BoardHarness.h"
#include "RlbRows.h"
#include "mtk/BBMgr_MTK_RLB.h"

using namespace testkit;
using namespace testkit::rlb;
using Bytes = std::vector<u8>;

namespace {

// The defaults carry worked numbers in the tests below: 1024 device blocks less 20 allowed bad
// ones give the 1004 usable blocks, and a 16-block image ends right after FS block 15. maxBad also
// caps the FMD 5 replacement records per socket, so a test that raises or lowers it moves that
// limit too.
Geometry geo(UL maxBad = 20, UL devBlocks = 1024, UL imgBlocks = 16) {
    Geometry g;
    g.devBlocks = devBlocks;
    g.imgBlocks = imgBlocks;
    g.pagesPerBlk = 4;
    g.maxBadBlks = maxBad;
    return g;
}

// The position of a set is its socket number, and the failed mask and the log count that socket
// differently: sets({}, {2}) makes block 2 bad on socket 1, which is bit 0x2 in failedMask() and
// DUT3 in the log. The DUT number is 4 minus the socket.
BadSets sets(std::set<UL> a, std::set<UL> b = {}, std::set<UL> c = {}, std::set<UL> d = {}) {
    return BadSets{std::move(a), std::move(b), std::move(c), std::move(d)};
}
// Half-open run of blocks: range(128, 486) holds 128 to 613, and a count of 0 gives an empty set.
std::set<UL> range(UL from, UL count) {
    std::set<UL> s;
    for (UL i = 0; i < count; ++i) s.insert(from + i);
    return s;
}

// The map table goes to the second page of block 0, because the scheme takes the page before the
// table as its pattern page. That leaves block 0 page 0 as the pattern, and an offset inside the
// first page is refused. A test with another geometry must pass it here if its page size differs.
Job fmd4(const Geometry& g = geo()) {
    Job j = fmd4Job();
    j.mapTableOffset = g.pageBytes();
    return j;
}

// Fixture for the tests that drive a single job: built() stops after the scheme's construction,
// up() goes on to power-up, and refused() expects the construction to fail. The readers phys() and
// rlb() look at the harness left by the last of these calls.
class Rlb : public SchemeFixture {
protected:
    // Settings must be in the host before build(), as the scheme reads them while it is built, and
    // the image must already hold the job's tables. The lambda copies j and g because the harness
    // keeps it after the caller's job is gone. A failed build is only noted in m_built, so that
    // refusals can be tested through the same path.
    SchemeHarness& built(const Job& j, const Geometry& g = geo()) {
        setJob(host, j);
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = harness(g);
        hh.editImage = [j, g](UL b, Bytes& bytes) { putTables(g, j, b, bytes); };
        host.setImage(hh.editedImage());
        m_built = hh.build(kScheme);
        return hh;
    }
    // Bad blocks are set after the build and before power-up, so construction cannot depend on
    // them. A failed build or a wrong result is recorded without ending the test. The tests that
    // lose all four sockets expect 1 here; a single lost socket usually still gives 0, so
    // failedMask() has to be checked as well.
    SchemeHarness& up(const Job& j, const BadSets& bad = {}, const Geometry& g = geo(), int result = 0) {
        SchemeHarness& hh = built(j, g);
        EXPECT_TRUE(m_built) << lastError();
        hh.bad = bad;
        EXPECT_EQ(hh.powerUp(), result) << lastError();
        return hh;
    }
    // Looks at the newest error, since the host may hold errors of earlier cases. The ASSERT
    // guards the back() calls on an empty list, but it leaves this helper only, and the calling
    // test carries on with its next case.
    void refused(const Job& j, UL code, const std::string& message, const Geometry& g = geo()) {
        built(j, g);
        EXPECT_FALSE(m_built);
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, code);
        EXPECT_EQ(host.errors().back().message, message);
        EXPECT_EQ(host.errors().back().file, "..\\BBMgr_MTK_RLB");
    }
    std::string lastError() const { return host.errors().empty() ? "no error" : host.errors().back().message; }
    // value() throws when translate() gives no result, so this suits blocks whose translation
    // succeeds. An unmapped block is such a success: it reads as kNone.
    UL phys(UL block, int s) { return h->translate(block).value()[size_t(s)]; }
    // The cast is unchecked and relies on the harness having built kScheme. Call it after a
    // successful build, and fetch the reference again after another built() or up(), which builds
    // a new scheme.
    mtk::RlbLayout& rlb() { return static_cast<BBMgr_MTK_RLB*>(h->scheme())->m_rlb; }
    void expectPlaced(const Job& j, const std::vector<UL>& blocks) {
        const BadSets listed = h->listedBad();
        for (int s = 0; s < 4; ++s) {
            const Placement p = place(j, listed[size_t(s)], h->geo.devBlocks, h->geo.maxBadBlks);
            for (UL b : blocks) {
                const auto e = p.map.find(b);
                EXPECT_EQ(phys(b, s), e == p.map.end() ? kNone : e->second) << "block " << b << " socket " << s;
            }
        }
    }
    // Outcome of the latest built() call. Tests that call built() directly must check it before
    // they use rlb() or power up.
    bool m_built = false;
};

}  // namespace

// ---- registry, settings, refusals ----

TEST_F(Rlb, RegisteredWithItsNameIdentifierAndFileText) {
    // The table is searched by identifier because the scheme's index in it is not fixed. The flag
    // catches a missing registration, which the loop alone would pass over silently.
    bool found = false;
    for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
        void* id = nullptr;
        ASSERT_TRUE(BadBlockMgr::BBQ_Ptrs[i](BadBlockMgr::BBQ_UNIQUE_ID, &id));
        if (reinterpret_cast<std::uintptr_t>(id) != kScheme) continue;
        void* name = nullptr;
        void* file = nullptr;
        ASSERT_TRUE(BadBlockMgr::BBQ_Ptrs[i](BadBlockMgr::BBQ_NAME, &name));
        ASSERT_TRUE(BadBlockMgr::BBQ_Ptrs[i](BadBlockMgr::BBQ_FILE_NAME, &file));
        EXPECT_STREQ(static_cast<const char*>(name), "MTK RLB/TF4/JM8 Style");
        EXPECT_STREQ(static_cast<const char*>(file), "..\\BBMgr_MTK_RLB");
        found = true;
    }
    EXPECT_TRUE(found);
}

// The wanted lists pin three things: mode 1 reads the Ex-Header pair where the others read the
// file system start, a start of kNone drops the two physical file system settings, and the four
// values of a partition are read together before those of the next.
TEST_F(Rlb, SettingsAreReadInTheirOrderByLayoutMode) {
    const std::vector<std::string> part0 = {"MTK Partition 0 Start", "MTK Partition 0 Size",
                                            "MTK Partition 0 Attribute", "MTK Partition 0 Max Blks"};
    struct Case {
        const char* name;
        Job j;
        std::vector<std::string> want;
    };
    Job mode1 = fmd4();
    mode1.feature = 1;
    mode1.parts = {{0, 1}};
    Job mode3 = fmd4();
    mode3.feature = 3;
    mode3.fsStart = kNone;
    mode3.parts = {{0, 1}};
    Job mode2 = fmd4();
    mode2.parts = {{0, 1}, {1, 1}};
    std::vector<std::string> head = {"FMD Version", "ECC Version", "Feature set", "Map Table Offset"};
    // Takes its first list by value and returns the extended copy, so head and part0 stay
    // unchanged for the next case.
    auto cat = [&](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Case> cases = {
        {"mode 1", mode1, cat(cat(head, {"Ex-Header Block", "Ex-Header Addr", "Max Partitions"}), part0)},
        {"mode 3 without a file system", mode3, cat(cat(head, {"FielSystem Start Block", "Max Partitions"}), part0)},
        {"mode 2 with a file system", mode2,
         cat(cat(cat(head, {"FielSystem Start Block", "FielSystem Start Physical Block",
                            "FileSystem Physical number of Blocks", "Max Partitions"}),
                 part0),
             {"MTK Partition 1 Start", "MTK Partition 1 Size", "MTK Partition 1 Attribute",
              "MTK Partition 1 Max Blks"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearSettings();
        built(c.j);  // modes 1 and 2 with too few code partitions are refused after reading them
        const auto& q = host.settingQueries();
        // The query log may hold earlier builds, so the search runs backwards to the newest "FMD
        // Version", the first setting a build reads. The base() of a reverse iterator lies one
        // past its element, hence the minus 1 that starts the compared range at that very query.
        const auto last = std::find(q.rbegin(), q.rend(), "FMD Version");  // this build's
        ASSERT_NE(last, q.rend());
        EXPECT_EQ(std::vector<std::string>(last.base() - 1, q.end()), c.want);
    }
}

// The mode 1 job has four code partitions and the other job is a valid one, so the removed setting
// is the one reason left for a refusal. Partitions are sampled at different indexes and fields to
// show that the check is not limited to partition 0.
TEST_F(Rlb, EverySettingAModeReadsIsRequired) {
    Job mode1 = fmd4();
    mode1.feature = 1;
    mode1.parts = {{0, 1}, {1, 1}, {2, 1}, {3, 1}};
    const std::vector<std::pair<Job, std::vector<std::string>>> cases = {
        {fmd4(),
         {"FMD Version", "ECC Version", "Feature set", "Map Table Offset", "FielSystem Start Block",
          "FielSystem Start Physical Block", "FileSystem Physical number of Blocks", "Max Partitions",
          "MTK Partition 0 Start", "MTK Partition 3 Max Blks"}},
        {mode1, {"Ex-Header Block", "Ex-Header Addr", "MTK Partition 2 Attribute"}},
    };
    for (const auto& c : cases)
        for (const std::string& n : c.second) {
            // The build is spelled out here because built() would call setJob() again and put the
            // removed setting back. The removal has to fall between setJob() and build().
            const Job job = c.first;
            SCOPED_TRACE(n);
            host.clearSettings();
            setJob(host, job);
            host.removeSetting(n);
            SchemeHarness& hh = harness(geo());
            hh.editImage = [job](UL b, Bytes& bytes) { putTables(geo(), job, b, bytes); };
            host.setImage(hh.editedImage());
            EXPECT_FALSE(hh.build(kScheme));
            ASSERT_FALSE(host.errors().empty());
            EXPECT_EQ(host.errors().back().code, 553u);
            EXPECT_EQ(host.errors().back().message, "Missing parameter: " + n);
        }
}

// Each case breaks one rule of an otherwise valid job, and the exact message shows which check
// fired. Code 553 goes with settings that contradict each other or the device, 552 with a map
// table that cannot be used.
TEST_F(Rlb, RefusalsOfSettingsAndImage) {
    struct Case {
        const char* name;
        std::function<void(Job&)> edit;
        UL code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no partition", [](Job& j) { j.parts.clear(); }, 553, "Image Error: Number of Partitions set to 0."},
        {"17 partitions",
         [](Job& j) {
             j.parts.resize(17, Part{8, 1});
         },
         553, "Max Partitions 17 exceeds the 16 partition entries."},
        {"a start above the device", [](Job& j) { j.parts[3].start = 1025; }, 553,
         "Partition Address exceeds device size."},
        {"mode 2 with one code partition", [](Job& j) { j.parts.resize(1); }, 553,
         "Layout mode 2 needs 2 code partitions, 1 given."},
        {"mode 1 with three code partitions",
         [](Job& j) {
             // Attribute 4 marks a file system partition and ends the count of code partitions, so
             // partitions 0 to 2 remain, one short of the four that mode 1 needs.
             j.feature = 1;
             j.parts[3].attr = 4;
         },
         553, "Layout mode 1 needs 4 code partitions, 3 given."},
        {"a U-Image before the last code partition",
         [](Job& j) {
             // Attribute 0x10 marks the U-Image. It sits on partition 2 while partitions 3 and 4
             // are still code, whereas the same mark on the last code partition is accepted in
             // LayoutMode1CountsCodePartitionsUpToTheFirstFileSystemOne.
             j.feature = 1;
             j.parts.push_back({10, 2});
             j.parts[2].attr = 0x10;
         },
         553, "U-Image is not the last code image"},
        {"FMD 4 in layout mode 0", [](Job& j) { j.feature = 4; }, 553,
         "Feature set 0x4: layout mode 0 places no code block with FMD 4."},
        {"more FS blocks than the regions offer",
         [](Job& j) {
             // Two regions of 244 logical blocks offer 488, so 489 is the first count that does
             // not fit. The table values are not needed, as the count alone is refused.
             j.count = 489;
             j.values.clear();
         },
         553, "FS logical blocks 489 exceed 244 x 2 FS regions."},
        {"FS regions past the device", [](Job& j) { j.fsPhys = 769; }, 553,
         "FS area of 2 regions from block 769 exceeds device size."},
        {"a descending FMD 4 table",
         [](Job& j) {
             // Entries must not fall, because the regions are entered in ascending order while the
             // table is walked: 3 after 5 would lead back to an earlier position.
             j.values = {0, 5, 3};
         },
         552, "FMD 4 map table entry 2 (3) is below the one before it (5)."},
        {"no page before the map table", [](Job& j) { j.mapTableOffset = 100; }, 552,
         "Map Table Offset 100 leaves no page before the map table."},
        {"the image ends in the FMD 4 table",
         [](Job& j) {
             // The image holds 16 x 4 pages of 2112 bytes, 135168 in all. The table starts at
             // 135160 and its entries 4 bytes later, at 135164, so 4 bytes remain where three
             // entries need 12.
             j.mapTableOffset = 16 * 4 * 2112 - 8;
             j.values = {0, 1};
             j.count = 3;
         },
         552, "Image ends in the FMD 4 map table at image offset 135164: 4 of 12 bytes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearSettings();
        Job j = fmd4();
        c.edit(j);
        refused(j, c.code, c.message);
    }
}

// The regions are checked while the scheme is built, before any socket is powered up. Region 0
// lies at block 10 with two data blocks and eight entries, region 1 at block 14 with one data
// block and four entries. The last case shortens the image to 15 blocks, while region 1 covers
// blocks 14 and 15.
TEST_F(Rlb, Fmd5RegionsThatCannotBeWalkedAreRefused) {
    struct Case {
        const char* name;
        std::function<void(Job&)> edit;
        std::string message;
        UL imgBlocks = 16;
    };
    const std::vector<Case> cases = {
        {"no group", [](Job& j) { j.regions[10].groups = 0; }, "FS region 0 at block 10: GroupNum is 0."},
        {"more data blocks than entries", [](Job& j) { j.regions[14].data = 5; },
         "FS region 1 at block 14: DataBlknum 5 above PhysicalBlkNum 4."},
        {"reserved entries past the table", [](Job& j) { j.regions[10].rvd = 8; },
         "FS region 0 at block 10: RvdBlkStartAddr 8 outside the reserved entries 2 to 8."},
        {"reserved entries among the data entries", [](Job& j) { j.regions[10].rvd = 1; },
         "FS region 0 at block 10: RvdBlkStartAddr 1 outside the reserved entries 2 to 8."},
        {"an entry table longer than its block",
         [](Job& j) {
             j.regions[14].entries.resize(2101, {212, 0});
         },
         "FS region 1 at block 14: its 2101 entries leave the block."},
        {"an entry beyond the device",
         [](Job& j) {
             // Entry 5 is a reserved one, used only when a data block is bad, yet its block number
             // must already lie within 0 to 1023 at build time.
             j.regions[10].entries[5] = {1024, 1};
         },
         "FS region 0 at block 10: entry 5 names block 1024, beyond the device."},
        {"a region past its disk", [](Job& j) { j.count = 5; },
         "FS region 1 at block 14: its 2 blocks run past its disk (5 blocks from 10)."},
        {"a region past the image", [](Job& j) { j.count = 6; },
         "FS region 1 at block 14: its 2 blocks run past the image.", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearSettings();
        Job j = fmd5Job(1024);
        c.edit(j);
        refused(j, 552, c.message, geo(20, 1024, c.imgBlocks));
    }
    // Entries between the data and the reserved ones are never read.
    host.clearSettings();
    // With two data entries and reserved ones from 3 on, entry 2 belongs to neither group, so its
    // block 5000 on a 1024-block device must not stop the build.
    Job j = fmd5Job(1024);
    j.regions[10].rvd = 3;
    j.regions[10].entries[2] = {5000, 0};
    built(j);
    EXPECT_TRUE(m_built) << lastError();
}

TEST_F(Rlb, FailedAllocationsAreRefused) {
    // Walks the point of failure through the build, so each allocation the scheme makes among the
    // first twelve gets its turn to fail and must end in the same refusal.
    for (UL n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        host.clearSettings();
        host.failAllocAt(n);
        built(fmd5Job(1024));
        if (m_built) continue;  // the n-th allocation is not the scheme's
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, "Malloc is not successful.");
    }
    // Zero lies below the counts used in the loop and leaves no later allocation marked to fail.
    host.failAllocAt(0);
}

// ---- Initialize: selection, counts, traces ----

TEST_F(Rlb, Fmd4SelectionLeavesOutHeaderGapsAndTailAndSelectsStartsAndPatterns) {
    // Commits are compared as a difference because the host's counter need not start at 0 for this
    // test.
    const u32 commits = host.commits();
    built(fmd4());
    ASSERT_TRUE(m_built) << lastError();
    EXPECT_EQ(host.commits() - commits, 4u);
    for (UL b = 0; b < 40; ++b) {
        // Block 0 is the header, 7 the gap between partitions 2 and 3, and 9 the gap before the
        // file system at 10. Three data blocks fill 10 to 12 and the pattern blocks of two regions
        // fill 13 and 14, so the tail starts at 15: 10 + 3 + 2.
        const bool out = b == 0 || b == 7 || b == 9 || b >= 15;
        EXPECT_EQ(host.selected(1, b), !out) << b;
    }
    EXPECT_EQ(h->scheme()->NumBlocksProgGet(), 1024u - 20u);
    EXPECT_EQ(h->scheme()->NumBlocksReadGet(), 1024u - 20u);
    const std::string t = debugText();
    for (const char* line :
         {"BBMgr_MTK_RLB: ctor\n", "BBMgr_MTK_RLB: Initialize\n", "m_Feature = 0x   2\n", "FMD Version = 0x 400\n",
          "header_blk = 0 does not programmed\n", "Make m_pattern_data :    0\n", "pattern block 14 programmed\n",
          "Make m_dwReMapIndex\n", "m_dwPartitionStartBlock 8 programmed\n",
          "part_end = 9 ~ next_st = 10 does not programmed\n",
          "max_partitions = 4, m_num_code_partitions = 4, m_num_fs_partitions = 0\n",
          "end of BBMgr_MTK_RLB: Initialize\n"})
        EXPECT_NE(t.find(line), std::string::npos) << line;
    // The pattern page: the image page before the map table (block 0 page 0).
    EXPECT_EQ(rlb().m_pattern_data, h->imagePage(0, 0));
    EXPECT_EQ(rlb().m_logical_blk_num, 3u);
    EXPECT_EQ(rlb().m_region_num, 2u);
}

TEST_F(Rlb, Fmd5MakeFSDataSelectsMapBlocksAndBuildsTheRegionTable) {
    const u32 commits = host.commits();
    built(fmd5Job(1024));
    ASSERT_TRUE(m_built) << lastError();
    EXPECT_EQ(host.commits() - commits, 3u);
    for (UL b = 0; b < 16; ++b) {
        // Unlike with FMD 4, block 10 is left out: it is the lead block of region 0 and has no
        // place on the device. Blocks 11 and 14 stay selected because they carry the regions' map
        // blocks.
        const bool out = b == 0 || b == 7 || b == 9 || b == 10;
        EXPECT_EQ(host.selected(1, b), !out) << b;
    }
    const mtk::RlbLayout& l = rlb();
    ASSERT_EQ(l.m_region_num, 2u);
    // The table size follows the number of entries at 8 bytes for each: eight entries of region 0
    // give 64, four of region 1 give 32.
    EXPECT_EQ(l.m_logical_remap_blk[0].log_blk_num, 11u);
    EXPECT_EQ(l.m_logical_remap_blk[0].mapping_table_size, 64u);
    EXPECT_EQ(l.m_logical_remap_blk[1].log_blk_num, 14u);
    EXPECT_EQ(l.m_logical_remap_blk[1].mapping_table_size, 32u);
    EXPECT_NE(debugText().find("m_logical_remap_blk[1].log_blk_num = 14 \n"), std::string::npos);
    EXPECT_NE(debugText().find("Make MakeFSData\n"), std::string::npos);
}

// With no file system to bound the last gap, the device size stands in as the logical start of the
// file system. The last code block is 12, so everything from 13 to 1023 must stay unselected; a
// bound taken from the image would stop too early.
TEST_F(Rlb, WithoutAFileSystemTheLastGapRunsToTheDeviceEnd) {
    Job j = fmd4();
    j.fsStart = kNone;
    j.parts[3].start = kNone;  // an unused start passes the device check
    j.parts.push_back({12, 1});
    up(j);
    EXPECT_FALSE(rlb().m_bFS);
    EXPECT_EQ(rlb().m_FS_Start_L, 1024u);
    for (UL b = 13; b < 1024; ++b) ASSERT_FALSE(host.selected(1, b)) << b;
    EXPECT_TRUE(host.selected(1, 12));
}

// In mode 1 the partition attributes decide about a file system, not the job's fsStart: five code
// partitions give m_bFS false although fsStart is set. Once partition 4 has attribute 4, the later
// partition {8, 2} counts as file system too despite its own attribute 0, which makes 4 and 2.
TEST_F(Rlb, LayoutMode1CountsCodePartitionsUpToTheFirstFileSystemOne) {
    Job j = fmd4();
    j.feature = 1;
    j.parts = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {6, 2, 0x10}};
    built(j);
    ASSERT_TRUE(m_built) << lastError();  // a U-Image as the last code partition
    EXPECT_EQ(rlb().m_num_code_partitions, 5u);
    EXPECT_FALSE(rlb().m_bFS);
    j.parts[4].attr = 4;
    j.parts.push_back({8, 2});
    host.clearSettings();
    up(j, {}, geo(), 1);
    EXPECT_EQ(rlb().m_num_code_partitions, 4u);
    EXPECT_EQ(rlb().m_num_fs_partitions, 2u);
    EXPECT_TRUE(rlb().m_bFS);
    // FMD 4 has no regions in this mode: every socket fails, from counts of 0.
    EXPECT_EQ(rlb().m_logical_blk_num, 0u);
    EXPECT_EQ(rlb().m_region_num, 0u);
    EXPECT_EQ(h->failedMask(), 0xF);
    EXPECT_TRUE(host.logContains("Format 3 does not use FMD4x \n"));
}

// ---- the code area ----

TEST_F(Rlb, Mode3WithoutBadBlocksMapsEachBlockToItsOffsetFromTheFirstCodeBlock) {
    Job j = fmd4();
    j.feature = 3;
    j.parts[0].start = 2;
    j.parts[0].size = 1;
    j.values = {0, 1, 2};
    j.fsPhysBlocks = 256;
    up(j);
    for (UL b = 2; b < 10; ++b)
        for (int s = 0; s < 4; ++s) EXPECT_EQ(phys(b, s), b - 2);
    // The region's pattern block is its start, its data blocks follow.
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(phys(13, s), 128u);
        for (UL i = 0; i < 3; ++i) EXPECT_EQ(phys(10 + i, s), 129 + i);
    }
}

// On socket 0 blocks 1 to 4 take 0 to 3, then 4 to 8 stay free and block 5 lands on 9. On socket 1
// the bad block 2 moves block 4 to 4, blocks 5 to 9 stay free and block 5 lands on 10. Block 7
// follows partition 3 directly, at 12.
TEST_F(Rlb, Mode1LeavesFiveGoodBlocksBeforePartition3) {
    Job j = fmd4();
    j.feature = 1;
    j.fsStart = kNone;
    j.parts = {{1, 1}, {2, 1}, {3, 2}, {5, 2}, {7, 1}};
    up(j, sets({}, {2}));
    EXPECT_EQ(phys(4, 0), 3u);
    EXPECT_EQ(phys(5, 0), 9u);  // plain skipping would give 4
    EXPECT_EQ(phys(4, 1), 4u);
    EXPECT_EQ(phys(5, 1), 10u);
    EXPECT_EQ(phys(7, 1), 12u);
}

TEST_F(Rlb, AReservingPartitionPlacesTheNextOneAtItsFirstBlockPlusItsReserve) {
    // Partition 2 [5, 7) reserves 3 blocks: partition 3 starts at map[5] + 3.
    struct Case {
        std::set<UL> bad;
        UL p5, p8;
    };
    // A bad block inside the reserve leaves partition 3 alone: with 5 bad, block 6 moves to 6 and
    // block 8 stays at 4 + 3 = 7. A bad block before partition 2 shifts both, and a bad target is
    // skipped, which moves 7 to 8.
    for (const Case& c : {Case{{}, 4, 7}, Case{{5}, 4, 7}, Case{{2}, 5, 8}, Case{{7}, 4, 8}}) {
        SCOPED_TRACE(c.p5);
        host.clearSettings();
        up(fmd4(), sets(c.bad));
        EXPECT_EQ(phys(5, 0), c.p5);
        EXPECT_EQ(phys(8, 0), c.p8);
    }
    // Its blocks beyond the reserve would take partition 3's block: that socket fails.
    host.clearSettings();
    // Block 5 takes 4 and block 6 has to pass 5 and 6 to reach 7, which spans four blocks against
    // a reserve of three. The other sockets carry on, so power-up still returns 0.
    up(fmd4(), sets({}, {5, 6}));
    EXPECT_EQ(h->failedMask(), 0x2);
    EXPECT_TRUE(host.logContains("Partition 2 needs 4 blocks, more than its 3 reserved blocks, on DUT3 \n"));
    host.clearSettings();
    // The same limit counts table entries with FMD 5. Block 5 uses entry 4, then entries 5 and 6
    // name the bad blocks 4 and 7, so block 6 ends at entry 7: four entries, 4 to 7.
    up(fmd5Job(1024), sets({}, {}, {4, 7}));
    EXPECT_EQ(h->failedMask(), 0x4);
    EXPECT_TRUE(host.logContains("Partition 2 needs 4 blocks, more than its 3 reserved blocks, on DUT2 \n"));
}

TEST_F(Rlb, AnUnmappedBlockTranslatesToAllOnesWithItsTrace) {
    up(fmd4());
    // An unmapped block is not an error: translate() still returns a value, with all ones for
    // every socket, so a caller must compare with kNone before using an address.
    const auto t = h->translate(7);  // the gap between partitions 2 and 3
    ASSERT_TRUE(t);
    for (int s = 0; s < 4; ++s) EXPECT_EQ((*t)[size_t(s)], kNone);
    EXPECT_NE(debugText().find("unused 7 blk has called\n"), std::string::npos);
}

// ---- FMD 4 regions ----

TEST_F(Rlb, Fmd4RegionsEnteredInOrderEachWithOnePatternBlock) {
    struct Case {
        std::vector<UL> values;
        std::vector<std::string> lines;
    };
    // A region covers 244 logical blocks, so 500 falls into region 2, which starts at 488. Region
    // 1 is passed without data and still gets its pattern block. In the second job all data sits
    // in region 0, and the patterns of regions 1 and 2 are added after the last entry.
    const std::vector<Case> cases = {
        {{0, 1, 500},
         {"Make Pattern blk for region0 : 13 ==> 128\n", "No DATA Make Pattern blk for region1 : 14 ==> 384\n",
          "Make Pattern blk for region2 : 15 ==> 640\n"}},
        {{0, 1, 2},
         {"Make Pattern blk for region0 : 13 ==> 128\n", "LAST Make Pattern blk for region1 : 14 ==> 384\n",
          "LAST Make Pattern blk for region2 : 15 ==> 640\n"}},
    };
    for (const Case& c : cases) {
        host.clearSettings();
        // Both cases print the same line for region 0, so text left over from the first would
        // satisfy the second.
        ose::DebugChannel::instance().clear();
        Job j = fmd4();
        j.values = c.values;
        j.fsPhysBlocks = 768;
        up(j, {}, geo(20, 1024, 17));
        for (const auto& l : c.lines) EXPECT_NE(debugText().find(l), std::string::npos) << l;
        for (int s = 0; s < 4; ++s)
            for (UL r = 0; r < 3; ++r) EXPECT_EQ(phys(13 + r, s), 128 + 256 * r);
        EXPECT_NE(debugText().find("m_FS_Start_L  = 10, m_logical_blk_num = 3, m_FS_Start_P  = 128\n"),
                  std::string::npos);
    }
}

TEST_F(Rlb, ARegionWithMoreThan244BadBlocksLowersTheLaterCapacitySums) {
    Job j = fmd4();
    j.values = {0, 1, 2, 3, 4, 240};
    j.count = 6;
    j.fsPhysBlocks = 768;
    // Blocks 134 to 383 fill the rest of region 0, which runs from 128 to 383, and leave its
    // pattern block and five data blocks good. The region's share is 244 - 250 = -6, and this
    // negative value is carried into the sum; clamping it to 0 would give 244 instead of 238.
    const std::set<UL> bad = range(128 + 6, 250);
    up(j, sets({}, bad), geo(300, 1024, 19));
    EXPECT_EQ(h->failedMask(), 0);
    EXPECT_EQ(phys(16, 1), 128u);  // pattern of region 0
    for (UL i = 0; i < 5; ++i) EXPECT_EQ(phys(10 + i, 1), 129 + i);
    EXPECT_EQ(phys(15, 1), 385u);      // 240 lies in region 1 there: 244 - 250 + 244 = 238
    EXPECT_EQ(phys(15, 0), 128u + 6);  // and in region 0 on a part without them
    EXPECT_NE(debugText().find("m_BadBlksInRegion[1][0] = 250\n"), std::string::npos);
    EXPECT_NE(debugText().find("logical_blk_Offset[1] = 238\n"), std::string::npos);
    EXPECT_NE(debugText().find("region_start[2] = 640\n"), std::string::npos);
}

TEST_F(Rlb, Fmd4SocketFailures) {
    struct Case {
        const char* name;
        std::function<void(Job&)> edit;
        BadSets bad;
        u16 failed;
        std::string line;
        UL maxBad = 20;
    };
    // The limit is 488 blocks less the three logical ones, 485, so 486 bad blocks fail. In the
    // second case bad block 2 pushes partition 3 from 7 to 8, where the FS area starts. In the
    // third, one bad block lowers the capacity from 488 to 487, so the value 487 fails on socket 3
    // alone.
    const std::vector<Case> cases = {
        {"the FS limit", [](Job&) {}, sets({}, {}, range(128, 486)), 0x4,
         "Found too many bad blocks in FS area: 486, on DUT2, max allowed is 485 \n", 500},
        {"code reaching the FS area", [](Job& j) { j.fsPhys = 8; }, sets({}, {2}), 0x2,
         "FS Image start after 8, on DUT3, currently 8 \n"},
        {"a value beyond the capacity",
         [](Job& j) {
             j.values = {0, 1, 487};
         },
         sets({}, {}, {}, {130}), 0x8, "FMD 4 map table entry 2 (487) lies beyond the FS capacity 487, on DUT1 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearSettings();
        Job j = fmd4();
        c.edit(j);
        up(j, c.bad, geo(c.maxBad));
        EXPECT_EQ(h->failedMask(), c.failed);
        EXPECT_TRUE(host.logContains(c.line)) << c.line;
        for (const auto& v : host.verdicts()) {
            EXPECT_EQ(v.op, AlgorithmTypes::READ);
            EXPECT_EQ(v.value, 1u);
        }
    }
}

// ---- FMD 5 ----

TEST_F(Rlb, Fmd5CodePartitionsTakeTheTableBlocksInTableOrder) {
    up(fmd5Job(1024), sets({}, {5}));
    const mtk::RlbLayout& l = rlb();
    // T = 0 1 2 3 5 4 7 6 ...: partition 0 on good(0), good(1); then T from after the entry of its last block.
    const std::vector<std::array<UL, 3>> socket0 = {{1, 0, kNone}, {2, 1, kNone}, {3, 2, 2}, {4, 3, 3},
                                                    {5, 5, 4},     {6, 4, 5},     {8, 6, 7}};
    for (auto [b, p, i] : socket0) {
        EXPECT_EQ(phys(b, 0), p) << b;
        EXPECT_EQ(l.m_dwBlockTableIdx[0][b], i) << b;
    }
    // Socket 1: block 5 is bad and T(4) names it: entry 5 instead; partition 3 at T(5 + 3).
    const std::vector<std::array<UL, 3>> socket1 = {{5, 4, 5}, {6, 7, 6}, {8, 9, 8}};
    for (auto [b, p, i] : socket1) {
        EXPECT_EQ(phys(b, 1), p) << b;
        EXPECT_EQ(l.m_dwBlockTableIdx[1][b], i) << b;
    }
    EXPECT_NE(debugText().find("remap_idx = 2, m_dwPartitionStartBlock[1] = 3, fs_start_blk = 10 \n"),
              std::string::npos);
    EXPECT_NE(debugText().find("m_dwBlockMap[0][2] = 1 \n"), std::string::npos);
}

// Partition 2 now covers blocks 5 to 7 on entries 4 to 6. Five entries, 7 to 11, are left free and
// block 8 takes entry 12. Here the distance is counted in table entries, not in physical blocks.
TEST_F(Rlb, Fmd5FivePlacesWhenPartition3FollowsItsPredecessor) {
    Job j = fmd5Job(1024);
    j.parts = {{1, 2}, {3, 2}, {5, 3}, {8, 1}};  // partition 2 ends where 3 starts, no reserve
    up(j);
    EXPECT_EQ(rlb().m_dwBlockTableIdx[0][7], 6u);
    EXPECT_EQ(rlb().m_dwBlockTableIdx[0][8], 12u);  // 7 + 5
    EXPECT_EQ(phys(8, 0), 13u);                     // T(12) = 13
}

// Region 0 has two groups, so the first replacement for entry 0 is entry 2, row 1, and the second
// is entry 4, row 2. Each step stores its own row and the row after it, which is where a further
// search would go on. Data block 1 belongs to the other group and is not touched.
TEST_F(Rlb, Fmd5ReplacementsChainWithinTheirGroupAndRecordEachStep) {
    up(fmd5Job(1024), sets({}, {}, {200, 202}));
    // Data block 0 (group 0): 200 bad, entry 2 (202) bad too, entry 4 (204).
    EXPECT_EQ(phys(12, 2), 204u);
    EXPECT_EQ(phys(13, 2), 201u);
    EXPECT_EQ(phys(11, 2), 207u);  // the map block: the last good group-0 entry
    EXPECT_EQ(phys(15, 2), 210u);
    EXPECT_EQ(phys(14, 2), 213u);
    EXPECT_EQ(phys(10, 2), kNone);  // the lead block
    const auto rec = rlb().Records(2);
    ASSERT_EQ(rec.size(), 2u);
    // {region, data index, group, next row, row}: rows are entry / GroupNum.
    EXPECT_EQ((std::array<UL, 5>{rec[0].region, rec[0].dataIdx, rec[0].group, rec[0].nextRow, rec[0].row}),
              (std::array<UL, 5>{0, 0, 0, 2, 1}));
    EXPECT_EQ((std::array<UL, 5>{rec[1].region, rec[1].dataIdx, rec[1].group, rec[1].nextRow, rec[1].row}),
              (std::array<UL, 5>{0, 0, 0, 3, 2}));
    EXPECT_TRUE(rlb().Records(0).empty());
    EXPECT_EQ(h->failedMask(), 0);
    // The records are bytes 0xFF past the count, and cleared at the next power-up.
    h->bad = {};
    ASSERT_EQ(h->powerUp(), 0);
    EXPECT_TRUE(rlb().Records(2).empty());
    const u8* raw = reinterpret_cast<const u8*>(rlb().m_RemapRecord[2]);
    // Ten bytes a record times the 20 records that this geometry's bad-block limit allows; the
    // whole array is checked, not just its first record.
    for (UL i = 0; i < 10 * 20; ++i) ASSERT_EQ(raw[i], 0xFF) << i;
}

TEST_F(Rlb, Fmd5SocketFailures) {
    struct Case {
        const char* name;
        std::function<void(Job&)> edit;
        BadSets bad;
        u16 failed;
        std::string line;
        UL maxBad = 20;
        int result = 0;
    };
    // In the first case region 1 keeps one good block, 213, for two logical blocks, 14 and 15. In
    // the last, socket 0 has block 1 bad, so partition 0 ends on block 2, which the table still
    // names; the other three end on block 1, whose entry was overwritten, which gives mask 0xE.
    const std::vector<Case> cases = {
        {"no good group-0 entry for the map block", [](Job&) {}, sets({}, {210, 211, 212}), 0x2,
         "Found too many bad blocks on DUT3, Can not allocate FS remap block \n"},
        {"no reserved block of the group left", [](Job&) {}, sets({}, {}, {201, 203, 205}), 0x4,
         "FS region 0 has no reserved block of group 1 left for data block 1, on DUT2 \n"},
        {"more records than bad blocks allowed",
         [](Job& j) {
             // Entry 4 repeats the bad block 202, so the chain 200, 202, 202 needs a third record
             // although only two blocks are bad. With a limit of 2 this socket must fail rather
             // than write past its records.
             j.regions[10].entries[4] = {202, 0};
         },
         sets({}, {}, {}, {200, 202}), 0x8, "FS region 0 needs more than 2 replacement records, on DUT1 \n", 2},
        {"a first data block below the FS start",
         [](Job& j) { j.fsPhys = 201; },
         {},
         0xF,
         "FS Image start after 201, on DUT4, currently 200 \n",
         20,
         1},
        {"partition 0's last block not in the table", [](Job& j) { j.values[1] = 500; }, sets({1}), 0xE,
         "FMD 5 map table holds no entry for block 1, the last of partition 0, on DUT3 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearSettings();
        Job j = fmd5Job(1024);
        c.edit(j);
        up(j, c.bad, geo(c.maxBad), c.result);
        EXPECT_EQ(h->failedMask(), c.failed);
        EXPECT_TRUE(host.logContains(c.line)) << c.line;
    }
}

TEST_F(Rlb, Fmd5TableEndsAtTheImageAndItsValuesStayInTheDevice) {
    // The table in the last page's main area: 511 entries, then the image ends.
    Job j = fmd5Job(1024);
    j.fsStart = kNone;
    j.regions.clear();
    // The offset counts main-area bytes, 2048 a page, and points to page 63, the last of the
    // image's 64. Partition 2 starts at entry 4, so a reserve of 507 sends partition 3 to entry
    // 511, one past the last entry, 510.
    j.mapTableOffset = (15 * 4 + 3) * 2048;
    j.values.resize(511);
    j.parts[2].max = 507;  // partition 3 would start at entry 4 + 507
    up(j, {}, geo(), 1);
    EXPECT_EQ(h->failedMask(), 0xF);
    EXPECT_TRUE(host.logContains("FMD 5 map table ends at entry 511 before image block 8, on DUT4 \n"));
    // A value beyond the device is refused when it is read.
    host.clearSettings();
    Job k = fmd5Job(1024);
    // FMD 5 code table values are looked at during power-up and not while building, so the build
    // succeeds here and the bad value shows as a power-up without a result. This differs from a
    // failed socket, which still yields a result.
    k.values[2] = 1024;
    built(k);
    ASSERT_TRUE(m_built);
    EXPECT_FALSE(h->powerUp().has_value());
    EXPECT_EQ(host.errors().back().code, 552u);
    EXPECT_EQ(host.errors().back().message, "FMD 5 map table entry 2 names block 1024, beyond the device.");
}

TEST_F(Rlb, Fmd5LayoutMode1WalksTheFileSystemPartitionsAsDisks) {
    Job j = fmd5Job(1024);
    j.feature = 1;
    // The attribute 4 on the fifth partition opens the file system, and the partition after it
    // becomes the second disk. Disk starts and sizes come from these partitions, 10 with 4 blocks
    // and 14 with 2, which is why the count can be 0.
    j.parts = {{1, 2}, {3, 2}, {5, 2, 0, 3}, {8, 1}, {10, 4, 4}, {14, 2}};
    j.count = 0;  // not read in this mode
    up(j, sets({}, {210}));
    const mtk::RlbLayout& l = rlb();
    EXPECT_EQ(l.m_FS_Start_L, 10u);
    EXPECT_EQ(l.m_region_num, 2u);
    // The only data block of region 1 has 210 as its first entry; with one group the next entry is
    // 211, and 1 / 1 gives row 1 in the record.
    EXPECT_EQ(phys(15, 1), 211u);
    const auto rec = l.Records(1);
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].region, 1u);  // regions counted over both disks
    EXPECT_EQ(rec[0].row, 1u);
    EXPECT_NE(debugText().find("disk_start = 14, disk_num_blks = 2, \n"), std::string::npos);
}

// ---- both generations over the standard patterns, 8- and 16-bit ----

class RlbPatterns : public HostFixture, public ::testing::WithParamInterface<std::tuple<bool, UC>> {};

// Where the tests above check chosen blocks, this one lets the shared row description r supply the
// image and the expected layout, and compares the scheme with it over whole patterns.
TEST_P(RlbPatterns, LayoutAndPlacementHoldOverTheStandardPatterns) {
    const auto [fmd5, width] = GetParam();
    SchemeRow r = row(fmd5);
    // The 16-bit part counts in words: 1024 and 32 words are again 2048 and 64 bytes, so the page
    // keeps its size and the job's byte offsets remain valid.
    if (width == 16) r.geo.mainWords = 1024, r.geo.spareWords = 32, r.geo.dataWidth = 16;
    for (const auto& pattern : standardPatterns(r.geo, r)) {
        SCOPED_TRACE(pattern.name);
        // A new host for each pattern keeps settings, errors and memory faults of one run out of
        // the next. The bad blocks must be set before powerUp(), where placement takes them up.
        sim::Host h;
        r.setup(h, r.geo);
        BoardHarness hh(h, r.geo);
        hh.windowBlocks = 8;
        hh.bad = pattern.bad;
        hh.useRowImage(r);
        ASSERT_TRUE(hh.start(r.id)) << (h.errors().empty() ? "" : h.errors().back().message);
        ASSERT_TRUE(hh.powerUp().has_value()) << (h.errors().empty() ? "" : h.errors().back().message);
        Layout L;
        // Each mismatch is reported as a separate failure without leaving the loop, so one run
        // shows all that a pattern got wrong.
        for (const auto& f : hh.walkAndCheck(r, L)) ADD_FAILURE() << f;
        EXPECT_TRUE(h.memoryErrors().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Generations, RlbPatterns,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(UC(8), UC(16))),
                         [](const ::testing::TestParamInfo<std::tuple<bool, UC>>& i) {
                             // The names read Fmd4_x8 to Fmd5_x16. They must be unique and may
                             // hold only letters, digits and underscores, or GoogleTest rejects
                             // them.
                             return std::string(std::get<0>(i.param) ? "Fmd5" : "Fmd4") + "_x" +
                                    std::to_string(int(std::get<1>(i.param)));
                         });
