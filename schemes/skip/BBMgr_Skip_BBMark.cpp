#include "BBMgr_Skip_BBMark.h"

#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Bad Block Mark Masks", "Bad Block Marker Offset"};

static const char* const kFile = "..\\BBMgr_Skip_BBMark";

BBMgr_Skip_BBMark::BBMgr_Skip_BBMark(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_marks(*this, kFile, 0) {}

BadBlockMgr* BBMgr_Skip_BBMark::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_BBMark>(p); }

void BBMgr_Skip_BBMark::Initialize() {
    using namespace SpecialBBMarkDesc;
    BadBlockMgr::Initialize();
    UL offset = 0, masks = 0;
    SFValueGetPrivate("Bad Block Marker Offset", &offset, __LINE__, kFile);
    if (!m_flashapi_p->SFValueGet("Bad Block Mark Masks", &masks)) masks = 0;
    // The last entry is the end code: an offset there or beyond names no word
    // that the scan would test.
    if (PartitionEngine::AtOrPastEnd(offset, kMarkEntries)) {
        m_marks.CheckMarkOffset(offset, kMarkEntries, __LINE__);
        return;
    }
    if (!m_marks.NewMarkDesc(kMarkEntries)) return;
    if (m_bytes_per_word == 1) {
        m_marks.SetMark(0, BBMARK_POS_HIGH);
        m_marks.SetMark(5, BBMARK_POS_HIGH);
        for (UL i = 1; i <= 4; ++i) m_marks.SetMark(i, BBMARK_POS_SKIP);
        m_marks.SetMark(offset, BBMARK_POS_HIGH);
    } else if (m_bytes_per_word == 2) {
        static const US kByMask[] = {BBMARK_POS_WORD, BBMARK_POS_HIGH, BBMARK_POS_LOW};
        if (masks < 3) {
            m_marks.SetMark(0, kByMask[masks]);
            m_marks.SetMark(5, kByMask[masks]);
            m_marks.SetMark(offset, kByMask[masks]);
        }
        for (UL i = 1; i <= 4; ++i) m_marks.SetMark(i, BBMARK_POS_SKIP);
    } else {
        m_marks.ByWidth(0, 0);  // raises: neither 8 nor 16 bits
    }
}

void BBMgr_Skip_BBMark::BlockNumTranslate(UL block, UL* phys) { BlockNumTranslate(block, phys, 0); }
void BBMgr_Skip_BBMark::BlockNumTranslate(UL block, UL* phys, UL from) {
    SkipTranslateChecked(block, phys, from, __LINE__, kFile);
}
UL BBMgr_Skip_BBMark::NumBlocksProgGet() { return SkipBlocksProg(); }
UL BBMgr_Skip_BBMark::NumBlocksReadGet() { return NumBlocksProgGet(); }

BBMgr_Skip_BBMark::~BBMgr_Skip_BBMark() { dbgprintf("BBMgr_Skip_BBMark: dtor\n"); }

BBM_REGISTER_SCHEME("Skip with Specail Bad Block Mark", 0x3c, "..\\BBMgr_Skip_BBMark", &BBMgr_Skip_BBMark::Construct)
