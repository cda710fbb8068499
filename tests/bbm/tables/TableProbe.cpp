#include "TableProbe.h"

#include "LM_Phapi.h"
#include "MtdBbtPage.h"

namespace tableprobe {

namespace {
constexpr const char* kFile = "..\\TableProbe";
}

mpf::FrameRule& nextRule() {
    static mpf::FrameRule r;
    return r;
}

bool& presetOk() {
    static bool ok = true;
    return ok;
}

TableProbe::TableProbe(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS),
      m_frame(*this, kFile, 16, nextRule()),
      m_pages(*this, kFile),
      m_readback(*this, kFile, m_pages) {}

void TableProbe::Initialize() {
    m_frame.ReadBbtEnabled();
    m_frame.ReadDebugLevel();
    BadBlockMgr::Initialize();
    m_readback.Allocate(__LINE__);
    m_frame.Initialize();
}

void TableProbe::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_frame.PageDataGet(block, page, mode, buf, impi);
    if (m_frame.m_BbtEnabled != 0 || block + 2 < m_dev_blocks || page != 0) return;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* p = m_pages.Erased(s, m_page_sz_bytes);
        if (!p || !(active & (1u << s))) continue;
        const std::span<UC> bytes(p, m_page_sz_bytes);
        const int copy = block == m_dev_blocks - 1 ? MtdBbtPage::COPY_MAIN : MtdBbtPage::COPY_MIRROR;
        MtdBbtPage::PutDescriptor(bytes, 512, copy, 2);
        MtdBbtPage::MarkList(bytes, m_BadBlkList_p[s].get(), m_BadBlkListed[s], MtdBbtPage::Units(512, 16));
        BBMgr_SwapEndian(p, 0, nullptr, 0);  // 16-bit parts: the bytes of every word swapped
    }
    m_pages.HandOutTo(mode, buf, active, __LINE__, "No table page");
}

int TableProbe::BB_InitialHandleBBMark() {
    m_readback.Begin();
    m_ownSeen.clear();
    return 1;
}

int TableProbe::BB_TableQueryPage(int index, int& block, int& page) {
    if (block != 0 || page != 0) presetOk() = false;
    if (index > 3) return 0;
    block = int(m_dev_blocks) - 4 + index;
    page = 0;
    return 1;
}

int TableProbe::BB_TableAnalyzeResult(int index, US** data) {
    if (index > 3) return 0;
    TableReadback::Rule rule;
    rule.reader.layout = MtdBbtPage::Units(512, 16);
    rule.reader.tableBytes = m_mainarea_sz_bytes;
    rule.reader.blocks = m_dev_blocks;
    rule.accept = [](int, std::span<const UC> page) {
        return MtdBbtPage::DescriptorAt(page, 512, 1) == MtdBbtPage::COPY_MAIN;
    };
    rule.onOwn = [this](int, UL b) { m_ownSeen.push_back(b); };
    m_readback.Analyze(index, data, m_dev_blocks - 4 + UL(index), rule);
    return 1;
}

}  // namespace tableprobe

BBM_REGISTER_SCHEME("Table probe", tableprobe::kTableProbeId, "..\\TableProbe", &tableprobe::TableProbe::Construct)
