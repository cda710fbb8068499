#include "flash_software/BBMgr_QOB_VRM3B9.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_QOB_VRM3B9";

BBMgr_QOB_VRM3B9::BBMgr_QOB_VRM3B9(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_Marks(*this, kFile, 0) {}

BadBlockMgr* BBMgr_QOB_VRM3B9::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_QOB_VRM3B9>(p); }

void BBMgr_QOB_VRM3B9::Initialize() {
    BadBlockMgr::Initialize();
    const UL bytes = (m_mainarea_sz_words + m_spare_sz_words) * m_bytes_per_word;
    if (m_FEPage.empty()) m_FEPage.assign(bytes, 0xFE);
    if (m_FFPage.empty()) m_FFPage.assign(bytes, 0xFF);
    // Seven codes in 18 bytes; a host without the memory is refused (553), so
    // that no scan asks for a descriptor that is not there.
    if (!m_Marks.NewMarkDesc(7, 9)) return;
    using namespace SpecialBBMarkDesc;
    const US high = m_Marks.ByWidth(BBMARK_POS_HIGH, BBMARK_POS_HIGH,
                                    "device\tdata width specified niether 16\tnor\t8!?");
    for (UL i : {0u, 1u, 5u}) m_Marks.SetMark(i, high);
}

void BBMgr_QOB_VRM3B9::BlockNumTranslate(UL block, UL* phys) { SkipTranslateChecked(block, phys, 0, __LINE__, kFile); }

void BBMgr_QOB_VRM3B9::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    mode = DATA_MODE_GANG;
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
}

int BBMgr_QOB_VRM3B9::BadBlocksReadNotify() {
    if (const int r = BadBlockMgr::BadBlocksReadNotify()) return r;
    int result = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        for (UL k = 0; k < m_BadBlkListed[s]; ++k) {
            const UL b = m_BadBlkList_p[s][k].block;
            if (b > 1) continue;
            const char* line = b == 0 ? "\tMBBS block of DUT%d\tis bad\n" : "\tIFBS block of DUT%d\tis bad\n";
            if (!FailSocketFlagf(s, 0, line, s + 1)) result = 1;
        }
    return result;
}

BBMgr_QOB_VRM3B9::~BBMgr_QOB_VRM3B9() { dbgprintf("BBMgr_QOB_VRM3B9:\tdtor\n"); }

BBM_REGISTER_SCHEME("QOB File System for VRM3B9", 0x92, "..\\BBMgr_QOB_VRM3B9", &BBMgr_QOB_VRM3B9::Construct)
