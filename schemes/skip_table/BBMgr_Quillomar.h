// The "Quillomar2" schemes: one class template over the layout's rules
// (QuillomarLayout.h); each scheme is its instance, with its own file name,
// destructor trace and registry entry.
#pragma once
#include "BBMgr_Skip.h"
#include "QuillomarLayout.h"
#include "dbg.h"

template <const quillomar::Rules& R>
class BBMgr_Quillomar : public BBMgr_Skip {
public:
    BBMgr_Quillomar(BBM_CTOR_PARAMS) : BBMgr_Skip(BBM_CTOR_ARGS), m_Layout(*this, R) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Quillomar>(p); }

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override { m_Layout.Initialize(); }                                             // 1
    void BlockNumTranslate(UL block, UL* phys) override { m_Layout.BlockNumTranslate(block, phys); }  // 2
    UL NumBlocksProgGet() override { return m_dev_blocks; }                                           // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                                     // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override {
        m_Layout.PageDataGet(block, page, mode, buf, impi);
    }                                                                              // 7
    void NewDevicesNotify() override { m_Layout.NewDevicesNotify(); }              // 11
    int BadBlocksReadNotify() override { return m_Layout.BadBlocksReadNotify(); }  // 12
    ~BBMgr_Quillomar() override {                                                  // 44
        dbgprintf("%s", R.trace);
        m_Layout.Release();
    }

    quillomar::MgmtLayout m_Layout;
};

namespace quillomar {
extern const Rules kQuillomar2, kQuillomar2_1;
}  // namespace quillomar
