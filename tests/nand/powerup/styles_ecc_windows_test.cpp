// The scheme's own scan styles (on-part table, page check), on-die ECC set per
// socket as the scheme asks, and the module's one-page image windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PowerUpFixture.h"
#include "ose_sim.h"

namespace {

using testkit::PowerUpFixture;

class SchemeStyles : public PowerUpFixture {
protected:
    // useProbe() has to come before start(), as the probe is the scheme that these settings steer.
    // Each pair in tablePages is a block and a page, matching the places writeTables() fills.
    SchemeStyles() {
        useProbe();
        // Each socket's table names two bad blocks of its own: 0x0100 + s and 0x0200 + s.
        probe::config().tablePages = {{10, 3}, {11, 5}};
    }
    // Byte 0 of a table page is the high half of a block number and byte 1 the low half. On socket
    // 3, block 10 page 3 holds 0x01 0x03, which names block 0x0103, and block 11 page 5 names
    // 0x0203. The tables go onto the parts between start() and powerUp(), since the power-up reads
    // them.
    void writeTables() {
        for (u32 s = 0; s < 4; ++s) {
            setByte(s, 10, 3, 0, 0x01);
            setByte(s, 10, 3, 1, u8(s));
            setByte(s, 11, 5, 0, 0x02);
            setByte(s, 11, 5, 1, u8(s));
        }
    }
};

TEST_F(SchemeStyles, TableStyleTakesTheSchemesInformationFromThePartsTables) {
    probe::config().style = BBMARK_TABLE;
    host.setValue("bad block detection", 1);
    start();
    EXPECT_TRUE(host.logContains("BBM Use BBMARK_TABLE BB mark style\n"));
    writeTables();
    ASSERT_TRUE(powerUp());
    EXPECT_TRUE(probe::log().presetOk);
    ASSERT_EQ(probe::log().tableWords.size(), 2u);
    // The second table page, one word per socket. Only byte 0 shows up in it, so the four agree;
    // byte 1, which differs per socket, is proved by the block numbers below.
    EXPECT_EQ(probe::log().tableWords[1], (std::array<u16, 4>{0x02, 0x02, 0x02, 0x02}));
    std::vector<u8> want(4096, 0);
    for (u32 s = 0; s < 4; ++s) {
        // Each socket sets only its own bit: socket 2 marks blocks 0x102 and 0x202 with 0x4.
        want[0x100 + s] = u8(1u << s);
        want[0x200 + s] = u8(1u << s);
    }
    EXPECT_EQ(info(), want);  // the factory marks were not scanned
    EXPECT_TRUE(host.verdicts().empty());
}

// The two halves differ in the option value alone: under 1 an incomplete table fails the sockets,
// under 2 the same table leads to the default mark scan.
TEST_F(SchemeStyles, AnIncompleteTableFailsEverySocketOrFallsBackToTheFactoryMarks) {
    probe::config().style = BBMARK_TABLE;
    probe::config().tableComplete = false;
    host.setValue("bad block detection", 1);
    start();
    ASSERT_TRUE(powerUp());
    EXPECT_TRUE(host.logContains("BB mark style As error met\n"));
    EXPECT_TRUE(host.logContains("Unknown error calling BadBlockMemUpdate, line "));
    // One verdict covers all four sockets, not one verdict for each.
    ASSERT_EQ(host.verdicts().size(), 1u);
    EXPECT_EQ(host.verdicts()[0].op, AlgorithmTypes::BB_SCAN);
    EXPECT_EQ(host.verdicts()[0].mask, 0xFu);

    host.setValue("bad block detection", 2);
    ASSERT_TRUE(powerDown());
    // The option is changed before Initialize() runs again, so that the second power-up works
    // under the value 2.
    ASSERT_TRUE(host.callVoid([&] { alg->Initialize(); }));
    host.clearVerdicts();
    // The first half failed every socket, so each is set active again before the retry. The host
    // counts sockets from 1 in reverse: index 0 is 4 and index 3 is 1.
    for (u32 s = 0; s < 4; ++s) host.DutStateSet(1, 4 - s);
    ASSERT_TRUE(powerUp());
    EXPECT_TRUE(host.logContains("Use BBMARK_DEFAULT BB mark style As error met\n"));
    EXPECT_EQ(info(), expectedInfo());
}

// A set bit in a result means that the socket's page matched the scheme's data under its mask. The
// 0xA5 on socket 3 clears bit 3 of block 0 (0xF becomes 0x7), and the one on socket 1 clears bit 1
// of block 2 (0xD).
TEST_F(SchemeStyles, PageCheckComparesTheSchemesDataAndMasksPerSocket) {
    probe::config().style = BBMARK_PAGECHECK;
    probe::config().checkBlocks = 4;
    host.setValue("bad block detection", 1);
    start();
    setByte(3, 0, 2, 0, 0xA5);
    setByte(1, 2, 2, 0, 0xA5);
    setByte(2, 2, 2, 1, 0xA5);  // word 1 is masked off
    ASSERT_TRUE(powerUp());
    EXPECT_TRUE(probe::log().presetOk);
    const std::map<int, u16> want = {{0, 0x7}, {1, 0xF}, {2, 0xD}, {3, 0xF}};
    EXPECT_EQ(probe::log().checkResults, want);
    const std::vector<u8> all = info();
    // The array takes over the results of blocks 0 to 3 unchanged. Block 4 stays 0 because
    // checkBlocks ends the check before it.
    EXPECT_EQ(std::vector<u8>(all.begin(), all.begin() + 5), (std::vector<u8>{0x7, 0xF, 0xD, 0xF, 0x0}));
}

TEST_F(PowerUpFixture, OnDieEccFollowsTheSchemePerSocketAndIsSentOnlyWhenItChanges) {
    useProbe();
    // Bit s asks for ECC on socket s: 0x05 is sockets 0 and 2, 0x0A is sockets 1 and 3. The
    // request changes at block 3, halfway through the loop below.
    probe::config().eccState = [](int block) { return block < 3 ? 0x05 : 0x0A; };
    start();
    auto& dbg = ose::DebugChannel::instance();
    const std::string seq = "SetChipECC die0, dut(0~3) value is ";
    ASSERT_TRUE(powerUp());
    EXPECT_EQ(dbg.count(seq), 1u);  // the scan's first request (off) reaches the parts
    for (int b = 0; b < 6; ++b) {
        nand->SetChipECC(UC(nand->QueryExpOnChipECCState(b)));
        if (b == 0) {
            EXPECT_TRUE(board->part(0).eccEnabled());
            EXPECT_FALSE(board->part(1).eccEnabled());
            EXPECT_TRUE(board->part(2).eccEnabled());
            EXPECT_FALSE(board->part(3).eccEnabled());
            // The value sent to an enabled socket is 0x8, and 0x0 to the others, in socket order.
            EXPECT_TRUE(dbg.text().find(seq + "0x8 0x0 0x8 0x0\n") != std::string::npos);
        }
    }
    EXPECT_EQ(dbg.count(seq), 3u);  // 0x05 once, 0x0A once
    EXPECT_FALSE(board->part(0).eccEnabled());
    EXPECT_TRUE(board->part(1).eccEnabled());
    EXPECT_FALSE(board->part(2).eccEnabled());
    EXPECT_TRUE(board->part(3).eccEnabled());
    EXPECT_TRUE(board->protocolViolations().empty());

    // After a power cycle the first request is sent again, even one of 0.
    ASSERT_TRUE(powerDown());
    ASSERT_TRUE(powerUp());
    EXPECT_EQ(dbg.count(seq), 5u);  // power-down's re-scan and the new power-up's scan
    // The scan has already left ECC off, so this request changes nothing and the count stays.
    nand->SetChipECC(0);
    EXPECT_EQ(dbg.count(seq), 5u);

    // "Hardware ECC" forces every socket on.
    host.setValue("Hardware ECC", 1);
    ASSERT_TRUE(host.callVoid([&] { alg->Initialize(); }));
    // The scheme's function would still give 0x05 for block 0 and 0x0A for block 4; the option
    // overrides both.
    EXPECT_EQ(nand->QueryExpOnChipECCState(0), 0x0F);
    EXPECT_EQ(nand->QueryExpOnChipECCState(4), 0x0F);
}

// Block 1000000 takes the offset past 32 bits, so the high and the low half are both other than 0
// and a lost carry would show.
TEST_F(PowerUpFixture, PseudoWindowDescribesOnePageAndItsReleaseChecksTheSchemeFilledIt) {
    start();
    // Baseline for the leak checks: every release below has to bring the count back to this
    // number.
    const size_t live = host.liveAllocations();
    ImagePageInfo w;
    ASSERT_EQ(nand->CreatePseudoImagePageInfo(w, 1000000, 3), 1);
    ASSERT_NE(w.beg_data_p, nullptr);
    // (1000000 * 64 + 3) * 4320 = 0x40_5F7E_32A0
    EXPECT_EQ(w.beg_data_offset_hi, 0x40u);
    EXPECT_EQ(w.beg_data_offset, 0x5F7E32A0u);
    EXPECT_EQ(w.ms_offset, 0x405F7E32A0ull);
    // The end pointer is inclusive, the last byte of the 4320 and not one past it.
    EXPECT_EQ(w.end_data_p, w.beg_data_p + 4319);
    EXPECT_EQ(w.beg_sector, 1000000u);
    EXPECT_EQ(w.num_sectors, 1u);
    EXPECT_EQ(w.data_src_type, 1u);
    EXPECT_EQ(w.small_20, 0);
    EXPECT_EQ(w.small_21, 1);
    EXPECT_EQ(w.small_22, 1);
    EXPECT_EQ(w.small_24, 1);
    EXPECT_EQ(w.small_26, 0);
    EXPECT_EQ(w.beg_data_p[0], 0xDE);
    EXPECT_EQ(w.beg_data_p[4319], 0xDE);
    // Left as created, the page is refused, and still released.
    EXPECT_FALSE(host.callVoid([&] { nand->DestroyPseudoImagePageInfo(w); }));
    EXPECT_EQ(host.liveAllocations(), live);

    struct Case {
        size_t lead, trail;  // 0xDE bytes left at the start and the end
        bool ok;
        const char* message;
    };
    // Up to seven untouched 0xDE bytes are accepted at either end, eight are refused. Only the
    // start check has a message text; the end check raises with an empty one. A page left wholly
    // untouched is reported by the start check.
    for (Case c : {Case{7, 7, true, ""}, Case{8, 0, false, "VL not compatible with this BBM\n"}, Case{0, 8, false, ""},
                   Case{4320, 0, false, "VL not compatible with this BBM\n"}}) {
        ASSERT_EQ(nand->CreatePseudoImagePageInfo(w, 2, 0), 1);
        // Only the bytes between the two runs are overwritten. With a lead of 4320 the loop writes
        // nothing.
        for (size_t i = c.lead; i < 4320 - c.trail && i < 4320; ++i) w.beg_data_p[i] = 0x11;
        const bool ok = host.callVoid([&] { nand->DestroyPseudoImagePageInfo(w); });
        EXPECT_EQ(ok, c.ok) << c.lead << "/" << c.trail;
        if (!ok) {
            EXPECT_EQ(host.errors().back().code, 552u);
            EXPECT_EQ(host.errors().back().message, c.message);
        }
        // The pointer is cleared on refusal too, so the next pass can reuse the same window.
        EXPECT_EQ(w.beg_data_p, nullptr);
        EXPECT_EQ(host.liveAllocations(), live);  // released also when refused
    }

    // A failed allocation raises error 32 instead of handing back a window with no buffer.
    host.failAllocAt(1);
    EXPECT_FALSE(host.callVoid([&] { nand->CreatePseudoImagePageInfo(w, 0, 0); }));
    EXPECT_EQ(host.errors().back().code, 32u);
    EXPECT_EQ(host.errors().back().message, "assert failed: impi.beg_data_p != NULL");
}

}  // namespace
