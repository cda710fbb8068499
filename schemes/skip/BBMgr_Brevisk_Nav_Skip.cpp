#include "BBMgr_Brevisk_Nav_Skip.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Brevisk_Nav_Skip";

BBMgr_Brevisk_Nav_Skip::BBMgr_Brevisk_Nav_Skip(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS), m_marks(*this, kFile, 0) {}

BadBlockMgr* BBMgr_Brevisk_Nav_Skip::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Brevisk_Nav_Skip>(p); }

void BBMgr_Brevisk_Nav_Skip::Initialize() {
    if (!m_marks.m_SpecialBBMark_p) {
        // x8 parts only: x16 is refused with the width message too.
        if (m_bytes_per_word != 1) {
            Raise(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
            return;
        }
        if (m_marks.NewMarkDesc(kMarkEntries)) m_marks.SetMark(5, SpecialBBMarkDesc::BBMARK_POS_HIGH);
    }
    BadBlockMgr::Initialize();
}

// The service routine's translation: a block beyond the device raises 40 on active sockets only.
void BBMgr_Brevisk_Nav_Skip::BlockNumTranslate(UL block, UL* phys) { BlockNumTranslate_Skip(block, phys, 0); }
UL BBMgr_Brevisk_Nav_Skip::NumBlocksProgGet() { return SkipBlocksProg(); }
UL BBMgr_Brevisk_Nav_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Brevisk_Nav_Skip::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    mode = DATA_MODE_GANG;
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
}

BBMgr_Brevisk_Nav_Skip::~BBMgr_Brevisk_Nav_Skip() { dbgprintf("BBMgr_Brevisk_Nav_Skip: dtor\n"); }

BBM_REGISTER_SCHEME("Brevisk Navigation large blocks", 0x96, "..\\BBMgr_Brevisk_Nav_Skip",
                    &BBMgr_Brevisk_Nav_Skip::Construct)
