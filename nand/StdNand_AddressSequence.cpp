// StdNand: the page address sequence (each socket its own row), the status
// wait, and the resets of a die and of the device.
#include "NandCommands.h"
#include "StdNand_MICRON_ONCHIPECC.h"
#include "plat.h"

using DEV_OP_E = AlgorithmTypes::DEV_OP_E;

int StdNand::BlkAddSet(u8 cmd, bool wait, UL block, UL* blocks, UL page, UL timeout, bool rowOnly, UL column) {
    const UL report = DeviceAddrCompute(block, page);
    if (BusyWait(int(timeout), AlgorithmTypes::READ, report, true)) return 1;

    if ((m_bResetBeforeProg && cmd == nand_cmd::kProgramPage) ||
        (m_bResetBeforeRead && (cmd == nand_cmd::kReadPage || cmd == nand_cmd::kReadPageConfirm))) {
        PulseCE();
        CmdWrite(nand_cmd::kReset);
        if (BusyWait(int(m_reset_timeout), AlgorithmTypes::READ, 0, true)) return 1;
    }

    const UL colBytes = (m_AleStyle == 0 || m_AleStyle == 1) ? 1 : 2;
    UL cycles = 0;
    switch (m_AleStyle) {
        case 0: cycles = 3; break;
        case 1:
        case 2:
        case 4: cycles = 4; break;
        case 3:
        case 5:
        case 6:
        case 7: cycles = 5; break;
        default: cycles = 0; break;
    }
    const UL first = rowOnly ? colBytes : 0;
    // Each cycle's byte per socket: the column bytes, then the row's bytes from the low end.
    UL rows[MAX_SOCKET_NUM];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) rows[s] = blocks[s] * m_PagesPerBlk + (page & 0xFFFF);
    u16 v[6][MAX_SOCKET_NUM];
    for (UL k = first; k < cycles; ++k) {
        u16* cycle = v[k - first];
        if (k < colBytes)
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) cycle[s] = u8(column >> (8 * k));
        else
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) cycle[s] = u8(rows[s] >> (8 * (k - colBytes)));
    }

    CmdWrite(cmd);
    if (m_DevParms_p->reserved2 & dev_opt::r2::kPulseCEAfterCommand) PulseCE();
    const bool maskInts = (m_DevParms_p->reserved2 & dev_opt::r2::kMaskedAddressCycles) != 0;
    if (maskInts) {
        // Interrupts masked for each cycle on its own.
        for (UL k = first; k < cycles; ++k) {
            plat::IntMaskGuard guard;
            m_nand_api_p->AddrWriteSet(v[k - first]);
        }
    } else if (cycles > first) {
        m_nand_api_p->AddrWriteRun(v[0], cycles - first);
    }

    if (wait) {
        if (BusyWait(int(timeout), AlgorithmTypes::READ, report, true)) return 1;
        CmdWrite(cmd);  // back to data output after the status polls
    }
    return 0;
}

int StdNand::BlkAddSet(u8 cmd, bool wait, UL block, UL page, UL timeout, bool rowOnly) {
    UL phys[MAX_SOCKET_NUM], dieBlocks[MAX_SOCKET_NUM];
    for (UL& p : phys) p = block;
    BlockNumTranslate(block, phys, dieBlocks, nullptr);
    return BlkAddSet(cmd, wait, block, dieBlocks, page, timeout, rowOnly);
}

int StdNand::BusyWait(int polls, DEV_OP_E op, UL address, bool report) {
    if (polls <= 0) return 0;
    CmpDataReg() = m_ReadyBit;
    CmpMaskReg() = u16(~m_ReadyBit);
    CmdWrite(nand_cmd::kReadStatus);
    const u16 busy = PollStatus(polls, 0xFFFF);
    if (!busy) return 0;
    if (report && MisCompare(op, u8(busy & 0xFF), address, 0) == 0) return 1;
    return 0;
}

u16 StdNand::PollStatus(int polls, u16 mask) {
    // Read status was given: each poll reads the flags, then idles.
    if (!(m_DevParms_p->reserved4 & dev_opt::r4::kResendStatus)) {
        u16 last = 0;
        hw::pollRun(m_nand_api_p->m_pGangPort, mask, u32(polls), 10, last);
        return u16(last & mask);
    }
    const hw::Ref<u16> port = *m_nand_api_p->m_pGangPort;
    u16 busy = 0;
    for (int i = 0; i < polls; ++i) {
        busy = u16(port.get() & mask);
        if (!busy) return 0;
        CmdWrite(nand_cmd::kReadStatus);
        plat::IdleRounds(10);
    }
    return busy;
}

int StdNand::ResetDie() {
    PulseCE();
    CmdWrite(nand_cmd::kReset);
    if (BusyWait(int(m_reset_timeout), AlgorithmTypes::READ, 0, true)) return 1;
    UL zero[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    const int r = BlkAddSet(nand_cmd::kReadPage, true, 0, zero, 0, m_read_timeout, false);
    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
    return r ? 1 : 0;
}

int StdNand::ResetDevice() {
    int failed = 0;
    for (UL d = 0; d < DieCount() && !failed; ++d) {
        SwitchToDie(d, nullptr);
        failed = ResetDie();
    }
    SwitchToDie(0, nullptr);
    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
    return failed;
}
