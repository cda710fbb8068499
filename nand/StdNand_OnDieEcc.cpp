// StdNand: the part's on-die ECC switched on or off per socket (SET FEATURES)
// and read back.
#include <algorithm>

#include "NandCommands.h"
#include "StdNand_MICRON_ONCHIPECC.h"
#include "dbg.h"

void StdNand::GetDutsValue(US* out) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) out[s] = *m_SktStatusReg[s];
}

void StdNand::SetChipECC(UC request) {
    if (request == m_ChipECCState) return;
    const hw::Ref<u16> port = *m_nand_api_p->m_pGangPort;
    // A busy part takes no command: the previous block's last program (or an
    // erase) ends first, and the feature is set before it is read back.
    const int busyPolls = int(std::max(m_DevParms_p->prog_timeout, m_DevParms_p->erase_timeout));
    for (UL d = 0; d < DieCount(); ++d) {
        SwitchToDie(d, nullptr);
        m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
        BusyWait(busyPolls, AlgorithmTypes::PROGRAM, 0, false);
        CmdWrite(nand_cmd::kSetFeatures);
        AddrWrite(nand_feature::kArrayOperationMode);
        // The first parameter byte gives each socket its mode; the other three are 0.
        for (int k = 1; k <= 4; ++k) {
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
                const u8 mode = (request & (1u << s)) ? nand_feature::kModeOnDieEcc : nand_feature::kModeNormal;
                *m_nand_api_p->m_pSktDataReg[s] = u16(k == 1 ? mode : 0x00);
            }
            const u16 sel = *m_nand_api_p->m_pSktDataSelReg;
            *m_nand_api_p->m_pSktDataSelReg = u16(0xFFFF);
            port = u16(0);
            *m_nand_api_p->m_pSktDataSelReg = sel;
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) *m_nand_api_p->m_pSktDataReg[s] = u16(0);
        }
        m_flashapi_p->Delay(1);
        BusyWait(int(m_reset_timeout), AlgorithmTypes::PROGRAM, 0, false);
        CmdWrite(nand_cmd::kGetFeatures);
        AddrWrite(nand_feature::kArrayOperationMode);
        m_flashapi_p->Delay(1);
        (void)port.get();
        US values[MAX_SOCKET_NUM];
        GetDutsValue(values);
        dbgprintf("SetChipECC die%d, dut(0~3) value is 0x%X 0x%X 0x%X 0x%X\n", int(d), unsigned(values[0]),
                  unsigned(values[1]), unsigned(values[2]), unsigned(values[3]));
        for (int k = 0; k < 3; ++k) (void)port.get();
    }
    m_ChipECCState = request;
}
