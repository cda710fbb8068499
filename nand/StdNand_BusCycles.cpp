// StdNand: the chip-enable pulse every operation shares (the command and
// address cycles and the compare registers are inline in the class).
#include "StdNand_MICRON_ONCHIPECC.h"

void StdNand::PulseCE() {
    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
    m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
}
