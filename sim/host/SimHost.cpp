/*
 * Plays the programming host for an algorithm module: it answers the module's calls from settings,
 * an image and options that a test sets up, and records what the module asked for and reported.
 * Supply and pin calls are stored first and then passed to the callbacks. Failed or switched-off
 * sockets also lose their active bit in the simulated socket-mode control register, which ties
 * verdicts to the gang cycles. Windows given to watchWindow() are summed at once and compared
 * again when the surrounding call() or callVoid() ends.
 */
#include "SimHost.h"

#include <cstdlib>
#include <cstring>

#include "address_map.h"
#include "ose_sim.h"

namespace sim {

Host::Host() { setWorkSpaceSize(0x100000); }

void Host::setWorkSpaceSize(u32 size) {
    m_workSpace.reset();  // taken when the module first asks for it
    m_workSpaceSize = size;
    m_workSpaceTaken = false;
}

Host::~Host() {
    for (auto& [p, size] : m_live) std::free(p);
}

namespace {
// FNV-1a over the window's bytes in four lanes of eight bytes each (the
// lanes' multiplications run side by side), folded into one at the end. Each
// step is a bijection of its lane, so a change of one word always shows.
u64 WindowSum(const u8* begin, const u8* end) {
    constexpr u64 kPrime = 0x100000001B3ull;
    u64 h[4] = {0xCBF29CE484222325ull, 0x84222325CBF29CE4ull, 0x9CE48422CBF22325ull, 0x2325CBF29CE48422ull};
    const u8* p = begin;
    // Whole 32-byte blocks go through the lanes; the last 0 to 31 bytes are folded in singly at
    // the end. A window of 70 bytes takes two rounds here and 6 single steps.
    for (; end - p >= 32; p += 32)
        for (int k = 0; k < 4; ++k) {
            u64 w;
            std::memcpy(&w, p + 8 * k, 8);
            h[k] = (h[k] ^ w) * kPrime;
        }
    for (int k = 1; k < 4; ++k) h[0] = (h[0] ^ h[k]) * kPrime;
    for (; p < end; ++p) h[0] = (h[0] ^ *p) * kPrime;
    return h[0];
}
}  // namespace

void Host::watchWindow(const ImagePageInfo& w) {
    if (!w.beg_data_p || !w.end_data_p || w.end_data_p < w.beg_data_p) return;
    // end_data_p points at the last byte itself, so the range closes one past it; equal begin and
    // end pointers mean a window of one byte.
    const u8* end = w.end_data_p + 1;
    m_watched.push_back({w.beg_data_p, end, WindowSum(w.beg_data_p, end), w.beg_sector});
}

void Host::checkWindows() {
    for (const Watched& w : m_watched) {
        if (WindowSum(w.begin, w.end) == w.sum) continue;
        m_windowErrors.push_back("the module changed the image window of blocks from " + std::to_string(w.firstBlock) +
                                 " (" + std::to_string(w.end - w.begin) + " bytes)");
    }
    m_watched.clear();
}

void Host::setJobInfo(u32 index, std::optional<std::string> text) {
    if (text) m_jobInfo[index] = *text;
    else m_jobInfo.erase(index);
}

void Host::select(u32 kind, u32 block, bool on) {
    Selection& s = selection(kind);
    if (block >= kLowBlocks) {
        s.high[block] = on;
        return;
    }
    // New entries are 0, which leaves those blocks on the kind's default. Setting block 5 first
    // grows the table to 6 entries: 0 to 4 stay unset and 5 becomes 1 (off) or 2 (on).
    if (block >= s.low.size()) s.low.resize(block + 1, 0);
    s.low[block] = u8(1 + on);
}

u64 Host::liveBytes() const {
    u64 n = 0;
    for (auto& [p, size] : m_live) n += size;
    return n;
}

bool Host::logContains(const std::string& needle) const {
    for (auto& l : m_evtLog)
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

std::optional<Host::Verdict> Host::socketVerdict(int socketBit) const {
    for (auto& v : m_verdicts)
        if (v.mask & (1u << socketBit)) return v;
    return std::nullopt;
}

u32 Host::dutState(u32 socket) const {
    auto it = m_dutState.find(socket);
    return it == m_dutState.end() ? 1 : it->second;
}

// ---- FlashProgAPI ----

void Host::VccSet(u16 level, int flag) {
    // The level is stored before onPower runs, so a callback that reads vcc() sees the new value.
    // VppSet and VihSet keep the same order.
    m_vcc = level;
    m_supplyCalls.push_back({'c', level, flag});
    if (onPower) onPower();
}
void Host::VppSet(u16 level, int flag) {
    m_vpp = level;
    m_supplyCalls.push_back({'p', level, flag});
    if (onPower) onPower();
}
void Host::VihSet(u16 level, int flag) {
    m_vih = level;
    m_supplyCalls.push_back({'h', level, flag});
    if (onPower) onPower();
}

void Host::PinSet(u32 pin, u32 level, u32 arg3, u32 arg4) {
    m_pinCalls.push_back({pin, level, arg3, arg4});
    if (onPin) onPin(pin, level);
}

int Host::SysEvtChk() {
    ++m_polls;
    return (m_stopAt && m_polls >= m_stopAt) ? 1 : 0;
}

void Host::PinModeSet(u32 pin, u32 mode, u32 flag) { m_pinModeCalls.push_back({pin, mode, flag}); }

void Host::DelayLong(u32 count) {
    m_delayedUs += count;
    ose::VirtualClock::instance().advanceUs(count);
}
void Host::Delay(u32 count) {
    m_delayedUs += count;
    ose::VirtualClock::instance().advanceUs(count);
}

hw::addr_t Host::DevBaseAddrGet() { return amap::kDevBase; }
hw::addr_t Host::GangSktBaseAddrGet() { return amap::kGangPort; }
hw::addr_t Host::CmpDataAddrGet() { return amap::kCmpDataReg; }
hw::addr_t Host::CmpMaskAddrGet() { return amap::kCmpMaskReg; }
hw::addr_t Host::SingleSktBaseAddrGet() { return amap::kSingleSktPort; }

const char* Host::JobInfoStrGet(u32 index) {
    auto it = m_jobInfo.find(index);
    // Points into the stored string, so it holds only until setJobInfo() changes or removes that
    // entry.
    return it == m_jobInfo.end() ? nullptr : it->second.c_str();
}

u32 Host::JobOptionGet(u32 index) {
    auto it = m_jobOptions.find(index);
    return it == m_jobOptions.end() ? 0 : it->second;
}

void Host::PinSetup(u32 count, u32 pin0, u32 pin1, u32 pin2, u32 pin3) {
    m_pinSetupCalls.push_back({count, {pin0, pin1, pin2, pin3}});
}

int Host::SocketFailSet(AlgorithmTypes::DEV_OP_E op, u32 socketMask, u64 address, u32 value) {
    m_verdicts.push_back({op, socketMask, address, value});
    // A failed socket leaves the job: its active bit in socket-mode control is cleared.
    u16 ctrl = hw::read<u16>(amap::kSktModeCtrl);
    // Bit n of the mask belongs to control bit 12 + n and to socket number 4 - n. Mask 0x1 clears
    // 0x1000 here and puts socket 4 in state 4 below.
    ctrl = u16(ctrl & ~((socketMask & 0xF) << 12));
    hw::write<u16>(amap::kSktModeCtrl, ctrl);
    for (int n = 0; n < MAX_SOCKET_NUM; ++n)
        if (socketMask & (1u << n)) m_dutState[u32(4 - n)] = 4;
    return (ctrl & 0xF000) ? 1 : 0;
}

void Host::BlockEnableSet(u32 kind, u32 block, int on) {
    // The change shows in BlockEnableGet() at once; the commit only counts itself and clears the
    // pending mark.
    select(kind, block, on != 0);
    m_uncommitted = true;
}

void Host::BlockEnableCommit() {
    ++m_commits;
    m_uncommitted = false;
}

void Host::HWSettingSet(u32 value) { m_hwSetting = value; }

void* Host::MemAlloc(u32 size) {
    ++m_allocs;
    // The count goes up before this test, for refused calls too. After 5 calls, failAllocAt(1)
    // stores 6, so the next call is the one refused.
    if (m_failAllocAt && m_allocs == m_failAllocAt) return nullptr;
    // malloc(0) may return null, which would look like a failure, so one byte is taken while size
    // 0 is recorded.
    void* p = std::malloc(size ? size : 1);
    if (p) m_live[p] = size;
    return p;
}

void Host::MemFree(void* p) {
    if (!p) return;
    auto it = m_live.find(p);
    if (it == m_live.end()) {
        char t[64];
        std::snprintf(t, sizeof t, "MemFree of unknown or freed pointer %p", p);
        m_memErrors.emplace_back(t);
        return;
    }
    m_live.erase(it);
    std::free(p);
}

int Host::SFValueGet(const char* name, u32* value) {
    m_queries.emplace_back(name ? name : "");
    if (!name) return 0;
    auto it = m_settings.find(name);
    if (it == m_settings.end()) return 0;
    // Only a number answers here; a text or byte setting gives 0 and leaves *value as it was.
    if (auto v = std::get_if<u32>(&it->second)) {
        if (value) *value = *v;
        return 1;
    }
    return 0;
}

// Hands out a copy made with MemAlloc(), so the module must give it back through MemFree(), and a
// refusal set by failAllocAt() strikes here too. Text carries its closing zero, so "AB" gives 3
// bytes; a number gives 4 bytes in the machine's own order.
int Host::SFDataGet(const char* name, void** data) {
    m_queries.emplace_back(name ? name : "");
    if (!name) return 0;
    auto it = m_settings.find(name);
    if (it == m_settings.end()) return 0;
    Bytes bytes;
    if (auto s = std::get_if<std::string>(&it->second)) {
        bytes.assign(s->begin(), s->end());
        bytes.push_back(0);
    } else if (auto b = std::get_if<Bytes>(&it->second)) {
        bytes = *b;
    } else {
        u32 v = std::get<u32>(it->second);
        bytes.resize(4);
        std::memcpy(bytes.data(), &v, 4);
    }
    // The answer is the number of bytes supplied (at least 1: an empty
    // setting gives one byte 0xFF).
    if (bytes.empty()) bytes.push_back(0xFF);
    void* p = MemAlloc(u32(bytes.size()));
    if (!p) return 0;
    std::memcpy(p, bytes.data(), bytes.size());
    if (data) *data = p;
    else MemFree(p);
    return int(bytes.size());
}

void Host::EvtLogPost(const char* line) { m_evtLog.emplace_back(line ? line : ""); }

int Host::PinValidChk(u32 pin) { return (m_validPins.empty() || m_validPins.count(pin)) ? 1 : 0; }

void Host::ExceptionThrow(u32 code, u32 line, const char* file, const char* message) {
    // Recorded before the throw, because call() and callVoid() swallow the exception and its
    // details would be lost with it.
    m_errors.push_back({code, line, file ? file : "", message ? message : ""});
    throw HostError(code, line, file ? file : "", message ? message : "");
}

void Host::DutStateSet(u32 state, u32 socket) {
    m_dutState[socket] = state;
    if (socket < 1 || socket > 4 || (state != 1 && state != 4)) return;
    // Switched off, the socket leaves the gang cycles (its active bit in
    // socket-mode control); switched on again it takes part, unless it failed.
    const u32 socketBit = 4 - socket;
    // A socket with a verdict against it stays out of the cycles, although its recorded state is
    // already 1 again.
    if (state == 1)
        for (const Verdict& v : m_verdicts)
            if (v.mask & (1u << socketBit)) return;
    u16 ctrl = hw::read<u16>(amap::kSktModeCtrl);
    const u16 active = u16(1u << (12 + socketBit));
    ctrl = state == 4 ? u16(ctrl & ~active) : u16(ctrl | active);
    hw::write<u16>(amap::kSktModeCtrl, ctrl);
}

OP_INFO* Host::OpInfoGet() { return &m_opInfo; }

u32 Host::DutStateGet(u32 socket) { return dutState(socket) == 1 ? 1 : 0; }

u32 Host::WorkSpaceGet(u8** space) {
    if (!m_workSpaceTaken) {
        // Set before the allocation, so a failed one isn't tried again: later calls give a null
        // pointer and size 0.
        m_workSpaceTaken = true;
        // calloc: a large zeroed block comes fresh from the system, untouched.
        m_workSpace.reset(static_cast<u8*>(std::calloc(m_workSpaceSize ? m_workSpaceSize : 1, 1)));
        if (!m_workSpace) m_workSpaceSize = 0;
    }
    if (space) *space = m_workSpace.get();
    return m_workSpaceSize;
}

u32 Host::ImageBufGet(u64 offset, u8** data, u32 length) {
    const std::span<const u8> view = image();
    // An offset past the end gives 0 instead of a wrapped difference. In a 0x100-byte image,
    // offset 0xF0 with length 0x20 gives n = 0x10.
    u64 avail = offset < view.size() ? view.size() - offset : 0;
    u32 n = u32(avail < length ? avail : length);
    if (!data) return n;
    // The caller's pointer picks the mode: a non-null one is a buffer to copy into, a null one is
    // replaced by a pointer straight into the image, which the caller must not free.
    if (*data) {
        if (n) std::memcpy(*data, view.data() + offset, n);
    } else {
        // The module reads a host buffer only.
        *data = n ? const_cast<u8*>(view.data()) + offset : nullptr;
    }
    return n;
}

void Host::ReadPhaseSet(u32 phase) { m_readPhase = phase; }

hw::addr_t Host::HWRegAddrGet(u32 index) { return amap::hostRegAddr(index); }

void Host::ModeFlagSet(u32 flag) { m_modeFlag = flag; }

void Host::DevPowerSet(u32 on) {
    m_devPower = on;
    if (onPower) onPower();
}

u32 Host::JobTypeGet() { return m_jobType; }

int Host::MassStorageCtrl(u32 op, u64* a, u64* b, u64* c) { return massStorage ? massStorage(op, a, b, c) : 0; }

}  // namespace sim
