// StdNand: identify, once and in the power-up's repeated check.
#include <string>

#include "NandCommands.h"
#include "StdNand_MICRON_ONCHIPECC.h"
#include "dbg.h"

// Returns 1 for a match and 0 for a failure, unlike the erase and blank check, where 0 is success.
// The first die that fails ends the check.
int StdNand::IDCheck() {
    dbgprintf("StdNand::IDCheck()\n");
    SwitchToDie(0, nullptr);
    for (UL d = 0; d < DieCount(); ++d) {
        SwitchToDie(d, nullptr);
        if (!IDCheckNoDieSwitch(nullptr)) return 0;
    }
    return ResetDevice() == 0 ? 1 : 0;
}

// Each port read takes the next ID word and compares it on the sockets at once, so the order
// manufacturer, device, extra IDs is fixed. Without a prefix the extra IDs are checked too; with
// one, the failing sockets are logged instead.
int StdNand::IDCheckNoDieSwitch(const char* prefix) {
    m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
    const UL r2 = m_DevParms_p->reserved2;
    const hw::Ref<u16> cmp = CmpDataReg(), port = *m_nand_api_p->m_pGangPort;
    u16 failed = 0;
    int result = 1;

    if (m_DevParms_p->reserved4 & dev_opt::r4::kReadIdTwice) {
        // This first sequence is sent without reading the port; the one below starts again from
        // the first ID.
        CmdWrite(nand_cmd::kReadId);
        AddrWrite(nand_addr::kReadIdCodes);
        cmp = m_DevParms_p->manufacturer_id;
    }
    CmdWrite(nand_cmd::kReadId);
    AddrWrite(nand_addr::kReadIdCodes);
    cmp = m_DevParms_p->manufacturer_id;
    // Ones in the mask are ignored bits, so 0xFF00 compares just the low byte.
    CmpMaskReg() = (r2 & dev_opt::r2::kIdLowByteOnly) ? u16(0xFF00) : m_BBMarkCompMask;

    bool readDevice = true;
    u16 m = port.get();
    if (m) {
        failed = u16(failed | m);
        if (!MisCompare(AlgorithmTypes::IDENTIFY, u8(m & 0xFF), 0, m_DevParms_p->manufacturer_id)) {
            result = 0;
            readDevice = false;
        }
    }
    if (readDevice) {
        cmp = m_DevParms_p->device_id;
        m = port.get();
        if (m) {
            failed = u16(failed | m);
            if (!MisCompare(AlgorithmTypes::IDENTIFY, u8(m & 0xFF), 1, m_DevParms_p->device_id)) result = 0;
        }
    }
    if (!prefix) {
        for (UL i = 0; i < m_NumExtraIDs && result; ++i) {
            cmp = m_ExtraID[i];
            m = port.get();
            // Extra IDs are reported from 0xED00 on, so the third one shows as 0xED02.
            if (m && !MisCompare(AlgorithmTypes::IDENTIFY, u8(m & 0xFF), 0xED00 + i, m_ExtraID[i])) result = 0;
        }
    } else if (failed) {
        std::string line = prefix;
        // Bit 3 is printed as socket 1 and bit 0 as socket 4: a mask of 0x9 adds "1, 4, ".
        if (failed & 0x8) line += "1, ";
        if (failed & 0x4) line += "2, ";
        if (failed & 0x2) line += "3, ";
        if (failed & 0x1) line += "4, ";
        m_flashapi_p->EvtLogPost(line.c_str());
    }
    // Puts back the mask that other compares expect.
    if (r2 & dev_opt::r2::kIdLowByteOnly) CmpMaskReg() = m_BBMarkCompMask;
    return result;
}

// Repeats the check on each die and stops at the first failure; returns 1 if all rounds and the
// final reset passed.
int StdNand::IDCheckLoop(int repeats) {
    SwitchToDie(0, nullptr);
    CmpMaskReg() = m_BBMarkCompMask;
    bool passed = true;
    for (UL d = 0; d < DieCount() && passed; ++d) {
        SwitchToDie(d, nullptr);
        for (int k = 0; k < repeats && passed; ++k) {
            passed = IDCheckNoDieSwitch("StdNand::IDCheckLoop(): failed on socket(s): ") != 0;
            if (passed && (m_DevParms_p->reserved3 & dev_opt::r3::kResetDieAfterId) && ResetDie() != 0) passed = false;
            m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
        }
    }
    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
    if (ResetDevice() != 0) passed = false;
    return passed ? 1 : 0;
}
