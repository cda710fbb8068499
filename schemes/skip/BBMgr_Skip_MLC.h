// "Skip Bad Blocks for MLC" and "Skip bad blocks MLC2" / "MLC4" / "MLC5": the
// skip layout, with fixed pages of logical block 0 left erased on every socket.
#pragma once
#include <algorithm>
#include <iterator>

#include "BadBlockMgr.h"
#include "dbg.h"

// Rule: kFile (the file text its raises name), kDtor (the destructor trace)
// and kPages (the pages of logical block 0 that get no data).
template <class Rule>
class BBMgr_SkipReservedPages : public BadBlockMgr {
public:
    explicit BBMgr_SkipReservedPages(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_SkipReservedPages>(p); }

    void BlockNumTranslate(UL block, UL* phys) override { BlockNumTranslate(block, phys, 0); }  // 2
    UL NumBlocksProgGet() override { return SkipBlocksProg(); }                                 // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                               // 4
    // 7: a reserved page of logical block 0 gets no data on any socket, so it
    // stays erased wherever that block lands; reads still fetch it (slot 8).
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override {
        BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
        mode = DATA_MODE_GANG;
        if (block == 0 && std::find(std::begin(Rule::kPages), std::end(Rule::kPages), page) != std::end(Rule::kPages))
            for (int n = 0; n < MAX_SOCKET_NUM; ++n) buf[n] = nullptr;
    }
    ~BBMgr_SkipReservedPages() override { dbgprintf("%s", Rule::kDtor); }  // 44
    // 45: the skip translation from `from`; beyond the device on any socket raises 40.
    virtual void BlockNumTranslate(UL block, UL* phys, UL from) {
        SkipTranslateChecked(block, phys, from, __LINE__, Rule::kFile);
    }
};

struct BBMgr_Skip_MLC_Rule {
    static constexpr const char* kFile = "..\\BBMgr_Skip_MLC";
    static constexpr const char* kDtor = "BBMgr_Skip_MLC: dtor\n";
    static constexpr UL kPages[] = {2, 3, 4, 5, 126, 127};
};
struct BBMgr_Skip_MLC2_Rule {
    static constexpr const char* kFile = "..\\BBMgr_Skip_MLC2";
    static constexpr const char* kDtor = "BBMgr_Skip_MLC2: dtor\n";
    static constexpr UL kPages[] = {4, 5, 6, 7, 8, 9, 126, 127};
};
struct BBMgr_Skip_MLC4_Rule : BBMgr_Skip_MLC2_Rule {
    static constexpr const char* kFile = "..\\BBMgr_Skip_MLC4";
    static constexpr const char* kDtor = "BBMgr_Skip_MLC4: dtor\n";
};
struct BBMgr_Skip_MLC5_Rule : BBMgr_Skip_MLC2_Rule {
    static constexpr const char* kFile = "..\\BBMgr_Skip_MLC5";
    static constexpr const char* kDtor = "BBMgr_Skip_MLC5: dtor\n";
};

using BBMgr_Skip_MLC = BBMgr_SkipReservedPages<BBMgr_Skip_MLC_Rule>;
using BBMgr_Skip_MLC2 = BBMgr_SkipReservedPages<BBMgr_Skip_MLC2_Rule>;
using BBMgr_Skip_MLC4 = BBMgr_SkipReservedPages<BBMgr_Skip_MLC4_Rule>;
using BBMgr_Skip_MLC5 = BBMgr_SkipReservedPages<BBMgr_Skip_MLC5_Rule>;
