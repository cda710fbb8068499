// Bus primitives the program, verify and read roads use (address sequence,
// status wait, resets, on-die ECC switching, mark pages), until the power-up
// work brings its own.
#include "LM_Phapi.h"
#include "StdNand_MICRON_ONCHIPECC.h"
#include "dbg.h"
#include "plat.h"

using AlgorithmTypes::READ;

// Sends command c and then the address, one row per socket, with the column cycles at zero.
// Returns 1 when a wait or the optional reset fails, and the command may then not have been sent.
// With rowOnly the column cycles are left out, as the erase command takes a row alone.
int StdNand::BlkAddSet(u8 c, bool wait, UL block, const UL* blocks, UL page, UL timeout, bool rowOnly) {
    NANDHardwareAPI& bus = *m_nand_api_p;
    const UL report = DeviceAddrCompute(block, page);
    if (BusyWait(int(timeout), READ, report, true)) return 1;
    if ((m_bResetBeforeProg && c == 0x80) || (m_bResetBeforeRead && (c == 0x00 || c == 0x30))) {
        bus.PinSet(m_pinCE, PIN_HIGH);
        bus.PinSet(m_pinCE, PIN_LOW);
        CmdCycle(0xFF);
        if (BusyWait(int(m_reset_timeout), READ, 0, true)) return 1;
    }
    int cycles = 0;
    switch (m_AleStyle) {
        case 0: cycles = 3; break;
        case 1: case 2: case 4: cycles = 4; break;
        case 3: case 5: case 6: case 7: cycles = 5; break;
        default: break;
    }
    // The first cols cycles are column bytes and the rest are row bytes. Style 2 has 4 cycles and
    // 2 column bytes, so k = 0 and 1 send zeros and k = 2 and 3 send the low two row bytes.
    const int cols = m_AleStyle <= 1 ? 1 : 2;
    u8 bytes[MAX_SOCKET_NUM][5] = {};
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // Block 3, page 5 with 64 pages per block gives row 197, sent as 0xC5 and then 0x00.
        const UL row = blocks[s] * m_PagesPerBlk + (page & 0xFFFF);
        for (int k = cols; k < 5; ++k) bytes[s][k] = u8(row >> (8 * (k - cols)));
    }
    CmdCycle(c);
    if (m_DevParms_p->reserved2 & 0x10000) {
        bus.PinSet(m_pinCE, PIN_HIGH);
        bus.PinSet(m_pinCE, PIN_LOW);
    }
    for (int k = rowOnly ? cols : 0; k < cycles; ++k) {
        const u16 v[4] = {bytes[0][k], bytes[1][k], bytes[2][k], bytes[3][k]};
        if (m_DevParms_p->reserved2 & 0x100) {
            plat::IntMaskGuard noInterrupts;
            bus.AddrWriteSet(v);
        } else {
            bus.AddrWriteSet(v);
        }
    }
    // The wait leaves the chip answering with its status, so the command goes out once more to
    // bring page data back to the outputs.
    if (wait) {
        if (BusyWait(int(timeout), READ, report, true)) return 1;
        CmdCycle(c);
    }
    return 0;
}

// Polls until no socket differs from the ready bit. The compare mask holds ones for bits to
// ignore, so only m_ReadyBit counts. Both compare registers are overwritten here, and a caller
// that compares data next has to load them again.
int StdNand::BusyWait(int polls, AlgorithmTypes::DEV_OP_E op, UL address, bool report) {
    // A limit of 0 or less counts as ready, without a status command being sent.
    if (polls <= 0) return 0;
    NANDHardwareAPI& bus = *m_nand_api_p;
    *bus.m_pCmpDataReg = m_ReadyBit;
    *CmpMaskReg() = u16(~m_ReadyBit);
    CmdCycle(0x70);
    u16 mask = 0;
    for (int i = 0; i < polls; ++i) {
        mask = u16(*bus.m_pGangPort & 0xFF);
        if (!mask) return 0;
        if (m_DevParms_p->reserved4 & 0x2) CmdCycle(0x70);
        plat::IdleRounds(10);
    }
    // A timeout gives 1 only when it is to be reported and MisCompare finds no reason to go on;
    // the sockets in mask are the ones still busy.
    if (report && !MisCompare(op, u8(mask), address, 0)) return 1;
    return 0;
}

int StdNand::ResetDie() {
    NANDHardwareAPI& bus = *m_nand_api_p;
    bus.PinSet(m_pinCE, PIN_HIGH);
    bus.PinSet(m_pinCE, PIN_LOW);
    CmdCycle(0xFF);
    if (BusyWait(int(m_reset_timeout), READ, 0, true)) return 1;
    const UL zeros[MAX_SOCKET_NUM] = {};
    const int r = BlkAddSet(0x00, true, 0, zeros, 0, m_read_timeout, false);
    bus.PinSet(m_pinCE, PIN_HIGH);
    return r ? 1 : 0;
}

int StdNand::ResetDevice() {
    int failed = 0;
    for (UL d = 0; d < DieCount() && !failed; ++d) {
        SwitchToDie(d, nullptr);
        failed = ResetDie();
    }
    // Die 0 is selected again after a failure too, so that callers go on from a known die.
    SwitchToDie(0, nullptr);
    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
    return failed;
}

void StdNand::GetDutsValue(US* out) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) out[s] = *m_SktStatusReg[s];
}

// Bit s of request turns on-die ECC on for socket s. The constructor's state 0xF0 differs from any
// four-socket request, so the first call reaches the chips.
void StdNand::SetChipECC(UC request) {
    if (request == m_ChipECCState) return;
    NANDHardwareAPI& bus = *m_nand_api_p;
    for (UL d = 0; d < DieCount(); ++d) {
        SwitchToDie(d, nullptr);
        bus.PinSet(m_pinCE, PIN_LOW);
        CmdCycle(0xEF);
        bus.SetALE(true);
        *bus.m_pGangPort = u16(0x90);
        bus.SetALE(false);
        // Four parameter bytes follow the feature address. For request 0x5, sockets 0 and 2 get
        // 0x08 in the first byte, and everything else is 0.
        for (int k = 1; k <= 4; ++k) {
            for (int s = 0; s < MAX_SOCKET_NUM; ++s)
                *bus.m_pSktDataReg[s] = u16(k == 1 && (request & (1u << s)) ? 0x08 : 0x00);
            const u16 sel = *bus.m_pSktDataSelReg;
            *bus.m_pSktDataSelReg = u16(0xFFFF);
            *bus.m_pGangPort = u16(0);
            *bus.m_pSktDataSelReg = sel;
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) *bus.m_pSktDataReg[s] = u16(0);
        }
        m_flashapi_p->Delay(1);
        CmdCycle(0xEE);
        bus.SetALE(true);
        *bus.m_pGangPort = u16(0x90);
        bus.SetALE(false);
        m_flashapi_p->Delay(1);
        (void)u16(*bus.m_pGangPort);
        US v[MAX_SOCKET_NUM];
        GetDutsValue(v);
        dbgprintf("SetChipECC die%d, dut(0~3) value is 0x%X 0x%X 0x%X 0x%X\n", int(d), v[0], v[1], v[2], v[3]);
        // Reads past the other three parameter bytes, which completes the four.
        for (int k = 0; k < 3; ++k) (void)u16(*bus.m_pGangPort);
    }
    m_ChipECCState = request;
}

int StdNand::GetBBMarkPages(UL) {
    int n = 0;
    const UL r4 = m_DevParms_p->reserved4;
    for (UL bit : {0x40u, 0x2000u, 0x20u, 0x10u}) n += (r4 & bit) ? 1 : 0;
    return n ? n : 2;
}

// Gives the page of the index-th mark, counting only candidates whose bit is set. With bits 0x40
// and 0x10 and 64 pages, index 0 is page 0, index 1 is page 63 and index 2 gives -1. With no bit
// set, pages 0 and 1 are used, matching the count of 2 from GetBBMarkPages.
int StdNand::GetRealBBMarkPage(UL, int index) {
    if (index > 3) {
        dbgprintf("GetRealBBMarkPage non right condition met!\n");
        return index;
    }
    const UL r4 = m_DevParms_p->reserved4;
    const UL n = m_PagesPerBlk;
    const struct {
        UL bit;
        int page;
    } cand[4] = {{0x40, 0}, {0x2000, 1}, {0x20, int(n) - 2}, {0x10, int(n) - 1}};
    if (!(r4 & 0x2070)) return index <= 1 ? index : -1;
    int k = 0;
    for (const auto& c : cand)
        if (r4 & c.bit) {
            if (k == index) return c.page;
            ++k;
        }
    return -1;
}
