// StdNand: the bus cycles every operation shares (command, address, chip-enable
// pulse) and the hardware compare registers.
#include "StdNand_MICRON_ONCHIPECC.h"

void StdNand::CmdWrite(u8 cmd) { m_nand_api_p->CmdCycle(u16(cmd)); }

void StdNand::AddrWrite(u8 addr) { m_nand_api_p->AddrCycle(u16(addr)); }

void StdNand::PulseCE() {
    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
    m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
}

hw::Ref<u16> StdNand::CmpMaskReg() const { return hw::Ref<u16>(m_flashapi_p->CmpMaskAddrGet()); }
hw::Ref<u16> StdNand::CmpDataReg() const { return *m_nand_api_p->m_pCmpDataReg; }
