/*
 * Drives NAND flash devices in up to four sockets through an FPGA, either with single bus cycles
 * or with a page state machine inside the FPGA. Initialize collects the register addresses,
 * classifies the FPGA and tests it; InitPins and SM_InitNandParameters then work out the masks
 * that SM_SetSwitchMask later hands to the state machine. A page operation fills the page RAM and
 * the address RAM, starts the machine and then polls it with a GetResult method. The FPGA and VL
 * revisions found at the start decide which RAM layout and registers the later methods use. The
 * destructor puts the hardware back to its defaults.
 */
#include "NANDAPI.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "LM_Phapi.h"
#include "TestReset.h"
#include "byteorder.h"
#include "dbg.h"
#include "SettingNames.h"
#include "SelfTestImage.h"
#include "SelfTestRand.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Error bits allowed per sector", "sector structure for error bits"};

static const char* const kFile = "..\\NANDAPI";

namespace {

constexpr hw::addr_t kMsCtrl = 0xFA800218;

// FPGARegisterTest's patterns carry over from one run to the next.
const u16 kRegTestPatterns[11] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA,
                                  0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};
u16 s_regTestPatterns[11];
void resetRegTestPatterns() { std::memcpy(s_regTestPatterns, kRegTestPatterns, sizeof s_regTestPatterns); }
// The comma expression loads the working copy first and then registers the reset, so the patterns
// are filled before the first test.
bool s_patternsLoaded = (resetRegTestPatterns(), testreset::add(&resetRegTestPatterns));

// FPGATest_BRAM's random words carry over from one run to the next too.
SelfTestRand s_bramRand;
bool s_bramRandLoaded = testreset::add([] { s_bramRand.reset(); });

}  // namespace

// Pins 160 to 191 map to bits 0 to 31: pin 165 gives 1 << 5 = 0x20. The result 0 means the pin has
// no bit here, and InitPins takes it as unsupported.
u32 GetAdxRegValue(PIN_NAME_E pin) {
    const u32 p = u32(pin);
    return (p >= 160 && p <= 191) ? (1u << (p - 160)) : 0;
}

// m_ProgAPI_p stays null until Initialize, and the destructor leaves the hardware alone while it
// is null.
NANDHardwareAPI::NANDHardwareAPI()
    : m_VLSecondHalfOffset(0),
      m_DataMask(0),
      m_CtrlSwitchMask(0),
      m_AuxSwitchMask(0),
      m_AleBit(0),
      m_CleBit(0),
      m_SecondHalfOffset(0),
      m_ProgAPI_p(nullptr),
      m_Pins{},
      m_FPGAVersion(12),
      m_FPGARevision(0),
      m_VLRevision(0),
      m_DataWidth8or16(8),
      m_bLegacyMode(false),
      m_bSpeedUp(false),
      m_ErrBitsAllowedPerSector(0),
      m_SectorStructure(0) {}

// Only HostError is swallowed. Any other exception would end the program, since a destructor is
// noexcept by default.
NANDHardwareAPI::~NANDHardwareAPI() {
    // Restoring the defaults must not raise out of a destructor.
    try {
        if (m_ProgAPI_p) RestoreHWDefaults();
    } catch (const HostError&) {
    }
}

// The object lives in the fixed buffer, not on the heap, so it must be released with DeleteObj and
// never with delete. Null means the buffer could not take it.
NANDHardwareAPI* NANDHardwareAPI::CreateObj() {
    void* mem = LM_Phapi::AlignedBufGet(sizeof(NANDHardwareAPI));
    return mem ? new (mem) NANDHardwareAPI() : nullptr;
}

// The destructor runs first, while the memory still belongs to the object. The buffer releases its
// newest block whatever pointer it gets, so this object must be the newest one.
void NANDHardwareAPI::DeleteObj() {
    this->~NANDHardwareAPI();
    LM_Phapi::AlignedBufFree(this);
}

void NANDHardwareAPI::ExceptionThrow(u32 code, u16 line, const char* file, const char* message) {
    if (m_ProgAPI_p) m_ProgAPI_p->ExceptionThrow(code, line, file, message);
    else LM_Phapi::ExceptionThrow(code, line, file, message);
}

// The caller passes its own line, so the report points to the call site and not to this helper.
void NANDHardwareAPI::Raise553(u16 line, const char* message) { ExceptionThrow(553, line, kFile, message); }

// ---------------------------------------------------------------- set-up

int NANDHardwareAPI::Initialize(FlashProgAPI* api, bool legacyMode) {
    // Returns 1 without a host and 0 otherwise, including after an error report that came back.
    m_bLegacyMode = legacyMode;
    m_ProgAPI_p = api;
    if (!api) return 1;

    m_pSingleSktPort = hw::Reg<u16>(api->SingleSktBaseAddrGet());
    m_pGangPort = hw::Reg<u16>(api->GangSktBaseAddrGet());
    m_pCmpDataReg = hw::Reg<u16>(api->CmpDataAddrGet());
    m_pFPGACtrlReg = hw::Reg<u32>(api->HWRegAddrGet(4));
    // The host numbers the data registers of the four sockets 0 to 3 and their read registers 13
    // to 16.
    for (int n = 0; n < 4; ++n) m_pSktDataReg[n] = hw::Reg<u16>(api->HWRegAddrGet(u32(n)));
    for (int n = 0; n < 4; ++n) m_pSktReadReg[n] = hw::Reg<u16>(api->HWRegAddrGet(u32(13 + n)));
    m_pSktDataSelReg = hw::Reg<u16>(api->HWRegAddrGet(7));
    // Per address cycle: each socket's byte into its data register, every
    // socket's own data selected, one ALE cycle, the selection and the registers restored.
    for (int n = 0; n < 4; ++n) m_AddrCycles.data[n] = m_pSktDataReg[n].addr();
    // The address-cycle set copies addresses from the registers above, so it has to be filled
    // after them.
    m_AddrCycles.select = m_pSktDataSelReg.addr();
    m_AddrCycles.ctrl = m_pFPGACtrlReg.addr();
    m_AddrCycles.port = m_pGangPort.addr();
    m_pNandIfReg = hw::Reg<u16>(api->HWRegAddrGet(26));
    m_pPinRouteReg = hw::Reg<u16>(api->HWRegAddrGet(21));
    m_pAuxCtrlReg = hw::Reg<u32>(api->HWRegAddrGet(8));
    m_pAuxCtrl2Reg = hw::Reg<u16>(api->HWRegAddrGet(9));
    m_pModeReg = hw::Reg<u16>(api->HWRegAddrGet(5));

    // The RAMs and state machine registers are found by offset from the 64 KB block that holds the
    // control register.
    const hw::addr_t B = m_pFPGACtrlReg.addr() & 0xFFFF0000u;
    m_FPGA_BRAM_p = hw::Reg<u32>(B + 0x10000);
    m_FPGA_ADDR_RAM_p = hw::Reg<u32>(B + 0x12000);
    m_FPGA_BRAM3_p = hw::Reg<u32>(B + 0x14000);
    // Null means that the FPGA has no error-record RAM. ClassifyFPGA sets it for two versions, and
    // both Initialize and GetBitErrStatus test it.
    m_FPGA_ERRB_RECORDS_p = nullptr;
    m_SM_CTRL_REG = hw::Reg<u32>(B + 0x80);
    m_SM_PARAM_REG = hw::Reg<u32>(B + 0x84);
    m_SM_COUNT_REG = hw::Reg<u32>(B + 0x88);
    m_SM_COMP_Q_REG = hw::Reg<u32>(B + 0x8C);
    m_SM_DATA_SWITCH_REG = hw::Reg<u32>(B + 0x90);
    m_SM_CTRL_SWITCH_REG = hw::Reg<u32>(B + 0x94);
    m_SM_AUX_SWITCH_REG = hw::Reg<u32>(B + 0x98);
    m_PIN_CFG_REG = hw::Reg<u32>(B + 0xA0);
    m_ERRB_REG = hw::Reg<u32>(B + 0xA4);
    m_EXT_PIN_REG = hw::Reg<u32>(B + 0xA8);
    m_SM_BUSYWAIT_REG = hw::Reg<u32>(B + 0xAC);
    m_VL_BRAM_ADDR_REG = hw::Reg<u32>(B + 0xB0);
    m_MS_BRAM_ADDR_REG = hw::Reg<u32>(B + 0x250);
    // From here on the mass-storage registers have fixed addresses that do not depend on B.
    m_MS_CTRL_REG = hw::Reg<u32>(kMsCtrl);
    m_MS_HELD1_REG = hw::Reg<u32>(0xFA800224);
    m_MS_LEN_REG = hw::Reg<u32>(0xFA800228);
    m_MS_HELD2_REG = hw::Reg<u32>(0xFA800230);
    m_MS_HELD3_REG = hw::Reg<u32>(0xFA800234);
    m_MS_HELD4_REG = hw::Reg<u32>(0xFA80023C);
    m_MS_LEN2_REG = hw::Reg<u32>(0xFA800240);
    m_MS_HELD5_REG = hw::Reg<u32>(0xFA800248);
    m_MS_HELD6_REG = hw::Reg<u32>(0xFA80024C);

    const u32 ver = hw::read<u32>(api->HWRegAddrGet(12));
    // The low 16 bits are the version and the top 8 the revision: 0x0600F116 is version 0xF116,
    // revision 6.
    m_FPGAVersion = u16(ver & 0xFFFF);
    m_FPGARevision = u8(ver >> 24);
    m_VLRevision = 0;
    m_bSpeedUp = false;
    char line[96];
    std::snprintf(line, sizeof line, "FPGA version (0x%X; revision %d)\n", m_FPGAVersion, m_FPGARevision);
    dbgprintf("%s", line);
    api->EvtLogPost(line);

    ClassifyFPGA(B);

    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    // Applies the wait states found at start-up before the tests below access the FPGA.
    theLM_Phapi.SetFPGAAccessWS(-1);

    // Runs for the accelerated and VL versions; an obsolete revision has already cleared
    // m_bSpeedUp.
    if (m_bSpeedUp) FPGARegisterTest();

    u32 v = 0;
    m_ErrBitsAllowedPerSector = api->SFValueGet("Error bits allowed per sector", &v) ? u8(v) : 0;
    // Counting bit errors needs the record RAM. Without it the allowance goes back to 0 before the
    // error is raised, so the feature is off even if the report comes back.
    if (m_ErrBitsAllowedPerSector != 0 && !m_FPGA_ERRB_RECORDS_p) {
        m_ErrBitsAllowedPerSector = 0;
        Raise553(__LINE__, "!!!!!System or FPGA or 16bits can't support Error Bits for Sector, DISABLED IT!!!!!\n");
    }
    if (m_ErrBitsAllowedPerSector) dbgprintf("ErrBitsAllowedPerSector = #%d \n", m_ErrBitsAllowedPerSector);
    else dbgprintf("Error Bits Checking for Sector Disabled\n");

    v = 0;
    m_SectorStructure = api->SFValueGet("sector structure for error bits", &v) ? u8(v) : 0;
    if (m_ErrBitsAllowedPerSector) {
        switch (m_SectorStructure) {
            case 0:
                dbgprintf("Sector Structre for Error Bits: 528B (continuous from main area to spare area)\n");
                break;
            case 1: dbgprintf("Sector Structre for Error Bits:  528B (512B of main area + 16 of spare area)\n"); break;
            case 2:
                dbgprintf("Sector Structre for Error Bits: AutoSize (continuous from main area to spare area)\n");
                break;
            case 3:
                dbgprintf("Sector Structre for Error Bits:  AutoSize (512B of main area + num of spare area)\n");
                break;
            default: Raise553(__LINE__, "!Not supported option of 'sector structure for error bits' !\n");
        }
    }
    return 0;
}

// Chooses the features by version: speed-up, the record RAM and the page RAM addresses. It may
// change m_FPGARevision, so it must run after the version register is read and before any method
// that tests the revision.
void NANDHardwareAPI::ClassifyFPGA(hw::addr_t B) {
    char line[96];
    const u16 v = m_FPGAVersion;
    auto post = [&](const char* text) { m_ProgAPI_p->EvtLogPost(text); };
    auto obsolete = [&](u8 rev) {
        char text[64];
        std::snprintf(text, sizeof text, "obsolete FPGA revision 0x%X", rev);
        dbgprintf("%s\n", text);
        // Cleared before the error is raised, so no later step uses the state machine of an
        // obsolete FPGA.
        m_bSpeedUp = false;
        ExcErrorMsg(32, __LINE__, kFile, text);
    };
    // A top hex digit of 0 marks a standard FPGA, which must be version 8 or higher.
    if ((v & 0xF000) == 0) {
        if (v < 8) {
            std::snprintf(line, sizeof line,
                          "I expect to see a standard FPGA version 8 or higher, but this is version 0x%X\n", v);
            post(line);
            Raise553(__LINE__, "wrong FPGA version");
            return;
        }
        std::snprintf(line, sizeof line, "Using standard FPGA (0x%X)\n", v);
        post(line);
        return;
    }
    switch (v) {
        case 0xF019:
            std::snprintf(line, sizeof line, "Using Nandx16 TSOP FPGA (0x%X)\n", v);
            post(line);
            return;
        case 0xF110:
        case 0xF111:
        case 0xF116:
            std::snprintf(line, sizeof line, "Using Nand accelerated FPGA (0x%X; revision %d)\n", v, m_FPGARevision);
            post(line);
            m_bSpeedUp = true;
            // Version 0xF116 is accepted at any revision; 0xF110 and 0xF111 need revision 3 or
            // higher.
            if (m_FPGARevision < 3 && v != 0xF116) {
                obsolete(m_FPGARevision);
                return;
            }
            if (v == 0xF116) m_FPGA_ERRB_RECORDS_p = hw::Reg<u32>(B + 0x16000);
            return;
        case 0xF112:
        case 0xF117:
            std::snprintf(line, sizeof line, "Using Nand-VL FPGA (0x%X; revision %d)\n", v, m_FPGARevision);
            post(line);
            // The revision moves to m_VLRevision and m_FPGARevision becomes 0. The tests for
            // m_FPGARevision >= 4 then fail on a VL FPGA, and the code takes its VL branches by
            // m_VLRevision instead.
            m_VLRevision = m_FPGARevision;
            m_FPGARevision = 0;
            m_bSpeedUp = true;
            if (m_VLRevision < 2 && v != 0xF117) {
                obsolete(m_VLRevision);
                return;
            }
            if (v == 0xF117) m_FPGA_ERRB_RECORDS_p = hw::Reg<u32>(B + 0x16000);
            m_FPGA_BRAM_p = hw::Reg<u32>(B + 0x18000);
            m_FPGA_BRAM3_p = hw::Reg<u32>(B + 0x1A400);
            // The two halves must join without a gap, because VL_StartOp and VL_CopyBRAMBuffer
            // treat them as one ring: 0x1A400 - 0x18000 = 0x2400.
            if (m_FPGA_BRAM3_p.addr() - m_FPGA_BRAM_p.addr() != VL_PAGE_RAM_SIZE / 2)
                ExcErrorMsg(32, __LINE__, kFile,
                            "assert failed: (DWORD)m_FPGA_BRAM3_p - (DWORD)m_FPGA_BRAM_p == VL_PAGE_RAM_SIZE/2");
            return;
        default: return;  // another FPGA of the standard kind, without a message
    }
}

// Builds the parameter word and the page size, and reads both back. It also sets the data mask and
// half offsets used by later page operations, so it must run before SM_SetSwitchMask and the first
// page start.
void NANDHardwareAPI::SM_InitNandParameters(NAND_API_PARMS* p) {
    m_DataMask = 0;
    // Bits 0 to 2 hold the address cycles, bit 4 the two-byte read command, bits 8 to 10 the width
    // and bits 12 to 14 the wait states. Five cycles, a two-byte read, 8 bits and 2 wait states
    // give 0x2315.
    u32 w = (p->NumAddrBytes & 7) + (p->TwoByteReadCmd ? 0x10 : 0);
    m_DataWidth8or16 = u8(p->DataWidth);
    if (p->DataWidth == 8) {
        m_DataMask = 0xFF;
        m_SecondHalfOffset = m_FPGARevision >= 4 ? 0x4000 : 0x1000;
        // The VL offset counts bus elements: 0x2400 bytes here, 0x1200 words for 16-bit devices.
        m_VLSecondHalfOffset = 0x2400;
        w |= 0x300;
    } else if (p->DataWidth == 16) {
        m_DataMask = 0xFFFF;
        m_SecondHalfOffset = m_FPGARevision >= 4 ? 0x1000 : 0x800;
        m_VLSecondHalfOffset = 0x1200;
        w |= 0x400;
    } else {
        ExcErrorMsg(32, __LINE__, kFile, "unsupported data width");
        return;
    }
    w |= (p->WaitStates << 12) & 0x7000;
    *m_SM_PARAM_REG = w;
    m_FPGA_BRAM_p[0] = 0u;  // keeps the bus from echoing the written value
    if (*m_SM_PARAM_REG != w) {
        ExcErrorMsg(32, __LINE__, kFile, "SM_COUNT_REG verify fail");
        return;
    }
    // The register takes 16 bits, so larger page sizes lose their upper part.
    const u32 size = p->PageSize & 0xFFFF;
    *m_SM_COUNT_REG = size;
    m_FPGA_BRAM_p[0] = 0u;
    if (*m_SM_COUNT_REG != size) {
        ExcErrorMsg(32, __LINE__, kFile, "m_SM_START_ADDR_REG verify fail");
        return;
    }
    const u32 param = *m_SM_PARAM_REG, count = *m_SM_COUNT_REG;
    dbgprintf("NandAPI params: PageSize=%d\tNumAddrBytes=%d\tTwoByteReadCmd=%d\tWaitStates=%d\n", int(count & 0xFFFF),
              int(param & 7), int((param >> 4) & 1), int((param >> 12) & 7));
    // The busy-wait register is used with 0xF110 and 0xF111 from revision 6, and with 0xF116. It
    // counts clocks at 48 MHz, so 10 microseconds become 480.
    const bool busyWait = m_bSpeedUp &&
                          (((m_FPGAVersion == 0xF110 || m_FPGAVersion == 0xF111) && m_FPGARevision >= 6) ||
                           m_FPGAVersion == 0xF116);
    if (busyWait) {
        *m_SM_BUSYWAIT_REG = p->uSdelayBusyPoll * 48;
        dbgprintf("*m_SM_BUSYWAIT_REG = #%d(clks at 48Mhz)\n", int(u32(*m_SM_BUSYWAIT_REG)));
    } else if (p->uSdelayBusyPoll) {
        dbgprintf("*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #%d!!!!!\n",
                  int(p->uSdelayBusyPoll));
    }
}

void NANDHardwareAPI::InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) {
    m_Pins[0] = ce;
    m_Pins[1] = we;
    m_Pins[2] = oe;
    m_Pins[3] = ale;
    m_Pins[4] = cle;
    // The masks are rebuilt from nothing, so a second call does not keep pins from an earlier
    // choice.
    m_CtrlSwitchMask = 0;
    m_AuxSwitchMask = 0;
    *m_PIN_CFG_REG = 0u;
    m_ProgAPI_p->PinSetup(16, we, oe, ale, cle);

    if (m_bLegacyMode) {
        LM_Phapi::SetNandLegacyMode(true);
        *m_pAuxCtrlReg = (*m_pAuxCtrlReg | 0x0Fu | 0x30u) & ~0xC0u;
        *m_pAuxCtrl2Reg &= u16(~0x3);
        // The same bits GetAdxRegValue would give: pin 0xA4 is bit 4 and pin 0xA5 is bit 5.
        m_CleBit = 0x10;
        m_AleBit = 0x20;
        *m_pNandIfReg |= u16(0x100);
        m_CtrlSwitchMask = 0xF0;
        m_AuxSwitchMask = 0;
        // Legacy mode works with this one set of pins; any other raises error 32.
        if (we != 0xA6 || oe != 0xA7 || ale != 0xA5 || cle != 0xA4) {
            ExcErrorMsg(32, __LINE__, kFile, nullptr);
            return;
        }
    } else {
        // Pins 5 and 9 go through the auxiliary switch, while pin 187 needs a route and control
        // bit 27 (187 - 160).
        if (oe == 5 || oe == 9) {
            m_AuxSwitchMask |= 0x2;
        } else if (oe == 187) {
            *m_pPinRouteReg = u16((*m_pPinRouteReg & 0xF000) | 0x800);
            m_CtrlSwitchMask |= 0x08000000;
            *m_PIN_CFG_REG |= 0x400000u;
        } else {
            ExceptionThrow(33, __LINE__, kFile, "unsupported setting for OE pin");
            return;
        }
        // WE must come after OE. The OE route write clears the low 12 bits, whereas the WE write
        // keeps bit 0x800 that OE has set; in the other order the WE route would be lost.
        if (we == 6 || we == 10) {
            m_AuxSwitchMask |= 0x4;
        } else if (we == 186) {
            *m_pPinRouteReg = u16((*m_pPinRouteReg & 0xFC00) | 0x100);
            m_CtrlSwitchMask |= 0x04000000;
        } else {
            ExceptionThrow(33, __LINE__, kFile, "unsupported setting for WE pin");
            return;
        }
        // Without speed-up any pin from 160 to 191 will do, because software drives it and no
        // switch bit is needed.
        if (!m_bSpeedUp) {
            m_AleBit = GetAdxRegValue(ale);
            if (!m_AleBit) {
                ExceptionThrow(33, __LINE__, kFile, "unsupported setting for ALE pin");
                return;
            }
            m_CleBit = GetAdxRegValue(cle);
            if (!m_CleBit) {
                ExceptionThrow(33, __LINE__, kFile, "unsupported setting for CLE pin");
                return;
            }
        } else {
            // The state machine can take over just these pins, so each one also gets its bit in
            // m_CtrlSwitchMask. The bit is again the pin number minus 160: 178 gives bit 18, or
            // 0x40000.
            switch (u32(ale)) {
                case 178:
                    m_AleBit = 0x40000;
                    m_CtrlSwitchMask |= 0x40000;
                    break;
                case 188:
                    m_AleBit = 0x10000000;
                    m_CtrlSwitchMask |= 0x10000000;
                    *m_PIN_CFG_REG |= 0x02000000u;
                    break;
                case 190:
                    m_AleBit = 0x40000000;
                    m_CtrlSwitchMask |= 0x40000000;
                    *m_PIN_CFG_REG |= 0x20000000u;
                    break;
                default: ExceptionThrow(33, __LINE__, kFile, "unsupported setting for ALE pin"); return;
            }
            switch (u32(cle)) {
                case 177:
                    m_CleBit = 0x20000;
                    m_CtrlSwitchMask |= 0x20000;
                    break;
                case 189:
                    m_CleBit = 0x20000000;
                    m_CtrlSwitchMask |= 0x20000000;
                    *m_PIN_CFG_REG |= 0x0C000000u;
                    break;
                default: ExceptionThrow(33, __LINE__, kFile, "unsupported setting for CLE pin"); return;
            }
        }
        // The pin modes are set after all pins have been accepted. The legacy branch does not use
        // them.
        m_ProgAPI_p->PinModeSet(ale, 1, 0);
        m_ProgAPI_p->PinModeSet(cle, 1, 0);
        m_ProgAPI_p->PinModeSet(ce, 1, 1);
        m_ProgAPI_p->PinModeSet(we, 4, 1);
        m_ProgAPI_p->PinModeSet(oe, 4, 1);
    }
    *m_pFPGACtrlReg &= ~m_CleBit;
    *m_pFPGACtrlReg &= ~m_AleBit;
}

void NANDHardwareAPI::OtherPinSet(PIN_NAME_E pin, PIN_LEVEL_E level) {
    // In legacy mode pin 8 is driven by the low four control bits and can be set high only;
    // another level raises 553.
    if (m_bLegacyMode && pin == 8) {
        if (level == 1) *m_pFPGACtrlReg |= 0xFu;
        else Raise553(__LINE__, nullptr);
        return;
    }
    m_ProgAPI_p->PinSet(pin, level, 0, 0);
}

// Uses the bit chosen by InitPins; before that the bit is 0 and the call changes nothing.
void NANDHardwareAPI::SetCLE(bool on) {
    if (on) *m_pFPGACtrlReg |= m_CleBit;
    else *m_pFPGACtrlReg &= ~m_CleBit;
}

void NANDHardwareAPI::SetALE(bool on) {
    if (on) *m_pFPGACtrlReg |= m_AleBit;
    else *m_pFPGACtrlReg &= ~m_AleBit;
}

// Runs one address cycle that carries a separate value for each of the four sockets.
void NANDHardwareAPI::AddrWriteSet(const u16 values[4]) { AddrWriteRun(values, 1); }

// One gang data cycle per element, handed to the bus as one run.
void NANDHardwareAPI::DataWriteBuff8(const u8* data, u32 count) { hw::writeRun(m_pGangPort, data, count); }

void NANDHardwareAPI::DataWriteBuff16(const u16* data, u32 count) { hw::writeRun(m_pGangPort, data, count); }

void NANDHardwareAPI::SetDataPins(u16 value, bool write) {
    if (!m_bLegacyMode) return;
    *m_pFPGACtrlReg |= 0x40u;
    *m_pAuxCtrlReg |= 0x40u;
    // A read is made for its bus cycle alone, so the value is thrown away.
    if (write) *m_pGangPort = value;
    else (void)u16(*m_pGangPort);
    *m_pAuxCtrlReg &= ~0x40u;
}

// Needs m_ProgAPI_p, which the destructor checks. It can raise an error through SM_Clear, so
// callers other than the destructor must expect that.
void NANDHardwareAPI::RestoreHWDefaults() {
    LM_Phapi::SetNandLegacyMode(false);
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    theLM_Phapi.SetFPGAAccessWS(-1);
    m_ProgAPI_p->HWSettingSet(0);
    *m_pNandIfReg &= u16(~0x100);
    if (m_bSpeedUp) {
        // The switches are released before the state machine is reset, and only where the FPGA has
        // the machine.
        SM_ResetSwitchMask();
        SM_Clear();
    }
}

// ---------------------------------------------------------------- compare

namespace {

// One compare cycle per element: the expected value into the compare-data
// register, the per-socket mismatch flags back from the gang port (handed to
// the bus in runs that end at a flagged element).
template <class T>
u16 PlainCompare(hw::Reg<u16> cmpReg, hw::Reg<u16> gangPort, const T* expected, u32 count) {
    u16 flags = 0;
    for (u32 i = 0; i < count;) {
        u16 f = 0;
        i += hw::compareRun(cmpReg, gangPort, expected + i, count - i, f);
        // Flags are collected over the whole buffer, so a mismatch in one socket does not end the
        // check of the others.
        flags = u16(flags | f);
    }
    return flags;
}

// As PlainCompare, counting the bit errors of each flagged socket (within the
// element's width) until the socket passes the allowance; the failure address
// records the element and the count (saturated to 8 bits) at that moment.
template <class T>
u16 CountingCompare(hw::Reg<u16> cmpReg, hw::Reg<u16> gangPort, const hw::Reg<u16> (&readBack)[4], const T* expected,
                    u32 count, int allowed, u32* failAddr, int* counts) {
    // Keeps stray upper bits of the 16-bit read out of the count for 8-bit data.
    constexpr u32 widthMask = sizeof(T) == 1 ? 0xFFu : 0xFFFFu;
    int c[4] = {0, 0, 0, 0};
    for (u32 i = 0; i < count;) {
        u16 f = 0;
        i += hw::compareRun(cmpReg, gangPort, expected + i, count - i, f);
        if (!f) continue;
        // The run stops right after the flagged element and i is already past it, so the mismatch
        // is at i - 1.
        const u32 at = i - 1;
        const u16 e = expected[at];
        for (int n = 0; n < 4; ++n) {
            // A socket over the allowance is no longer counted, so its count and failure address
            // stay at the moment it failed.
            if (!(f & (1u << n)) || c[n] > allowed) continue;
            c[n] += std::popcount(u32((e ^ u16(*readBack[n])) & widthMask));
            // The element index takes the low 24 bits and the count the top 8: with 2 errors
            // allowed, a third at element 0x10 stores 0x03000010. Entries of sockets that pass are
            // not written.
            if (c[n] > allowed && failAddr) failAddr[n] = (at & 0xFFFFFF) | (u32(c[n] > 255 ? 255 : c[n]) << 24);
        }
    }
    u16 mask = 0;
    for (int n = 0; n < 4; ++n) {
        if (counts) counts[n] = c[n];
        if (c[n] > allowed) mask = u16(mask | (1u << n));
    }
    return mask;
}

}  // namespace

u16 NANDHardwareAPI::DataCompareBuff8(const u8* expected, u32 count) {
    return PlainCompare(m_pCmpDataReg, m_pGangPort, expected, count);
}

// Reports a socket only once its bit errors exceed the allowance. With an allowance of 0, a single
// wrong bit is enough. Both failAddr and counts may be null.
u16 NANDHardwareAPI::DataCompareBuff8(const u8* expected, u32 count, int allowed, u32* failAddr, int* counts) {
    return CountingCompare(m_pCmpDataReg, m_pGangPort, m_pSktReadReg, expected, count, allowed, failAddr, counts);
}

u16 NANDHardwareAPI::DataCompareBuff16(const u16* expected, u32 count) {
    return PlainCompare(m_pCmpDataReg, m_pGangPort, expected, count);
}

u16 NANDHardwareAPI::DataCompareBuff16(const u16* expected, u32 count, int allowed, u32* failAddr) {
    return CountingCompare(m_pCmpDataReg, m_pGangPort, m_pSktReadReg, expected, count, allowed, failAddr, nullptr);
}

u32 NANDHardwareAPI::GetBitErrStatus(u8 (*errs)[4], u16 mainBytes, u16 spareBytes, u32 rows) {
    // The register holds one error total per socket, a byte each. It is returned unchanged on
    // every path, also when errs is not filled.
    const u32 R = *m_ERRB_REG;
    const u8 N = u8(mainBytes / 512);
    // A page of 2048 + 64 bytes has N = 4 and S = 528; one of 4096 + 224 has N = 8 and S = 540.
    // The test on N prevents a division by zero, and requiring more than N spare bytes keeps S
    // above 512, so S - 512 below is never 0.
    const u32 S = (N != 0 && spareBytes > N) ? (u32(mainBytes) + spareBytes) / N : 528;
    if (!m_FPGA_ERRB_RECORDS_p || R == 0 || m_ErrBitsAllowedPerSector == 0 || !errs) return R;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    // The active sockets' totals are summed to know when all their errors have been found in the
    // records.
    u32 total = 0;
    for (int n = 0; n < 4; ++n)
        if (active & (1u << n)) total += (R >> (8 * n)) & 0xFF;
    if (total == 0) return R;
    dbgprintf("dwErrBRegValue = 0x%X\n", R);
    const u32 bytesPerWord = m_DataWidth8or16 == 16 ? 2 : 1;
    u32 sum = 0;
    for (u32 k = 0; k < 255; ++k) {
        const u32 rec = m_FPGA_ERRB_RECORDS_p[k];
        dbgprintf("ErrBRecord = 0x%X\n", rec);
        // The upper half of a record is the offset in bus elements, the lower half one 4-bit count
        // per socket. On an 8-bit bus 0x02100003 means byte 528 with 3 errors in socket 0, which
        // is sector 1 under structure 0.
        const u32 o = (rec >> 16) * bytesPerWord;
        // The spare rules count from the spare area's first byte (o - main
        // bytes): on a 16-bit bus the word offset is doubled first.
        u32 sector = 0;
        // Structures 1 and 3 treat the spare area apart: with 2048 main bytes, offset 2064 is
        // spare byte 16 and belongs to sector 1 when each sector has 16 spare bytes.
        switch (m_SectorStructure) {
            case 0: sector = o / 528; break;
            case 1: sector = o < mainBytes ? o / 512 : (o - mainBytes) / 16; break;
            case 2: sector = o / S; break;
            case 3: sector = o < mainBytes ? o / 512 : (o - mainBytes) / (S - 512); break;
            default: Raise553(__LINE__, "!Not supported option of 'sector structure for error bits' !\n"); return R;
        }
        for (int n = 0; n < 4; ++n) {
            const u32 e = (rec >> (4 * n)) & 0xF;
            if (!(active & (1u << n)) || e == 0) continue;
            // Counted before the check against rows, so errors in sectors outside the table still
            // help to end the loop. The table is added to, not cleared.
            sum += e;
            // A sector's count is one byte: it stays at 255 rather than wrap.
            if (sector < rows) errs[sector][n] = u8(std::min<u32>(errs[sector][n] + e, 255));
        }
        // Stops once the records account for the total; otherwise all 255 are read.
        if (sum >= total) break;
    }
    return R;
}

// ---------------------------------------------------------------- page state machine

hw::Reg<u32> NANDHardwareAPI::BramHalf(bool second) const {
    if (!second) return m_FPGA_BRAM_p;
    // Revision 4 and the VL FPGAs have a separate RAM for the second half.
    if (m_FPGARevision >= 4 || m_VLRevision != 0) return m_FPGA_BRAM3_p;
    // Older revisions keep it 0x1000 bytes into the first RAM. The offset is divided by 4 because
    // the register pointer steps in 32-bit words.
    return m_FPGA_BRAM_p + 0x1000 / 4;
}

void NANDHardwareAPI::SetFPGADefaults() {
    *m_SM_PARAM_REG = 0u;
    *m_SM_COUNT_REG = 0u;
    *m_SM_DATA_SWITCH_REG = 0u;
    *m_SM_AUX_SWITCH_REG = 0u;
    *m_SM_CTRL_SWITCH_REG = 0u;
    *m_SM_COUNT_REG = 0u;
    *m_PIN_CFG_REG = 0u;
    SM_Clear();
    // ExtPinEnable raises an error on an FPGA without this feature, so support is checked first.
    if (IsDUTSpecificCESupported()) ExtPinEnable(false);
    if (*m_SM_PARAM_REG || *m_SM_COUNT_REG || *m_SM_DATA_SWITCH_REG || *m_SM_AUX_SWITCH_REG || *m_SM_CTRL_SWITCH_REG ||
        *m_PIN_CFG_REG || *m_SM_COUNT_REG)
        ExcErrorMsg(32, __LINE__, kFile, "SetFPGADefaults: Register reset fail");
}

// Holds the reset bit for at least one timer step, releases it and then checks that the control,
// compare and error registers read 0.
void NANDHardwareAPI::SM_Clear() {
    *m_SM_CTRL_REG |= 0x10000u;
    // Let timer 1 move past its next value (wrap included).
    const hw::Ref<u16> timer(0xFA20099C);
    const u16 t = timer;
    // From 0xFFFF the wait ends when the timer wraps. From any other value, such as 100, it ends
    // at 101 or above, or when a lower reading shows a wrap.
    if (t == 0xFFFF) {
        while (timer.get() >= 0xFFFF) {
        }
    } else {
        for (;;) {
            const u16 now = timer;
            if (now >= t + 1 || now < t) break;
        }
    }
    *m_SM_CTRL_REG = 0u;
    *m_SM_COUNT_REG = 0u;
    // Busy is tested first, and only the first failed check is reported.
    if (*m_SM_CTRL_REG & 1u) ExcErrorMsg(32, __LINE__, kFile, "Clear: SM busy fail");
    else if (*m_SM_CTRL_REG != 0u) ExcErrorMsg(32, __LINE__, kFile, "Clear: SM reset failed");
    else if (*m_SM_COMP_Q_REG != 0u) ExcErrorMsg(32, __LINE__, kFile, "Clear: Compare result reset failed");
    else if (*m_ERRB_REG != 0u) ExcErrorMsg(32, __LINE__, kFile, "Clear: BitError result reset failed");
}

// Hands the device pins to the state machine. The masks come from InitPins and
// SM_InitNandParameters, so both must have run.
void NANDHardwareAPI::SM_SetSwitchMask(int bramMux, int dataInput) {
    *m_SM_DATA_SWITCH_REG = m_DataMask;
    *m_SM_CTRL_SWITCH_REG = m_CtrlSwitchMask;
    *m_SM_AUX_SWITCH_REG = m_AuxSwitchMask;
    VL_DataInputSel(dataInput);
    VL_SetBRAM_Mux(bramMux);
}

void NANDHardwareAPI::SM_ResetSwitchMask() {
    *m_SM_DATA_SWITCH_REG = 0u;
    *m_SM_CTRL_SWITCH_REG = 0u;
    *m_SM_AUX_SWITCH_REG = 0u;
    VL_DataInputSel(0);
    VL_SetBRAM_Mux(0);
}

void NANDHardwareAPI::SM_SetNandAddr(const u32 addr[5], bool second) {
    // The second address set starts 0x20 bytes, or eight words, after the first, so both halves
    // can have their addresses loaded together.
    const hw::Reg<u32> set = m_FPGA_ADDR_RAM_p + (second ? 0x20 / 4 : 0);
    for (int k = 0; k < 5; ++k) set[k] = addr[k];
}

// Call this after SM_InitNandParameters, which rewrites the whole register and so clears the bit.
// SM_ProgData_GetResult reads the bit to decide whether a compare result exists.
void NANDHardwareAPI::SM_SetInterleavedVerify(bool on) {
    if (on) *m_SM_PARAM_REG |= 0x20u;
    else *m_SM_PARAM_REG &= ~0x20u;
}

void NANDHardwareAPI::CopyData2BRAM(const u8* data, bool second, u32 nBytes) {
    const hw::Reg<u32> ram = BramHalf(second);
    const u32 whole = nBytes / 4;
    hw::writeWords(ram, data, whole);  // ram[k] = the big-endian word at data + 4 k
    // For 10 bytes two whole words go out first. If the last two bytes are 0x12 and 0x34, the
    // third word is 0x1234FFFF, so the padding programs nothing.
    if (nBytes % 4) {
        // The last partial word: only the caller's bytes, erased value after them.
        u8 tail[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        std::memcpy(tail, data + 4 * whole, nBytes % 4);
        ram[whole] = bo::load_be32(tail);
    }
}

// Starts programming and returns at once; SM_ProgData_GetResult waits for the end. The page RAM
// and the address set of the same half must be loaded beforehand.
void NANDHardwareAPI::SM_DataWriteBuff8(u32 count, bool second) {
    u32 v = count & 0xFFFF;
    // The second half adds bit 29 and its offset in the upper 16 bits: 2112 bytes with offset
    // 0x1000 give 0x30000840.
    if (second) v = (v + 0x20000000u) | (m_SecondHalfOffset << 16);
    *m_SM_COUNT_REG = v;
    if (m_VLRevision != 0) *m_VL_BRAM_ADDR_REG = second ? m_VLSecondHalfOffset : 0u;
    *m_SM_CTRL_REG |= 0x100u;
}

// Starts a compare of the page against the RAM. The return value is always 0; the outcome comes
// from SM_VerData_GetResult.
int NANDHardwareAPI::SM_DataCompareBuff8(u32 count, bool second, bool compareFirst) {
    u32 v = count & 0xFFFF;
    if (second) v = (v + 0x20000000u) | (m_SecondHalfOffset << 16);
    *m_SM_COUNT_REG = v;
    if (m_VLRevision != 0) *m_VL_BRAM_ADDR_REG = second ? m_VLSecondHalfOffset : 0u;
    *m_SM_CTRL_REG |= compareFirst ? 0x200u : 0x400u;
    return 0;
}

// Returns 0 on success. A timeout in some sockets gives their mask in both halves of the byte, and
// 0xFF means that the machine itself failed. The interleaved compare result is kept apart in
// m_InterleavedResult.
u8 NANDHardwareAPI::SM_ProgData_GetResult() {
    const u32 limit = 1000000;
    u32 s = 0;
    hw::pollRun(m_SM_CTRL_REG, 0xFFu, limit + 1, s);  // until the status byte reads 0
    s &= 0xFF;
    if (s == 0) {
        // With interleaved verify the program also compared the page.
        m_InterleavedResult = (*m_SM_PARAM_REG & 0x20u) ? u8(*m_SM_COMP_Q_REG & 0xFF) : 0;
        return 0;
    }
    u8 result;
    // Bit 0 still set means the machine never finished, so its socket bits are not used.
    if (s & 1) {
        result = 0xFF;
        dbgprintf("ProgData_GetResult: SM timeout\n");
    } else if (s & 0xF0) {
        // The upper four status bits name the sockets: status 0x20 gives mask 2 and the result
        // 0x22.
        const u8 m = u8((s >> 4) & 0xF);
        dbgprintf("ProgData_GetResult: DUT timeout, mask 0x%X\n", m);
        result = u8(m | (m << 4));
    } else {
        result = 0xFF;
        dbgprintf("ProgData_GetResult: unexpected failure \n");
    }
    // A socket that timed out must not hide another socket's interleaved mismatch.
    m_InterleavedResult = (*m_SM_PARAM_REG & 0x20u) ? u8(*m_SM_COMP_Q_REG & 0xFF) : 0;
    *m_SM_CTRL_REG |= 0x10000u;
    *m_SM_CTRL_REG &= ~0x10000u;
    return result;
}

// Works like SM_ProgData_GetResult with a shorter poll, but mismatches and timeouts end up in the
// same byte.
u8 NANDHardwareAPI::SM_VerData_GetResult() {
    const u32 limit = 100000;
    u32 s = 0;
    u32 result = 0;
    hw::pollRun(m_SM_CTRL_REG, 0xFFu, limit + 1, s);  // until the status byte reads 0
    s &= 0xFF;
    const bool done = s == 0;
    if (done) {
        result = *m_SM_COMP_Q_REG;
    } else {
        if (s & 1) {
            result = 0xFF;
            dbgprintf("VerData_GetResult: SM timeout\n");
        } else if (s & 0xF0) {
            const u32 m = (s >> 4) & 0xF;
            dbgprintf("VerData_GetResult: DUT timeout, mask 0x%X\n", m);
            result = m | (m << 4);
        } else {
            result = 0xFF;
            dbgprintf("VerData_GetResult: unexpected failure \n");
        }
        // The compare result is added before the reset below, which clears it. A timeout in socket
        // 1 (0x22) with a compare result of 0x01 gives 0x23.
        result |= *m_SM_COMP_Q_REG;
        *m_SM_CTRL_REG |= 0x10000u;
        *m_SM_CTRL_REG &= ~0x10000u;
    }
    // A valid result fits in 8 bits, so any higher bit is raised as an error.
    if (result > 0xFF) {
        dbgprintf("VerData_GetResult: SM_COMP_Q_REG return 0x%X\n", result);
        ExcErrorMsg(32, __LINE__, kFile, "VerData_GetResult: invalid SM_COMP_Q_REG");
    }
    return u8(result);
}

// ---------------------------------------------------------------- Velocitor and mass storage

void NANDHardwareAPI::VL_StartOp(AlgorithmTypes::DEV_OP_E op, u32 count, u32 bramByteAddr, bool compareFirst,
                                 bool setLength, bool second) {
    // A running operation must not have its count and address changed under it.
    if (*m_SM_CTRL_REG & 1u) {
        ExcErrorMsg(32, __LINE__, kFile, "VL_StartOp: SM is busy!");
        return;
    }
    if (setLength) {
        // The mass-storage length is in bytes, while count is in bus elements, so it doubles on a
        // 16-bit bus.
        const u32 len = m_DataWidth8or16 == 16 ? count * 2 : count;
        *m_MS_LEN_REG = len;
        *m_MS_LEN2_REG = len;
    }
    *m_SM_COUNT_REG = (count & 0xFFFF) + (second ? 0x20000000u : 0u);
    // The address wraps within the page RAM and is then turned into bus elements: with a RAM of
    // 0x4800 bytes, 0x5000 becomes 0x800, or 0x400 on a 16-bit bus.
    u32 a = bramByteAddr % VL_PAGE_RAM_SIZE;
    if (m_DataWidth8or16 == 16) a /= 2;
    *m_VL_BRAM_ADDR_REG = a;
    // The start bit is written last, after the count and address. Any operation other than
    // program, blank check or verify sets the registers but starts nothing.
    if (op == AlgorithmTypes::PROGRAM) *m_SM_CTRL_REG |= 0x100u;
    else if (op == AlgorithmTypes::BLANK_CHECK || op == AlgorithmTypes::VERIFY)
        *m_SM_CTRL_REG |= compareFirst ? 0x200u : 0x400u;
}

void NANDHardwareAPI::VL_CopyBRAMBuffer(u8* dst, u32 nBytes, u32 byteAddr, bool setLength) {
    if (nBytes % 4) {
        ExcErrorMsg(32, __LINE__, kFile, "assert failed: (nBytes%4)==0");
        return;
    }
    if (byteAddr % 4) {
        ExcErrorMsg(32, __LINE__, kFile, "assert failed: (byte_addr%4)==0");
        return;
    }
    if (setLength) {
        *m_MS_LEN_REG = nBytes;
        *m_MS_LEN2_REG = nBytes;
    }
    u32 a = byteAddr;
    for (u32 i = 0; i < nBytes / 4; ++i) {
        // Wrapping before every read lets a copy run over the end of the RAM and go on at its
        // start. The address stays a multiple of 4 because both arguments were checked.
        a %= VL_PAGE_RAM_SIZE;
        bo::store_be32(dst + 4 * i, hw::read<u32>(MS_PAGE_RAM_ADDR + a));
        a += 4;
    }
}

// Accepts 0, which clears both top bits, and 2, which sets bit 31. Any other value raises an error
// and leaves the register as it was.
void NANDHardwareAPI::VL_SetBRAM_Mux(int v) {
    u32 r = *m_MS_CTRL_REG & ~0xC0000000u;
    if (v == 2) r |= 0x80000000u;
    else if (v != 0) {
        ExcErrorMsg(32, __LINE__, kFile, "assert failed: false");
        return;
    }
    *m_MS_CTRL_REG = r;
}

void NANDHardwareAPI::VL_DataInputSel(int v) {
    if (v == 0) *m_SM_CTRL_REG &= ~0x20000u;
    else if (v == 1) *m_SM_CTRL_REG |= 0x20000u;
    else ExcErrorMsg(32, __LINE__, kFile, "assert failed: false");
}

void NANDHardwareAPI::VL_MassStorageSetAddrWrapMode(int on) {
    if (on) *m_MS_CTRL_REG |= 0x800000u;
    else *m_MS_CTRL_REG &= ~0x800000u;
}

// Reads the bit that SD_MassStorageLoad(bool) uses to choose the buffer.
int NANDHardwareAPI::VL_MassStorageGetCurrentBRAMBuffer() { return (*m_MS_CTRL_REG >> 14) & 1; }

void NANDHardwareAPI::VL_MassStorageSetBRAMAddr(u32 addr) {
    char msg[32];
    // The address must not change during a transfer, so a busy machine is an error here and not a
    // reason to wait.
    if (*m_MS_CTRL_REG & 0x400u) {
        Raise553(__LINE__, "SM_BUSY\n");
        return;
    }
    *m_MS_BRAM_ADDR_REG = 2 * addr;
    for (int i = 0; i < 10; ++i) {
        if (*m_MS_CTRL_REG & 0x400u) {
            std::snprintf(msg, sizeof msg, "SM_BUSY: i=%03d\n", i);
            Raise553(__LINE__, msg);
        }
    }
    for (int i = 0; i < 10000; ++i) {
        // The register holds twice the address, and the low three bits of the reading are ignored:
        // address 0x100 expects 0x200, and 0x204 passes too. The address therefore has to be a
        // multiple of 4.
        if ((*m_MS_BRAM_ADDR_REG & ~7u) != 2 * addr) {
            std::snprintf(msg, sizeof msg, "i=%03d\n", i);
            Raise553(__LINE__, msg);
        }
    }
}

// Stores units - 1 in six bits, so 1 to 64 units fit: 16 units are written as 0x0F000000. The
// start bit follows in a separate write, after the count is in place.
void NANDHardwareAPI::SD_MassStorageLoad(int units) {
    if (*m_MS_CTRL_REG & 0x400u) {
        Raise553(__LINE__, nullptr);
        return;
    }
    *m_MS_CTRL_REG = (*m_MS_CTRL_REG & ~0x3F000000u) | ((u32(units - 1) & 0x3F) << 24);
    *m_MS_CTRL_REG |= 0x20000u;
}

// The argument type picks the overload: a bool selects the buffer and keeps the unit count, while
// an int sets the count and keeps the buffer.
void NANDHardwareAPI::SD_MassStorageLoad(bool buffer) {
    if (buffer) *m_MS_CTRL_REG |= 0x4000u;
    else *m_MS_CTRL_REG &= ~0x4000u;
    *m_MS_CTRL_REG |= 0x20000u;
}

void NANDHardwareAPI::SD_MassStorageSetNumPages(int units) {
    *m_MS_CTRL_REG = (*m_MS_CTRL_REG & ~0x3F000000u) | ((u32(units - 1) & 0x3F) << 24);
}

void NANDHardwareAPI::SD_MassStorageWaitDone() {
    // Raises 553 after every 750000 busy readings. If the report comes back, the wait goes on, so
    // the method returns only once the machine is idle.
    for (;;) {
        bool idle = false;
        for (u32 i = 0; i < 750000; ++i)
            if (!(*m_MS_CTRL_REG & 0x400u)) {
                idle = true;
                break;
            }
        if (idle) break;
        Raise553(__LINE__, nullptr);
    }
    // The three error bits are tested on one reading, after the transfer has ended.
    const u32 r = *m_MS_CTRL_REG;
    if (r & 0x800u) Raise553(__LINE__, nullptr);
    if (r & 0x1000u) Raise553(__LINE__, nullptr);
    if (r & 0x2000u) Raise553(__LINE__, nullptr);
}

void NANDHardwareAPI::VL_Reset() {
    VL_MassStorageSetAddrWrapMode(0);
    SM_ResetSwitchMask();
    SD_MassStorageSetNumPages(16);
}

void NANDHardwareAPI::ExtPinEnable(bool on) {
    if (!IsDUTSpecificCESupported()) {
        ExcErrorMsg(32, __LINE__, kFile, "assert failed: IsDUTSpecificCESupported()==true");
        return;
    }
    if (!on) {
        *m_pModeReg &= u16(~0x4000);
        return;
    }
    // Each level bit of the mode register is spread over four socket bits, so all sockets start at
    // the common level: mode bits 0x4 and 0x8 give 0xF000F. The levels are loaded before bit
    // 0x4000 turns them on.
    const u16 mode = *m_pModeReg;
    u32 v = 0;
    if (mode & 0x4) v |= 0xF0000;
    if (mode & 0x8) v |= 0xF;
    if (mode & 0x10) v |= 0xF0;
    if (mode & 0x20) v |= 0xF00;
    if (mode & 0x40) v |= 0xF000;
    if (mode & 0x8000) v |= 0xF00000;
    *m_EXT_PIN_REG = v;
    *m_pModeReg |= u16(0x4000);
}

void NANDHardwareAPI::ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, u8 socketMask) {
    if (!IsDUTSpecificCESupported()) {
        ExcErrorMsg(32, __LINE__, kFile, "assert failed: IsDUTSpecificCESupported()==true");
        return;
    }
    int shift;
    // Each pin has four bits, one per socket, in the positions ExtPinEnable fills. Pin 226 with
    // socket mask 0101 changes the bits 0x50.
    switch (u32(pin)) {
        case 225: shift = 0; break;
        case 226: shift = 4; break;
        case 227: shift = 8; break;
        case 228: shift = 12; break;
        case 4:
        case 8: shift = 16; break;
        case 26: shift = 20; break;
        default: ExceptionThrow(39, __LINE__, kFile, nullptr); return;
    }
    const u32 bits = u32(socketMask & 0xF) << shift;
    if (level == 1) *m_EXT_PIN_REG |= bits;
    else if (level == 0) *m_EXT_PIN_REG &= ~bits;
    else ExceptionThrow(39, __LINE__, kFile, nullptr);
}

void NANDHardwareAPI::FPGARegisterTest() {
    dbgprintf("FPGARegisterTest\n");
    const hw::Reg<u16> regs[7] = {m_pCmpDataReg,    m_pSktDataReg[0], m_pSktDataReg[1], m_pSktDataReg[2],
                                  m_pSktDataReg[3], m_pSktDataSelReg, m_pAuxCtrl2Reg};
    u16 saved[7];
    // The test overwrites live registers, so their contents are saved here and put back before any
    // error is raised.
    for (int r = 0; r < 7; ++r) saved[r] = *regs[r];
    int code = 0;
    for (int pass = 0; pass < 1000; ++pass) {
        for (int w = 0; w < 4; ++w) {
            // All seven registers are written before the first is read, so a write that lands in a
            // second register is noticed. The highest index used is 3 + 6 = 9.
            for (int r = 0; r < 7; ++r) *regs[r] = s_regTestPatterns[w + r];
            for (int r = 0; r < 7; ++r) {
                const u16 got = *regs[r], want = s_regTestPatterns[w + r];
                // Only the low byte of the last register is compared. The code is the register's
                // position plus 1, and a later mismatch replaces an earlier one.
                if (r == 6 ? ((got & 0xFF) != (want & 0xFF)) : got != want) code = r + 1;
            }
        }
        for (u16& p : s_regTestPatterns) ++p;
    }
    for (int r = 0; r < 7; ++r) *regs[r] = saved[r];
    if (code) {
        char msg[64];
        std::snprintf(msg, sizeof msg, "FPGARegisterTest failed - code %d\n", code);
        ExcErrorMsg(32, __LINE__, kFile, msg);
        return;
    }
    FPGATest_BRAM();
}

// Checks the page RAMs, and outside VL the address RAM too, first with counting values and then
// with patterns. The old contents are lost: the RAMs are left zeroed.
void NANDHardwareAPI::FPGATest_BRAM() {
    dbgprintf("FPGATest_BRAM\n");
    const bool vl = m_VLRevision != 0;
    const u32 words = vl ? VL_PAGE_RAM_SIZE / 4 : 0x4000 / 4;
    u32* buf = static_cast<u32*>(m_ProgAPI_p->MemAlloc(words * 4));
    if (!buf) {
        Raise553(__LINE__, "FPGATest_BRAM: out of memory");
        return;
    }
    static const u32 kPattern[8] = {0x12345678, 0x00000000, 0xFFFFFFFF, 0x55555555,
                                    0xAAAAAAAA, 0x55AA55AA, 0x00FF00FF, 0xFF00FF00};
    for (u32 k = 0; k < words; ++k) buf[k] = kPattern[k % 8];
    // False on a VL FPGA, whose m_FPGARevision is 0, so the VL branches cover the whole RAM
    // through one pointer.
    const bool rev4 = m_FPGARevision >= 4;
    // The RAMs are written and read back in word blocks (the bus serves them
    // as the single accesses they stand for): each RAM's words as big-endian
    // bytes, written from and checked against the same image (the first
    // RAM's and the second's, swapped round by round).
    const u32 first = vl ? words : 2048;  // the first RAM's words
    std::vector<u8> image(size_t(words) * 4), image3(rev4 ? image.size() : 0);
    const auto write = [](hw::Reg<u32> ram, const std::vector<u8>& img, u32 n) { hw::writeWords(ram, img.data(), n); };
    const auto holds = [](hw::Reg<u32> ram, const std::vector<u8>& img, u32 n) {
        return hw::checkWords(ram, img.data(), n);
    };
    int code = 0;
    // Round r: word k of the first RAM is k r, of the second k (r + 1), which
    // is the first RAM's word in the next round.
    selftest::storeMultiples(image.data(), 0, first);
    for (u32 r = 0; r < 1000 && !code; ++r) {
        if (vl) {
            write(m_FPGA_BRAM_p, image, words);
            if (!holds(m_FPGA_BRAM_p, image, words)) code = 2;
            selftest::storeMultiples(image.data(), r + 1, words);
        } else {
            write(m_FPGA_BRAM_p, image, 2048);
            // Both RAMs are written before either is checked, so an overlap between them shows. In
            // round 3, word 5 is 15 in the first RAM and 20 in the second.
            if (rev4) {
                selftest::storeMultiples(image3.data(), r + 1, 2048);
                write(m_FPGA_BRAM3_p, image3, 2048);
            }
            if (!holds(m_FPGA_BRAM_p, image, 2048)) code = 1;
            if (rev4 && !code && !holds(m_FPGA_BRAM3_p, image3, 2048)) code = 2;
            // The second image already holds the first RAM's values for the next round, so a swap
            // saves computing them again.
            if (rev4) image.swap(image3);
            else selftest::storeMultiples(image.data(), r + 1, 2048);
        }
    }
    const u32 written = vl || rev4 ? words : 2048;  // the words of buf the RAMs take
    for (u32 pass = 0; pass < 100 && !code; ++pass) {
        selftest::storeWords(image.data(), buf, written);
        if (vl) {
            write(m_FPGA_BRAM_p, image, words);
            if (!holds(m_FPGA_BRAM_p, image, words)) code = 3;
        } else {
            write(m_FPGA_BRAM_p, image, 2048);
            // The address RAM gets the first 16 pattern words and is read back only after the page
            // RAM has been written and checked.
            for (u32 k = 0; k < 16; ++k) m_FPGA_ADDR_RAM_p[k] = buf[k];
            // At revision 4 the image covers both RAMs, and the second takes the words from 2048
            // on.
            if (rev4) hw::writeWords(m_FPGA_BRAM3_p, image.data() + 2048 * 4, 2048);
            if (!holds(m_FPGA_BRAM_p, image, 2048)) code = 50;
            for (u32 k = 0; k < 16 && !code; ++k)
                if (m_FPGA_ADDR_RAM_p[k] != buf[k]) code = 51;
            if (rev4 && !code && !hw::checkWords(m_FPGA_BRAM3_p, image.data() + 2048 * 4, 2048)) code = 52;
        }
        s_bramRand.addTo(buf, words);
    }
    std::fill(image.begin(), image.end(), u8(0));
    write(m_FPGA_BRAM_p, image, first);
    for (u32 k = 0; k < 16; ++k) m_FPGA_ADDR_RAM_p[k] = 0u;
    if (!vl && rev4) write(m_FPGA_BRAM3_p, image, 2048);
    // The host buffer is freed before the error is raised, because a raised error may unwind past
    // this point.
    m_ProgAPI_p->MemFree(buf);
    if (code) {
        char msg[64];
        std::snprintf(msg, sizeof msg, "Reset to solve: BRAM failed - code %d", code);
        ExcErrorMsg(32, __LINE__, kFile, msg);
    }
}
