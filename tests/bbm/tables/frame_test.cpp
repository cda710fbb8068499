// The partition frame through the test-only table scheme.
#include <string>
#include <vector>

#include "../../partition/MpfTestKit.h"
#include "TableBlocks.h"
#include "TableProbe.h"

using namespace testkit;
using mpftest::Part;
using mpftest::setParts;
using tableprobe::TableProbe;

namespace {

constexpr UL kNone = 0xFFFFFFFFu;

class Frame : public SchemeFixture {
protected:
    Frame() { tableprobe::nextRule() = {}; }
    static Geometry geo256() {
        Geometry g = mpftest::small(2048, 64, 8, 2);
        g.devBlocks = g.imgBlocks = 256;
        g.maxBadBlks = 20;
        return g;
    }
    SchemeHarness& built(const std::vector<Part>& parts, UL bbt = 1, const Geometry& g = geo256()) {
        setParts(host, parts);
        host.setValue("BBT Enabled", bbt);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(tableprobe::kTableProbeId)) << lastError();
        return hh;
    }
    TableProbe& probe() { return *static_cast<TableProbe*>(h->scheme()); }
    std::string lastError() const { return host.errors().empty() ? "" : host.errors().back().message; }
    UL at(UL block, int s) { return (*h->translate(block))[size_t(s)]; }
};

}  // namespace

TEST_F(Frame, PartitionsSkipTheirBadBlocksWithinABudget) {
    SchemeHarness& hh = built({{100, 199, 90}});
    hh.bad[0] = {100, 150};
    hh.bad[1] = {5, 250};
    for (UL b = 100; b < 111; ++b) hh.bad[2].insert(b);  // eleven: one more than the ten spare blocks
    for (UL b = 100; b < 110; ++b) hh.bad[3].insert(b);  // ten
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(at(100, 0), 101u);
    EXPECT_EQ(at(101, 0), 102u);
    EXPECT_EQ(at(148, 0), 149u);
    EXPECT_EQ(at(149, 0), 151u);
    EXPECT_EQ(at(189, 0), 191u);
    for (UL b : {0u, 5u, 99u, 100u, 199u, 250u, 255u}) EXPECT_EQ(at(b, 1), b);  // bad blocks outside change nothing
    EXPECT_EQ(at(199, 3), 209u);                                                // past End: never programmed
    EXPECT_EQ(hh.failedMask(), 0x4);
    EXPECT_TRUE(host.logContains("Not enough blocks in partition 0 on DUT2 \n"));
    const auto v = host.socketVerdict(2);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->op, AlgorithmTypes::READ);
    EXPECT_EQ(v->address, 0u);
    EXPECT_EQ(v->value, 1u);
}

TEST_F(Frame, SettingsRefusedAtInitialize) {
    struct Case {
        const char* what;
        std::vector<Part> parts;
        UL bbt;
        std::string message;
        std::function<void(sim::Host&)> more = {};
    } cases[] = {
        {"used after unused", {{kNone, kNone, 0}, {10, 20, 5}}, 1, "Partition overlap."},
        {"overlap", {{0, 20, 5}, {20, 30, 5}}, 1, "Partition overlap."},
        {"End beyond the device", {{0, 257, 5}}, 1, "Partition End Address exceeds device size."},
        {"End before Start", {{30, 20, 0}}, 1, "Partition Start address exceeds end address."},
        {"Length above Size", {{0, 9, 11}}, 1, "Partition length exceeds partition size."},
        {"BBT Enabled missing",
         {{0, 9, 1}},
         1,
         "Missing parameter: BBT Enabled",
         [](sim::Host& host) { host.removeSetting("BBT Enabled"); }},
        {"BBT Enabled 2", {{0, 9, 1}}, 2, "BBT Enabled is 2; it must be 0 or 1."},
        {"BBT Enabled all ones", {{0, 9, 1}}, kNone, "BBT Enabled is 4294967295; it must be 0 or 1."},
        {"no table partition", {}, 0, "No partition is used; BBT Enabled 0 needs one for the table."},
        {"mark offset at the end entry",
         {{0, 9, 1}},
         1,
         "Bad Block Marker Offset 63 lies outside the mark descriptor (64 entries).",
         [](sim::Host& host) {
             host.setValue("Special BB Mark Valid", 1);
             host.setValue("Bad Block Marker Offset", 63);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.clearSettings();
        setParts(host, c.parts);
        host.setValue("BBT Enabled", c.bbt);
        if (c.more) c.more(host);
        SchemeHarness& hh = harness(geo256());
        EXPECT_FALSE(hh.build(tableprobe::kTableProbeId));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
        EXPECT_EQ(host.errors().back().file, "..\\TableProbe");
    }
}

TEST_F(Frame, EndAtTheDeviceEndsInTheMapAssertion) {
    SchemeHarness& hh = built({{0, 256, 10}});
    EXPECT_FALSE(hh.powerUp());
    EXPECT_EQ(host.errors().back().code, 32u);
    EXPECT_EQ(host.errors().back().message, "assert failed: endPart<m_dev_blocks");
}

TEST_F(Frame, TranslationRangeIsChecked) {
    SchemeHarness& hh = built({{0, 99, 10}});
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_TRUE(hh.translate(255));
    EXPECT_FALSE(hh.translate(256));
    EXPECT_EQ(host.errors().back().code, 552u);
    EXPECT_EQ(host.errors().back().message, "Wrong Block # Passed In");
}

// "BBT Enabled" 0: the last used partition holds the table in its highest
// good block, and only its last Length blocks are selected.
TEST_F(Frame, TablePartitionTakesTheLastLogicalBlock) {
    SchemeHarness& hh = built({{0, 99, 50}, {248, 255, 2}}, 0);
    for (UL b = 0; b < 256; ++b) EXPECT_EQ(host.selected(1, b), b < 50 || b >= 254) << b;
    hh.bad[0] = {252, 255};                                // table on 254, where logical 254 lands too
    hh.bad[1] = {254};                                     // table stays; logical 254 lands on its bad block
    hh.bad[2] = {248, 249, 250, 251, 252, 253, 254, 255};  // no good block for the table
    hh.bad[3] = {10};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(at(255, 0), 254u);
    EXPECT_EQ(at(255, 1), 255u);
    EXPECT_EQ(at(255, 3), 255u);
    EXPECT_EQ(at(254, 3), 254u);  // the mirror keeps the map of an ordinary block
    EXPECT_EQ(at(250, 0), 250u);  // no other block of the table partition is mapped
    EXPECT_TRUE(host.logContains("Mapped socket: 4  BB/PP-table blocks to: 254 "));
    EXPECT_FALSE(host.logContains("Mapped socket: 3"));
    EXPECT_TRUE(host.logContains("Too many bad (8) blocks in partition 1 on DUT2"));
    EXPECT_TRUE(host.logContains("Block 254 lands on the table block 254 on DUT4\n"));
    EXPECT_TRUE(host.logContains("Block 254 lands on the bad block 254 on DUT3\n"));
    EXPECT_EQ(hh.failedMask(), 0x7);
    // Socket 2 also overran the budget (8 bad blocks, 6 spare); then the table's verdict.
    EXPECT_TRUE(host.logContains("Not enough blocks in partition 1 on DUT2 \n"));
    bool tableVerdict = false;
    for (const auto& v : host.verdicts())
        tableVerdict |= v.mask == 0x4 && v.op == AlgorithmTypes::READ && v.address == 8 && v.value == 0x4444;
    EXPECT_TRUE(tableVerdict);
}

TEST_F(Frame, OneBlockTablePartitionCanFailAtOnce) {
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        tableprobe::nextRule().oneBlockTableFails = fails;
        SchemeHarness& hh = built({{0, 99, 50}, {255, 255, 1}}, 0);
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), fails ? 0xF : 0);
        if (!fails) {
            EXPECT_EQ(at(255, 0), 255u);
        }
    }
}

TEST_F(Frame, TraceOfPartitionsAndMappedBlocks) {
    for (bool notUsed : {false, true}) {
        SCOPED_TRACE(notUsed);
        tableprobe::nextRule().notUsed = notUsed;
        host.clearEventLog();
        SchemeHarness& hh = built({{10, 49, 30}, {50, 99, 40}});
        hh.bad[0] = {12, 60};
        hh.bad[3] = {5};
        ASSERT_EQ(hh.powerUp(), 0);
        std::vector<std::string> lines;
        bool in = false;
        for (const std::string& l : host.eventLog()) {
            if (l == "Skt P StartB EndB Size BB") in = true;
            if (in) lines.push_back(l);
        }
        const std::vector<std::string> want = {
            "Skt P StartB EndB Size BB",
            "  1 0   10   49   30    0",
            "  1 1   50   99   40    0",
            "Skt P StartB EndB Size BB",
            "  2 0   10   49   30    0",
            "  2 1   50   99   40    0",
            "Skt P StartB EndB Size BB",
            "  3 0   10   49   30    0",
            "  3 1   50   99   40    0",
            "Skt P StartB EndB Size BB",
            "  4 0   10   49   30    1",
            "  4 1   50   99   40    1",
            notUsed ? "SKT:1, Blocks mapped 5 --> Not used" : "SKT:1, Blocks mapped 5 --> 5",
            "SKT:4, Blocks mapped 12 --> 13",
            "SKT:4, Blocks mapped 60 --> 61",
        };
        EXPECT_EQ(lines, want);
    }
}

TEST_F(Frame, TraceCanWaitForTheDebugLevel) {
    tableprobe::nextRule().traceNeedsDebug = true;
    host.setValue("Debug Messages in Eventlog", 0);
    SchemeHarness& hh = built({{10, 49, 30}});
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_FALSE(host.logContains("Skt P StartB EndB Size BB"));
}

TEST_F(Frame, MarkDescriptorByBusWidthAndSettings) {
    struct Case {
        const char* what;
        UL mainWords, spareWords;
        UC width;
        UL valid, offset, masks;
        std::vector<std::pair<UL, US>> marks;
    } cases[] = {
        {"8-bit 2048", 2048, 64, 8, 0, 0, 0, {{0, 3}}},
        {"8-bit 512", 512, 16, 8, 0, 0, 0, {{5, 3}}},
        {"8-bit special", 2048, 64, 8, 1, 7, 0, {{0, 3}, {7, 3}}},
        {"16-bit 1024", 1024, 32, 16, 0, 0, 0, {{0, 1}}},
        {"16-bit 256", 256, 8, 16, 0, 0, 0, {{0, 1}, {5, 1}}},
        {"16-bit special", 1024, 32, 16, 1, 7, 0, {{0, 1}, {7, 1}}},
        {"16-bit masks 1", 256, 8, 16, 1, 7, 1, {{0, 3}, {5, 3}, {7, 3}}},
        {"16-bit masks 2", 256, 8, 16, 1, 7, 2, {{0, 5}, {5, 5}, {7, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.clearSettings();
        host.setValue("Special BB Mark Valid", c.valid);
        host.setValue("Bad Block Marker Offset", c.offset);
        host.setValue("Bad Block Mark Masks", c.masks);
        Geometry g = mpftest::small(c.mainWords, c.spareWords, c.width, 2);
        built({{0, 9, 1}}, 1, g);
        mpftest::expectDescriptor(*h->scheme(), 64, c.marks);
    }
    Geometry g = mpftest::small(1024, 32, 32, 2);
    setParts(host, {{0, 9, 1}});
    SchemeHarness& hh = harness(g);
    EXPECT_FALSE(hh.build(tableprobe::kTableProbeId));
    EXPECT_EQ(lastError(), "device data width specified nither 16 nor 8!?");
}

TEST_F(Frame, AFourthSettingIsReadAfterLength) {
    mpf::FrameRule& r = tableprobe::nextRule();
    r.names = {"JQR Partition %d Start", "JQR Partition %d End", "JQR Partition %d Size", "JQR Partition %d ID"};
    for (UL n = 1; n <= 16; ++n) {
        const std::string p = "JQR Partition " + std::to_string(n);
        host.setValue(p + " Start", n == 1 ? 0 : kNone);
        host.setValue(p + " End", n == 1 ? 9 : kNone);
        host.setValue(p + " Size", n == 1 ? 5 : 0);
        host.setValue(p + " ID", 100 + n);
    }
    host.setValue("BBT Enabled", 1);
    SchemeHarness& hh = harness(geo256());
    ASSERT_TRUE(hh.build(tableprobe::kTableProbeId)) << lastError();
    EXPECT_EQ(probe().m_frame.m_PartFourth[0], 101u);
    EXPECT_EQ(probe().m_frame.m_PartFourth[15], 116u);
    const auto& q = host.settingQueries();
    const auto size1 = std::find(q.begin(), q.end(), "JQR Partition 1 Size");
    ASSERT_NE(size1, q.end());
    EXPECT_EQ(*(size1 + 1), "JQR Partition 1 ID");
    EXPECT_EQ(*(size1 + 2), "JQR Partition 2 Start");

    host.removeSetting("JQR Partition 3 ID");
    EXPECT_FALSE(harness(geo256()).build(tableprobe::kTableProbeId));
    EXPECT_EQ(lastError(), "Missing parameter: JQR Partition 3 ID");
}

// Per-socket table pages: a socket in the mask without its buffer is an error,
// not a page of image data.
TEST_F(Frame, HandingOutAMissingTablePageRaises) {
    built({{0, 9, 1}});
    GeneratedPages pages(*h->scheme(), "..\\Pages");
    ASSERT_TRUE(host.callVoid([&] { pages.Get(0, 16, 1, "none"); }));
    UC image[16] = {};
    UC* buf[4] = {image, image, image, image};
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    ASSERT_TRUE(host.callVoid([&] { pages.HandOutTo(mode, buf, 0x1, 7, "No table page"); }));
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(buf[0], pages[0]);
    EXPECT_EQ(buf[1], image);
    mode = BadBlockMgr::DATA_MODE_GANG;
    EXPECT_FALSE(host.callVoid([&] { pages.HandOutTo(mode, buf, 0x3, 7, "No table page"); }));
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "No table page");
    EXPECT_EQ(host.errors().back().file, "..\\Pages");
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
}

TEST_F(Frame, GuardFailsSocketsWhoseBlocksLandOnTablesBadBlocksTakenBlocksOrPastThePart) {
    SchemeHarness& hh = built({{0, 99, 50}});
    hh.bad[2] = {40};
    ASSERT_EQ(hh.powerUp(), 0);
    host.clearEventLog();
    // socket 0: block 7 onto the table; socket 1: block 8 past the part;
    // socket 2: block 9 onto its bad block 40; socket 3: block 6 nowhere (it
    // sits out), block 11 onto block 10's block.
    auto phys = [](int s, UL b) -> UL {
        if (b == 200) return 250;  // the table block
        if (s == 0 && b == 7) return 250;
        if (s == 1 && b == 8) return 256;
        if (s == 2 && b == 9) return 40;
        if (s == 3 && b == 6) return kNone;
        if (s == 3 && b == 11) return 10;
        return b;
    };
    u16 failed = 0;
    ASSERT_TRUE(host.callVoid([&] { failed = tableblocks::GuardTableBlocks(*hh.scheme(), 256, phys, {200}); }));
    EXPECT_EQ(failed, 0xF);
    EXPECT_EQ(host.eventLog(),
              (std::vector<std::string>{"Block 7 lands on the table block 250 on DUT4\n",
                                        "Block 8 lands beyond the device (block 256) on DUT3\n",
                                        "Block 9 lands on the bad block 40 on DUT2\n",
                                        "Block 11 lands on the block 10 that block 10 takes on DUT1\n"}));
}
