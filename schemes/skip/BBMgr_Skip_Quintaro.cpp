#include "BBMgr_Skip_Quintaro.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Skip_Quintaro";

int BBGoodAreaReportBadBlock(BadBlockMgr& mgr, US socketMask, UL block, UL start, UL num, const char* scheme,
                             const char* file) {
    if (!mgr.m_bInitialized) {
        mgr.Raise(32, __LINE__, file, "not intialized");
        return 0;
    }
    int result = 0;
    const bool inArea = block >= start && block - start < num;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const US bit = US(1u << s);
        if (!(socketMask & bit)) continue;
        if (!inArea) {
            mgr.BadBlockMgr::ReportBadBlock(bit, block);
            continue;
        }
        ++mgr.m_BadBlkFound[s];
        dbgprintf("%s::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d is not allowed\n", scheme,
                  int(block), int(start), int(start + num - 1));
        if (mgr.m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, bit, u64(block) * 4096 + 2048, 0) == 0) result = 1;
    }
    return result;
}

void BBGoodAreaMarks(PartitionEngine& marks, UL entries, std::initializer_list<UL> x8Entries, US x8Code) {
    using namespace SpecialBBMarkDesc;
    if (!marks.NewMarkDesc(entries)) return;
    if (marks.ByWidth(1, 2) == 1)
        for (UL i : x8Entries) marks.SetMark(i, x8Code);
    else marks.SetMark(0, BBMARK_POS_WORD);
}

BBMgr_Skip_Quintaro::BBMgr_Skip_Quintaro(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS), m_GoodAreaStart(0), m_GoodAreaNum(0), m_marks(*this, kFile, 0) {}

BadBlockMgr* BBMgr_Skip_Quintaro::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_Quintaro>(p); }

void BBMgr_Skip_Quintaro::Initialize() {
    dbgprintf("BBMgr_CedrixMP::Initialize ()\n");
    BadBlockMgr::Initialize();
    if (!LargePageOnly(__LINE__, kFile)) return;
    m_GoodAreaStart = 0;
    m_GoodAreaNum = 10;
    // x8: byte 5 of each 16-byte quarter of the spare area.
    BBGoodAreaMarks(m_marks, m_spare_sz_words, {5, 21, 37, 53}, SpecialBBMarkDesc::BBMARK_POS_HIGH2);
}

int BBMgr_Skip_Quintaro::ReportBadBlock(US socketMask, UL block) {
    return BBGoodAreaReportBadBlock(*this, socketMask, block, m_GoodAreaStart, m_GoodAreaNum, "BBMgr_Skip_Quintaro",
                                    kFile);
}

void BBMgr_Skip_Quintaro::BlockNumTranslate(UL block, UL* phys) { BlockNumTranslate(block, phys, 0); }
void BBMgr_Skip_Quintaro::BlockNumTranslate(UL block, UL* phys, UL from) {
    SkipTranslateChecked(block, phys, from, __LINE__, kFile);
}
UL BBMgr_Skip_Quintaro::NumBlocksProgGet() { return SkipBlocksProg(); }
UL BBMgr_Skip_Quintaro::NumBlocksReadGet() { return NumBlocksProgGet(); }

BBMgr_Skip_Quintaro::~BBMgr_Skip_Quintaro() { dbgprintf("BBMgr_Skip_Quintaro: dtor\n"); }

BBM_REGISTER_SCHEME("Skip_Quintaro", 0x58, "..\\BBMgr_Skip_Quintaro", &BBMgr_Skip_Quintaro::Construct)
