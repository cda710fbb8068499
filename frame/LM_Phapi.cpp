/*
 * Holds the module's link to the host and to the board's control registers. Registering a host
 * triggers Initialize, which asks that host for the register addresses, finds the board type and
 * then runs the queued callbacks. The register methods go through LazyInit and then work on the
 * shared theLM_Phapi object, so a host has to be registered before they are used. Errors raised
 * without a host fall back to the debug channel. Beside this, a fixed buffer is handed out as a
 * stack of blocks, and a debug list records allocations without owning them.
 */
#include "LM_Phapi.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "TestReset.h"
#include "ose.h"
#include "plat.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Debug Messages in Eventlog"};

static const char* const kFile = "..\\LM_Phapi";

u8 LM_Phapi::m_initialized = 0;
FlashProgAPI* LM_Phapi::m_flashapi_p = nullptr;
BadBlockMgr* LM_Phapi::m_BBMgr_p = nullptr;
ZLAlgorithm* LM_Phapi::m_ZLAlg_p = nullptr;

LM_Phapi theLM_Phapi;

namespace {

alignas(16) u8 PsHeapBuff[LM_PHAPI_HEAP_SIZE];
// Entry i is the start of block i, and entry pPSCurPtrNum is the next free address. That is why
// the table has one entry more than the number of blocks allowed.
u8* pPsElements[LM_PHAPI_MAX_ELEMENTS + 1];
int pPSCurPtrNum = 0;

void (*InitializeCallBacks[LM_PHAPI_MAX_INIT_CB])();
int nNumInitCB = 0;

// Records are held by pointer, so an address returned by MallocInfoAt stays valid while the vector
// grows.
std::vector<std::unique_ptr<MALLOC_RECORD>> MallocInfo;

char buf[1000];

// State of ClockMS: the milliseconds added for past wraps of the microsecond counter, and its last
// reading.
u32 s_clockWrapMs = 0;
u32 s_clockLastUs = 0;

// The outer mask turns a step of 4 into 0, so aligned addresses stay put. An address ending in 5
// has remainder 1 and moves up by 3, to 8.
inline u8* roundUp4(u8* p) {
    auto v = reinterpret_cast<std::uintptr_t>(p);
    return p + ((4 - (v & 3)) & 3);
}

// The variable exists for its initializer, which registers the reset function during static
// initialization.
bool s_resetHook = testreset::add(&LM_Phapi::TestReset);

}  // namespace

// The wait-state count of 8 and board type 0 hold until Initialize reads the memory controller.
// SetFPGAAccessWS refuses to work while the type is 0.
LM_Phapi::LM_Phapi()
    : m_FPGAWaitStates(8),
      m_BoardType(0),
      m_SingleSktBase(0),
      m_GangSktBase(0),
      m_CmpDataAddr(0),
      m_CmpMaskAddr(0),
      m_bDbgMsgInEvtLog(0),
      m_SktFailStatus{} {}

// Assigning a fresh object also drops the register addresses. Setting the block count to 0 gives
// up all blocks of the fixed buffer at once, so pointers into it must not be used afterwards.
void LM_Phapi::TestReset() {
    m_initialized = 0;
    m_flashapi_p = nullptr;
    m_BBMgr_p = nullptr;
    m_ZLAlg_p = nullptr;
    theLM_Phapi = LM_Phapi();
    pPSCurPtrNum = 0;
    std::memset(pPsElements, 0, sizeof pPsElements);
    nNumInitCB = 0;
    std::memset(InitializeCallBacks, 0, sizeof InitializeCallBacks);
    MallocInfo.clear();
    std::memset(buf, 0, sizeof buf);
    s_clockWrapMs = 0;
    s_clockLastUs = 0;
}

// A null pointer leaves the earlier host in place. A second host replaces the pointer, but once
// m_initialized is set the register addresses are not read again.
void LM_Phapi::LMRegisterAPI(FlashProgAPI* api) {
    if (!api) return;
    m_flashapi_p = api;
    LazyInit();
}

// If a raised error unwinds out of here, m_initialized is still 0 and the next LazyInit starts
// over.
void LM_Phapi::Initialize() {
    FlashProgAPI* api = m_flashapi_p;
    if (!api) {
        // Nothing can be read before the host is registered.
        dbgprintf("LM_Phapi::Initialize: no host interface\n");
        return;
    }
    m_SktModeCtrl_p = hw::Reg<u16>(api->HWRegAddrGet(6));
    m_ModeReg_p = hw::Reg<u16>(api->HWRegAddrGet(5));
    m_NandIfReg_p = hw::Reg<u16>(api->HWRegAddrGet(26));
    m_FPGAVerReg_p = hw::Reg<u32>(api->HWRegAddrGet(12));
    // This address is not asked of the host: it lies at offset 0x0C in the 64 KB block of
    // m_SktModeCtrl_p, which must therefore be set first.
    m_ScopeReg_p = hw::Reg<u16>((m_SktModeCtrl_p.addr() & 0xFFFF0000u) | 0x000Cu);
    m_SingleSktBase = api->SingleSktBaseAddrGet();
    m_GangSktBase = api->GangSktBaseAddrGet();
    m_CmpDataAddr = api->CmpDataAddrGet();
    m_CmpMaskAddr = api->CmpMaskAddrGet();
    m_OscOffReg_p = hw::Reg<u32>(api->HWRegAddrGet(8));
    m_OscFreqReg_p = hw::Reg<u32>(api->HWRegAddrGet(21));

    // Board detection in the memory controller: which chip select holds 0xFA400000.
    const hw::addr_t immr = plat::ImmrRead() & 0xFFFF0000u;
    // The register pairs are 8 bytes apart, so pair 3 starts at 0x100 + 3 * 8 = 0x118.
    const u32 br0 = hw::read<u32>(immr + 0x100), or0 = hw::read<u32>(immr + 0x104);
    const u32 br3 = hw::read<u32>(immr + 0x118), or3 = hw::read<u32>(immr + 0x11C);
    // The top 12 bits are compared, so any base from 0xFA400000 to 0xFA4FFFFF matches. Pair 3 is
    // tested first and wins if both match.
    if ((br3 >> 20) == 0xFA4) {
        m_BoardType = 1;
        // The wait states are bits 4 to 7: a register ending in 0xF80 gives 8. The value is kept
        // as the default that SetFPGAAccessWS(-1) writes back.
        m_FPGAWaitStates = s32((or3 >> 4) & 0xF);
    } else if ((br0 >> 20) == 0xFA4) {
        m_BoardType = 2;
        m_FPGAWaitStates = s32((or0 >> 4) & 0xF);
    } else {
        m_BoardType = 0;
        LM_Phapi::ExceptionThrow(37, __LINE__, kFile, "unable to determine Controller Board type");
    }

    u32 value = 0;
    if (api->SFValueGet("Debug Messages in Eventlog", &value)) m_bDbgMsgInEvtLog = value != 0;

    SocketFailStatusClear();
    // Set before the callbacks run, because a callback that uses a static method would otherwise
    // enter Initialize again through LazyInit.
    m_initialized = 1;

    for (int i = 0; i < nNumInitCB; ++i) {
        dbgprintf("LM_Phapi: InitializeCallBack_%i\n", i);
        if (InitializeCallBacks[i]) InitializeCallBacks[i]();
    }
}

// Writes the wait states, 0 to 15, into the register of the chip select found by Initialize.
// Passing -1 restores the count read at start-up, and other values raise error 39 without touching
// the register.
void LM_Phapi::SetFPGAAccessWS(int ws) {
    LazyInit();
    if (m_BoardType == 0) {
        LM_Phapi::ExceptionThrow(37, __LINE__, kFile, "unknown Controller Board type");
        return;
    }
    if (ws == -1) {
        ws = m_FPGAWaitStates;
    } else if (ws < 0 || ws > 15) {
        LM_Phapi::ExceptionThrow(39, __LINE__, kFile, nullptr);
        return;
    }
    const hw::addr_t immr = plat::ImmrRead() & 0xFFFF0000u;
    hw::Reg<u32> orReg(immr + (m_BoardType == 1 ? 0x11C : 0x104));
    *orReg = (*orReg & ~0xF0u) | (u32(ws) << 4);
    if (m_BoardType == 1 && (*orReg & 0x8000u)) {
        dbgprintf("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n");
        *orReg &= ~0x8000u;
    }
}

// Hands out blocks from the front of the buffer, rounded up to 4 bytes: a request for 5 bytes
// takes 8, and the next block starts 8 bytes further on. Returns null, if the raised error comes
// back, when the table or the buffer is full.
void* LM_Phapi::AlignedBufGet(u32 size) {
    // The first entry is set whenever no block is live, since the table is all null after load and
    // after TestReset.
    if (pPSCurPtrNum == 0) pPsElements[0] = roundUp4(PsHeapBuff);
    if (pPSCurPtrNum >= LM_PHAPI_MAX_ELEMENTS) {
        LM_Phapi::ExceptionThrow(31, __LINE__, kFile, "too many elements allocated");
        return nullptr;
    }
    // A request for 0 bytes still takes 4, so two live blocks never share an address.
    if (size == 0) size = 1;
    u8* start = pPsElements[pPSCurPtrNum];
    const std::size_t room = std::size_t(PsHeapBuff + LM_PHAPI_HEAP_SIZE - start);
    const std::size_t need = (std::size_t(size) + 3) & ~std::size_t(3);
    if (need > room) {
        char msg[64];
        std::snprintf(msg, sizeof msg, "unable to alloc %d bytes", int(size));
        LM_Phapi::ExceptionThrow(31, __LINE__, kFile, msg);
        return nullptr;
    }
    ++pPSCurPtrNum;
    pPsElements[pPSCurPtrNum] = start + need;
    return start;
}

// Callers must free in the reverse order of allocation, or a block still in use is handed out
// again. A call with no live block does nothing.
void LM_Phapi::AlignedBufFree(void*) {
    // The newest allocation goes, whatever pointer is given.
    if (pPSCurPtrNum > 0) --pPSCurPtrNum;
}

int LM_PhapiLiveElements() { return pPSCurPtrNum; }

// Does not call LazyInit, so Initialize can raise errors through it without recursion. Callers
// return right after it because without a host the call comes back.
void LM_Phapi::ExceptionThrow(u32 code, u16 line, const char* file, const char* message) {
    if (m_flashapi_p) {
        m_flashapi_p->ExceptionThrow(code, line, file, message);
        return;
    }
    if (message) dbgprintf("Error at %s line %d: %s\n", file, int(line), message);
    else dbgprintf("Error at %s line %d\n", file, int(line));
}

// Differs from LM_Phapi::ExceptionThrow in that it initializes the layer before it passes the
// error to the host.
void ExcErrorMsg(u32 code, u16 line, const char* file, const char* message) {
    // Without a host the error can only reach the debug channel.
    if (!LM_Phapi::m_flashapi_p) {
        LM_Phapi::ExceptionThrow(code, line, file, message);
        return;
    }
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    LM_Phapi::m_flashapi_p->ExceptionThrow(code, line, file, message);
}

u16 LM_Phapi::ActiveSocketMaskGet() {
    const u16 m = ActiveDUTMaskGet();
    // Reverses the order of the four bits, as DUT 1 is socket 4: a DUT mask of 0011 gives the
    // socket mask 1100.
    return u16(((m & 1) << 3) | ((m & 2) << 1) | ((m & 4) >> 1) | ((m & 8) >> 3));
}

// Returns true in single-socket mode. The DUT number is bits 8 and 9 plus 1, so a control value of
// 0x4200 gives 3. A null out skips the number.
bool LM_Phapi::ActiveReadDUTGet(u16* out) {
    LazyInit();
    const u16 ctrl = *theLM_Phapi.m_SktModeCtrl_p;
    if (out) *out = u16(((ctrl >> 8) & 3) + 1);
    return (*theLM_Phapi.m_ModeReg_p & 0x200) != 0;
}

bool LM_Phapi::ActiveReadSocketGet(u16* out) {
    u16 n = 0;
    const bool single = ActiveReadDUTGet(&n);
    // DUT 1 to 4 becomes socket 4 to 1, the same reversal as in ActiveSocketMaskGet.
    if (out) *out = u16(5 - n);
    return single;
}

// Puts the mask into bits 12 to 15 and keeps the rest: mask 5 turns 0x0123 into 0x5123.
void LM_Phapi::SetGangSktMode(u16 mask) {
    LazyInit();
    if (mask >= 16) {
        LM_Phapi::ExceptionThrow(39, __LINE__, kFile, nullptr);
        return;
    }
    *theLM_Phapi.m_ModeReg_p &= u16(~0x200);
    const u16 ctrl = *theLM_Phapi.m_SktModeCtrl_p;
    *theLM_Phapi.m_SktModeCtrl_p = u16((ctrl & 0x0FFF) | (mask << 12));
}

void LM_Phapi::SetSingleSktMode(u16 n) {
    LazyInit();
    if (n > 4) {
        LM_Phapi::ExceptionThrow(39, __LINE__, kFile, nullptr);
        return;
    }
    *theLM_Phapi.m_ModeReg_p |= u16(0x200);
    u16 ctrl = u16(*theLM_Phapi.m_SktModeCtrl_p & 0x0CFF);
    // For n = 3 this sets 0x200 as the read number and 0x4000 as the mask, which ActiveReadDUTGet
    // reads back as 3. With n = 0 no socket is selected.
    if (n > 0) ctrl = u16(ctrl | ((n - 1) << 8) | (1u << (12 + n - 1)));
    *theLM_Phapi.m_SktModeCtrl_p = ctrl;
}

// A later failure overwrites the earlier one of the same socket.
void LM_Phapi::SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, u8 socketMask, u64 address) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (socketMask & (1u << s)) theLM_Phapi.m_SktFailStatus[s] = {op, address};
}

// With a socket out of range, op and address keep the caller's values.
void LM_Phapi::SocketFailStatusGet(int socket, AlgorithmTypes::DEV_OP_E& op, u64& address) {
    const char* what = nullptr;
    if (socket < 0) what = "assert failed: nDUT>=0";
    else if (socket >= MAX_SOCKET_NUM) what = "assert failed: nDUT<MAX_SOCKET_NUM";
    if (what) {
        if (m_flashapi_p) m_flashapi_p->ExceptionThrow(32, __LINE__, kFile, what);
        else LM_Phapi::ExceptionThrow(32, __LINE__, kFile, what);
        return;  // never reads outside the table
    }
    op = theLM_Phapi.m_SktFailStatus[socket].op;
    address = theLM_Phapi.m_SktFailStatus[socket].address;
}

// Works without LazyInit because Initialize calls it before m_initialized is set.
void LM_Phapi::SocketFailStatusClear() {
    for (auto& s : theLM_Phapi.m_SktFailStatus) s = {AlgorithmTypes::NO_FAILURE, 0};
}

u16 LM_Phapi::FPGAVerGet() {
    LazyInit();
    return u16(*theLM_Phapi.m_FPGAVerReg_p & 0xFFFF);
}

void LM_Phapi::SetNandLegacyMode(bool on) {
    LazyInit();
    if (on) *theLM_Phapi.m_NandIfReg_p |= u16(0x10);
    else *theLM_Phapi.m_NandIfReg_p &= u16(~0x10);
}

void LM_Phapi::EnableHWByteSwap(bool on) {
    LazyInit();
    if (on) *theLM_Phapi.m_SktModeCtrl_p |= u16(0x800);
    else *theLM_Phapi.m_SktModeCtrl_p &= u16(~0x800);
}

// The meaning of bit 0x2 flips with the byte swap: with swap off, shifting on clears it; with swap
// on, shifting on sets it. Call this after EnableHWByteSwap, which does not adjust the bit.
void LM_Phapi::EnableAddressShift(bool on) {
    LazyInit();
    const bool swap = (*theLM_Phapi.m_SktModeCtrl_p & 0x800) != 0;
    if (on == swap) *theLM_Phapi.m_NandIfReg_p |= u16(0x2);
    else *theLM_Phapi.m_NandIfReg_p &= u16(~0x2);
}

void LM_Phapi::Set32BitAddressShift(int mode) {
    LazyInit();
    *theLM_Phapi.m_NandIfReg_p &= u16(~0x402);
    // Mode 1 sets 0x400, mode 0 sets 0x2, and any other mode leaves both clear. Bit 0x2 is shared
    // with EnableAddressShift, so the later call decides.
    if (mode == 1) *theLM_Phapi.m_NandIfReg_p |= u16(0x400);
    else if (mode == 0) *theLM_Phapi.m_NandIfReg_p |= u16(0x2);
}

void LM_Phapi::SetGNGWSBit(bool on) {
    LazyInit();
    if (on) *theLM_Phapi.m_ModeReg_p |= u16(0x80);
    else *theLM_Phapi.m_ModeReg_p &= u16(~0x80);
}

void LM_Phapi::ScopePinSet(bool on) {
    LazyInit();
    if (on) *theLM_Phapi.m_ScopeReg_p |= u16(0x80);
    else *theLM_Phapi.m_ScopeReg_p &= u16(~0x80);
}

void LM_Phapi::OSC_Control_Q52(bool on, AlgorithmTypes::OSC_FREQ_E code) {
    LazyInit();
    // Switching on clears the off bit, writes the code into bits 16 to 23 and sets the mode bit
    // last; switching off clears the mode bit first.
    if (on) {
        *theLM_Phapi.m_OscOffReg_p &= ~0x80000000u;
        *theLM_Phapi.m_OscFreqReg_p = (*theLM_Phapi.m_OscFreqReg_p & ~0x00FF0000u) | ((u32(code) & 0xFF) << 16);
        *theLM_Phapi.m_ModeReg_p |= u16(0x1000);
    } else {
        *theLM_Phapi.m_ModeReg_p &= u16(~0x1000);
        *theLM_Phapi.m_OscOffReg_p |= 0x80000000u;
    }
}

hw::addr_t LM_Phapi::SingleSktBaseAddrGet() {
    LazyInit();
    return theLM_Phapi.m_SingleSktBase;
}

hw::addr_t LM_Phapi::GangSktBaseAddrGet() {
    LazyInit();
    return theLM_Phapi.m_GangSktBase;
}

u32 LM_Phapi::ClockMS() {
    const u32 now = ose::clock_us();
    // A reading below the last one means the 32-bit counter wrapped, which takes 2^32 us or about
    // 4294967 ms. A reading of 5000 after a wrap gives 5 + 4294967 = 4294972. The function must be
    // called at least once per wrap period to notice it.
    if (now < s_clockLastUs) s_clockWrapMs += 4294967u;
    s_clockLastUs = now;
    return now / 1000 + s_clockWrapMs;
}

// Queue callbacks before the host is registered: they run at the end of Initialize, and one added
// later waits for another Initialize. Beyond ten the callback is dropped with a debug message.
void LM_Phapi::InitCallbackSet(void (*cb)()) {
    if (nNumInitCB < LM_PHAPI_MAX_INIT_CB) InitializeCallBacks[nNumInitCB++] = cb;
    else dbgprintf("LM_Phapi::InitCallbackSet: Max exceeded\n");
}

// ---- free functions ----

u16 ActiveDUTMaskGet() { return LM_Phapi::ActiveDUTMaskGet(); }
u16 ActiveSocketMaskGet() { return LM_Phapi::ActiveSocketMaskGet(); }
void ScopePinSet(bool on) { LM_Phapi::ScopePinSet(on); }
hw::addr_t SingleSktBaseAddrGet() { return LM_Phapi::SingleSktBaseAddrGet(); }
hw::addr_t GangSktBaseAddrGet() { return LM_Phapi::GangSktBaseAddrGet(); }

int SysEvtChk() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    return LM_Phapi::m_flashapi_p ? LM_Phapi::m_flashapi_p->SysEvtChk() : 0;
}

void Post2EvtLog(const char* text) {
    if (!text) return;
    // The text is cut into lines in place, so it works on a copy that includes the terminator.
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    char* line = copy.data();
    for (;;) {
        char* end = std::strchr(line, '\n');
        if (!end) end = std::strchr(line, '\r');
        char* next = nullptr;
        if (end) {
            next = end;
            while (*next == '\n' || *next == '\r') *next++ = 0;
        }
        // Runs of line breaks are zeroed together, so empty lines are not posted.
        if (*line) {
            if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
            if (FlashProgAPI* api = LM_Phapi::m_flashapi_p) {
                std::size_t left = std::strlen(line);
                // Long lines go out in pieces of 85 characters: 200 characters become 85, 85 and
                // 30.
                while (left > 85) {
                    char piece[86];
                    std::memcpy(piece, line, 85);
                    piece[85] = 0;
                    api->EvtLogPost(piece);
                    line += 85;
                    left -= 85;
                }
                api->EvtLogPost(line);
            }
        }
        if (!next) break;
        line = next;
    }
}

// The text is cut to 999 characters, and the return value is the stored length, not the full one.
// All calls share one buffer.
int fc_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);  // bounded to the buffer
    va_end(ap);
    if (LM_Phapi::m_initialized && theLM_Phapi.m_bDbgMsgInEvtLog) Post2EvtLog(buf);
    else dbgprintf("%s", buf);
    return int(std::strlen(buf));
}

void AddMallocInfo(void* p, u32 line, const char* file) {
    auto r = std::make_unique<MALLOC_RECORD>();
    r->ptr = p;
    r->line = line;
    std::snprintf(r->file, sizeof r->file, "%s", file ? file : "");
    MallocInfo.push_back(std::move(r));
}

// Removes the first record with this pointer and does not free the memory. An unknown pointer
// changes nothing.
void RemoveMallocInfo(void* p) {
    for (auto it = MallocInfo.begin(); it != MallocInfo.end(); ++it)
        if ((*it)->ptr == p) {
            MallocInfo.erase(it);
            return;
        }
}

void DumpMallocInfo() {
    dbgprintf("DumpMallocInfo:\n");
    for (auto& r : MallocInfo)
        dbgprintf("MALLOC: p=0x%X, %s line %d\n", unsigned(reinterpret_cast<std::uintptr_t>(r->ptr)), r->file,
                  int(r->line));
}

u32 UserDataImageSizeGet(FlashProgAPI* api, u16 line, const char* file) {
    const char* text = api ? api->JobInfoStrGet(18) : nullptr;
    u64 v = 0;
    bool ok = text && *text;
    // The range check after each digit stops the loop before the 64-bit value can overflow:
    // "4294967295" passes and "4294967296" is rejected.
    for (const char* c = text; ok && *c; ++c) {
        if (*c < '0' || *c > '9') ok = false;
        else if ((v = v * 10 + u64(*c - '0')) > 0xFFFFFFFFull) ok = false;
    }
    if (!ok) {
        ExcErrorMsg(553, line, file, "Missing or invalid user data image size from the host");
        return 0;
    }
    return u32(v);
}

u16 MallocInfoCount() { return u16(MallocInfo.size()); }
// The list keeps ownership: the record is valid until RemoveMallocInfo or TestReset drops it. An
// index past the end gives null.
const MALLOC_RECORD* MallocInfoAt(u16 i) { return i < MallocInfo.size() ? MallocInfo[i].get() : nullptr; }
