// The QMP subclasses with page-check marks, the on-die ECC partition schemes
// and the page-skipping partition schemes, through the scheme harness.
#include <cstring>
#include <optional>

#include "MpfTestKit.h"
#include "partition/BBMgr_QMPwithSpecialBBM.h"

using namespace testkit;
using namespace mpftest;

namespace {

// Each entry is Start, End and Length. Blocks 0 to 99 with 90 image blocks leave a reserve of 10,
// and blocks 100 to 199 with 95 leave a reserve of 5. The tests rely on these numbers, such as 89
// and 194 as the last image blocks.
const std::vector<Part> kTwo = {{0, 99, 90}, {100, 199, 95}};

// The tests share one pattern: put settings and partitions into the host, build a scheme by its
// id, set the bad blocks, power up, then compare layouts, logs or errors. Settings have to be in
// place before the build, because the schemes read them there.
class Sub : public SchemeFixture {
protected:
    // Writes the partition table first and then builds on a harness for the given geometry. A
    // failed build is reported but still returns the harness, so a caller that goes on may see
    // follow-up failures.
    SchemeHarness& built(UL id, const std::vector<Part>& parts, const Geometry& g = part4096()) {
        setParts(host, parts);
        SchemeHarness& hh = harness(g);
        // The last error message is added only when there is one, since back() on an empty list is
        // undefined.
        EXPECT_TRUE(hh.build(id)) << (host.errors().empty() ? "" : host.errors().back().message);
        return hh;
    }
    // The build fails with 553 (or `code`) at `line` of `file` with `message`.
    void refused(UL id, const Geometry& g, const char* file, US line, const std::string& message, UL code = 553) {
        // The partition table is not written here, so the test has to put the one it means into
        // the host first. Otherwise the table of an earlier build in the same test is used.
        SchemeHarness& hh = harness(g);
        EXPECT_FALSE(hh.build(id));
        // An ASSERT, because the lines after it call back() on the error list. It leaves only this
        // helper, not the calling test.
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, code);
        EXPECT_EQ(host.errors().back().file, file);
        EXPECT_EQ(host.errors().back().line, line);
        EXPECT_EQ(host.errors().back().message, message);
    }
    // The two-partition layout with bad blocks in both partitions and one
    // socket over partition 2's reserve, after power-up.
    std::vector<UL> qmpRun(UL id, int overSocket, UL marks) {
        // The active sockets are set through a static call, not per harness, so all four are
        // switched on here before the run.
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = built(id, kTwo);
        hh.bad[0] = {5, 50, 100};
        // Six bad blocks against partition 2's reserve of 5 put this socket one over. The
        // assignment replaces the list, so overSocket must not be 0 if the three blocks above are
        // to stay.
        hh.bad[overSocket] = {101, 102, 103, 104, 105, 106};
        EXPECT_EQ(hh.powerUp(), 0);
        // The blocks printed are a bad block (5), the last image blocks of both partitions (89 and
        // 194), the first and last block of partition 2 (100 and 199) and one outside both
        // partitions (300).
        return layoutPrint(hh, host, {5, 89, 100, 194, 199, 300}, marks);
    }
    // Searches a process-wide channel that keeps text from earlier schemes, so the tests clear it
    // before the part whose traces they check.
    static bool debugSaid(const char* text) { return ose::DebugChannel::instance().contains(text); }
};

}  // namespace

// ---------------------------------------------------------------------------
// QMP with Special BB Mark

// Mark pages and compare masks on both bus widths, from the settings as they
// are accepted or ignored.
TEST_F(Sub, SpecialMarkPagesAndComparePositions) {
    struct Case {
        const char* name;
        Geometry geo;
        // Settings that do not fit fall back to the default one by one. In a block of 64 pages,
        // start page 1 with 64 pages would end at 65, so the count is dropped and pages 1 and 2
        // remain; 63 pages end exactly at 64 and are taken.
        std::vector<std::pair<const char*, UL>> settings;
        // An empty list stands for pages 1 to 63 and is filled in by the loop below.
        std::vector<int> pages;                // mark pages of a block
        // A 0 bit in a mask is compared and a 1 bit is ignored. On x16, three bytes need one whole
        // word (0x0000) and the low byte of the next (0xFF00); on x8 each byte takes one word with
        // 0xFF00.
        std::vector<std::pair<UL, US>> masks;  // main-area words compared, with their masks
        // A null pointer means that the case does not check the log.
        const char* where;                     // the second event-log line
    } cases[] = {
        {"x8 no settings",
         small(2048, 64, 8),
         {},
         {0, 1},
         {{0, 0xFF00}},
         "BB location in Main Area: #0(byte or word, depends on device, 0 based), takes #1 bytes\n"},
        {"x8 three bytes at 100 on pages 2 to 4",
         small(2048, 64, 8, 8),
         {{"BBM location Page within Block", 2},
          {"BBM location Pages", 3},
          {"BBM location in Main Area", 100},
          {"BBM bytes in Main Area", 3}},
         {2, 3, 4},
         {{100, 0xFF00}, {101, 0xFF00}, {102, 0xFF00}},
         "BB location in Main Area: #100(byte or word, depends on device, 0 based), takes #3 bytes\n"},
        {"x8 64 pages from page 1 ignored",
         small(2048, 64, 8, 64),
         {{"BBM location Page within Block", 1}, {"BBM location Pages", 64}},
         {1, 2},
         {{0, 0xFF00}},
         nullptr},
        {"x8 63 pages from page 1 taken",
         small(2048, 64, 8, 64),
         {{"BBM location Page within Block", 1}, {"BBM location Pages", 63}},
         {},
         {{0, 0xFF00}},
         nullptr},
        {"x8 page and location out of range ignored",
         small(2048, 64, 8),
         {{"BBM location Page within Block", 4}, {"BBM location in Main Area", 2048}},
         {0, 1},
         {{0, 0xFF00}},
         nullptr},
        {"x8 bytes beyond the main area ignored",
         small(2048, 64, 8),
         {{"BBM location in Main Area", 2046}, {"BBM bytes in Main Area", 3}},
         {0, 1},
         {{2046, 0xFF00}},
         nullptr},
        {"x8 bytes up to the main area's end taken",
         small(2048, 64, 8),
         {{"BBM location in Main Area", 2046}, {"BBM bytes in Main Area", 2}},
         {0, 1},
         {{2046, 0xFF00}, {2047, 0xFF00}},
         nullptr},
        {"x16 no settings",
         small(1024, 32, 16),
         {},
         {0, 1},
         {{0, 0x0000}},
         "BB location in Main Area: #0(byte or word, depends on device, 0 based), takes #2 bytes\n"},
        {"x16 three bytes: a whole word, then a low byte",
         small(1024, 32, 16),
         {{"BBM bytes in Main Area", 3}},
         {0, 1},
         {{0, 0x0000}, {1, 0xFF00}},
         nullptr},
        {"x16 one byte",
         small(1024, 32, 16),
         {{"BBM bytes in Main Area", 1}, {"BBM location in Main Area", 7}},
         {0, 1},
         {{7, 0xFF00}},
         nullptr},
        // In the second half of the main area: expected data and masks cover it too.
        {"x16 last word",
         small(1024, 32, 16),
         {{"BBM location in Main Area", 1023}},
         {0, 1},
         {{1023, 0x0000}},
         nullptr},
        {"x16 bytes beyond the main area ignored",
         small(1024, 32, 16),
         {{"BBM location in Main Area", 1023}, {"BBM bytes in Main Area", 3}},
         {0, 1},
         {{1023, 0x0000}},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The host outlives each case, so a setting left from the case before would change this
        // one. Clearing has to come before built(), which writes the partition table again.
        host.clearSettings();
        host.clearEventLog();
        for (auto [n, v] : c.settings) host.setValue(n, v);
        SchemeHarness& hh = built(0xdb, {{0, 63, 60}}, c.geo);
        BadBlockMgr& s = *hh.scheme();
        EXPECT_EQ(s.BB_QueryStyle(), BBMARK_PAGECHECK);
        std::vector<int> pages = c.pages;
        if (pages.empty())
            for (int p = 1; p < 64; ++p) pages.push_back(p);
        // The mark pages, then page 0 once more for the part's factory mark.
        ASSERT_EQ(s.BB_MarkGetNumPages(9), int(pages.size()) + 1);
        // A query buffer holds the main area followed by the spare area, so index mainWords is the
        // first spare word.
        const UL words = c.geo.mainWords + c.geo.spareWords;
        for (int j = 0; j < int(pages.size()); ++j) {
            // The fill value 0x1234 shows which words the query writes. For a mark page the spare
            // words must keep it in both buffers, while the main words are overwritten.
            std::vector<US> data(words, 0x1234), mask(words, 0x1234);
            int page = 0;
            EXPECT_EQ(s.BB_MarkQueryPage(j, 9, page, data.data(), mask.data()), 1);
            EXPECT_EQ(page, pages[j]);
            std::vector<US> wantMask(words, 0x1234), wantData(words, 0x1234);
            // Outside the mark positions the mask is 0xFFFF, so those words are not compared,
            // although the expected data is 0xFF there as well.
            for (UL w = 0; w < c.geo.mainWords; ++w) wantMask[w] = wantData[w] = 0xFFFF;
            for (auto [w, m] : c.masks) wantMask[w] = m;
            EXPECT_EQ(mask, wantMask);
            EXPECT_EQ(data, wantData);
        }
        std::vector<US> data(words, 0x1234), mask(words, 0x1234);
        // Starts at a value other than 0, so that the page 0 expected below must have been written
        // by the call.
        int page = 5;
        EXPECT_EQ(s.BB_MarkQueryPage(int(pages.size()), 9, page, data.data(), mask.data()), 1);
        EXPECT_EQ(page, 0);
        // This query differs from the mark pages: the mask is written over the whole page, but of
        // the data only the first spare word is. The other data words keep the fill value, which
        // does no harm because they are masked out.
        std::vector<US> wantMask(words, 0xFFFF), wantData(words, 0x1234);
        wantMask[c.geo.mainWords] = c.geo.dataWidth == 8 ? 0xFF00 : 0x0000;  // the first spare word
        // The expected data is 0x00, not 0xFF, so a match here means a marked block. The verdict
        // for this page is therefore the reverse of that for the mark pages.
        wantData[c.geo.mainWords] = 0x0000;
        EXPECT_EQ(mask, wantMask);
        EXPECT_EQ(data, wantData);
        if (c.where) {
            EXPECT_TRUE(host.logContains(c.where));
        }
    }
}

TEST_F(Sub, SpecialMarkStartUpLinesAndTraces) {
    host.setValue("BBM location Page within Block", 3);
    host.setValue("BBM location Pages", 5);
    host.setValue("BBM location in Main Area", 12);
    host.setValue("BBM bytes in Main Area", 4);
    ose::DebugChannel::instance().clear();
    // With 8 pages per block, start page 3 and 5 pages end exactly at the block's last page, so
    // both settings are accepted and the log names pages 3 to 7.
    SchemeHarness& hh = built(0xdb, {{0, 63, 60}}, small(2048, 64, 8, 8));
    EXPECT_TRUE(debugSaid("BBMgr_QMP_spBBM construct\n"));
    EXPECT_TRUE(debugSaid("BBMgr_QMP_spBBM Initialize()\n"));
    const std::vector<std::string> want = {
        "If use the BBM specified BBM detection, then:\n",
        "BB location in Main Area: #12(byte or word, depends on device, 0 based), takes #4 bytes\n",
        "In page #3 to #7, (0 based) of each block\n", "----------------------------------------------\n"};
    const auto& log = host.eventLog();
    // Makes sure that there are enough lines before the last four are taken with end() - 4.
    ASSERT_GE(log.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()), want);
    hh.destroy();
    // The derived class and its base each leave a trace, so both lines show that the whole chain
    // of destructors ran.
    EXPECT_TRUE(debugSaid("BBMgr_QMP_spBBM Destruct()\n"));
    EXPECT_TRUE(debugSaid("BBMgr_QualcommMPF: dtor\n"));
    EXPECT_EQ(host.liveAllocations(), 0u);
}

// A start page near the block's end leaves no room for the default two pages:
// only the pages of the block are checked.
TEST_F(Sub, SpecialMarkPagesStayInsideTheBlock) {
    host.setValue("BBM location Page within Block", 63);
    SchemeHarness& hh = built(0xdb, {{0, 63, 60}}, small(2048, 64, 8, 64));
    // The default of two pages would reach page 64, which the block does not have. One mark page
    // is left, 63, plus the factory check.
    EXPECT_EQ(hh.scheme()->BB_MarkGetNumPages(0), 2);  // and the factory mark's check
    EXPECT_TRUE(host.logContains("In page #63 to #63, (0 based) of each block\n"));
}

// The verdict per page and block as the page check hands it over: the socket
// bits of a mismatch at a mark position; other words do not count; the marks
// of all pages of a block add up; the scan always goes on.
TEST_F(Sub, SpecialMarkVerdictsBuildTheBadBlockInformation) {
    for (UC width : {UC(8), UC(16)}) {
        SCOPED_TRACE(int(width));
        host.setValue("BBM location in Main Area", 5);
        host.setValue("BBM bytes in Main Area", 4);  // words 5-8 (x8) or 5-6 (x16)
        const Geometry g = width == 8 ? small(2048, 64, 8) : small(1024, 32, 16);
        SchemeHarness& hh = built(0xdb, {{0, 63, 60}}, g);
        BadBlockMgr& s = *hh.scheme();
        // Clears what earlier scans collected, so it has to run before the first verdict of a
        // scan.
        EXPECT_EQ(s.BB_InitialHandleBBMark(), 1);
        // Four bytes from word 5 take four words on x8, ending at 8, but only two on x16, ending
        // at 6.
        const UL words = g.mainWords + g.spareWords, last = width == 8 ? 8 : 6;
        // Hands the scheme a made-up compare result: one word per page word, with bit n set when
        // socket index n did not match. Words that are not listed stay 0, meaning all sockets
        // matched.
        auto verdict = [&](int block, int index, std::vector<std::pair<UL, US>> mismatches) {
            std::vector<US> r(words, 0);
            for (auto [w, m] : mismatches) r[w] = m;
            return s.BB_MarkAnalyzePageResult(index, block, r.data());
        };
        EXPECT_EQ(verdict(3, 0, {{5, 0x2}}), 0x2);                 // socket index 1
        EXPECT_EQ(verdict(3, 1, {{last, 0x8}}), 0x8);              // another page, socket index 3
        EXPECT_EQ(verdict(4, 0, {{4, 0xF}, {last + 1, 0xF}}), 0);  // just outside the mark
        EXPECT_EQ(verdict(7, 0, {{6, 0xFFFF}}), 0x0F);             // the high byte stays 0
        // The factory mark's check: the sockets whose first spare word matched 0x00.
        std::vector<std::pair<UL, US>> markOnSocket1;
        // The first spare word is 0xD, binary 1101, so only socket index 1 matched the 0x00 and is
        // bad. All other words mismatch on every socket to show that they are left out of this
        // check.
        for (UL w = 0; w < words; ++w) markOnSocket1.push_back({w, w == g.mainWords ? US(0xD) : US(0xF)});
        // Index 2 is the factory check, as the default two mark pages take indexes 0 and 1.
        EXPECT_EQ(verdict(9, 2, markOnSocket1), 0x2);
        // Filled with 0xEE so that a block the call does not write shows up as a difference.
        std::vector<UC> info(64, 0xEE);
        EXPECT_EQ(s.BB_GetBadBlockInfo(info.data()), 1);
        std::vector<UC> want(64, 0);
        // Block 3 gathers 0x2 from its first page and 0x8 from its second, giving 0x0A. Block 4
        // stays 0 because its mismatches lay beside the mark.
        want[3] = 0x0A;
        want[7] = 0x0F;
        want[9] = 0x02;
        EXPECT_EQ(info, want);
        // A new scan starts from nothing.
        s.BB_InitialHandleBBMark();
        s.BB_GetBadBlockInfo(info.data());
        EXPECT_EQ(info, std::vector<UC>(64, 0));
    }
}

TEST_F(Sub, SpecialMarkKeepsTheQmpLayout) {
    // Socket index 2 gets the six bad blocks, so the comparison covers a socket that runs out of
    // reserve as well as sockets that do not.
    auto run = [&](UL id) { return qmpRun(id, 2, 224); };
    // The layout of scheme 0x1a is the reference. Each subclass has to print exactly the same, so
    // its mark handling must not change the block mapping.
    const auto reference = run(0x1a);
    for (UL id : {0xdbu, 0xe7u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(run(id), reference);
    }
    ose::DebugChannel::instance().clear();
    SchemeHarness& hh = built(0xe7, kTwo);
    EXPECT_TRUE(debugSaid("BBMgr_QMP_BRCM_ECC construct\n"));
    EXPECT_TRUE(debugSaid("BBMgr_QMP_BRCM_ECC Initialize()\n"));
    // Unlike 0xdb, which asks for a page check, this scheme keeps the default mark style.
    EXPECT_EQ(hh.scheme()->BB_QueryStyle(), BBMARK_DEFAULT);
    hh.destroy();
    EXPECT_TRUE(debugSaid("BBMgr_QMP_BRCM_ECC Destruct()\n"));
    EXPECT_EQ(host.liveAllocations(), 0u);
}

// ---------------------------------------------------------------------------
// On-die ECC partition schemes

TEST_F(Sub, OnDieEccAnswersPerImageBlock) {
    struct Case {
        const char* name;
        UL id;
        // Empty means that the setting is absent, which must give the same answers as a start at
        // block 0.
        std::optional<UL> eccStart;  // "Internal ECC Starting Block #"
        std::vector<Part> parts;
        // The answer is a mask of the four sockets, 15 for all or 0 for none. With a start of 100,
        // block 99 gives 0 and block 100 gives 15. Negative block numbers are asked too and get
        // the same answer as the others in their case.
        std::vector<std::pair<int, int>> answers;  // block -> answer
    } cases[] = {
        {"IECC from block 100", 0x101, 100, kTwo, {{0, 0}, {99, 0}, {100, 15}, {4095, 15}}},
        {"IECC without the setting", 0x101, std::nullopt, kTwo, {{0, 15}, {99, 15}, {4095, 15}}},
        {"IECC from block 0", 0x101, 0, kTwo, {{0, 15}, {-1, 15}}},
        {"mixed ECC from partition 2",
         0x103,
         std::nullopt,
         {{0, 39, 30}, {40, 99, 50}},
         {{0, 0}, {39, 0}, {40, 15}, {4095, 15}}},
        {"mixed ECC, partition 2 not used", 0x103, std::nullopt, {{0, 99, 90}}, {{0, 0}, {4095, 0}, {-2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the ECC start of the case before, without which the case that has no setting
        // would not be tested.
        host.clearSettings();
        if (c.eccStart) host.setValue("Internal ECC Starting Block #", *c.eccStart);
        SchemeHarness& hh = built(c.id, c.parts);
        for (auto [b, want] : c.answers) EXPECT_EQ(hh.scheme()->QueryExpOnChipECCState(b), want) << b;
    }
}

TEST_F(Sub, IeccSelectsExactlyTheImageBlocksAndMapsOthersToThemselves) {
    for (UL b : {3u, 30u}) host.select(1, b, false);  // the host's own selection is replaced
    // Block 8 lies in the reserve of partition 1, whose image blocks are 0 to 7, so the build has
    // to take it out again, just as it has to put block 3 back in.
    host.select(1, 8, true);
    SchemeHarness& hh = built(0x101, {{0, 9, 8}, {10, 19, 10}});
    // The reserve blocks 8 and 9 and everything outside the partitions must be unselected.
    // Partition 2 has a Length equal to its size, so all of 10 to 19 is selected.
    for (UL b = 0; b < 4096; ++b) ASSERT_EQ(host.selected(1, b), b < 8 || (b >= 10 && b < 20)) << b;
    // The whole selection has to reach the host in one commit, not one per block.
    EXPECT_EQ(host.commits(), 1u);
    hh.bad[0] = {3, 25};
    hh.bad[2] = {12};
    ASSERT_EQ(hh.powerUp(), 0);
    // Each row gives an image block and its physical block on socket indexes 0 to 3. Bad block 3
    // on index 0 moves 3 to 4 and 7 to 8 there only. Block 25 is bad as well but belongs to no
    // partition, so it stays at 25.
    const std::vector<std::pair<UL, std::array<UL, 4>>> want = {
        {2, {2, 2, 2, 2}},      {3, {4, 3, 3, 3}},      {7, {8, 7, 7, 7}},      {12, {12, 12, 13, 12}},
        {19, {19, 19, 20, 19}}, {25, {25, 25, 25, 25}}, {30, {30, 30, 30, 30}}, {4095, {4095, 4095, 4095, 4095}}};
    for (auto [b, phys] : want) EXPECT_EQ(*hh.translate(b), phys) << b;
    // The bound of the translation: the device's last block translates, the next raises.
    const std::size_t before = host.errors().size();
    EXPECT_FALSE(hh.translate(4096));
    ASSERT_EQ(host.errors().size(), before + 1);
    EXPECT_EQ(host.errors().back().code, 552u);
    EXPECT_EQ(host.errors().back().line, 474u);
    EXPECT_EQ(host.errors().back().file, "..\\BBMgr_MPF_IECC");
    EXPECT_EQ(host.errors().back().message, "Wrong Block # Passed In");
    // checkLayout returns a list of findings, and each one becomes a failure of its own.
    for (const auto& f : checkLayout(hh, hh.program(), *findRow(0x101))) ADD_FAILURE() << f;
}

TEST_F(Sub, IeccRefusesPartitionTablesWithTheirLines) {
    const char* file = "..\\BBMgr_MPF_IECC";
    // The expected source line tells which check refused the table, as two cases can share a
    // message. The values sit just past each bound: End 4097 on a device of 4096 blocks, and
    // Length 101 in a partition of 100.
    struct Case {
        const char* name;
        std::vector<Part> parts;
        US line;
        const char* message;
    } cases[] = {
        {"End beyond the device", {{0, 4097, 10}}, 321, "Partition End Address exceeds device size."},
        {"End below Start", {{0, 99, 90}, {200, 150, 0}}, 324, "Partition Start address exceeds end address."},
        {"Length above Size", {{0, 99, 101}}, 327, "Partition length exceeds partition size."},
        {"Start at the previous End", {{0, 99, 90}, {99, 199, 10}}, 331, "Partition overlap."},
        {"a used partition after an unused one",
         {{0, 99, 90}, {kNone, kNone, 0}, {200, 299, 90}},
         331,
         "Partition overlap."},
        // A Start with an End of all ones would be selected for its Length unchecked.
        {"Start without an End", {{0, 99, 90}, {100, kNone, 50}}, 321, "Partition End Address exceeds device size."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // refused() builds with whatever table the host holds, so the table has to be written
        // here.
        setParts(host, c.parts);
        refused(0x101, part4096(), file, c.line, c.message);
    }
    // The End equal to the device passes the table checks; the map builder stops at it.
    SchemeHarness& hh = built(0x101, {{4000, 4096, 90}});
    EXPECT_FALSE(hh.powerUp());
    EXPECT_EQ(host.errors().back().code, 32u);
    EXPECT_EQ(host.errors().back().line, 588u);
    // The End of 4096 equals the number of device blocks, so the strict comparison in the assert
    // fails at power-up, after a build without errors.
    EXPECT_EQ(host.errors().back().message, "assert failed: endPart<m_dev_blocks");
    // Missing settings, the bus width and a failed map allocation.
    setParts(host, kTwo);
    host.removeSetting("QMP Partition 3 End");
    refused(0x101, part4096(), file, 312, "Missing parameter: QMP Partition 3 End");
    setParts(host, kTwo);
    host.removeSetting("QMP Partition 16 Length");
    refused(0x101, part4096(), file, 313, "Missing parameter: QMP Partition 16 Length");
    setParts(host, {{0, 63, 60}});
    refused(0x101, small(512, 16, 32), file, 407, "device data width specified nither 16 nor 8!?");
    // Makes an allocation fail during the build, so the scheme has to stop halfway and give back
    // what it already holds.
    host.failAllocAt(2);
    refused(0x101, small(2048, 64, 8), file, 364, "Malloc is not successful.");
    host.failAllocAt(0);
    // Drops the harness together with the half-built scheme, so that the count of live allocations
    // below has to be 0.
    h.reset();
    EXPECT_EQ(host.liveAllocations(), 0u);
}

TEST_F(Sub, IeccStartUpLineAndMarkDescriptor) {
    host.setValue("Internal ECC Starting Block #", 77);
    host.setValue("Debug Messages in Eventlog", 0);
    built(0x101, kTwo);
    EXPECT_TRUE(host.logContains("BBMgr_MPF_IECC was built on Jul 12 2018 22:14:27  Int. ECC Block# :77 dbg:0"));
    // With the settings gone the line must show the defaults, block 0 and dbg 1. The next built()
    // writes the partitions again, since they were cleared as well.
    host.clearSettings();
    host.clearEventLog();
    built(0x101, kTwo);
    EXPECT_TRUE(host.logContains("BBMgr_MPF_IECC was built on Jul 12 2018 22:14:27  Int. ECC Block# :0 dbg:1"));

    struct Case {
        const char* name;
        Geometry geo;
        UL valid, offset, masks;
        // Pairs of an index into the 64-entry descriptor and the code expected there. The entries
        // not listed must be 0, except the last.
        std::vector<std::pair<UL, US>> marks;
    } cases[] = {
        {"x8 512-byte pages: the sixth byte only", small(512, 16, 8), 0, 0, 0, {{5, 3}}},
        {"x8 4096-byte pages: the first byte only", small(4096, 224, 8), 0, 0, 0, {{0, 3}}},
        {"x8 extra position", small(4096, 224, 8), 1, 40, 0, {{0, 3}, {40, 3}}},
        {"x16 256-word pages, masks 2", small(256, 8, 16), 1, 2, 2, {{0, 5}, {2, 5}, {5, 5}}},
        {"x16 2048-byte pages", small(1024, 32, 16), 0, 0, 0, {{0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three settings are written for each case, so nothing carries over from the one
        // before.
        host.setValue("Special BB Mark Valid", c.valid);
        host.setValue("Bad Block Marker Offset", c.offset);
        host.setValue("Bad Block Mark Masks", c.masks);
        SchemeHarness& hh = built(0x101, {{0, 63, 60}}, c.geo);
        EXPECT_EQ(hh.scheme()->HasSpecialBBmark(), 1);
        std::vector<US> want(64, 0);
        // The last entry is 15 in every case, whatever the bus width or page size.
        want[63] = 15;
        for (auto [i, code] : c.marks) want[i] = code;
        const US* d = hh.scheme()->GetSpecialBBmark();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(std::vector<US>(d, d + 64), want);
    }
    // An offset beyond the 64 entries is refused.
    host.setValue("Special BB Mark Valid", 1);
    // Valid indexes are 0 to 63, so 64 is the first offset to be refused. The harness is used
    // directly below, because built() would report the failed build as an error.
    host.setValue("Bad Block Marker Offset", 64);
    EXPECT_FALSE(harness(small(4096, 224, 8)).build(0x101));
    EXPECT_EQ(host.errors().back().message,
              "Bad Block Marker Offset 64 lies outside the mark descriptor (64 entries).");
}

// The table style names the last four blocks and no page to read.
TEST_F(Sub, IeccTableStyleQueries) {
    SchemeHarness& hh = built(0x101, kTwo);
    BadBlockMgr& s = *hh.scheme();
    EXPECT_EQ(s.BB_QueryStyle(), BBMARK_TABLE);
    EXPECT_EQ(s.BB_TableGetNumPages(), 0);
    for (int i = 0; i <= 4; ++i) {
        // The value -7 shows whether the call wrote its outputs. For index 4, past the last table
        // block, it returns 0 and must leave both alone.
        int block = -7, page = -7;
        EXPECT_EQ(s.BB_TableQueryPage(i, block, page), i < 4 ? 1 : 0) << i;
        EXPECT_EQ(block, i < 4 ? 4092 + i : -7) << i;
        EXPECT_EQ(page, i < 4 ? 0 : -7) << i;
    }
}

// Socket 4 (mask bit 0) out of the job: the partition table for sockets 1 to
// 3, then the mapped bad blocks of every socket, socket 4's included.
TEST_F(Sub, IeccPartitionTableAndMappedBlocksAtPowerUp) {
    SchemeHarness& hh = built(0x101, {{0, 9, 8}, {10, 29, 15}});
    // 0xE is binary 1110, so only mask bit 0 is off. Names run against the index: index 0 is
    // socket 4, index 1 is socket 3 and index 3 is socket 1.
    SchemeHarness::setActive(0xE);
    hh.bad[0] = {4};
    hh.bad[1] = {11, 12};
    // Block 40 lies outside both partitions. It is therefore not counted in the BB column, which
    // shows 1 for socket 1, yet it is listed among the mapped blocks as 40 --> 40.
    hh.bad[3] = {1, 40};
    // Drops the lines of the build, so that only those of the power-up are searched.
    host.clearEventLog();
    ASSERT_EQ(hh.powerUp(), 0);
    std::vector<std::string> lines;
    bool inTable = false;
    for (const auto& l : host.eventLog()) {
        if (l == "Skt P StartB EndB Size BB") inTable = true;
        // Keeps everything from the first table heading to the end of the log, so an unexpected
        // extra line also fails the comparison.
        if (inTable) lines.push_back(l);
    }
    const std::vector<std::string> want = {
        "Skt P StartB EndB Size BB",      "  1 0    0    9    8    1",      "  1 1   10   29   15    0",
        "Skt P StartB EndB Size BB",      "  2 0    0    9    8    0",      "  2 1   10   29   15    0",
        "Skt P StartB EndB Size BB",      "  3 0    0    9    8    0",      "  3 1   10   29   15    2",
        "SKT:1, Blocks mapped 1 --> 2",   "SKT:1, Blocks mapped 40 --> 40", "SKT:3, Blocks mapped 11 --> 13",
        "SKT:3, Blocks mapped 12 --> 14", "SKT:4, Blocks mapped 4 --> 5",
    };
    EXPECT_EQ(lines, want);
}

TEST_F(Sub, IeccBudgetNamesTheDut) {
    SchemeHarness::setActive(0xF);
    SchemeHarness& hh = built(0x101, {{0, 9, 8}, {10, 29, 15}});
    // Partition 10 to 29 has 20 blocks for 15 image blocks, so the sixth bad block is one too
    // many.
    hh.bad[1] = {20, 21, 22, 23, 24, 25};  // reserve 5
    ASSERT_EQ(hh.powerUp(), 0);
    // Power-up itself still returns 0; the shortage shows as bit 1 of the failed mask, which the
    // message calls DUT3. The partition in the message counts from 0, so 1 is the second one.
    EXPECT_EQ(hh.failedMask(), 0x2u);
    EXPECT_TRUE(host.logContains("Not enough blocks in partition 1 on DUT3 \n"));
}

TEST_F(Sub, MixedEccIsTheQmpLayoutWithoutSpecialMarkOrPageSizeCheck) {
    auto run = [&](UL id) {
        // Without this the message of the reference run would still be in the log and be found for
        // the second scheme.
        host.clearEventLog();
        auto out = qmpRun(id, 3, 0);
        // Adds the presence of the message to the list as 1 or 0, so comparing the two runs also
        // compares this.
        out.push_back(host.logContains("Not enough blocks in partition 1 on SKT 1 \n"));
        return out;
    };
    const auto reference = run(0x1a);
    EXPECT_EQ(run(0x103), reference);
    SchemeHarness& hh = built(0x103, {{0, 63, 60}}, small(512, 16, 8));  // a main area QMP refuses
    EXPECT_EQ(hh.scheme()->HasSpecialBBmark(), 0);
    EXPECT_EQ(hh.scheme()->GetSpecialBBmark(), nullptr);
    // The table of the build just above, 0 to 63, is still in the host, so it is the bus width
    // that gets refused.
    refused(0x103, small(512, 16, 32), "..\\BBMgr_Skip_MixedECC", 417,
            "device data width specified niether 16 nor 8!?");
    setParts(host, {{0, 4097, 10}});
    refused(0x103, part4096(), "..\\BBMgr_Skip_MixedECC", 291, "Partition End Address exceeds device size.");
    ose::DebugChannel::instance().clear();
    setParts(host, kTwo);
    harness().destroy();
    built(0x103, kTwo).destroy();
    EXPECT_TRUE(debugSaid("BBMgr_Skip_MixedECC: dtor\n"));
    EXPECT_EQ(host.liveAllocations(), 0u);
}

// ---------------------------------------------------------------------------
// Page-skipping partition schemes

// MLC: in the program step a page of 0xFF bytes, spare area included, goes to
// no socket; one other byte anywhere makes it a data page; verify takes all.
TEST_F(Sub, MlcLeavesAllFFPagesErasedWhileProgramming) {
    for (UC width : {UC(8), UC(16)}) {
        SCOPED_TRACE(int(width));
        const Geometry g = width == 8 ? small(2048, 64, 8) : small(1024, 32, 16);
        // Both geometries give the same page size: 2048 + 64 bytes on x8 and 1024 + 32 words of
        // two bytes on x16 make 2112.
        const UL bytes = g.pageBytes();
        setParts(host, {{0, 63, 60}});
        // The harness is taken without building, so that the image edit is in place before the
        // scheme is built.
        SchemeHarness& hh = harness(g);
        // Block 2: page 0 all 0xFF, page 1 all 0xFF but the page's last byte,
        // page 2 all 0xFF but the first main byte; page 3 the image's.
        hh.editImage = [&](UL block, std::vector<u8>& b) {
            if (block != 2) return;
            std::fill(b.begin(), b.begin() + 3 * bytes, u8(0xFF));
            // Byte 4223 is the last of page 1 and lies in its spare area, which proves that the
            // spare bytes count for the skip. The next line changes byte 4224, the first of page
            // 2.
            b[2 * bytes - 1] = 0xFE;
            b[2 * bytes] = 0x00;
        };
        ASSERT_TRUE(hh.build(0x99));
        ASSERT_EQ(hh.powerUp(), 0);
        ose::DebugChannel::instance().clear();
        host.setStep(3);
        Layout L = hh.program();
        ASSERT_TRUE(L.errors.empty()) << L.errors[0];
        for (int s = 0; s < 4; ++s) {
            // No bad blocks are set, so image block 2 is found at physical block 2 on each socket.
            const auto& w = L.phys[s].at(2)[0];
            EXPECT_EQ(w.pages[0].kind, PageSource::None);
            for (UL p = 1; p < 4; ++p) EXPECT_EQ(w.pages[p].kind, PageSource::Image) << p;
            EXPECT_EQ(L.phys[s].at(1)[0].pages[0].kind, PageSource::Image);
        }
        EXPECT_TRUE(debugSaid("Page Skip on Blk = 2, Page = 0\n"));
        // The same image at the verify step: the page left out while programming must now be
        // compared.
        host.setStep(10);
        L = hh.program();
        for (int s = 0; s < 4; ++s) EXPECT_EQ(L.phys[s].at(2)[0].pages[0].kind, PageSource::Image);
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
    host.setStep(0);
}

TEST_F(Sub, MlcAndV2BuildTheSixtyFourEntryDescriptorWithoutPageSizeCheck) {
    for (UL id : {0x99u, 0xddu}) {
        SCOPED_TRACE(id);
        SchemeHarness& hh = built(id, {{0, 63, 60}}, small(512, 16, 8));
        const US* d = hh.scheme()->GetSpecialBBmark();
        ASSERT_NE(d, nullptr);
        std::vector<US> want(64, 0);
        // For the same 512-byte x8 pages the on-die ECC scheme marks index 5 only, while these two
        // schemes mark index 0 as well.
        want[0] = want[5] = 3;
        want[63] = 15;
        EXPECT_EQ(std::vector<US>(d, d + 64), want);
        const std::string file = id == 0x99 ? "..\\BBMgr_SkipMPF_MLC" : "..\\BBMgr_TovennaMPF_V2";
        refused(id, small(512, 16, 32), file.c_str(), id == 0x99 ? 411 : 415,
                "device data width specified niether 16 nor 8!?");
        setParts(host, {{0, 4097, 10}});
        refused(id, part4096(), file.c_str(), id == 0x99 ? 283 : 269, "Partition End Address exceeds device size.");
        // Replaces the refused table, so that the missing key is the only reason left for the next
        // build to fail.
        setParts(host, {{0, 63, 60}});
        host.removeSetting("QMP Partition 1 Start");
        refused(id, part4096(), file.c_str(), id == 0x99 ? 276 : 262, "Missing parameter: QMP Partition 1 Start");
        ose::DebugChannel::instance().clear();
        setParts(host, {{4000, 4096, 60}});
        SchemeHarness& end = built(id, {{4000, 4096, 60}});
        EXPECT_FALSE(end.powerUp());
        // Both schemes stop at an End equal to the device size during power-up, each with its own
        // source line.
        EXPECT_EQ(host.errors().back().line, id == 0x99 ? 606u : 703u);
        end.destroy();
        EXPECT_TRUE(debugSaid(id == 0x99 ? "BBMgr_SkipMPF_MLC: dtor\n" : "BBMgr_TovennaMPF_V2: dtor\n"));
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
}

namespace {
// Four partitions of 10 blocks, then partition 5 at 100 with 3 image blocks.
std::vector<Part> fiveParts() {
    std::vector<Part> p;
    // Gives 0 to 9, 10 to 19 and so on, each with 8 image blocks and a reserve of 2.
    for (UL i = 0; i < 4; ++i) p.push_back({i * 10, i * 10 + 9, 8});
    p.push_back({100, 109, 3});
    return p;
}
Geometry v2Geometry() {
    Geometry g;
    // With 64 pages per block, the two full image blocks before block 102 hold 128 pages, the
    // number the valid-page cases are built around.
    g.devBlocks = g.imgBlocks = 128;
    g.pagesPerBlk = 64;
    g.mainWords = 512;
    g.spareWords = 16;
    return g;
}
}  // namespace

// The valid-page cut of partition 5's last image block (102), by program and
// verify alike; read takes every page.
TEST_F(Sub, V2CutsThePagesBeyondTheValidPageCount) {
    struct Case {
        UL validPages;
        // A count of 150 less the 128 pages of blocks 100 and 101 leaves 22, and the first page
        // cut is 23, so pages 0 to 22 stay. A count of 128 leaves 0 and keeps page 0 only. Counts
        // below 128 or from 191 up cut nothing.
        UL firstCut;  // 64 = none
    } cases[] = {{150, 23}, {128 + 63, 64}, {192, 64}, {300, 64}, {127, 64}, {0, 64}, {128, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.validPages);
        // The count is read at the build, so each case sets it first and builds a new scheme.
        host.setValue("QMP Partition 5 validpagecnt", c.validPages);
        SchemeHarness& hh = built(0xdd, fiveParts(), v2Geometry());
        ASSERT_EQ(hh.powerUp(), 0);
        for (u32 step : {3u, 10u}) {
            host.setStep(step);
            const Layout L = hh.program();
            ASSERT_TRUE(L.errors.empty()) << L.errors[0];
            // Block 37 is the last image block of partition 4, and 100 to 102 are all of partition
            // 5's. Only 102 may lose pages.
            for (UL b : {37u, 100u, 101u, 102u}) {
                const auto& w = L.phys[0].at(b)[0];
                for (UL p = 0; p < 64; ++p) {
                    const bool cut = b == 102 && p >= c.firstCut;
                    ASSERT_EQ(w.pages[p].kind, cut ? PageSource::None : PageSource::Image)
                        << "block " << b << " page " << p;
                }
            }
        }
        const auto pages = hh.read();
        std::size_t ofLast = 0;
        for (const ReadPage& r : pages)
            if (r.block == 102) {
                ++ofLast;
                EXPECT_EQ(r.dest.kind, PageSource::Image);
            }
        // Counts the pages of block 102, as the check in the loop would also pass if the read had
        // left the block out.
        EXPECT_EQ(ofLast, 64u);
    }
    // Puts the step back to 0, since the last pass of the loop leaves it at 10.
    host.setStep(0);
}

TEST_F(Sub, V2ReadsTheValidPageCountsOfTheChainFromPartitionFive) {
    // Only four partitions: no count is asked for.
    SchemeHarness& four = built(0xdd, {{0, 9, 8}, {10, 19, 8}, {20, 29, 8}, {30, 39, 8}}, v2Geometry());
    // The cast holds because id 0xdd builds this class, and it gives access to the chain count.
    EXPECT_EQ(static_cast<BBMgr_TovennaMPF_V2*>(four.scheme())->m_PartChainCount, 4u);
    for (const auto& q : host.settingQueries()) EXPECT_EQ(q.find("validpagecnt"), std::string::npos) << q;

    // Partitions 1 to 6 used, 7 not, 8 used: the chain ends at 6, so the counts
    // of 5 and 6 are read and that of 8 is not; a used partition after an
    // unused one is then refused as for the QMP pattern.
    std::vector<Part> parts;
    for (UL i = 0; i < 6; ++i) parts.push_back({i * 10, i * 10 + 9, 8});
    parts.push_back({kNone, kNone, 0});
    parts.push_back({80, 89, 8});
    setParts(host, parts);
    host.setValue("QMP Partition 5 validpagecnt", 1);
    // The count of partition 5 is present, so the build gets as far as partition 6 and must name
    // that key.
    host.removeSetting("QMP Partition 6 validpagecnt");
    refused(0xdd, v2Geometry(), "..\\BBMgr_TovennaMPF_V2", 286, "Missing parameter: QMP Partition 6 validpagecnt");
    host.setValue("QMP Partition 6 validpagecnt", 1);
    SchemeHarness& hh = harness(v2Geometry());
    // Now both counts are there, and the build fails later, at partition 8 being used after the
    // gap. The scheme can still be inspected after that failure.
    EXPECT_FALSE(hh.build(0xdd));
    const auto& v2 = *static_cast<BBMgr_TovennaMPF_V2*>(hh.scheme());
    EXPECT_EQ(v2.m_PartChainCount, 6u);
    // The names are indexed from 0, so entry 5 belongs to partition 6.
    EXPECT_EQ(v2.m_PartValidPagesName[5], "QMP Partition 6 validpagecnt");
    std::vector<std::string> asked;
    for (const auto& q : host.settingQueries())
        if (q.find("validpagecnt") != std::string::npos) asked.push_back(q);
    EXPECT_EQ(asked.back(), "QMP Partition 6 validpagecnt");
    for (const auto& q : asked) EXPECT_EQ(q.find("Partition 8"), std::string::npos);
    EXPECT_EQ(host.errors().back().message, "Partition 7 is used after the unused partition 6.");
}

// The page lookup's range errors carry the scheme's file and lines.
TEST_F(Sub, V2PageLookupErrorsCarryItsLines) {
    host.setValue("QMP Partition 5 validpagecnt", 150);
    SchemeHarness& hh = built(0xdd, fiveParts(), v2Geometry());
    BadBlockMgr& s = *hh.scheme();
    std::vector<UC> page(v2Geometry().pageBytes(), 0);
    ImagePageInfo w{};
    w.beg_data_p = page.data();
    // The window is one page long and its end points to the last byte, not one past it. It starts
    // at offset 0, so it covers page 0 of block 0 and nothing else.
    w.end_data_p = page.data() + page.size() - 1;
    w.beg_data_offset = 0;
    UC* buf[4] = {};
    // Starts at the per-socket mode, so that the change to gang mode further down must come from
    // the call.
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    // The device has blocks 0 to 127, so 128 is the first one out of range.
    EXPECT_FALSE(host.callVoid([&] { s.PageDataGet(128, 0, mode, buf, w); }));
    EXPECT_EQ(host.errors().back().line, 501u);
    EXPECT_EQ(host.errors().back().code, 40u);
    EXPECT_EQ(host.errors().back().file, "..\\BBMgr_TovennaMPF_V2");
    // The block is valid this time, but page 1 lies beyond the one-page window, which is a
    // different error at its own line.
    EXPECT_FALSE(host.callVoid([&] { s.PageDataGet(0, 1, mode, buf, w); }));
    EXPECT_EQ(host.errors().back().line, 511u);
    // A cut page gives no data without looking at the window.
    EXPECT_TRUE(host.callVoid([&] { s.PageDataGet(102, 40, mode, buf, w); }));
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    for (UC* b : buf) EXPECT_EQ(b, nullptr);
    EXPECT_TRUE(host.callVoid([&] { s.PageDataGet(0, 0, mode, buf, w); }));
    // All four sockets get the same pointer to the start of the window, as the page is shared.
    for (UC* b : buf) EXPECT_EQ(b, page.data());
}

// Registered in this order, after the QMP pattern's names (their rows are
// checked with the other partition schemes').
TEST_F(Sub, RegistryOrder) {
    int last = -1;
    for (UL id : {0x14cu, 0xdbu, 0xe7u, 0x101u, 0x103u, 0x99u, 0xddu}) {
        BadBlockMgr::BBQueryFunc q = nullptr;
        ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(int(id), &q)) << id;
        // Stays at -1 when the callback is not in the table. That fails the comparison below even
        // for the first id, because last also starts at -1.
        int at = -1;
        for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i)
            if (BadBlockMgr::BBQ_Ptrs[i] == q) at = i;
        // Only the order is checked, not that the entries are next to each other, so other schemes
        // may be registered in between.
        EXPECT_GT(at, last) << id;
        last = at;
    }
}
