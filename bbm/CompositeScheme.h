// What the composite schemes share: inner schemes built by identifier through
// the registry and owned by the composite, a host view that shifts an inner
// scheme's block selection to the blocks of its area, and the forwarding of
// calls to an inner scheme serving a block range.
#pragma once
#include <memory>

#include "BadBlockMgr.h"

// The host as an inner scheme serving blocks from `base` on sees it: its block
// selection (inner numbers) lands on the outer blocks base + n; every other
// call goes to the host unchanged.
class ShiftedHostView final : public FlashProgAPI {
public:
    void Attach(FlashProgAPI* host, UL base) { m_host = host, m_base = base; }
    FlashProgAPI* host() const { return m_host; }

    void VccSet(u16 level, int flag) override { m_host->VccSet(level, flag); }
    void VppSet(u16 level, int flag) override { m_host->VppSet(level, flag); }
    void VihSet(u16 level, int flag) override { m_host->VihSet(level, flag); }
    void PinSet(u32 pin, u32 level, u32 a3, u32 a4) override { m_host->PinSet(pin, level, a3, a4); }
    int SysEvtChk() override { return m_host->SysEvtChk(); }
    void PinModeSet(u32 pin, u32 mode, u32 flag) override { m_host->PinModeSet(pin, mode, flag); }
    void DelayLong(u32 count) override { m_host->DelayLong(count); }
    void Delay(u32 count) override { m_host->Delay(count); }
    hw::addr_t DevBaseAddrGet() override { return m_host->DevBaseAddrGet(); }
    hw::addr_t GangSktBaseAddrGet() override { return m_host->GangSktBaseAddrGet(); }
    hw::addr_t CmpDataAddrGet() override { return m_host->CmpDataAddrGet(); }
    hw::addr_t CmpMaskAddrGet() override { return m_host->CmpMaskAddrGet(); }
    const char* JobInfoStrGet(u32 index) override { return m_host->JobInfoStrGet(index); }
    u32 JobOptionGet(u32 index) override { return m_host->JobOptionGet(index); }
    hw::addr_t SingleSktBaseAddrGet() override { return m_host->SingleSktBaseAddrGet(); }
    void PinSetup(u32 count, u32 p0, u32 p1, u32 p2, u32 p3) override { m_host->PinSetup(count, p0, p1, p2, p3); }
    int SocketFailSet(AlgorithmTypes::DEV_OP_E op, u32 mask, u64 address, u32 value) override {
        return m_host->SocketFailSet(op, mask, address, value);
    }
    int BlockEnableGet(u32 kind, u32 block) override { return m_host->BlockEnableGet(kind, block + m_base); }
    void BlockEnableSet(u32 kind, u32 block, int on) override { m_host->BlockEnableSet(kind, block + m_base, on); }
    void HWSettingSet(u32 value) override { m_host->HWSettingSet(value); }
    void* MemAlloc(u32 size) override { return m_host->MemAlloc(size); }
    void MemFree(void* p) override { m_host->MemFree(p); }
    int SFValueGet(const char* name, u32* value) override { return m_host->SFValueGet(name, value); }
    int SFDataGet(const char* name, void** data) override { return m_host->SFDataGet(name, data); }
    void EvtLogPost(const char* line) override { m_host->EvtLogPost(line); }
    int PinValidChk(u32 pin) override { return m_host->PinValidChk(pin); }
    void ExceptionThrow(u32 code, u32 line, const char* file, const char* message) override {
        m_host->ExceptionThrow(code, line, file, message);
    }
    void DutStateSet(u32 state, u32 socket) override { m_host->DutStateSet(state, socket); }
    OP_INFO* OpInfoGet() override { return m_host->OpInfoGet(); }
    u32 DutStateGet(u32 socket) override { return m_host->DutStateGet(socket); }
    u32 WorkSpaceGet(u8** space) override { return m_host->WorkSpaceGet(space); }
    u32 ImageBufGet(u64 offset, u8** data, u32 length) override { return m_host->ImageBufGet(offset, data, length); }
    void ReadPhaseSet(u32 phase) override { m_host->ReadPhaseSet(phase); }
    hw::addr_t HWRegAddrGet(u32 index) override { return m_host->HWRegAddrGet(index); }
    void ModeFlagSet(u32 flag) override { m_host->ModeFlagSet(flag); }
    void DevPowerSet(u32 on) override { m_host->DevPowerSet(on); }
    void BlockEnableCommit() override { m_host->BlockEnableCommit(); }
    u32 JobTypeGet() override { return m_host->JobTypeGet(); }
    int MassStorageCtrl(u32 op, u64* a, u64* b, u64* c) override { return m_host->MassStorageCtrl(op, a, b, c); }

private:
    FlashProgAPI* m_host = nullptr;
    UL m_base = 0;
};

// An inner scheme of a composite: destroyed with BadBlockMgr::DeleteObj,
// which returns the newest slot of the fixed buffer.
struct InnerSchemeDelete {
    void operator()(BadBlockMgr* p) const { p->DeleteObj(); }
};
using InnerSchemePtr = std::unique_ptr<BadBlockMgr, InnerSchemeDelete>;

// The inner schemes of one composite, held in the order they were built and
// destroyed newest first, so that each one returns its own slot.
namespace composite {
BadBlockMgr* BuildById(BadBlockMgr& outer, BadBlockMgr::BB_SCHEME_PARAMS* params, int id, const char* file);
}

template <int Count>
class InnerSchemes {
public:
    InnerSchemes() = default;
    InnerSchemes(const InnerSchemes&) = delete;
    InnerSchemes& operator=(const InnerSchemes&) = delete;
    ~InnerSchemes() { Clear(); }

    BadBlockMgr* operator[](int i) const { return m_slot[i].get(); }
    // Keeps `p` as inner scheme i (built after those held).
    void Hold(int i, BadBlockMgr* p) {
        m_slot[i].reset(p);
        if (p) m_order[m_built++] = i;
    }
    void Clear() {
        while (m_built > 0) m_slot[m_order[--m_built]].reset();
    }

    // Builds scheme `id` as inner scheme i unless it is held already.
    void BuildMissing(BadBlockMgr& outer, int i, BadBlockMgr::BB_SCHEME_PARAMS params, int id, const char* file) {
        if (!m_slot[i]) Hold(i, composite::BuildById(outer, &params, id, file));
    }
    // Initialize and NewImageDataNotify of inner scheme i; 553 `notBuilt` without it.
    void Start(BadBlockMgr& outer, int i, US line, const char* file, const char* notBuilt) {
        BadBlockMgr* p = m_slot[i].get();
        if (!p) return outer.Raise(553, line, file, notBuilt);
        p->Initialize();
        p->NewImageDataNotify();
    }
    // The new-device notice to each inner scheme, in index order.
    void NewDevicesNotify() {
        for (auto& p : m_slot)
            if (p) p->NewDevicesNotify();
    }
    // After the composite's own checks (`first`): each inner scheme's map
    // build in index order, up to the first non-zero result.
    int BadBlocksReadNotify(int first) {
        for (auto& p : m_slot)
            if (first == 0 && p) first = p->BadBlocksReadNotify();
        return first;
    }

private:
    InnerSchemePtr m_slot[Count];
    int m_order[Count] = {};
    int m_built = 0;
};

namespace composite {

// Builds the registered scheme `id` with `params` for the composite `outer`
// (its raises carry `file`): an unknown id raises 553 "Unsupported  ID=0x..",
// a scheme without a name or not constructed 553 "Error, BBM not contructed";
// the event log gets "Bad blocking scheme = " and the scheme's name.
BadBlockMgr* BuildById(BadBlockMgr& outer, BadBlockMgr::BB_SCHEME_PARAMS* params, int id, const char* file);

// The composite's own thirteen parameter words, with the device and image
// blocks less `less` and the host given as `api`.
BadBlockMgr::BB_SCHEME_PARAMS OwnParams(const BadBlockMgr& outer, UL less, FlashProgAPI* api);

// Translation of outer block `block` by the inner scheme whose block 0 is
// outer block `base`: the inner result shifted back by `base`.
void TranslateShifted(BadBlockMgr& inner, UL innerBlock, UL base, UL* phys);

// Selects the outer blocks x and x + 1 (the FlashFX map copies) for
// programming and commits the selection.
void SelectMapBlocks(FlashProgAPI* api, UL x);

// Page 0 of a FlashFX map block from the inner scheme `fx` (its block
// `innerBlock`), with the map signature over spare bytes 0 to 7.
void MapPageGet(const BadBlockMgr& outer, BadBlockMgr& fx, UL innerBlock, BadBlockMgr::DATA_MODE_E& mode, UC** buf,
                ImagePageInfo& impi);

// The eight spare bytes the FlashFX map pages carry at the start of their
// spare area (most significant byte of each word first).
void PutMapSignature(const BadBlockMgr& outer, UC** buf);

// The 2048-byte page test of the composites: 553 "Only 2048 page devices
// supportted by this BBM now" otherwise.
bool Only2048(BadBlockMgr& outer, US line, const char* file);

}  // namespace composite
