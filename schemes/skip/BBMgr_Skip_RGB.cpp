#include "BBMgr_Skip_RGB.h"

#include "BBMgr_Skip_Quintaro.h"
#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Skip_RGB";

BBMgr_Skip_RGB::BBMgr_Skip_RGB(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS), m_GoodAreaStart(0), m_GoodAreaNum(0), m_marks(*this, kFile, 0) {}

BadBlockMgr* BBMgr_Skip_RGB::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_RGB>(p); }

void BBMgr_Skip_RGB::Initialize() {
    dbgprintf("BBMgr_CedrixMP::Initialize ()\n");
    BadBlockMgr::Initialize();
    if (!LargePageOnly(__LINE__, kFile)) return;
    if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_start, &m_GoodAreaStart)) {
        Raise(553, __LINE__, kFile, "Missed Special Feature 'Required good block area: Start block'");
        return;
    }
    if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_size, &m_GoodAreaNum)) {
        Raise(553, __LINE__, kFile, "Missed Special Feature 'Required good block area: Number of blocks'");
        return;
    }
    dbgprintf("RequiredGood Block start=#%d, Number of Required good block=#%d\n", int(m_GoodAreaStart),
              int(m_GoodAreaNum));
    BBGoodAreaMarks(m_marks, m_spare_sz_words, {5}, SpecialBBMarkDesc::BBMARK_POS_HIGH);
}

int BBMgr_Skip_RGB::ReportBadBlock(US socketMask, UL block) {
    return BBGoodAreaReportBadBlock(*this, socketMask, block, m_GoodAreaStart, m_GoodAreaNum, "BBMgr_Skip_RGB", kFile);
}

void BBMgr_Skip_RGB::BlockNumTranslate(UL block, UL* phys) { BlockNumTranslate(block, phys, 0); }
void BBMgr_Skip_RGB::BlockNumTranslate(UL block, UL* phys, UL from) {
    SkipTranslateChecked(block, phys, from, __LINE__, kFile);
}
UL BBMgr_Skip_RGB::NumBlocksProgGet() { return SkipBlocksProg(); }
UL BBMgr_Skip_RGB::NumBlocksReadGet() { return NumBlocksProgGet(); }

BBMgr_Skip_RGB::~BBMgr_Skip_RGB() { dbgprintf("BBMgr_Skip_RGB: dtor\n"); }

BBM_REGISTER_SCHEME("Skip with Required Good Blocks", 0x5e, "..\\BBMgr_Skip_RGB", &BBMgr_Skip_RGB::Construct)
