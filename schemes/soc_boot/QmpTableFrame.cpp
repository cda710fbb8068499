#include "QmpTableFrame.h"

#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"

namespace {
u16 ActiveSockets() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    return LM_Phapi::ActiveDUTMaskGet();
}
}  // namespace

namespace soc {
mpf::FrameRule FrameRule() {
    mpf::FrameRule r;
    r.checks.endAtDevice = true;  // End must lie below the device's block count
    r.oneBlockTableFails = true;
    r.placement = mpf::FrameRule::FROM_END;
    r.notUsed = true;
    r.marks = {true, true, "device data width specified nither 16 nor 8!?"};
    return r;
}
}  // namespace soc

QmpTableFrame::QmpTableFrame(BBM_CTOR_PARAMS, const soc::Rule& rule)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS),
      m_frame(*this, rule.file, 16, rule.frame),
      m_pages(*this, rule.file),
      m_readback(*this, rule.file, m_pages),
      m_rule(rule) {}

QmpTableFrame::~QmpTableFrame() = default;

void QmpTableFrame::Initialize() {
    m_frame.ReadBbtEnabled();
    m_frame.ReadDebugLevel();
    if (m_frame.m_DebugLevel < m_rule.minDebugLevel) m_frame.m_DebugLevel = m_rule.minDebugLevel;
    Postf(m_rule.buildLine, __DATE__, __TIME__, int(m_frame.m_BbtEnabled), int(m_frame.m_DebugLevel));
    CheckTableGeometry();
    BadBlockMgr::Initialize();
    m_readback.Allocate(__LINE__, "Malloc is not successful.");
    m_frame.Initialize();
}

void QmpTableFrame::CheckTableGeometry() {
    const soc::TableGeometry& g = m_rule.geometry;
    if (m_frame.m_BbtEnabled != 0 || !g.refusal) return;
    const bool fits = g.fits ? g.fits(*this)
                             : m_mainarea_sz_bytes == g.mainBytes &&
                                   m_page_sz_bytes - m_mainarea_sz_bytes == g.spareBytes && m_dev_blocks <= g.maxBlocks;
    if (!fits) Raise(553, __LINE__, m_rule.file, g.refusal);
}

void QmpTableFrame::BlockNumTranslate(UL block, UL* phys) { m_frame.BlockNumTranslate(block, phys); }

int QmpTableFrame::BadBlocksReadNotify() { return m_frame.BadBlocksReadNotify(); }

int QmpTableFrame::GetPreProgBlock(UL /*index*/, UL* phys) {
    const UL table = m_dev_blocks - 1;
    m_frame.Translate(table, phys);
    Postf("PreProgram (BB-table) Block # %d ", int(table));
    return int(table);
}

int QmpTableFrame::BB_InitialHandleBBMark() {
    m_readback.Begin();
    return 1;
}

int QmpTableFrame::BB_TableQueryPage(int index, int& block, int& page) {
    if (index >= 4) return 0;
    block = int(m_dev_blocks) - 4 + index;
    page = 0;
    return 1;
}

void QmpTableFrame::SwapEndianBuff(UC* buf, UL count) {
    for (UL i = 0; i + 1 < count; i += 2) {
        const UC t = buf[i];
        buf[i] = buf[i + 1];
        buf[i + 1] = t;
    }
}

void QmpTableFrame::Flexmemcpy(UC* dst, UC* src, UL words, UC width) {
    if (width == 0) width = UC(m_bytes_per_word * 8);
    if (width != 8 && width != 16) {
        Raise(553, __LINE__, m_rule.file, "Flexmemcpy Error\n");
        return;
    }
    BBTable_Flexmemcpy(dst, src, words, width);
}

void QmpTableFrame::BuildTablePage(int s, int copy, UC* buf) {
    const soc::TableLayout& L = m_rule.layout;
    const std::span<UC> page(buf, m_page_sz_bytes);
    MtdBbtPage::PutDescriptor(page, L.signatureAt, copy, L.pad);
    const UL limit = L.entriesEnd;
    const MtdBbtPage::Layout entries = [limit](UL n) { return n < limit ? n : MtdBbtPage::kNone; };
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    const UL listed = list ? m_BadBlkListed[s] : 0;
    for (UL i = 0; i < listed; ++i) {
        const UL b = list[i].block;
        if (!MtdBbtPage::MarkBad(page, b, entries)) continue;
        if (m_frame.m_DebugLevel > 1)
            Postf("Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x", unsigned(4 - s), unsigned(copy), int(b),
                  unsigned(b >> 2), unsigned(buf[b >> 2]), unsigned(b & 3));
    }
    if (m_bytes_per_word == 2) SwapEndianBuff(buf, m_page_sz_bytes);
    // Each chunk's code is stored before the next chunk is coded.
    for (UL j = 0; j < m_page_sz_bytes / 512; ++j) {
        const UL at = L.eccAt + 3 * j;
        if (at + 3 > m_page_sz_bytes) break;
        UC code[3];
        L.code(buf, code, int(512 * j));
        std::memcpy(buf + at, code, 3);
        if (m_frame.m_DebugLevel != 0)
            Postf("ecc-tbl0Check %X %X %X %X   %X %X %X", buf[0], buf[1], buf[2], buf[3], code[0], code[1], code[2]);
    }
}

void QmpTableFrame::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_frame.PageDataGet(block, page, mode, buf, impi);
    if (block + 2 < m_dev_blocks || page != 0) return;
    Postf("PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X", int(block), int(page), int(m_page_sz_bytes),
          unsigned(m_frame.m_BbtEnabled));
    if (m_frame.m_BbtEnabled != 0) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_pages.Erased(s, m_page_sz_bytes);
    const u16 active = ActiveSockets();
    const int copy = block == m_dev_blocks - 1 ? MtdBbtPage::COPY_MAIN : MtdBbtPage::COPY_MIRROR;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if ((active & (1u << s)) && m_pages[s]) BuildTablePage(s, copy, m_pages[s]);
    m_pages.HandOutTo(mode, buf, active, __LINE__, "Malloc is not successful.");
    if (m_frame.m_DebugLevel != 0 && buf[0])
        Postf("Added BB-TABLE in image.bin %d %d %x %x", int(block), int(page), buf[0][512], buf[0][513]);
}
