// StdNand: the page address sequence (each socket its own row), the status
// wait, and the resets of a die and of the device.
#include <cstring>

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

    // Per ALE style (none for an unknown one): the column's bytes, then the cycles of a page address.
    static constexpr struct {
        u8 colBytes, cycles;
    } kStyles[9] = {{1, 3}, {1, 4}, {2, 4}, {2, 5}, {2, 4}, {2, 5}, {2, 5}, {2, 5}, {2, 0}};
    const auto style = kStyles[m_AleStyle < 8 ? m_AleStyle : 8];
    const UL colBytes = style.colBytes;
    const UL first = rowOnly ? colBytes : 0;
    // Each cycle's byte per socket: a socket's address bytes from the low end
    // are the column's, then its row's (one row for all when their blocks are
    // the same).
    const u64 columnBytes = u64(column) & ((u64(1) << 8 * colBytes) - 1);
    const auto sentBytes = [&](UL b) {
        return (columnBytes | u64(b * m_PagesPerBlk + (page & 0xFFFF)) << 8 * colBytes) >> 8 * first;
    };
    const UL sent = style.cycles > first ? style.cycles - first : 0;
    u16 v[5][MAX_SOCKET_NUM];
    if (blocks[0] == blocks[1] && blocks[1] == blocks[2] && blocks[2] == blocks[3]) {
        u64 a = sentBytes(blocks[0]);
        // All five cycles filled (the first `sent` are sent): four equal lanes, any byte order.
#pragma GCC unroll 5
        for (int k = 0; k < 5; ++k, a >>= 8) {
            const u64 lanes = (a & 0xFF) * 0x0001000100010001u;
            std::memcpy(v[k], &lanes, sizeof lanes);
        }
    } else {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            u64 a = sentBytes(blocks[s]);
            for (UL k = 0; k < sent; ++k, a >>= 8) v[k][s] = u8(a);
        }
    }

    CmdWrite(cmd);
    if (m_DevParms_p->reserved2 & dev_opt::r2::kPulseCEAfterCommand) PulseCE();
    const bool maskInts = (m_DevParms_p->reserved2 & dev_opt::r2::kMaskedAddressCycles) != 0;
    if (maskInts) {
        // Interrupts masked for each cycle on its own.
        for (UL k = 0; k < sent; ++k) {
            plat::IntMaskGuard guard;
            m_nand_api_p->AddrWriteSet(v[k]);
        }
    } else if (sent) {
        m_nand_api_p->AddrWriteRun(v[0], sent);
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

int StdNand::BusyReported(DEV_OP_E op, u16 busy, UL address) {
    return MisCompare(op, u8(busy & 0xFF), address, 0) == 0 ? 1 : 0;
}

u16 StdNand::PollStatusResending(int polls, u16 mask) {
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
