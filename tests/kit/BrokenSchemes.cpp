/*
 * Registers bad-block schemes that each break one rule of a correct layout, plus two that leave a
 * socket without a physical block. They all derive from BBMgr_Skip: an override lets the base
 * class answer first, or passes it changed arguments, and then spoils the result for chosen
 * blocks, pages or sockets. The template argument F is both the registered identifier and the
 * switch that selects the fault, so one class body serves several schemes.
 */
#include "BrokenSchemes.h"

#include "BBMgr_Skip.h"
#include "LM_Phapi.h"
#include "address_map.h"
#include "hw_reg.h"

namespace {

template <UL F>
class Broken : public BBMgr_Skip {
public:
    explicit Broken(BBM_CTOR_PARAMS) : BBMgr_Skip(BBM_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<Broken<F>>(p); }
    using BBMgr_Skip::BlockNumTranslate;

    void BlockNumTranslate(UL block, UL* phys) override {
        BBMgr_Skip::BlockNumTranslate(F == broken::DuplicatesBlock && block == 5 ? 4 : block, phys);
        // Socket 1 gets the image block number untranslated, so it lands on a bad block wherever
        // that part has one at this number.
        if (F == broken::WritesBadBlock || F == broken::WritesTableOnBadBlock) phys[1] = block;
        // Image block 6 goes to physical block 7 on socket 3, where image block 7 lands too if
        // nothing shifts it. PageDataGet withholds all but page 0, so only that page is written
        // twice.
        if (F == broken::WritesPageTwice && block == 6) phys[3] = 7;
    }
    // The comparison counts as 1 for this fault and 0 otherwise, so just the last block goes
    // missing.
    UL NumBlocksProgGet() override { return BBMgr_Skip::NumBlocksProgGet() - (F == broken::LeavesBlockUnwritten); }
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override {
        BBMgr_Skip::PageDataGet(block, page, mode, buf, impi);
        if (F == broken::DropsBlock && block == 3) buf[0] = nullptr;
        if (F == broken::WrongPageData && block == 1 && page == 1) BBMgr_Skip::PageDataGet(block, 2, mode, buf, impi);
        if (F == broken::WritesPageTwice && block == 6 && page > 0) {
            mode = DATA_MODE_PER_SOCKET;
            // Per-socket mode reads an entry for each socket, so the shared buffer is copied to
            // them all before one is changed.
            for (int s = 1; s < MAX_SOCKET_NUM; ++s) buf[s] = buf[0];
            buf[3] = nullptr;
        }
        if (F == broken::WritesTableOnBadBlock && page == 0) {
            mode = DATA_MODE_PER_SOCKET;
            for (int s = 1; s < MAX_SOCKET_NUM; ++s) buf[s] = buf[0];
            buf[1] = m_table;
        }
        // Marks the socket with mask bit 0x4, index 2, as failed but still hands out the page.
        if (F == broken::WritesAfterFailure && block == 2 && page == 0) {
            m_flashapi_p->SocketFailSet(AlgorithmTypes::PROGRAM, 0x4, 0, 1);
            const u16 ctrl = hw::read<u16>(sim::amap::kSktModeCtrl);
            hw::write<u16>(sim::amap::kSktModeCtrl, u16(ctrl | 0x4000));  // back in the job
        }
    }

private:
    // A member, because buf keeps pointing to it after PageDataGet returns.
    UC m_table[4096 + 224] = {0x5A};  // a generated page, as a table page would be
};

template <UL F>
class Unmapped : public BBMgr_Skip {
public:
    explicit Unmapped(BBM_CTOR_PARAMS) : BBMgr_Skip(BBM_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<Unmapped<F>>(p); }
    using BBMgr_Skip::BlockNumTranslate;

    void BlockNumTranslate(UL block, UL* phys) override {
        BBMgr_Skip::BlockNumTranslate(block, phys);
        // All ones stands for no block on socket 1.
        if (block == 2) phys[1] = ~UL(0);
    }
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override {
        BBMgr_Skip::PageDataGet(block, page, mode, buf, impi);
        // The handed variant stops here and passes on the base class's data although socket 1 has
        // no block for it.
        if (F != broken::UnmappedWithheld || block != 2) return;
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 1; s < MAX_SOCKET_NUM; ++s) buf[s] = buf[0];
        buf[1] = nullptr;
    }
};

}  // namespace

// A namespace per scheme keeps the names that the registration macro defines from clashing.
#define BROKEN(F, NAME)                                                                       \
    namespace F##_reg {                                                                       \
        BBM_REGISTER_SCHEME(NAME, broken::F, "..\\broken_" #F, &Broken<broken::F>::Construct) \
    }
BROKEN(DropsBlock, "Broken: drops a block")
BROKEN(DuplicatesBlock, "Broken: duplicates a block")
BROKEN(WritesBadBlock, "Broken: writes a bad block")
BROKEN(WrongPageData, "Broken: wrong page data")
BROKEN(LeavesBlockUnwritten, "Broken: leaves a block unwritten")
BROKEN(WritesAfterFailure, "Broken: writes after a failure")
BROKEN(WritesPageTwice, "Broken: writes a page twice")
BROKEN(WritesTableOnBadBlock, "Broken: writes a table page on a bad block")

namespace unmapped_withheld {
BBM_REGISTER_SCHEME("Test: unmapped, withheld", broken::UnmappedWithheld, "..\\unmapped_withheld",
                    &Unmapped<broken::UnmappedWithheld>::Construct)
}
namespace unmapped_handed {
BBM_REGISTER_SCHEME("Test: unmapped, handed", broken::UnmappedHanded, "..\\unmapped_handed",
                    &Unmapped<broken::UnmappedHanded>::Construct)
}
