// The base behaviour of BadBlockMgr: Initialize, the lists, the checks after
// the scan and the bad-block report (through "Skip Bad Blocks", which keeps
// every base slot it does not need to change).
#include <string>

#include "BBMgr_Skip.h"
#include "LayoutChecker.h"

using namespace testkit;

using Base = SchemeFixture;

TEST_F(Base, InitializeReadsTheGoodAreaAndSpareSetting) {
    SchemeHarness& hh = harness(partGeometry());
    host.setValue("Required good block area: Start block", 4090);
    host.setValue("Required good block area: Number of blocks", 7);
    ASSERT_FALSE(hh.build(1));
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "NeededGoodBlock area exceeds device size.");
    EXPECT_EQ(host.errors().back().file, "..\\BadBlockMgr");

    host.setValue("Required good block area: Number of blocks", 6);  // ends at the device's end
    for (auto [value, word] : {std::pair<UL, const char*>{3, "ecc linux"}, {5, "ecc imx31"}, {6, "unkonw option"}}) {
        host.setValue("Spare area", value);
        ASSERT_TRUE(hh.build(1));
        EXPECT_TRUE(host.logContains(std::string("Spare Area settings = ") + word));
    }
    BadBlockMgr* m = hh.scheme();
    EXPECT_EQ(m->m_NeededGoodBlkStart, 4090u);
    EXPECT_EQ(m->m_NeededGoodBlkNum, 6u);
    EXPECT_EQ(m->m_bInitialized, 1);
    EXPECT_EQ(m->m_bProgSpare, 1u);
    EXPECT_EQ(m->NumWordsProgPerPageGet(0, 0), 4096u + 224u);
    EXPECT_EQ(m->NumWordsReadPerPageGet(0, 0), 4096u + 224u);
    EXPECT_EQ(m->m_page_sz_bytes, 4320u);
    EXPECT_EQ(LM_Phapi::m_BBMgr_p, m);
    EXPECT_TRUE(ose::DebugChannel::instance().contains(
        "Please note spare area will normally programmed even set as DISABLED unless BBM has other handling\n"));
}

TEST_F(Base, SixteenBitGeometryAndConstructorState) {
    Geometry g;
    g.dataWidth = 16;
    g.mainWords = 1024;
    g.spareWords = 32;
    auto p = g.params(&host);
    BadBlockMgr* m = BBMgr_Skip::Construct(&p);
    EXPECT_EQ(m->m_mainarea_sz_bytes, 2048u);
    EXPECT_EQ(m->m_spare_sz_bytes, 64u);
    EXPECT_EQ(m->m_page_sz_bytes, 2112u);
    EXPECT_EQ(m->m_page_sz_words, 1056u);
    EXPECT_EQ(m->m_bytes_per_word, 2u);
    EXPECT_EQ(m->m_bProgSpare, 0u);
    EXPECT_EQ(m->NumWordsProgPerPageGet(0, 0), 1024u) << "no spare before Initialize";
    // The lists are there only after Initialize.
    ASSERT_FALSE(host.callVoid([&] { m->ReportBadBlock(1, 5); }));
    EXPECT_EQ(host.errors().back().code, 32u);
    EXPECT_EQ(host.errors().back().message, "not intialized");
    ASSERT_FALSE(host.callVoid([&] { m->NewDevicesNotify(); }));
    EXPECT_EQ(host.errors().back().message, "not intialized");
    m->DeleteObj();
    EXPECT_EQ(LM_PhapiLiveElements(), 0);
}

TEST_F(Base, ListsHoldOneEntryMoreThanAllowed) {
    Geometry g;
    g.maxBadBlks = 2;
    SchemeHarness& hh = harness(g);
    ASSERT_TRUE(hh.build(1));
    BadBlockMgr* m = hh.scheme();
    m->NewDevicesNotify();
    for (UL b : {9u, 3u, 7u, 8u}) m->ReportBadBlock(0x5, b);
    m->ReportBadBlock(0x30, 11);  // bits above socket 3 are ignored
    for (int s : {0, 2}) {
        EXPECT_EQ(m->m_BadBlkListed[s], 3u);
        EXPECT_EQ(m->m_BadBlkFound[s], 4u);
        EXPECT_EQ(m->m_BadBlkList_p[s][0].block, 9u);
        EXPECT_EQ(m->m_BadBlkList_p[s][2].block, 7u);
        EXPECT_EQ(m->m_BadBlkList_p[s][2].replacement, 0u);
    }
    EXPECT_EQ(m->m_BadBlkListed[1] + m->m_BadBlkListed[3] + m->m_BadBlkFound[1] + m->m_BadBlkFound[3], 0u);
    m->NewDevicesNotify();
    EXPECT_EQ(m->m_BadBlkListed[0] + m->m_BadBlkFound[0], 0u);
    EXPECT_EQ(m->m_BadBlkList_p[0][0].block, 0u);
}

namespace {
struct CheckCase {
    const char* name;
    UL max;
    UL areaStart, areaNum;
    std::set<UL> bad;     // socket index 0; reported in this order
    const char* message;  // nullptr = the socket passes
    UL listedAfter;
};
}  // namespace

TEST_F(Base, ChecksAfterTheScan) {
    const CheckCase cases[] = {
        {"no bad block", 2, 10, 5, {}, nullptr, 0},
        {"block 0", 2, 10, 5, {0}, "Block 0 is bad on Skt4", 1},
        {"area start", 2, 10, 5, {10}, "Bad block in Required good block area on Skt4", 1},
        {"area last", 2, 10, 5, {14}, "Bad block in Required good block area on Skt4", 1},
        {"after the area", 2, 10, 5, {15}, nullptr, 1},
        {"before the area", 2, 10, 5, {9}, nullptr, 1},
        {"block 0 first in the list", 2, 10, 5, {0, 12}, "Block 0 is bad on Skt4", 2},
        {"area after a good one", 2, 10, 5, {3, 12}, "Bad block in Required good block area on Skt4", 2},
        {"empty area checks nothing", 2, 10, 0, {10}, nullptr, 1},
        {"exactly the maximum", 2, 0, 0, {1, 2}, nullptr, 2},
        {"one more than allowed", 2, 0, 0, {1, 2, 3}, "To many bad blocks on Skt4, need:4 blocks", 2},
        {"many more than allowed", 2, 0, 0, {1, 2, 3, 4, 5}, "To many bad blocks on Skt4, need:4 blocks", 2},
        {"maximum 0", 0, 0, 0, {7}, "To many bad blocks on Skt4, need:2 blocks", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry g;
        g.maxBadBlks = c.max;
        SchemeHarness& hh = harness(g);
        host.setValue("Required good block area: Start block", c.areaStart);
        host.setValue("Required good block area: Number of blocks", c.areaNum);
        ASSERT_TRUE(hh.build(1));
        SchemeHarness::setActive(0xF);
        host.clearEventLog();
        host.clearVerdicts();
        hh.bad[0] = c.bad;
        EXPECT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.scheme()->m_BadBlkListed[0], c.listedAfter);
        if (c.message) {
            EXPECT_EQ(host.eventLog().back(), c.message);
            ASSERT_EQ(host.verdicts().size(), 1u);
            const auto& v = host.verdicts()[0];
            EXPECT_EQ(v.op, AlgorithmTypes::READ);
            EXPECT_EQ(v.mask, 1u);
            EXPECT_EQ(v.address, 0u);
            EXPECT_EQ(v.value, 1u);
        } else {
            EXPECT_TRUE(host.verdicts().empty());
        }
    }
}

TEST_F(Base, ChecksRunForEverySocketAndAnswerWhenNoneIsLeft) {
    SchemeHarness& hh = harness();
    ASSERT_TRUE(hh.build(1));
    // Socket index 3 is not in the job but is still checked; socket index 1 fails too.
    SchemeHarness::setActive(0x7);
    hh.bad[3] = {0};
    hh.bad[1] = {0, 5};
    EXPECT_EQ(hh.powerUp(), 0);
    ASSERT_EQ(host.verdicts().size(), 2u);
    EXPECT_EQ(host.verdicts()[0].mask, 2u);
    EXPECT_EQ(host.verdicts()[1].mask, 8u);
    EXPECT_TRUE(host.logContains("Block 0 is bad on Skt3"));
    EXPECT_TRUE(host.logContains("Block 0 is bad on Skt1"));
    // The last sockets fail: the checks answer 1.
    SchemeHarness::setActive(0xF);
    hh.bad = {std::set<UL>{0}, {0}, {0}, {0}};
    EXPECT_EQ(hh.powerUp(), 1);
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0);
}

TEST_F(Base, ReportWrapsBefore85Characters) {
    Geometry g;
    g.devBlocks = 20000;
    g.maxBadBlks = 40;
    SchemeHarness& hh = harness(g);
    ASSERT_TRUE(hh.build(1));
    auto report = [&]() {
        host.clearEventLog();
        EXPECT_EQ(hh.powerUp(), 0);
        // The report lines are the four sockets' lines, before nothing else.
        std::vector<std::string> lines(host.eventLog().begin(), host.eventLog().end());
        return lines;
    };
    // 21 characters of head, six items of 6 and four of 7: exactly 85, one line.
    hh.bad[0] = {1000, 1001, 1002, 1003, 1004, 1005, 10000, 10001, 10002, 10003};
    auto lines = report();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Skt4 bad blocks= <10> 1000, 1001, 1002, 1003, 1004, 1005, 10000, 10001, 10002, 10003,");
    EXPECT_EQ(lines[0].size(), 85u);
    EXPECT_EQ(lines[1], "Skt3 bad blocks= < 0>");
    // One item more: the last one would make 91 and goes to a line of its own.
    hh.bad[0].insert(1006);
    lines = report();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Skt4 bad blocks= <11> 1000, 1001, 1002, 1003, 1004, 1005, 1006, 10000, 10001, 10002,");
    EXPECT_EQ(lines[1], " 10003,");
    EXPECT_EQ(hh.scheme()->m_PostCount, 2u) << "one per power-up since Initialize";

    // Forty four-digit blocks: 10 items on the head line, then 14, 14 and 2.
    hh.bad[0].clear();
    for (UL b = 1000; b < 1040; ++b) hh.bad[0].insert(b);
    lines = report();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].rfind("Skt4 bad blocks= <40> 1000,", 0), 0u);
    EXPECT_EQ(lines[0].size(), 81u);
    EXPECT_EQ(lines[1].size(), 84u);
    EXPECT_EQ(lines[1].rfind(" 1010,", 0), 0u);
    EXPECT_EQ(lines[2].size(), 84u);
    EXPECT_EQ(lines[3], " 1038, 1039,");
}

TEST_F(Base, ReportShowsFoundCountsAndDisabledSockets) {
    Geometry g;
    g.maxBadBlks = 2;
    SchemeHarness& hh = harness(g);
    ASSERT_TRUE(hh.build(1));
    SchemeHarness::setActive(0x7);
    hh.bad[0] = {17, 23, 30, 41};
    hh.bad[3] = {5};
    host.clearEventLog();
    hh.powerUp();
    const auto& log = host.eventLog();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "Skt4 bad blocks= < 4> found(only  3 listed) 17, 23, 30,");
    EXPECT_EQ(log[1], "Skt3 bad blocks= < 0>");
    EXPECT_EQ(log[3], "Skt1 bad blocks= <disabled>  5,");
    EXPECT_EQ(log[4], "To many bad blocks on Skt4, need:4 blocks");
}

TEST_F(Base, DestructorTraces) {
    struct Case {
        UL id;
        const char* text;
    } cases[] = {
        {1, "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        {6, "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        {0, "BBMgr_None: dtor\nBadBlockMgr: dtor\n"},
        {0x111, "BBMgr_None: dtor\nBadBlockMgr: dtor\n"},
        {0xd1, "BBMgr_Block0OnlyType: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
    };
    for (auto& c : cases) {
        SchemeHarness& hh = harness();
        ASSERT_TRUE(hh.build(c.id));
        ose::DebugChannel::instance().clear();
        hh.destroy();
        EXPECT_EQ(debugText(), c.text) << c.id;
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
}
