// StdNand: a page programmed on one socket only (the others switched off for
// it), as the scan's fill of factory-bad blocks uses it.
#include <vector>

#include "NandCommands.h"
#include "StdNand_MICRON_ONCHIPECC.h"
#include "byteorder.h"
#include "plat.h"

void StdNand::PageProgramGang(const u8* data, UL words) {
    if (m_DataWidth == 8) {
        if (m_DevParms_p->reserved2 & dev_opt::r2::kMaskedPageWrites) {
            plat::IntMaskGuard guard;
            m_nand_api_p->DataWriteBuff8(data, words);
        } else {
            m_nand_api_p->DataWriteBuff8(data, words);
        }
        return;
    }
    // 16-bit words as they lie in memory, most significant byte first.
    std::vector<u16> w(words);
    for (UL i = 0; i < words; ++i) w[i] = bo::load_be16(data + 2 * i);
    m_nand_api_p->DataWriteBuff16(w.data(), words);
}

int StdNand::PageProgramDut(int socket, UL block, UL* blocks, int page, u8* data, UL words) {
    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
    bool off[MAX_SOCKET_NUM] = {};
    DisableAllDutsExcept(socket, off);
    PulseCE();
    int result = 0;
    const UL progTimeout = m_DevParms_p->prog_timeout;
    if (BlkAddSet(nand_cmd::kProgramPage, false, block, blocks, UL(page), progTimeout, false) != 0) {
        result = 2;
    } else if (m_flashapi_p->SysEvtChk()) {
        result = 1;
    } else {
        PageProgramGang(data, words);
        ConfirmProgram();
        BusyWait(int(progTimeout), AlgorithmTypes::PROGRAM, DeviceAddrCompute(block, UL(page)), false);
    }
    EnableDutsExcept(socket, off);
    PulseCE();
    return result;
}
