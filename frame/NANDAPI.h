// The NAND bus object: the programmer's FPGA-assisted NAND bus as the device
// algorithm sees it (ports, per-socket registers, control pins, hardware
// compare, page state machine, Velocitor page RAM and mass-storage streaming).
#pragma once
#include "AlgorithmTypes.h"
#include "FlashProgAPI.h"
#include "LM_Phapi.h"
#include "hw_reg.h"
#include "types.h"

// The page geometry the state machine is loaded with.
struct NAND_API_PARMS {
    u32 PageSize;      // bus words per page
    u32 NumAddrBytes;  // address cycles of a page address
    u32 DataWidth;     // 8 or 16
    u32 WaitStates;
    u32 TwoByteReadCmd;   // reads need the second command 0x30
    u32 uSdelayBusyPoll;  // delay before busy polling, microseconds
};

// Velocitor page RAM size in bytes.
constexpr u32 VL_PAGE_RAM_SIZE = 0x4800;
// The mass-storage engine's page RAM, read by the processor.
constexpr hw::addr_t MS_PAGE_RAM_ADDR = 0xFA824000;

class NANDHardwareAPI {
public:
    NANDHardwareAPI();
    virtual ~NANDHardwareAPI();  // slot 1: restores the hardware defaults

    static NANDHardwareAPI* CreateObj();
    void DeleteObj();

    int Initialize(FlashProgAPI* api, bool legacyMode);
    void SM_InitNandParameters(NAND_API_PARMS* p);
    void SetFPGADefaults();
    void InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
    void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level) {
        // The chip enables low: the job's sockets' bits of the control register cleared.
        if (m_bLegacyMode && pin == 8 && level == 0) *m_pFPGACtrlReg &= ~u32(LM_Phapi::ActiveDUTMaskGet() & 0xF);
        else OtherPinSet(pin, level);
    }
    void SetCLE(bool on);
    void SetALE(bool on);
    // A command or address cycle: CLE or ALE raised around one gang port write.
    void CmdCycle(u16 v) { hw::strobeWrite(m_pFPGACtrlReg, m_CleBit, m_pGangPort, v); }
    void AddrCycle(u16 v) { hw::strobeWrite(m_pFPGACtrlReg, m_AleBit, m_pGangPort, v); }
    // Address cycles in which socket n takes values[4 k + n] (one cycle; cycles in a run).
    void AddrWriteSet(const u16 values[4]);
    void AddrWriteRun(const u16* values, u32 cycles) {
        m_AddrCycles.bits = m_AleBit;
        hw::socketStrobeRun(m_AddrCycles, values, cycles);
    }
    void DataWriteBuff8(const u8* data, u32 count);
    void DataWriteBuff16(const u16* data, u32 count);
    void SetDataPins(u16 value, bool write);
    void RestoreHWDefaults();
    bool SpeedUpInstalled() const { return m_bSpeedUp; }
    bool IsDUTSpecificCESupported() const { return m_bSpeedUp && m_FPGARevision > 4; }
    bool IsVLSupported() const { return m_VLRevision > 1 || m_FPGAVersion == 0xF117; }
    void ExceptionThrow(u32 code, u16 line, const char* file, const char* message);

    // Hardware compare.
    u16 DataCompareBuff8(const u8* expected, u32 count);
    u16 DataCompareBuff8(const u8* expected, u32 count, int allowed, u32* failAddr, int* counts);
    u16 DataCompareBuff16(const u16* expected, u32 count);
    u16 DataCompareBuff16(const u16* expected, u32 count, int allowed, u32* failAddr);
    // Distributes the recorded bit errors over the sectors of a page; rows
    // beyond `rows` are not written.
    u32 GetBitErrStatus(u8 (*errs)[4], u16 mainBytes, u16 spareBytes, u32 rows = 16);

    // Page state machine.
    void SM_Clear();
    void SM_SetSwitchMask(int bramMux, int dataInput);
    void SM_ResetSwitchMask();
    void SM_SetNandAddr(const u32 addr[5], bool second);
    void SM_SetInterleavedVerify(bool on);
    void CopyData2BRAM(const u8* data, bool second, u32 nBytes);
    // Bytes a page-RAM half holds: the second half begins 4 KiB after the
    // first below revision 4, else it is a RAM of its own (Velocitor: half the page RAM).
    u32 BramHalfBytes() const {
        if (m_VLRevision != 0) return VL_PAGE_RAM_SIZE / 2;
        return m_FPGARevision >= 4 ? 0x2000 : 0x1000;
    }
    void SM_DataWriteBuff8(u32 count, bool second);
    int SM_DataCompareBuff8(u32 count, bool second, bool compareFirst);
    u8 SM_ProgData_GetResult();
    u8 SM_VerData_GetResult();
    // The compare result of the last program collected with interleaved verify on.
    u8 SM_InterleavedVerifyResultGet() const { return m_InterleavedResult; }

    // Velocitor page RAM and mass-storage engine.
    void VL_StartOp(AlgorithmTypes::DEV_OP_E op, u32 count, u32 bramByteAddr, bool compareFirst, bool setLength,
                    bool second);
    void VL_CopyBRAMBuffer(u8* dst, u32 nBytes, u32 byteAddr, bool setLength);
    void VL_SetBRAM_Mux(int v);
    void VL_DataInputSel(int v);
    void VL_MassStorageSetAddrWrapMode(int on);
    int VL_MassStorageGetCurrentBRAMBuffer();
    void VL_MassStorageSetBRAMAddr(u32 addr);
    void SD_MassStorageLoad(int units);
    void SD_MassStorageLoad(bool buffer);
    void SD_MassStorageSetNumPages(int units);
    void SD_MassStorageWaitDone();
    void VL_Reset();
    void ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, u8 socketMask);
    void ExtPinEnable(bool on);
    void FPGARegisterTest();
    void FPGATest_BRAM();

    // Members, in order.
    hw::Reg<u16> m_pSingleSktPort;
    hw::Reg<u16> m_pGangPort;
    hw::Reg<u16> m_pCmpDataReg;
    hw::Reg<u32> m_pFPGACtrlReg;
    hw::Reg<u16> m_pSktDataReg[4];
    hw::Reg<u16> m_pSktReadReg[4];
    hw::Reg<u16> m_pSktDataSelReg;
    hw::Reg<u16> m_pNandIfReg;
    hw::Reg<u16> m_pPinRouteReg;
    hw::Reg<u32> m_pAuxCtrlReg;
    hw::Reg<u16> m_pAuxCtrl2Reg;
    hw::Reg<u16> m_pModeReg;
    hw::Reg<u32> m_EXT_PIN_REG;
    hw::Reg<u32> m_FPGA_BRAM_p;
    hw::Reg<u32> m_FPGA_ADDR_RAM_p;
    hw::Reg<u32> m_FPGA_BRAM3_p;
    hw::Reg<u32> m_SM_CTRL_REG;
    hw::Reg<u32> m_SM_PARAM_REG;
    hw::Reg<u32> m_SM_COUNT_REG;
    hw::Reg<u32> m_SM_DATA_SWITCH_REG;
    hw::Reg<u32> m_SM_CTRL_SWITCH_REG;
    hw::Reg<u32> m_SM_AUX_SWITCH_REG;
    hw::Reg<u32> m_PIN_CFG_REG;
    hw::Reg<u32> m_SM_COMP_Q_REG;
    hw::Reg<u32> m_ERRB_REG;
    hw::Reg<u32> m_FPGA_ERRB_RECORDS_p;
    hw::Reg<u32> m_SM_BUSYWAIT_REG;
    hw::Reg<u32> m_MS_CTRL_REG;
    hw::Reg<u32> m_MS_HELD1_REG;
    hw::Reg<u32> m_MS_LEN_REG;
    hw::Reg<u32> m_MS_HELD2_REG;
    hw::Reg<u32> m_MS_HELD3_REG;
    hw::Reg<u32> m_MS_HELD4_REG;
    hw::Reg<u32> m_MS_LEN2_REG;
    hw::Reg<u32> m_MS_HELD5_REG;
    hw::Reg<u32> m_MS_HELD6_REG;
    hw::Reg<u32> m_MS_BRAM_ADDR_REG;
    hw::Reg<u32> m_VL_BRAM_ADDR_REG;
    u32 m_VLSecondHalfOffset;
    u32 m_DataMask;
    u32 m_CtrlSwitchMask;
    u32 m_AuxSwitchMask;
    u32 m_AleBit;
    u32 m_CleBit;
    u32 m_SecondHalfOffset;
    FlashProgAPI* m_ProgAPI_p;
    PIN_NAME_E m_Pins[5];
    u16 m_FPGAVersion;
    u8 m_FPGARevision;
    u8 m_VLRevision;
    u8 m_DataWidth8or16;
    bool m_bLegacyMode;
    bool m_bSpeedUp;
    u8 m_ErrBitsAllowedPerSector;
    u8 m_SectorStructure;

private:
    void ClassifyFPGA(hw::addr_t base);
    // The page-RAM half that processor-loaded data goes to.
    hw::Reg<u32> BramHalf(bool second) const;
    void Raise553(u16 line, const char* message);
    // PinSet but for the chip enables going low.
    void OtherPinSet(PIN_NAME_E pin, PIN_LEVEL_E level);
    u8 m_InterleavedResult = 0;
    // The registers of an address cycle per socket (set with the ports; the ALE bit at each run).
    hw::Bus::SocketCycles m_AddrCycles{};
};

// 1 << (pin - 160) for the FPGA-driven pins 160 to 191, else 0.
u32 GetAdxRegValue(PIN_NAME_E pin);
