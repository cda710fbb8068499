// The module's platform layer: the registered host interface, the board's
// registers, socket masks and failure status, the fixed buffer and error raising.
#pragma once
#include <cstdarg>

#include "AlgorithmTypes.h"
#include "FlashProgAPI.h"
#include "hw_reg.h"
#include "types.h"

class BadBlockMgr;
class ZLAlgorithm;

constexpr u32 LM_PHAPI_HEAP_SIZE = 131072;
constexpr int LM_PHAPI_MAX_ELEMENTS = 13;
constexpr int LM_PHAPI_MAX_INIT_CB = 10;

// Allocation record of the debug allocation list (file name bounded to 100 characters).
struct MALLOC_RECORD {
    const void* ptr;
    u32 line;
    char file[100];
};

class LM_Phapi {
public:
    LM_Phapi();

    static void LMRegisterAPI(FlashProgAPI* api);
    static void RegisterAPI(BadBlockMgr* mgr) { m_BBMgr_p = mgr; }
    void Initialize();
    void SetFPGAAccessWS(int ws);

    static void* AlignedBufGet(u32 size);
    static void AlignedBufFree(void* p);
    static void ExceptionThrow(u32 code, u16 line, const char* file, const char* message);

    // The sockets in the job (bits 12-15 of the socket-mode control register, read each time).
    static u16 ActiveDUTMaskGet();
    static u16 ActiveSocketMaskGet();
    static bool ActiveReadDUTGet(u16* out);
    static bool ActiveReadSocketGet(u16* out);
    static void SetGangSktMode(u16 mask);
    static void SetSingleSktMode(u16 n);
    static void SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, u8 socketMask, u64 address);
    static void SocketFailStatusGet(int socket, AlgorithmTypes::DEV_OP_E& op, u64& address);
    static void SocketFailStatusClear();
    static u16 FPGAVerGet();
    static void SetNandLegacyMode(bool on);
    static void EnableHWByteSwap(bool on);
    static void EnableAddressShift(bool on);
    static void Set32BitAddressShift(int mode);
    static void SetGNGWSBit(bool on);
    static void ScopePinSet(bool on);
    static void OSC_Control_Q52(bool on, AlgorithmTypes::OSC_FREQ_E code);
    static hw::addr_t SingleSktBaseAddrGet();
    static hw::addr_t GangSktBaseAddrGet();
    static u32 ClockMS();
    static void InitCallbackSet(void (*cb)());

    // Restores the load-time state (tests only).
    static void TestReset();

    static u8 m_initialized;
    static FlashProgAPI* m_flashapi_p;
    static BadBlockMgr* m_BBMgr_p;
    static ZLAlgorithm* m_ZLAlg_p;

    // Instance members, in order.
    s32 m_FPGAWaitStates;
    s32 m_BoardType;
    hw::Reg<u16> m_SktModeCtrl_p;
    hw::Reg<u16> m_ModeReg_p;
    hw::Reg<u32> m_OscOffReg_p;
    hw::Reg<u32> m_OscFreqReg_p;
    hw::Reg<u16> m_NandIfReg_p;
    hw::Reg<u32> m_FPGAVerReg_p;
    hw::Reg<u16> m_ScopeReg_p;
    hw::addr_t m_SingleSktBase;
    hw::addr_t m_GangSktBase;
    hw::addr_t m_CmpDataAddr;
    hw::addr_t m_CmpMaskAddr;
    u8 m_bDbgMsgInEvtLog;
    struct SktFailStatus {
        AlgorithmTypes::DEV_OP_E op;
        u64 address;
    } m_SktFailStatus[MAX_SOCKET_NUM];

private:
    static void LazyInit();
};

extern LM_Phapi theLM_Phapi;

inline void LM_Phapi::LazyInit() {
    if (!m_initialized) theLM_Phapi.Initialize();
}

inline u16 LM_Phapi::ActiveDUTMaskGet() {
    LazyInit();
    return u16((*theLM_Phapi.m_SktModeCtrl_p >> 12) & 0xF);
}

// Free functions of the platform layer.
void ExcErrorMsg(u32 code, u16 line, const char* file, const char* message);
u16 ActiveDUTMaskGet();
u16 ActiveSocketMaskGet();
void ScopePinSet(bool on);
hw::addr_t SingleSktBaseAddrGet();
hw::addr_t GangSktBaseAddrGet();
int SysEvtChk();
void Post2EvtLog(const char* text);
int fc_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void AddMallocInfo(void* p, u32 line, const char* file);
void RemoveMallocInfo(void* p);
void DumpMallocInfo();
// The job's user-data image size (the host's job text 18, decimal). A missing,
// empty or non-numeric text, or one beyond 32 bits, raises 553 naming the
// caller's file and line instead of passing as 0.
u32 UserDataImageSizeGet(FlashProgAPI* api, u16 line, const char* file);

// Records in the debug allocation list (for inspection).
u16 MallocInfoCount();
const MALLOC_RECORD* MallocInfoAt(u16 i);

// Live allocations of the fixed buffer (for inspection).
int LM_PhapiLiveElements();
