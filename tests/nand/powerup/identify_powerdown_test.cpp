// Identify as the host calls it and as power-up's loop runs it, and
// power-down with its re-scan of the factory marks.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "PowerUpFixture.h"

namespace {

using testkit::PowerUpFixture;

TEST_F(PowerUpFixture, IdentifyFailsEachSocketWithTheAddressOfItsWrongByte) {
    host.setValue("extra ID: check extra IDs", 1);
    host.setValue("extra ID: 1th ID value", 0x90);
    start();
    ASSERT_TRUE(powerUp());
    ASSERT_TRUE(host.verdicts().empty());
    EXPECT_EQ(host.call([&] { return alg->IDCheck(); }), 1);
    EXPECT_TRUE(host.verdicts().empty());

    board->part(1).setId({0x2D, 0xA3, 0x90});                 // manufacturer byte
    board->part(2).setId({0x2C, 0xA1, 0x90});                 // device byte
    board->part(3).setId({0x2C, 0xA3, 0x91});                 // the extra byte
    EXPECT_EQ(host.call([&] { return alg->IDCheck(); }), 1);  // socket 0 remains
    struct Want {
        u32 mask;
        u64 address;
        u32 value;
    };
    const std::vector<Want> want = {{0x2, 0, 0x2C}, {0x4, 1, 0xA3}, {0x8, 0xED00, 0x90}};
    ASSERT_EQ(host.verdicts().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(host.verdicts()[i].op, AlgorithmTypes::IDENTIFY) << i;
        EXPECT_EQ(host.verdicts()[i].mask, want[i].mask) << i;
        EXPECT_EQ(host.verdicts()[i].address, want[i].address) << i;
        EXPECT_EQ(host.verdicts()[i].value, want[i].value) << i;
    }
    // The last socket wrong as well: nothing is left.
    board->part(0).setId({0x00, 0x00});
    EXPECT_EQ(host.call([&] { return alg->IDCheck(); }), 0);
    EXPECT_TRUE(host.logContains("Skt2 bad blocks= < 0>"));  // power-up's report was written
    EXPECT_FALSE(host.logContains("IDCheckLoop"));           // the host's identify writes no message
}

TEST_F(PowerUpFixture, PowerUpIdentifyLoopFailsWrongSocketsOnceAndListsThem) {
    host.setValue("extra ID: check extra IDs", 1);
    host.setValue("extra ID: 1th ID value", 0x55);  // never compared at power-up
    start();
    board->part(3).setId({0x2C, 0x00, 0x90});  // shown as socket 1: device byte
    board->part(1).setId({0x00, 0xA3, 0x90});  // shown as socket 3: manufacturer byte
    ASSERT_TRUE(powerUp());
    // 256 reads, but a failed socket leaves the job: one verdict each.
    ASSERT_EQ(host.verdicts().size(), 2u);
    EXPECT_EQ(host.verdicts()[0].op, AlgorithmTypes::IDENTIFY);
    EXPECT_EQ(host.verdicts()[0].mask, 0x2u);
    EXPECT_EQ(host.verdicts()[0].address, 0u);
    EXPECT_EQ(host.verdicts()[1].op, AlgorithmTypes::IDENTIFY);
    EXPECT_EQ(host.verdicts()[1].mask, 0x8u);
    EXPECT_EQ(host.verdicts()[1].address, 1u);
    EXPECT_TRUE(host.logContains("StdNand::IDCheckLoop(): failed on socket(s): 1, 3, "));
}

TEST_F(PowerUpFixture, PowerUpIdentifyListsSocketsOfOneReadInOperatorOrder) {
    start();
    board->part(3).setId({0x00, 0xA3});
    board->part(1).setId({0x00, 0xA3});
    ASSERT_TRUE(powerUp());
    ASSERT_EQ(host.verdicts().size(), 1u);
    EXPECT_EQ(host.verdicts()[0].mask, 0xAu);
    EXPECT_EQ(host.verdicts()[0].address, 0u);
    EXPECT_TRUE(host.logContains("StdNand::IDCheckLoop(): failed on socket(s): 1, 3, "));
    // The failed sockets take no part in the scan.
    std::vector<u8> want = expectedInfo();
    for (u8& b : want) b &= 0x5;
    EXPECT_EQ(info(), want);
}

// An identify failing during the scan: its line names the block (the table
// style: the page index) and the failed sockets in operator numbering.
struct ScanIdentifyCase {
    const char* name;
    int style;
    const char* step;  // after this scheme query for step n, parts 1 and 3 answer a wrong maker byte
    int n;
    const char* line;
};

const ScanIdentifyCase kScanIdentifyCases[] = {
    // One mark page a block: call 37 reads block 36.
    {"DefaultScan", BBMARK_DEFAULT, "GetSpecialBBmark", 37,
     "StdNand::BadBlockMemUpdate(): ID read failed at blk=37 on socket(s): 1, 3, "},
    // The number of the block before carried into (or grew by) a digit.
    {"DefaultScanAfterACarry", BBMARK_DEFAULT, "GetSpecialBBmark", 110,
     "StdNand::BadBlockMemUpdate(): ID read failed at blk=110 on socket(s): 1, 3, "},
    {"DefaultScanAtAFourDigitBlock", BBMARK_DEFAULT, "GetSpecialBBmark", 1000,
     "StdNand::BadBlockMemUpdate(): ID read failed at blk=1000 on socket(s): 1, 3, "},
    {"PageCheck", BBMARK_PAGECHECK, "BB_MarkAnalyzePageResult", 1233,
     "StdNand::BadBlockMemUpdate() BBMARK_PAGECHECK: ID read failed at blk=1234 on socket(s): 1, 3, "},
    {"Table", BBMARK_TABLE, "BB_TableAnalyzeResult", 5,
     "StdNand::BadBlockMemUpdate() BBMARK_TABLE : ID read failed at pageindex=6 on socket(s): 1, 3, "},
};

void PrintTo(const ScanIdentifyCase& c, std::ostream* os) { *os << c.name; }

class ScanIdentify : public PowerUpFixture, public ::testing::WithParamInterface<ScanIdentifyCase> {};

TEST_P(ScanIdentify, AFailureNamesItsBlockAndSockets) {
    const ScanIdentifyCase& c = GetParam();
    useProbe();
    probe::config().style = c.style;
    probe::config().special = {1, 15};
    probe::config().checkBlocks = 4096;
    for (int i = 0; i < 10; ++i) probe::config().tablePages.emplace_back(20 + i, 0);
    host.setValue("bad block detection", c.style == BBMARK_DEFAULT ? 0 : 1);
    probe::config().onScanStep = [&](const std::string& step, int n) {
        if (step != c.step || n != c.n) return;
        board->part(1).setId({0x00, 0xA3});
        board->part(3).setId({0x00, 0xA3});
    };
    start();
    ASSERT_TRUE(powerUp());
    EXPECT_TRUE(host.logContains(c.line)) << c.line;
    ASSERT_EQ(verdictCount(AlgorithmTypes::IDENTIFY), 1u);  // the failed sockets leave the job
    EXPECT_EQ(host.verdicts()[0].mask, 0xAu);
}

INSTANTIATE_TEST_SUITE_P(Styles, ScanIdentify, ::testing::ValuesIn(kScanIdentifyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PowerUpFixture, PowerDownFindsAChangedMarkAndSwitchesEverythingOff) {
    host.setValue("Debug Messages in Eventlog", 1);
    start();
    ASSERT_TRUE(powerUp());
    ASSERT_TRUE(host.verdicts().empty());
    setByte(2, 50, 0, 4096, 0x00);  // a block gone bad during the job
    ASSERT_TRUE(powerDown());
    EXPECT_TRUE(host.logContains("Inconsistent Bad Block Info: Block 50 was 0x0, now it's 0x4\n"));
    ASSERT_EQ(host.verdicts().size(), 1u);
    EXPECT_EQ(host.verdicts()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(host.verdicts()[0].mask, 0x4u);
    EXPECT_EQ(host.verdicts()[0].address, 0u);
    EXPECT_TRUE(host.logContains("BitErrors Skt4-> 1:000 2:000 3:000 4:000\n"));
    EXPECT_EQ(info(), std::vector<u8>(4096, 0));
    EXPECT_EQ(host.devPower(), 0u);
    EXPECT_EQ(host.vcc(), 0);
    const auto& s = host.supplyCalls();
    ASSERT_GE(s.size(), 3u);
    EXPECT_EQ(s[s.size() - 3].which, 'c');
    EXPECT_EQ(s[s.size() - 2].which, 'p');
    EXPECT_EQ(s[s.size() - 1].which, 'h');
    EXPECT_EQ(s[s.size() - 1].flag, 1);
    EXPECT_FALSE(board->part(0).powered());
}

TEST_F(PowerUpFixture, PowerDownWithoutTheMarkCheckScansNothing) {
    host.setValue("Check BB Marker In DataFile", 0);
    useProbe();
    start();
    ASSERT_TRUE(powerUp());
    host.clearVerdicts();
    setByte(2, 50, 0, 4096, 0x00);
    probe::log().calls.clear();
    ASSERT_TRUE(powerDown());
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_FALSE(host.logContains("Inconsistent Bad Block Info"));
    EXPECT_EQ(probe::log().calls, std::vector<std::string>{"CleanUpGetBlocksToMarkBad"});  // no scan
}

}  // namespace
