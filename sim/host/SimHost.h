// The simulated host: a FlashProgAPI over settings, an image and the simulated
// board, recording everything the algorithm tells it.
#pragma once
#include <array>
#include <functional>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "FlashProgAPI.h"
#include "ImagePageInfo.h"

namespace sim {

class Host : public FlashProgAPI {
public:
    Host();
    ~Host() override;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // ---- job set-up ----
    using Bytes = std::vector<u8>;
    using Setting = std::variant<u32, std::string, Bytes>;
    void setValue(const std::string& name, u32 value) { m_settings[name] = value; }
    void setString(const std::string& name, const std::string& text) { m_settings[name] = text; }
    void setData(const std::string& name, Bytes data) { m_settings[name] = std::move(data); }
    void removeSetting(const std::string& name) { m_settings.erase(name); }
    void clearSettings() { m_settings.clear(); }
    // The settings as set (a job's settings as a test sets them up).
    const std::map<std::string, Setting>& settings() const { return m_settings; }
    // Names asked for through SFValueGet / SFDataGet, in order.
    const std::vector<std::string>& settingQueries() const { return m_queries; }

    void setJobInfo(u32 index, std::optional<std::string> text);
    void setJobOption(u32 index, u32 value) { m_jobOptions[index] = value; }
    void setJobType(u32 type) { m_jobType = type; }
    void setStep(u32 step) { m_opInfo.step = step; }

    void setImage(Bytes image) {
        m_image = std::move(image);
        m_view = m_image;
        m_viewReady = nullptr;
    }
    // An image the caller keeps (a mapped file, say) for as long as the host
    // uses it; ready (if given) runs once, before the host first reads the
    // image or hands out a pointer into it.
    void setImageView(std::span<const u8> image, std::function<void()> ready = nullptr) {
        m_image.clear();
        m_view = image;
        m_viewReady = std::move(ready);
    }
    std::span<const u8> image() const {
        if (m_viewReady) std::exchange(m_viewReady, nullptr)();
        return m_view;
    }
    // The work space starts zeroed; it is taken when the module first asks
    // for it, and its pages take memory only once used.
    void setWorkSpaceSize(u32 size);

    // Block selection per kind (0 erase, 1 program/verify/read/blank check, 2 OTP protect).
    // Unlisted blocks follow the kind's default (selected unless set otherwise).
    void selectDefault(u32 kind, bool on) { selection(kind).byDefault = on; }
    void select(u32 kind, u32 block, bool on);
    bool selected(u32 kind, u32 block) const {  // asked for every block: inline
        if (kind < m_kinds.size()) return m_kinds[kind].selects(block);
        auto k = m_otherKinds.find(kind);
        return k == m_otherKinds.end() || k->second.selects(block);
    }
    u32 commits() const { return m_commits; }
    bool uncommittedSets() const { return m_uncommitted; }

    // Stop request: SysEvtChk answers non-zero from its n-th call on (0 = never).
    void stopAtPoll(u64 n) { m_stopAt = n; }
    u64 polls() const { return m_polls; }

    // Valid pins for PinValidChk (empty = every pin is valid).
    void setValidPins(std::set<u32> pins) { m_validPins = std::move(pins); }

    // Memory: the n-th MemAlloc from now (1 = the next) fails; 0 = none.
    void failAllocAt(u64 n) { m_failAllocAt = n ? m_allocs + n : 0; }
    size_t liveAllocations() const { return m_live.size(); }
    u64 liveBytes() const;
    const std::vector<std::string>& memoryErrors() const { return m_memErrors; }

    // Mass-storage control, for the accelerated road (answers 0 by default).
    std::function<int(u32, u64*, u64*, u64*)> massStorage;
    // Called on every supply or power change (for the board's part models).
    std::function<void()> onPower;
    // Called on every PinSet (the board's chip enable in the standard pin mode).
    std::function<void(u32 pin, u32 level)> onPin;

    // ---- what the algorithm told the host ----
    struct Error {
        u32 code;
        u32 line;
        std::string file;
        std::string message;
    };
    struct Verdict {
        AlgorithmTypes::DEV_OP_E op;
        u32 mask;
        u64 address;
        u32 value;
    };
    const std::vector<std::string>& eventLog() const { return m_evtLog; }
    void clearEventLog() { m_evtLog.clear(); }
    bool logContains(const std::string& needle) const;
    const std::vector<Error>& errors() const { return m_errors; }
    const std::vector<Verdict>& verdicts() const { return m_verdicts; }
    // The first verdict per socket bit, if any.
    std::optional<Verdict> socketVerdict(int socketBit) const;
    void clearVerdicts() { m_verdicts.clear(); }

    u16 vcc() const { return m_vcc; }
    u16 vpp() const { return m_vpp; }
    u16 vih() const { return m_vih; }
    u32 devPower() const { return m_devPower; }
    struct SupplyCall {
        char which;
        u16 level;
        int flag;
    };
    const std::vector<SupplyCall>& supplyCalls() const { return m_supplyCalls; }
    struct PinCall {
        u32 pin, level, a3, a4;
    };
    const std::vector<PinCall>& pinCalls() const { return m_pinCalls; }
    struct PinModeCall {
        u32 pin, mode, flag;
    };
    const std::vector<PinModeCall>& pinModeCalls() const { return m_pinModeCalls; }
    struct PinSetupCall {
        u32 count;
        std::array<u32, 4> pins;
    };
    const std::vector<PinSetupCall>& pinSetupCalls() const { return m_pinSetupCalls; }
    u32 dutState(u32 socket) const;
    u32 readPhase() const { return m_readPhase; }
    u32 modeFlag() const { return m_modeFlag; }
    u32 hwSetting() const { return m_hwSetting; }
    u64 delayedUs() const { return m_delayedUs; }

    // Image windows the host hands to the module to read (program, verify):
    // the module never changes one. The host keeps a checksum of each window
    // handed out and checks it when the call it was handed to ends.
    void watchWindow(const ImagePageInfo& w);
    // Checks and forgets the windows handed out; each one the module changed
    // is an error of the run, recorded in windowErrors().
    void checkWindows();
    const std::vector<std::string>& windowErrors() const { return m_windowErrors; }

    // Runs one host call as the host's operation wrapper does: a raised error
    // ends it. Returns the call's result, or nullopt when it raised. The
    // windows handed out for the call are checked when it ends.
    template <class F>
    auto call(F&& f) -> std::optional<decltype(f())> {
        const WindowCheck check{*this};
        try {
            return f();
        } catch (const HostError&) {
            return std::nullopt;
        }
    }
    template <class F>
    bool callVoid(F&& f) {
        const WindowCheck check{*this};
        try {
            f();
            return true;
        } catch (const HostError&) {
            return false;
        }
    }

    // ---- FlashProgAPI ----
    void VccSet(u16 level, int flag) override;
    void VppSet(u16 level, int flag) override;
    void VihSet(u16 level, int flag) override;
    void PinSet(u32 pin, u32 level, u32 arg3, u32 arg4) override;
    int SysEvtChk() override;
    void PinModeSet(u32 pin, u32 mode, u32 flag) override;
    void DelayLong(u32 count) override;
    void Delay(u32 count) override;
    hw::addr_t DevBaseAddrGet() override;
    hw::addr_t GangSktBaseAddrGet() override;
    hw::addr_t CmpDataAddrGet() override;
    hw::addr_t CmpMaskAddrGet() override;
    const char* JobInfoStrGet(u32 index) override;
    u32 JobOptionGet(u32 index) override;
    hw::addr_t SingleSktBaseAddrGet() override;
    void PinSetup(u32 count, u32 pin0, u32 pin1, u32 pin2, u32 pin3) override;
    int SocketFailSet(AlgorithmTypes::DEV_OP_E op, u32 socketMask, u64 address, u32 value) override;
    int BlockEnableGet(u32 kind, u32 block) override { return selected(kind, block) ? 1 : 0; }
    void BlockEnableSet(u32 kind, u32 block, int on) override;
    void HWSettingSet(u32 value) override;
    void* MemAlloc(u32 size) override;
    void MemFree(void* p) override;
    int SFValueGet(const char* name, u32* value) override;
    int SFDataGet(const char* name, void** data) override;
    void EvtLogPost(const char* line) override;
    int PinValidChk(u32 pin) override;
    void ExceptionThrow(u32 code, u32 line, const char* file, const char* message) override;
    void DutStateSet(u32 state, u32 socket) override;
    OP_INFO* OpInfoGet() override;
    u32 DutStateGet(u32 socket) override;
    u32 WorkSpaceGet(u8** space) override;
    u32 ImageBufGet(u64 offset, u8** data, u32 length) override;
    void ReadPhaseSet(u32 phase) override;
    hw::addr_t HWRegAddrGet(u32 index) override;
    void ModeFlagSet(u32 flag) override;
    void DevPowerSet(u32 on) override;
    void BlockEnableCommit() override;
    u32 JobTypeGet() override;
    int MassStorageCtrl(u32 op, u64* a, u64* b, u64* c) override;

private:
    struct WindowCheck {
        Host& host;
        ~WindowCheck() { host.checkWindows(); }
    };
    struct Watched {
        const u8* begin;
        const u8* end;  // one past the last byte
        u64 sum;
        u32 firstBlock;
    };
    std::vector<Watched> m_watched;
    std::vector<std::string> m_windowErrors;

    std::map<std::string, Setting> m_settings;
    std::vector<std::string> m_queries;
    std::map<u32, std::string> m_jobInfo;
    std::map<u32, u32> m_jobOptions;
    u32 m_jobType = 1;
    OP_INFO m_opInfo{};
    Bytes m_image;
    std::span<const u8> m_view;
    mutable std::function<void()> m_viewReady;
    struct FreeSpace {
        void operator()(u8* p) const { std::free(p); }
    };
    std::unique_ptr<u8, FreeSpace> m_workSpace;
    u32 m_workSpaceSize = 0;
    bool m_workSpaceTaken = false;  // asked for since the size was set (a failed allocation stays failed)

    // Per kind, the blocks set: the low ones in a table (0 unset, else 1 + on;
    // asked for every block), the others in a map; and the kind's default.
    // The kinds the algorithm asks for (0 .. 2) are at hand, others in a map.
    static constexpr u32 kLowBlocks = 1u << 16;  // above the part's blocks and OTP sectors
    struct Selection {
        std::vector<u8> low;
        std::map<u32, bool> high;
        bool byDefault = true;
        bool selects(u32 block) const {
            if (block < low.size() && low[block]) return low[block] == 2;
            if (block >= kLowBlocks)
                if (auto b = high.find(block); b != high.end()) return b->second;
            return byDefault;
        }
    };
    std::array<Selection, 3> m_kinds;
    std::map<u32, Selection> m_otherKinds;
    Selection& selection(u32 kind) { return kind < m_kinds.size() ? m_kinds[kind] : m_otherKinds[kind]; }
    u32 m_commits = 0;
    bool m_uncommitted = false;

    u64 m_stopAt = 0, m_polls = 0;
    std::set<u32> m_validPins;

    u64 m_allocs = 0, m_failAllocAt = 0;
    std::map<void*, u32> m_live;
    std::vector<std::string> m_memErrors;

    std::vector<std::string> m_evtLog;
    std::vector<Error> m_errors;
    std::vector<Verdict> m_verdicts;

    u16 m_vcc = 0, m_vpp = 0, m_vih = 0;
    u32 m_devPower = 0;
    std::vector<SupplyCall> m_supplyCalls;
    std::vector<PinCall> m_pinCalls;
    std::vector<PinModeCall> m_pinModeCalls;
    std::vector<PinSetupCall> m_pinSetupCalls;
    std::map<u32, u32> m_dutState;
    u32 m_readPhase = 0, m_modeFlag = 0, m_hwSetting = 0;
    u64 m_delayedUs = 0;
};

}  // namespace sim
