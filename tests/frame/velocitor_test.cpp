// The Velocitor page RAM and the mass-storage engine through the bus object.
#include <cstring>

#include "BusFixture.h"
#include "SimHost.h"

namespace bustest {
namespace {

class Velocitor : public BusTest {
protected:
    // The setup calls run inside callVoid, which returns false when a call raises an error, so a
    // failed initialisation stops the test here.
    void SetUp() override {
        build(0xF117, 2);
        ASSERT_TRUE(init(false));
        ASSERT_TRUE(host.callVoid([&] {
            api->SetFPGADefaults();
            NAND_API_PARMS p{4096 + 224, 5, 8, 0, 1, 0};
            api->SM_InitNandParameters(&p);
            smPins();
            api->SM_Clear();
        }));
        // The image is 0x20000 bytes, several times the 0x4800-byte page RAM, so data left over
        // from an earlier lap does not sit at the offsets the tests compare with.
        image = pattern(0x20000, 21);
        host.setImage(image);
        ms().connect(host);
    }
    std::vector<u8> image;
};

TEST_F(Velocitor, StreamFedThroughSeekAndLoadsLandsInOrder) {
    u64 state = 0, pos = 0, third = 7;
    // 0x1234 * 4 is 0x48D0: a multiple of 4 but not of the 512-byte load unit, so the stream
    // starts in the middle of a unit of the image.
    const u64 start = 0x1234 * 4;
    ASSERT_EQ(host.MassStorageCtrl(3, &state, const_cast<u64*>(&start), &third), 1);
    ASSERT_EQ(host.MassStorageCtrl(1, &state, &pos, &third), 1);
    EXPECT_EQ(state, 1u);
    EXPECT_EQ(pos, start);
    ASSERT_EQ(api->VL_MassStorageGetCurrentBRAMBuffer(), 0);
    api->SD_MassStorageWaitDone();
    api->VL_MassStorageSetAddrWrapMode(1);
    api->VL_MassStorageSetBRAMAddr(0x2000);  // after the 16 units the seek primed
    // Keep a consumer one page behind the loads, across the wrap of the RAM.
    const u32 page = 4096 + 224;
    // Both counters are byte offsets in the stream, not RAM addresses, and are never reduced at
    // the wrap. The seek already put 16 * 512 = 0x2000 bytes in, hence the start value of fill.
    u32 fill = 0x2000, consumed = 0;
    std::vector<u8> got(page);
    for (int p = 0; p < 12; ++p) {
        while (fill < consumed + page) {
            // Rounds the shortfall up to whole units. The second page needs bytes up to 8640 while
            // 8192 are in, so 448 are short and one unit brings fill to 8704. Fill stays less than
            // a page plus one unit ahead once loads begin, so unread bytes are not overwritten.
            const u32 units = (consumed + page - fill + 511) / 512;
            // A load on a busy engine raises error 553, so the previous one has to finish first.
            api->SD_MassStorageWaitDone();
            api->SD_MassStorageLoad(int(units));
            fill += 512 * units;
        }
        api->SD_MassStorageWaitDone();
        // Cleared so that a copy that does nothing cannot pass on the previous page's bytes.
        std::fill(got.begin(), got.end(), 0);
        api->VL_CopyBRAMBuffer(got.data(), page, consumed, true);
        ASSERT_TRUE(std::equal(got.begin(), got.end(), image.begin() + std::ptrdiff_t(start + consumed))) << p;
        consumed += page;
    }
    // Twelve pages are 51840 bytes against 2 * 18432, so the loop has crossed the end of the RAM
    // more than once.
    EXPECT_GT(consumed, 2 * sim::amap::kMsRamSize);
    EXPECT_EQ(*api->m_MS_LEN_REG, page);
    EXPECT_EQ(*api->m_MS_LEN2_REG, page);
    // Loads advance the stream by whole units, so its position follows fill and not consumed.
    EXPECT_EQ(ms().streamPosition(), start + fill);
    for (auto& v : board->protocolViolations()) ADD_FAILURE() << v;

    // End of pass: the host is told the position and the same window is primed again.
    u64 endPos = start + fill - 0x2000;
    EXPECT_EQ(host.MassStorageCtrl(2, &state, &endPos, &third), 1);
    EXPECT_EQ(ms().endOfPassPosition(), endPos);
    ASSERT_EQ(host.MassStorageCtrl(1, &state, &pos, &third), 1);
    EXPECT_EQ(pos, start);
}

TEST_F(Velocitor, StateMachineProgramsAndComparesFromTheStream) {
    u64 state = 1, pos = 0x3000, third = 0;
    ASSERT_EQ(host.MassStorageCtrl(3, &state, &pos, &third), 1);
    const u32 page = 4096 + 224;
    api->SD_MassStorageWaitDone();
    api->VL_MassStorageSetAddrWrapMode(1);
    api->VL_MassStorageSetBRAMAddr(0x2000);
    // Two pages take 8640 bytes and the seek primed 8192, so one more unit is loaded. Both pages
    // are then in the RAM before the first program starts.
    api->SD_MassStorageLoad(int((2 * page - 0x2000 + 511) / 512));
    api->SD_MassStorageWaitDone();
    api->SM_SetSwitchMask(2, 0);
    EXPECT_EQ(ms().ctrl() & 0xC0000000u, 0x80000000u);
    // One block per socket, all different, so an address sent to the wrong socket shows up in the
    // read-back.
    const std::array<u32, 4> blocks = {1, 4, 8, 60};
    statusCompare();
    for (u32 p = 0; p < 2; ++p) {
        // Words 2 to 4 carry the row address from its low byte up, with one byte lane per socket;
        // words 0 and 1 stay zero. For p = 1 the rows are 0x41, 0x101, 0x201 and 0xF01, which
        // gives rec[2] = 0x01010141, rec[3] = 0x0F020100 and rec[4] = 0.
        std::array<u32, 5> rec{};
        for (int s = 0; s < 4; ++s)
            for (int k = 0; k < 3; ++k)
                rec[size_t(2 + k)] |= (((blocks[size_t(s)] * 64 + p) >> (8 * k)) & 0xFF) << (8 * s);
        api->SM_SetNandAddr(rec.data(), p & 1);
        api->VL_StartOp(AlgorithmTypes::PROGRAM, page, p * page, true, p == 0, p & 1);
        // Collecting the result also frees the machine; without it the next VL_StartOp would be
        // refused as busy.
        EXPECT_EQ(api->SM_VerData_GetResult(), 0);
        api->VL_StartOp(AlgorithmTypes::VERIFY, page, p * page, true, false, p & 1);
        EXPECT_EQ(api->SM_VerData_GetResult(), 0);
    }
    api->SM_ResetSwitchMask();
    for (u32 s = 0; s < 4; ++s)
        for (u32 p = 0; p < 2; ++p) {
            // Stream offset 0 is image offset 0x3000, so the second page is expected from 0x3000 +
            // 4320 on.
            const std::vector<u8> want(image.begin() + 0x3000 + p * page, image.begin() + 0x3000 + (p + 1) * page);
            EXPECT_EQ(board->part(s).readPage(blocks[s] * 64 + p), want) << s << " " << p;
        }
    for (auto& v : board->protocolViolations()) ADD_FAILURE() << v;
}

TEST_F(Velocitor, AddressesWrapAndSelectorsAreChecked) {
    // Page-RAM addresses: modulo the RAM, halved on a 16-bit bus.
    api->m_DataWidth8or16 = 16;
    api->VL_StartOp(AlgorithmTypes::BLANK_CHECK, 0, 0x4804, false, true, true);
    // 0x4804 modulo 0x4800 is 4, and halving it for the 16-bit bus gives 2.
    EXPECT_EQ(*api->m_VL_BRAM_ADDR_REG, 2u);
    EXPECT_EQ(*api->m_SM_COUNT_REG, 0x20000000u);
    EXPECT_EQ(*api->m_MS_LEN_REG, 0u);
    api->SM_VerData_GetResult();
    // Back to 8 bits, so that the halving does not carry over into the checks below.
    api->m_DataWidth8or16 = 8;
    // A busy machine refuses a start.
    api->VL_StartOp(AlgorithmTypes::VERIFY, 0, 0, true, false, false);
    EXPECT_FALSE(host.callVoid([&] { api->VL_StartOp(AlgorithmTypes::VERIFY, 0, 0, true, false, false); }));
    EXPECT_EQ(lastError()->message, "VL_StartOp: SM is busy!");
    api->SM_VerData_GetResult();

    // The copy from 0x47FC reads the last word of the page RAM, then the first.
    sim::PageRam& ram = sm().vlRam();
    // Different values at the two ends of the RAM show which word each half of the copy came from.
    for (u32 i = 0; i < 4; ++i) {
        ram.setByte(0x47FC + i, u8(0xA0 + i));
        ram.setByte(i, u8(0xB0 + i));
    }
    u8 got[8];
    api->VL_CopyBRAMBuffer(got, 8, 0x47FC, false);
    const u8 want[8] = {0xA0, 0xA1, 0xA2, 0xA3, 0xB0, 0xB1, 0xB2, 0xB3};
    EXPECT_EQ(0, std::memcmp(got, want, 8));
    EXPECT_FALSE(host.callVoid([&] { api->VL_CopyBRAMBuffer(got, 6, 0, false); }));
    EXPECT_EQ(lastError()->message, "assert failed: (nBytes%4)==0");
    EXPECT_FALSE(host.callVoid([&] { api->VL_CopyBRAMBuffer(got, 4, 2, false); }));
    EXPECT_EQ(lastError()->message, "assert failed: (byte_addr%4)==0");

    // Units per load: bits 24-29 only.
    *api->m_MS_CTRL_REG = 0x40804000u;
    api->SD_MassStorageSetNumPages(64);
    // 64 units are stored as 63, which fills bits 24-29 with 0x3F000000. Bit 30 and the low part
    // 0x804000 keep their values, so the register reads 0x7F804000.
    EXPECT_EQ(ms().ctrl(), 0x7F804000u);
    EXPECT_EQ(api->VL_MassStorageGetCurrentBRAMBuffer(), 1);
    api->VL_Reset();
    // The reset leaves 15 in the units field and clears bits 30 and 23, while 0x4000 survives.
    EXPECT_EQ(ms().ctrl(), 0x0F004000u);

    EXPECT_FALSE(host.callVoid([&] { api->VL_SetBRAM_Mux(1); }));
    EXPECT_EQ(lastError()->code, 32u);
    EXPECT_EQ(lastError()->message, "assert failed: false");
    EXPECT_FALSE(host.callVoid([&] { api->VL_DataInputSel(2); }));
    EXPECT_EQ(lastError()->message, "assert failed: false");
}

TEST_F(Velocitor, MassStorageConditionsRaise553) {
    api->SD_MassStorageLoad(2);
    EXPECT_FALSE(host.callVoid([&] { api->SD_MassStorageLoad(2); }));  // still busy
    EXPECT_EQ(lastError()->code, 553u);
    EXPECT_EQ(lastError()->message, "");
    // The first load is still running, and the RAM address may not change under it.
    EXPECT_FALSE(host.callVoid([&] { api->VL_MassStorageSetBRAMAddr(0x100); }));
    EXPECT_EQ(lastError()->message, "SM_BUSY\n");
    api->SD_MassStorageWaitDone();
    ms().setBusyPolls(800000);  // longer than one pass of polls
    api->SD_MassStorageLoad(1);
    EXPECT_FALSE(host.callVoid([&] { api->SD_MassStorageWaitDone(); }));
    EXPECT_EQ(lastError()->code, 553u);
    // The load is still pending after the timeout. It has to complete here, or the next wait could
    // fail for that reason and not for the injected error.
    ms().setBusyPolls(1);
    api->SD_MassStorageWaitDone();
    ms().injectErrors(0x1000);
    EXPECT_FALSE(host.callVoid([&] { api->SD_MassStorageWaitDone(); }));
    EXPECT_EQ(lastError()->code, 553u);
    ms().injectErrors(0);
    // Without wrap mode a load past the end of the RAM is an overrun.
    api->VL_MassStorageSetAddrWrapMode(0);
    // 0x4700 + 0x200 is 0x4900, which is 0x100 past the end. The load itself is accepted and the
    // error comes out of the wait.
    api->VL_MassStorageSetBRAMAddr(0x4700);
    api->SD_MassStorageLoad(1);
    EXPECT_FALSE(host.callVoid([&] { api->SD_MassStorageWaitDone(); }));
    // A refused seek answers 0.
    ms().refuseSeeks(true);
    u64 state = 1, pos = 0, third = 0;
    EXPECT_EQ(host.MassStorageCtrl(3, &state, &pos, &third), 0);
}

TEST_F(Velocitor, ExtendedPinsFollowTheModeRegister) {
    api->m_FPGARevision = 5;  // DUT-specific chip enable
    hw::Reg<u16> mode(hostRegAddr(5));
    *mode = u16(0x8 | 0x40 | 0x8000);
    api->ExtPinEnable(true);
    EXPECT_EQ(*api->m_EXT_PIN_REG, 0xF0F00Fu);
    EXPECT_EQ(*mode & 0x4000, 0x4000);
    // Each pin owns four bits, one per socket in the mask. Mask 0x5 lands in bits 4-7 and turns
    // 0x00F into 0x05F; pin 225 below uses bits 0-3, where clearing 0x3 turns F into C.
    api->ExtPinSet(PIN_NAME_E(226), PIN_HIGH, 0x5);
    EXPECT_EQ(*api->m_EXT_PIN_REG, 0xF0F05Fu);
    api->ExtPinSet(PIN_NAME_E(225), PIN_LOW, 0x3);
    EXPECT_EQ(*api->m_EXT_PIN_REG, 0xF0F05Cu);
    EXPECT_FALSE(host.callVoid([&] { api->ExtPinSet(PIN_NAME_E(229), PIN_LOW, 1); }));
    EXPECT_EQ(lastError()->code, 39u);
    api->ExtPinEnable(false);
    EXPECT_EQ(*mode & 0x4000, 0);
    // Revision 0 has no DUT-specific chip enable, so enabling the pins now asserts.
    api->m_FPGARevision = 0;
    EXPECT_FALSE(host.callVoid([&] { api->ExtPinEnable(true); }));
    EXPECT_EQ(lastError()->message, "assert failed: IsDUTSpecificCESupported()==true");
}

}  // namespace
}  // namespace bustest
