#include "BBMgr_Skip_Quintaro.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Skip_Quintaro";

int BBGoodAreaReportBadBlock(BadBlockMgr& mgr, US socketMask, UL block, UL start, UL num, const char* scheme,
                             const char* file) {
    if (!mgr.m_bInitialized) {
        mgr.m_flashapi_p->ExceptionThrow(32, __LINE__, file, "not intialized");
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

BBMgr_Skip_Quintaro::BBMgr_Skip_Quintaro(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS), m_GoodAreaStart(0), m_GoodAreaNum(0), m_marks(*this, kFile, 0) {}

BadBlockMgr* BBMgr_Skip_Quintaro::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_Quintaro>(p); }

void BBMgr_Skip_Quintaro::Initialize() {
    using namespace SpecialBBMarkDesc;
    dbgprintf("BBMgr_CedrixMP::Initialize ()\n");
    BadBlockMgr::Initialize();
    if (m_spare_sz_words != 64) {
        Raise(553, __LINE__, kFile, "Only Large page devices supportted by this BBM now");
        return;
    }
    m_GoodAreaStart = 0;
    m_GoodAreaNum = 10;
    if (!m_marks.NewMarkDesc(m_spare_sz_words)) return;
    // x8: byte 5 of each 16-byte quarter of the spare area; x16: the first word.
    if (m_marks.ByWidth(1, 2) == 1)
        for (UL i : {5u, 21u, 37u, 53u}) m_marks.SetMark(i, BBMARK_POS_HIGH2);
    else
        m_marks.SetMark(0, BBMARK_POS_WORD);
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
