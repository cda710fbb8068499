#include "BBMgr_Skip_MTK8636.h"

#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Skip_MTK8636";

BBMgr_Skip_MTK8636::BBMgr_Skip_MTK8636(BBM_CTOR_PARAMS) : BBMgr_Skip(BBM_CTOR_ARGS) {
    dbgprintf("BBMgr_Skip_MTK8636: Ctor\n");
}

BadBlockMgr* BBMgr_Skip_MTK8636::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_MTK8636>(p); }

void BBMgr_Skip_MTK8636::Initialize() {
    BBMgr_Skip::Initialize();
    if (!m_BadBlockInfo) {
        m_BadBlockInfo.reset(new (std::nothrow) UC[m_dev_blocks]);
        if (!m_BadBlockInfo) {
            Raise(553, __LINE__, kFile, "Not Enough Available Memory.");
            return;
        }
    }
    std::memset(m_BadBlockInfo.get(), 0, m_dev_blocks);
    dbgprintf("BB mark word 1 = %d\n", int(MarkWord()));
    dbgprintf("BB mark word 2 = %d\n", int(MarkWord() + 1));
    if (m_bytes_per_word != 1) {
        Raise(553, __LINE__, kFile, "Current only support 8 bit device.");
        return;
    }
    if (m_mainarea_sz_words != 2048 || m_spare_sz_words != 64) {
        Raise(553, __LINE__, kFile, "Current only support 2048+64 8bit.");
        return;
    }
}

int BBMgr_Skip_MTK8636::BB_InitialHandleBBMark() {
    if (m_BadBlockInfo) std::memset(m_BadBlockInfo.get(), 0, m_dev_blocks);
    return 1;
}

int BBMgr_Skip_MTK8636::BB_MarkQueryPage(int index, int /*block*/, int& page, US* data, US* mask) {
    page = index;
    const UL m = MarkWord();
    for (UL i = 0; i < m_page_sz_words; ++i) mask[i] = 0xFFFF;
    data[m] = data[m + 1] = 0;
    mask[m] = mask[m + 1] = 0xFF00;  // only the low byte is compared
    FactoryMarkExpect(data, mask);   // and the part's own mark
    return 1;
}

int BBMgr_Skip_MTK8636::BB_MarkAnalyzePageResult(int /*index*/, int block, US* result) {
    if (!m_BadBlockInfo || block < 0 || UL(block) >= m_dev_blocks) return 0;
    const UL m = MarkWord();
    // A clear mismatch bit: the byte read 0x00.
    const UL zeroRead = UL(~result[m] | ~result[m + 1]) & LM_Phapi::ActiveDUTMaskGet() & 0xF;
    m_BadBlockInfo[UL(block)] |= UC(zeroRead | FactoryMarkRead(result));
    return 0;
}

int BBMgr_Skip_MTK8636::BB_GetBadBlockInfo(UC* info) {
    if (!m_BadBlockInfo) return 0;
    std::memcpy(info, m_BadBlockInfo.get(), m_dev_blocks);
    return 1;
}

BBMgr_Skip_MTK8636::~BBMgr_Skip_MTK8636() { dbgprintf("BBMgr_Skip_MTK8636: dtor\n"); }

BBM_REGISTER_SCHEME("Skip MTK8636", 0x122, "..\\BBMgr_Skip_MTK8636", &BBMgr_Skip_MTK8636::Construct)
