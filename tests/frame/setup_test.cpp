// The bus object's set-up: FPGA classification, sector settings, pins, the
// command, address and data cycles, and the restore of the defaults.
#include "BusFixture.h"
#include "TestNames.h"

namespace bustest {
namespace {

// The access count is taken after build(), so what the build itself reads or writes doesn't
// matter. As the count then stands still, the 12 and the 8 can't have been read from the board by
// this call.
TEST_F(BusTest, NullHostReturnsOneAndTouchesNothing) {
    build();
    const u64 before = board->accessCount();
    EXPECT_EQ(api->Initialize(nullptr, true), 1);
    EXPECT_EQ(board->accessCount(), before);
    EXPECT_TRUE(host.eventLog().empty());
    EXPECT_EQ(api->m_FPGAVersion, 12);
    EXPECT_EQ(api->m_DataWidth8or16, 8);
}

// The fields vary independently: 0xF110 revision 2 has a class line and an error, 0xF115 has
// neither. speedUp is compared only in rows without an error.
struct FpgaCase {
    u16 version;
    u8 revision;
    const char* classLine;  // nullptr: no class line
    u32 error;              // 0: none
    const char* errorText;
    bool speedUp, records, vl;
};

class Classification : public BusTest, public ::testing::WithParamInterface<FpgaCase> {};

TEST_P(Classification, VersionAndRevisionGiveTheClassLineEffectAndError) {
    const FpgaCase& c = GetParam();
    build(c.version, c.revision);
    const bool ok = init();
    EXPECT_EQ(ok, c.error == 0);
    char first[64];
    std::snprintf(first, sizeof first, "FPGA version (0x%X; revision %d)\n", c.version, c.revision);
    // ASSERT rather than EXPECT, as the next line indexes the log and must not run on an empty
    // one.
    ASSERT_GE(host.eventLog().size(), 1u);
    EXPECT_EQ(host.eventLog()[0], first);
    if (c.classLine) {
        ASSERT_EQ(host.eventLog().size(), 2u);
        EXPECT_EQ(host.eventLog()[1], c.classLine);
    } else {
        EXPECT_EQ(host.eventLog().size(), 1u);
    }
    // A class line doesn't mean success: a refused revision is logged first and then reported as
    // an error, so both are checked.
    if (c.error) {
        ASSERT_NE(lastError(), nullptr);
        EXPECT_EQ(lastError()->code, c.error);
        EXPECT_EQ(lastError()->file, "..\\NANDAPI");
        EXPECT_EQ(lastError()->message, c.errorText);
        if (c.error == 32) {
            EXPECT_FALSE(api->SpeedUpInstalled());
        }
    } else {
        EXPECT_TRUE(host.errors().empty());
        EXPECT_EQ(api->SpeedUpInstalled(), c.speedUp);
    }
    // The records pointer must be null on an FPGA without records; its address is compared only
    // where it is set.
    EXPECT_EQ(bool(api->m_FPGA_ERRB_RECORDS_p), c.records);
    if (c.records) {
        EXPECT_EQ(api->m_FPGA_ERRB_RECORDS_p.addr(), sim::amap::kFpgaBase + 0x16000);
    }
    // On a VL FPGA the revision goes to m_VLRevision and m_FPGARevision reads 0. This also holds
    // for the refused 0xF112 revision 1, so it is checked apart from the error.
    if (c.vl) {
        EXPECT_EQ(api->m_FPGARevision, 0);
        EXPECT_EQ(api->m_VLRevision, c.revision);
    }
    // The page-RAM addresses of a refused VL FPGA are left unchecked. The other classes must show
    // the standard addresses even when refused, as version 0x7 is.
    if (c.vl && !c.error) {
        EXPECT_EQ(api->m_FPGA_BRAM_p.addr(), sim::amap::kFpgaBase + 0x18000);
        EXPECT_EQ(api->m_FPGA_BRAM3_p.addr(), sim::amap::kFpgaBase + 0x1A400);
        EXPECT_TRUE(api->IsVLSupported());
    } else if (!c.vl) {
        EXPECT_EQ(api->m_FPGA_BRAM_p.addr(), sim::amap::kFpgaBase + 0x10000);
        EXPECT_EQ(api->m_FPGA_BRAM3_p.addr(), sim::amap::kFpgaBase + 0x14000);
        EXPECT_FALSE(api->IsVLSupported());
    }
}

// The rows sit on both sides of the limits: version 7 fails and 8 passes, 0xF110 fails at revision
// 2 while 0xF111 passes at 3, and 0xF112 fails at 1 and passes at 2, though 0xF117 passes at 1.
// Test names must be unique in a suite, and these are built from version and revision, so a pair
// can be listed only once.
INSTANTIATE_TEST_SUITE_P(
    Fpgas, Classification,
    ::testing::Values(
        FpgaCase{0x0007, 0, "I expect to see a standard FPGA version 8 or higher, but this is version 0x7\n", 553,
                 "wrong FPGA version", false, false, false},
        FpgaCase{0x0008, 0, "Using standard FPGA (0x8)\n", 0, "", false, false, false},
        FpgaCase{0xF019, 0, "Using Nandx16 TSOP FPGA (0xF019)\n", 0, "", false, false, false},
        FpgaCase{0xF115, 7, nullptr, 0, "", false, false, false},
        FpgaCase{0xF110, 2, "Using Nand accelerated FPGA (0xF110; revision 2)\n", 32, "obsolete FPGA revision 0x2",
                 false, false, false},
        FpgaCase{0xF111, 3, "Using Nand accelerated FPGA (0xF111; revision 3)\n", 0, "", true, false, false},
        FpgaCase{0xF116, 2, "Using Nand accelerated FPGA (0xF116; revision 2)\n", 0, "", true, true, false},
        FpgaCase{0xF112, 1, "Using Nand-VL FPGA (0xF112; revision 1)\n", 32, "obsolete FPGA revision 0x1", false, false,
                 true},
        FpgaCase{0xF112, 2, "Using Nand-VL FPGA (0xF112; revision 2)\n", 0, "", true, false, true},
        FpgaCase{0xF117, 1, "Using Nand-VL FPGA (0xF117; revision 1)\n", 0, "", true, true, true}),
    [](const auto& i) { return testnames::fpga(i.param.version, i.param.revision); });

TEST_F(BusTest, DutSpecificChipEnableNeedsTheStateMachineAndARevisionAboveFour) {
    build(0xF110, 5);
    ASSERT_TRUE(init());
    EXPECT_TRUE(api->IsDUTSpecificCESupported());
    // Changing the field after init() shows that the answer is worked out at each call and not
    // kept from the set-up.
    api->m_FPGARevision = 4;
    EXPECT_FALSE(api->IsDUTSpecificCESupported());
}

struct SectorCase {
    u16 version;
    u32 allowed;  // ~0u: setting missing
    u32 structure;
    u32 error;
    const char* text;  // error message, or a debug line expected
};

class SectorSettings : public BusTest, public ::testing::WithParamInterface<SectorCase> {};

TEST_P(SectorSettings, AllowanceNeedsRecordsAndAKnownStructure) {
    const SectorCase& c = GetParam();
    build(c.version, 6);
    // ~0u leaves the setting out altogether, which is a different case from storing a 0. The
    // structure is stored in each case.
    if (c.allowed != ~0u) host.setValue("Error bits allowed per sector", c.allowed);
    host.setValue("sector structure for error bits", c.structure);
    const bool ok = init();
    EXPECT_EQ(ok, c.error == 0);
    if (c.error) {
        ASSERT_NE(lastError(), nullptr);
        EXPECT_EQ(lastError()->code, c.error);
        EXPECT_EQ(lastError()->message, c.text);
    } else {
        EXPECT_NE(debugText().find(c.text), std::string::npos) << debugText();
    }
}

// The rows with the check disabled carry structure 4 and still pass, so the structure is judged
// only when an allowance is set. The allowance 0x100 has a low byte of 0 and counts as disabled.
// With 2 bits allowed on 0xF116, structure 3 is the last one taken and 4 is refused.
INSTANTIATE_TEST_SUITE_P(
    Settings, SectorSettings,
    ::testing::Values(
        SectorCase{0x000C, 3, 0, 553,
                   "!!!!!System or FPGA or 16bits can't support Error Bits for Sector, DISABLED IT!!!!!\n"},
        SectorCase{0x000C, ~0u, 4, 0, "Error Bits Checking for Sector Disabled\n"},
        SectorCase{0x000C, 0x100, 4, 0, "Error Bits Checking for Sector Disabled\n"},  // low byte only
        SectorCase{0xF116, 2, 4, 553, "!Not supported option of 'sector structure for error bits' !\n"},
        SectorCase{0xF116, 2, 3, 0,
                   "Sector Structre for Error Bits:  AutoSize (512B of main area + num of spare area)\n"}),
    [](const auto& i) {
        // The structure has to be part of the name, since the two 0xF116 rows differ in nothing
        // else.
        const SectorCase& c = i.param;
        return testnames::fpga(c.version, 6) + "_allowed" +
               (c.allowed == ~0u ? std::string("Missing") : std::to_string(c.allowed)) + "_structure" +
               std::to_string(c.structure);
    });

// ---- pins ----

TEST_F(BusTest, LegacyPinsSetTheFpgaControlAndRefuseOtherPins) {
    build();
    ASSERT_TRUE(init());
    // The registers are preloaded so that the later checks show both the bits that were set and
    // the bits that were cleared or left.
    hw::Reg<u32> aux(hostRegAddr(8));
    hw::Reg<u16> aux2(hostRegAddr(9)), nandIf(hostRegAddr(26));
    *aux = 0xC0u;
    *aux2 = u16(0x7);
    ASSERT_TRUE(host.callVoid([&] { legacyPins(); }));
    ASSERT_EQ(host.pinSetupCalls().size(), 1u);
    EXPECT_EQ(host.pinSetupCalls()[0].count, 16u);
    // The order is WE, OE, ALE, CLE, the same as in the standard pin test below.
    EXPECT_EQ(host.pinSetupCalls()[0].pins, (std::array<u32, 4>{0xA6, 0xA7, 0xA5, 0xA4}));
    EXPECT_TRUE(host.pinModeCalls().empty());  // the legacy mode sets no pin modes
    // From 0xC0, bits 6 and 7 are cleared and the six below them set. In the next register 0x7
    // becomes 0x4: bits 0 and 1 are cleared and bit 2 is kept.
    EXPECT_EQ(*aux, 0x3Fu);
    EXPECT_EQ(*aux2, 0x4);
    EXPECT_EQ(*nandIf & 0x110, 0x110);  // this object's bit and the legacy mode
    // An FPGA pin's bit is its number less 160: CLE on 0xA4 (164) gives bit 4, ALE on 0xA5 gives
    // bit 5. The switch mask 0xF0 covers all four pins, 0xA4 to 0xA7.
    EXPECT_EQ(api->m_CleBit, 0x10u);
    EXPECT_EQ(api->m_AleBit, 0x20u);
    EXPECT_EQ(api->m_CtrlSwitchMask, 0xF0u);
    EXPECT_EQ(api->m_AuxSwitchMask, 0u);

    // Chip enable: low selects the active sockets only; high deselects all four.
    board->fpgaHostRegs();
    // The top four bits mark the active sockets, here 0 and 2. The chip enables are active low, so
    // selecting these clears bits 0 and 2 of 0xF and leaves 0xA.
    hw::write<u16>(sim::amap::kSktModeCtrl, 0x5000);
    api->PinSet(PIN_NAME_E(8), PIN_HIGH);
    EXPECT_EQ(*api->m_pFPGACtrlReg & 0xF, 0xFu);
    api->PinSet(PIN_NAME_E(8), PIN_LOW);
    EXPECT_EQ(*api->m_pFPGACtrlReg & 0xF, 0xAu);
    // A level that is neither high nor low is refused with an error, not taken as one of the two.
    EXPECT_FALSE(host.callVoid([&] { api->PinSet(PIN_NAME_E(8), PIN_LEVEL_E(2)); }));
    EXPECT_EQ(lastError()->code, 553u);
    EXPECT_EQ(lastError()->message, "");
    // Other pins go to the host.
    api->PinSet(PIN_NAME_E(12), PIN_HIGH);
    EXPECT_EQ(host.pinCalls().back().pin, 12u);

    // WE is given OE's pin 0xA7 in place of 0xA6; the legacy mode takes only its own pin set.
    EXPECT_FALSE(host.callVoid(
        [&] { api->InitPins(PIN_NAME_E(8), PIN_NAME_E(0xA7), PIN_NAME_E(0xA7), PIN_NAME_E(0xA5), PIN_NAME_E(0xA4)); }));
    EXPECT_EQ(lastError()->code, 32u);
    EXPECT_EQ(lastError()->message, "");
    EXPECT_EQ(lastError()->file, "..\\NANDAPI");
}

// In a row with an error the values after the text are placeholders, as the test returns before it
// reads them.
struct PinCase {
    bool speedUp;
    u32 oe, we, ale, cle;
    u32 error;  // 33 or 0
    const char* text;
    u32 aleBit, cleBit, ctrlMask, auxMask, pinCfg;
    u16 route;  // route register after, from 0xFFFF
};

class StandardPins : public BusTest, public ::testing::WithParamInterface<PinCase> {};

TEST_P(StandardPins, PinsBindTheirBitsOrAreRefused) {
    const PinCase& c = GetParam();
    build();
    ASSERT_TRUE(init(false));
    // The flag is set by hand, so both pin sets can be tried on the same default board. It is
    // cleared again before the checks, because a refused case returns early.
    api->m_bSpeedUp = c.speedUp;
    // Starting from all ones makes cleared bits visible: 0xF900 afterwards means that the bits of
    // 0x06FF were cleared.
    hw::Reg<u16> route(hostRegAddr(21));
    *route = u16(0xFFFF);
    const bool ok = host.callVoid([&] {
        api->InitPins(PIN_NAME_E(8), PIN_NAME_E(c.we), PIN_NAME_E(c.oe), PIN_NAME_E(c.ale), PIN_NAME_E(c.cle));
    });
    api->m_bSpeedUp = false;
    EXPECT_EQ(ok, c.error == 0);
    if (c.error) {
        EXPECT_EQ(lastError()->code, c.error);
        EXPECT_EQ(lastError()->message, c.text);
        return;
    }
    EXPECT_EQ(api->m_AleBit, c.aleBit);
    EXPECT_EQ(api->m_CleBit, c.cleBit);
    EXPECT_EQ(api->m_CtrlSwitchMask, c.ctrlMask);
    EXPECT_EQ(api->m_AuxSwitchMask, c.auxMask);
    EXPECT_EQ(*api->m_PIN_CFG_REG, c.pinCfg);
    EXPECT_EQ(*route, c.route);
    // Both latch enables must be low once the pins are bound, so that no command or address cycle
    // is open.
    EXPECT_EQ(*api->m_pFPGACtrlReg & (c.aleBit | c.cleBit), 0u);
    // The host is told the pins and their modes.
    ASSERT_EQ(host.pinSetupCalls().size(), 1u);
    EXPECT_EQ(host.pinSetupCalls()[0].count, 16u);
    EXPECT_EQ(host.pinSetupCalls()[0].pins, (std::array<u32, 4>{c.we, c.oe, c.ale, c.cle}));
    // The calls are compared in order: ALE, CLE, chip enable, WE, OE. The entries are pin, mode
    // and flag.
    const std::vector<std::array<u32, 3>> modes = {{c.ale, 1, 0}, {c.cle, 1, 0}, {8, 1, 1}, {c.we, 4, 1}, {c.oe, 4, 1}};
    // The counts must match before the loop, which indexes both lists with the same i.
    ASSERT_EQ(host.pinModeCalls().size(), modes.size());
    for (size_t i = 0; i < modes.size(); ++i) {
        const auto& m = host.pinModeCalls()[i];
        EXPECT_EQ((std::array<u32, 3>{m.pin, m.mode, m.flag}), modes[i]) << i;
    }
}

// ALE on 178 is bit 18 (0x40000) and CLE on 177 is bit 17 (0x20000), which with speedUp gives the
// control mask 0x60000. Without speedUp, ALE and CLE add nothing to that mask. WE and OE on 186
// and 187 add bits 26 and 27 (0x0C000000) and leave the aux mask 0. Pins 165 and 164 are accepted
// without speedUp and refused with it.
INSTANTIATE_TEST_SUITE_P(
    Pins, StandardPins,
    ::testing::Values(PinCase{false, 5, 6, 165, 164, 0, "", 0x20, 0x10, 0, 0x6, 0, 0xFFFF},
                      PinCase{false, 9, 10, 190, 189, 0, "", 0x40000000, 0x20000000, 0, 0x6, 0, 0xFFFF},
                      PinCase{false, 187, 186, 165, 164, 0, "", 0x20, 0x10, 0x0C000000, 0, 0x400000, 0xF900},
                      PinCase{true, 5, 6, 178, 177, 0, "", 0x40000, 0x20000, 0x60000, 0x6, 0, 0xFFFF},
                      PinCase{true, 5, 6, 188, 189, 0, "", 0x10000000, 0x20000000, 0x30000000, 0x6, 0x0E000000, 0xFFFF},
                      PinCase{true, 187, 186, 190, 177, 0, "", 0x40000000, 0x20000, 0x4C020000, 0, 0x20400000, 0xF900},
                      PinCase{false, 7, 6, 165, 164, 33, "unsupported setting for OE pin", 0, 0, 0, 0, 0, 0},
                      PinCase{false, 5, 7, 165, 164, 33, "unsupported setting for WE pin", 0, 0, 0, 0, 0, 0},
                      PinCase{false, 5, 6, 150, 164, 33, "unsupported setting for ALE pin", 0, 0, 0, 0, 0, 0},
                      PinCase{false, 5, 6, 165, 192, 33, "unsupported setting for CLE pin", 0, 0, 0, 0, 0, 0},
                      PinCase{true, 5, 6, 165, 177, 33, "unsupported setting for ALE pin", 0, 0, 0, 0, 0, 0},
                      PinCase{true, 5, 6, 178, 164, 33, "unsupported setting for CLE pin", 0, 0, 0, 0, 0, 0}),
    [](const auto& i) {
        const PinCase& c = i.param;
        return (c.speedUp ? std::string("speedUp_") : std::string()) + "oe" + std::to_string(c.oe) + "_we" +
               std::to_string(c.we) + "_ale" + std::to_string(c.ale) + "_cle" + std::to_string(c.cle);
    });

TEST(AdxRegValue, FpgaPinsGiveTheirBitOthersZero) {
    // The first and last pins of the 32-bit range give bits 0 and 31; their neighbours 159 and 192
    // must give 0 and not a wrapped bit.
    EXPECT_EQ(GetAdxRegValue(PIN_NAME_E(160)), 1u);
    EXPECT_EQ(GetAdxRegValue(PIN_NAME_E(191)), 0x80000000u);
    EXPECT_EQ(GetAdxRegValue(PIN_NAME_E(159)), 0u);
    EXPECT_EQ(GetAdxRegValue(PIN_NAME_E(192)), 0u);
}

// ---- cycles ----

TEST_F(BusTest, PerSocketAddressCyclesProgramEachSocketsOwnBlock) {
    build();
    ASSERT_TRUE(init());
    legacyPins();
    // The select register goes back to 0 after each address cycle: were it left
    // at 0xFFFF, the data cycles would carry the (zeroed) per-socket registers.
    hw::Reg<u16> sel(hostRegAddr(7));
    *sel = u16(0);
    const u32 ppb = 64;
    // Page 5 of a different block for each socket, for example 3 * 64 + 5 = 197 for socket 0. A
    // socket that took another's address would store its page in the wrong block.
    const std::array<u32, 4> rows = {3 * ppb + 5, 7 * ppb + 5, 40 * ppb + 5, 63 * ppb + 5};
    const u32 n = 4096 + 224;
    // One page through the four-byte fast path, one through the byte loop.
    std::vector<u8> buf(n + 8);
    const std::vector<u8> data = pattern(n, 1);
    // Rounds up to a multiple of four: an address with remainder 1 skips 3 bytes, one with
    // remainder 0 skips none. At most 3 skipped bytes and the 1-byte shift of the second page fit
    // in the 8 spare ones.
    u8* aligned = buf.data() + (4 - reinterpret_cast<std::uintptr_t>(buf.data()) % 4) % 4;
    std::copy(data.begin(), data.end(), aligned);
    // 0x80 opens the program, then come the address and the data, and 0x10 starts it. The parts
    // must be ready again before the next 0x80.
    cmd(0x80);
    pageAddr(rows);
    api->DataWriteBuff8(aligned, n);
    cmd(0x10);
    waitParts();
    // A different pattern, so that leftovers of the first page can't pass for the second.
    const std::vector<u8> data2 = pattern(n, 2);
    std::copy(data2.begin(), data2.end(), aligned + 1);
    std::array<u32, 4> next;
    for (int s = 0; s < 4; ++s) next[size_t(s)] = rows[size_t(s)] + 1;
    cmd(0x80);
    pageAddr(next);
    api->DataWriteBuff8(aligned + 1, n);
    cmd(0x10);
    waitParts();

    for (u32 s = 0; s < 4; ++s) {
        EXPECT_EQ(board->part(s).readPage(rows[s]), data) << s;
        EXPECT_EQ(board->part(s).readPage(next[s]), data2) << s;
        // Exactly two stored pages show that nothing was also written to some other row.
        EXPECT_EQ(board->part(s).storedPages(), 2u);
        EXPECT_EQ(*api->m_pSktDataReg[s], 0);
    }
    EXPECT_EQ(*sel, 0);
    // Each violation the board recorded becomes a failure with its own text.
    for (auto& v : board->protocolViolations()) ADD_FAILURE() << v;
}

TEST_F(BusTest, DirectDataBusOnlyInTheLegacyMode) {
    build();
    ASSERT_TRUE(init(false));
    api->SetDataPins(0x1234, true);
    EXPECT_EQ(*api->m_pFPGACtrlReg & 0x40, 0u);
    // The mode is switched on in the object and in the platform layer. The same call made before
    // this had to leave bit 0x40 clear.
    api->m_bLegacyMode = true;
    LM_Phapi::SetNandLegacyMode(true);
    api->SetDataPins(0x1234, true);
    EXPECT_EQ(board->fpga().directBus(), 0x1234);
    EXPECT_EQ(*api->m_pFPGACtrlReg & 0x40, 0x40u);  // stays set
    EXPECT_EQ(*api->m_pAuxCtrlReg & 0x40, 0u);
}

TEST_F(BusTest, DeleteRestoresTheDefaultsAndFreesTheBuffer) {
    build();
    // Counted after build() but before init(): one less at the end means that whatever init()
    // added is gone, along with one element that was there before.
    const int live = LM_PhapiLiveElements();
    ASSERT_TRUE(init());
    legacyPins();
    hw::Reg<u16> nandIf(hostRegAddr(26));
    EXPECT_EQ(*nandIf & 0x110, 0x110);
    api->DeleteObj();
    // The pointer is dropped after DeleteObj(), and the checks that follow use only the host and
    // the register, which nandIf reaches by its address.
    api = nullptr;
    EXPECT_EQ(*nandIf & 0x110, 0);
    EXPECT_EQ(host.hwSetting(), 0u);
    EXPECT_EQ(LM_PhapiLiveElements(), live - 1);
}

}  // namespace
}  // namespace bustest
