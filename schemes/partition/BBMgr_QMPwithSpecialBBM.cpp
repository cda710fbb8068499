#include "BBMgr_QMPwithSpecialBBM.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"BBM bytes in Main Area", "BBM location Page within Block",
                                                  "BBM location Pages", "BBM location in Main Area"};

static const char* const kFile = "..\\BBMgr_QMPwithSpecialBBM";
static const char* const kWidthMessage = "DEVICE WIDTH not supported!\n";

BBMgr_QMP_spBBM::BBMgr_QMP_spBBM(BBM_CTOR_PARAMS)
    : BBMgr_QualcommMPF(BBM_CTOR_ARGS),
      m_BBTable(nullptr),
      m_BBMPage(0),
      m_BBMPages(2),
      m_BBMLocation(0),
      m_BBMBytes(US(m_bytes_per_word)) {
    dbgprintf("BBMgr_QMP_spBBM construct\n");
}

BadBlockMgr* BBMgr_QMP_spBBM::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_QMP_spBBM>(p); }

void BBMgr_QMP_spBBM::Initialize() {
    dbgprintf("BBMgr_QMP_spBBM Initialize()\n");
    BBMgr_QualcommMPF::Initialize();
    if (!m_BBTable) {
        m_BBTable = new (std::nothrow) UC[m_dev_blocks];
        if (!m_BBTable) {
            Raise(553, __LINE__, kFile, "Not Enough Available Memory., NULL == m_BBTable\n");
            return;
        }
        std::memset(m_BBTable, 0, m_dev_blocks);
    }
    // Each setting is taken only when it fits with those before it.
    UL v = 0;
    if (m_flashapi_p->SFValueGet("BBM location Page within Block", &v) && v < m_pages_per_blk) m_BBMPage = US(v);
    if (m_flashapi_p->SFValueGet("BBM location Pages", &v) && v <= m_pages_per_blk - m_BBMPage) m_BBMPages = US(v);
    // The default count must not run past the block either.
    if (m_BBMPages > m_pages_per_blk - m_BBMPage) m_BBMPages = US(m_pages_per_blk - m_BBMPage);
    if (m_flashapi_p->SFValueGet("BBM location in Main Area", &v) && v < m_mainarea_sz_words) m_BBMLocation = US(v);
    m_BBMBytes = US(m_bytes_per_word);
    if (m_flashapi_p->SFValueGet("BBM bytes in Main Area", &v) &&
        v <= m_bytes_per_word * (m_mainarea_sz_words - m_BBMLocation))
        m_BBMBytes = US(v);

    char line[128];
    m_flashapi_p->EvtLogPost("If use the BBM specified BBM detection, then:\n");
    std::snprintf(line, sizeof line,
                  "BB location in Main Area: #%d(byte or word, depends on device, 0 based), takes #%d bytes\n",
                  int(m_BBMLocation), int(m_BBMBytes));
    m_flashapi_p->EvtLogPost(line);
    std::snprintf(line, sizeof line, "In page #%d to #%d, (0 based) of each block\n", int(m_BBMPage),
                  int(m_BBMPage) + int(m_BBMPages) - 1);
    m_flashapi_p->EvtLogPost(line);
    m_flashapi_p->EvtLogPost("----------------------------------------------\n");
}

int BBMgr_QMP_spBBM::BB_InitialHandleBBMark() {
    if (m_BBTable) std::memset(m_BBTable, 0, m_dev_blocks);
    return 1;
}

// Expected data erased and every main-area word ignored, then the mark
// positions compared: the low byte on an 8-bit part, whole words on a 16-bit
// part (the low byte only of a last odd byte).
int BBMgr_QMP_spBBM::BB_MarkQueryPage(int index, int /*block*/, int& page, US* data, US* mask) {
    if (index >= int(m_BBMPages)) {  // the last check: page 0's factory mark
        page = 0;
        for (UL w = 0; w < m_page_sz_words; ++w) mask[w] = 0xFFFF;
        FactoryMarkExpect(data, mask);
        return 1;
    }
    page = int(m_BBMPage) + index;
    for (UL w = 0; w < m_mainarea_sz_words; ++w) data[w] = mask[w] = 0xFFFF;
    if (m_bytes_per_word == 1) {
        for (UL i = 0; i < m_BBMBytes; ++i) mask[m_BBMLocation + i] = 0xFF00;
    } else if (m_bytes_per_word == 2) {
        for (UL i = 0; i < m_BBMBytes; i += 2) mask[m_BBMLocation + i / 2] = (i + 1 < m_BBMBytes) ? 0x0000 : 0xFF00;
    } else {
        Raise(553, __LINE__, kFile, kWidthMessage);
    }
    return 1;
}

US BBMgr_QMP_spBBM::MarkMismatch(const US* result) {
    US bits = 0;
    if (m_bytes_per_word == 1) {
        for (UL i = 0; i < m_BBMBytes; ++i) bits = US(bits | result[m_BBMLocation + i]);
    } else if (m_bytes_per_word == 2) {
        for (UL i = 0; i < m_BBMBytes; i += 2) bits = US(bits | result[m_BBMLocation + i / 2]);
    } else {
        Raise(553, __LINE__, kFile, kWidthMessage);
    }
    return US(bits & 0x0F);
}

// A socket whose mark differs from 0xFF on any mark page has the block bad.
// The high byte stays 0: the scan goes on.
int BBMgr_QMP_spBBM::BB_MarkAnalyzePageResult(int index, int block, US* result) {
    const US bits = index >= int(m_BBMPages) ? FactoryMarkRead(result) : MarkMismatch(result);
    if (m_BBTable && block >= 0 && UL(block) < m_dev_blocks) m_BBTable[block] = UC(m_BBTable[block] | bits);
    return bits;
}

int BBMgr_QMP_spBBM::BB_GetBadBlockInfo(UC* info) {
    if (m_BBTable) std::memcpy(info, m_BBTable, m_dev_blocks);
    return 1;
}

BBMgr_QMP_spBBM::~BBMgr_QMP_spBBM() {
    dbgprintf("BBMgr_QMP_spBBM Destruct()\n");
    delete[] m_BBTable;
    m_BBTable = nullptr;
}

BBM_REGISTER_SCHEME("QMP with Special BB Mark", 0xdb, "..\\BBMgr_QMPwithSpecialBBM", &BBMgr_QMP_spBBM::Construct)
