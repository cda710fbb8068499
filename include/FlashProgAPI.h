// The host's programming interface. The algorithm only calls these virtual
// operations; they are declared in the host's slot order.
#pragma once
#include <stdexcept>
#include <string>

#include "AlgorithmTypes.h"
#include "hw_reg.h"
#include "types.h"

// What FlashProgAPI::ExceptionThrow throws: the host's error report, which ends
// the current operation. The host's operation wrapper catches it.
class HostError : public std::runtime_error {
public:
    HostError(u32 code, u32 line, std::string file, std::string message)
        : std::runtime_error("error " + std::to_string(code) + " at " + file + " line " + std::to_string(line) +
                             (message.empty() ? "" : ": " + message)),
          m_code(code),
          m_line(line),
          m_file(std::move(file)),
          m_message(std::move(message)) {}
    u32 code() const { return m_code; }
    u32 line() const { return m_line; }
    const std::string& file() const { return m_file; }
    const std::string& message() const { return m_message; }

private:
    u32 m_code;
    u32 m_line;
    std::string m_file;
    std::string m_message;
};

// The current-operation record; its first word is the job step
// (3 program, 10 separate verify, 13 verify by read count).
struct OP_INFO {
    u32 step;
    u32 reserved[7];
};

class FlashProgAPI {
public:
    // Supplies: level in 10 mV units.
    virtual void VccSet(u16 level, int flag) = 0;
    virtual void VppSet(u16 level, int flag) = 0;
    virtual void VihSet(u16 level, int flag) = 0;
    virtual void PinSet(u32 pin, u32 level, u32 arg3, u32 arg4) = 0;
    // Non-zero: the operator asked to stop.
    virtual int SysEvtChk() = 0;
    virtual void PinModeSet(u32 pin, u32 mode, u32 flag) = 0;
    virtual void DelayLong(u32 count) = 0;
    virtual void Delay(u32 count) = 0;
    virtual hw::addr_t DevBaseAddrGet() = 0;
    virtual hw::addr_t GangSktBaseAddrGet() = 0;
    virtual hw::addr_t CmpDataAddrGet() = 0;
    // Compare-mask register: bits set are ignored.
    virtual hw::addr_t CmpMaskAddrGet() = 0;
    // Index 18: user-data image size in decimal. NULL when the host has none.
    virtual const char* JobInfoStrGet(u32 index) = 0;
    // Option 8: byte order of 16-bit data.
    virtual u32 JobOptionGet(u32 index) = 0;
    virtual hw::addr_t SingleSktBaseAddrGet() = 0;
    virtual void PinSetup(u32 count, u32 pin0, u32 pin1, u32 pin2, u32 pin3) = 0;
    // Records a verdict; returns 0 when no socket is left in the job.
    virtual int SocketFailSet(AlgorithmTypes::DEV_OP_E op, u32 socketMask, u64 address, u32 value) = 0;
    // kind 0 erase, 1 program/verify/read/blank check, 2 OTP protect; 0 = not selected.
    virtual int BlockEnableGet(u32 kind, u32 block) = 0;
    virtual void BlockEnableSet(u32 kind, u32 block, int on) = 0;
    virtual void HWSettingSet(u32 value) = 0;
    virtual void* MemAlloc(u32 size) = 0;
    virtual void MemFree(void* p) = 0;
    // Non-zero when the setting exists.
    virtual int SFValueGet(const char* name, u32* value) = 0;
    // Non-zero when the setting exists: the number of bytes at *data, a host
    // buffer returned through MemFree.
    virtual int SFDataGet(const char* name, void** data) = 0;
    virtual void EvtLogPost(const char* line) = 0;
    // Non-zero when the pin exists.
    virtual int PinValidChk(u32 pin) = 0;
    // Reports an error and ends the current operation (does not return: throws HostError).
    virtual void ExceptionThrow(u32 code, u32 line, const char* file, const char* message) = 0;
    // state 1 on, 4 off; socket as shown to the user.
    virtual void DutStateSet(u32 state, u32 socket) = 0;
    virtual OP_INFO* OpInfoGet() = 0;
    // 1 when the socket is on.
    virtual u32 DutStateGet(u32 socket) = 0;
    // Size of the host work space; *space receives it.
    virtual u32 WorkSpaceGet(u8** space) = 0;
    // Bytes available at the image offset. When *data is preset to a buffer the
    // bytes are copied into it; otherwise *data points at the host's bytes.
    virtual u32 ImageBufGet(u64 offset, u8** data, u32 length) = 0;
    virtual void ReadPhaseSet(u32 phase) = 0;
    virtual hw::addr_t HWRegAddrGet(u32 index) = 0;
    virtual void ModeFlagSet(u32 flag) = 0;
    virtual void DevPowerSet(u32 on) = 0;
    virtual void BlockEnableCommit() = 0;
    // 1 for a program job.
    virtual u32 JobTypeGet() = 0;
    // op 1 query, 2 end of pass, 3 seek (0 = seek refused).
    virtual int MassStorageCtrl(u32 op, u64* a, u64* b, u64* c) = 0;

protected:
    virtual ~FlashProgAPI() = default;
};

// The host interface as the root algorithm view holds it.
using ProgAPI = FlashProgAPI;
