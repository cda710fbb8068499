#include "BBMgr_QmpRecode.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"IMP Partition %d End",    "IMP Partition %d Length",
                                                  "IMP Partition %d Start",  "MMP Partition %d End",
                                                  "MMP Partition %d Length", "MMP Partition %d Start"};

namespace qmprecode {

bool HoldsData(const UC* page, UL bytes) {
    for (UL i = 0; i < bytes; ++i)
        if (page[i] != 0xFF) return true;
    return false;
}

void BuildMarks(PartitionEngine& mpf, BadBlockMgr& owner, MarkLayout layout, const FixedMarks& fixed) {
    using namespace SpecialBBMarkDesc;
    const UL mainBytes = owner.m_bytes_per_word * owner.m_mainarea_sz_words;
    const UL spareBytes = owner.m_bytes_per_word * owner.m_spare_sz_words;
    switch (layout) {
        case MARKS_NONE: return;
        case MARKS_SIZE_ONLY: mpf.CheckMainAreaBytes({512, 2048, 4096, 8192}); return;
        case MARKS_PATTERN: mpf.CheckMainAreaBytes({512, 2048, 4096, 8192}); [[fallthrough]];
        case MARKS_SPARE:
            if (mpf.NewMarkDesc(spareBytes)) mpf.PlaceStandardMarks();
            return;
        case MARKS_BY_MAIN: {
            // Other main-area sizes have no length of their own: one code per spare byte.
            const UL n = mainBytes == 512 ? 16 : mainBytes == 2048 ? 64 : mainBytes == 4096 ? 224 : spareBytes;
            if (mpf.NewMarkDesc(n)) mpf.PlaceStandardMarks();
            return;
        }
        case MARKS_64:
            if (mpf.NewMarkDesc(64)) mpf.PlaceStandardMarks();
            return;
        case MARKS_FIXED: {
            if (mpf.m_SpecialBBMark_p) return;
            const bool x16 = mpf.ByWidth(0, 1) == 1;
            if (!mpf.NewMarkDesc((x16 ? fixed.end16 : fixed.end8) + 1, fixed.alloc)) return;
            const US code = mpf.ByWidth(BBMARK_POS_HIGH, BBMARK_POS_WORD);
            for (UL i = 0; i < fixed.marks; ++i) mpf.SetMark(x16 ? fixed.at16[i] : fixed.at8[i], code);
            return;
        }
    }
}

}  // namespace qmprecode
